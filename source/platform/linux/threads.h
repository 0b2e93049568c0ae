// Stand-in for the thread priority calls the program makes.
#pragma once

#include "platform/linux/types.h"

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// A pseudo handle that stands for the calling thread wherever a thread handle is taken.
HANDLE GetCurrentThread();
// Sets the calling thread's priority (hThread must be GetCurrentThread()) through its nice
// value relative to the process's: NORMAL, BELOW_NORMAL, LOWEST or IDLE. Raising it above
// the process's needs privileges Linux does not give a user, so higher levels are refused
// with ERROR_INVALID_PARAMETER. FALSE with the last error set on failure.
BOOL SetThreadPriority(HANDLE hThread, int nPriority);
// The calling thread's priority level, or THREAD_PRIORITY_ERROR_RETURN.
int GetThreadPriority(HANDLE hThread);
