// Thread priorities as per-thread nice values.
#include "platform/linux/threads.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/errors.h"

namespace {

// A Windows priority level and how many nice steps above the process's own nice value it puts the
// thread.
struct Level {
  int priority;
  int niceOffset;
};

// Ordered by rising nice value.
constexpr Level levels[] = {
    {THREAD_PRIORITY_NORMAL, 0},
    {THREAD_PRIORITY_BELOW_NORMAL, 5},
    {THREAD_PRIORITY_LOWEST, 10},
    {THREAD_PRIORITY_IDLE, 19},
};

// It is only ever compared by value; no operating-system object stands behind it, so there is
// nothing to close.
HANDLE const currentThreadPseudoHandle = reinterpret_cast<HANDLE>(-2);

// On Linux a nice value belongs to a thread; the process's is its main thread's.
bool niceOf(id_t id, int& nice) {
  // -1 is also a valid nice value, so errno is cleared first, and only -1 with errno set counts as
  // failure.
  errno = 0;
  nice = ::getpriority(PRIO_PROCESS, id);
  return !(nice == -1 && errno != 0);
}

}  // namespace

HANDLE GetCurrentThread() { return currentThreadPseudoHandle; }

BOOL SetThreadPriority(HANDLE hThread, int nPriority) {
  const Level* found = nullptr;
  for (const Level& level : levels) {
    // A level not in the table, such as one above NORMAL, leaves found null.
    if (level.priority == nPriority) found = &level;
  }
  if (hThread != currentThreadPseudoHandle || found == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int processNice = 0;
  if (!niceOf(static_cast<id_t>(::getpid()), processNice)) {
    SetLastError(platform::errorFromErrno(errno));
    return FALSE;
  }
  int target = processNice + found->niceOffset;
  // Nice values stop at 19: a process at nice 12 asking for LOWEST (offset 10) gets 19, not 22.
  if (target > 19) target = 19;
  // Given a thread id, PRIO_PROCESS changes only the calling thread's nice value on Linux.
  if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), target) != 0) {
    SetLastError(platform::errorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

int GetThreadPriority(HANDLE hThread) {
  int processNice = 0;
  int threadNice = 0;
  if (hThread != currentThreadPseudoHandle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  if (!niceOf(static_cast<id_t>(::getpid()), processNice) ||
      !niceOf(static_cast<id_t>(::gettid()), threadNice)) {
    SetLastError(platform::errorFromErrno(errno));
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  const int offset = threadNice - processNice;
  int priority = THREAD_PRIORITY_NORMAL;
  for (const Level& level : levels) {
    // The last level whose offset is reached wins: an offset of 7 reads back as BELOW_NORMAL, 12
    // as LOWEST, and a negative one as NORMAL.
    if (offset >= level.niceOffset) priority = level.priority;
  }
  return priority;
}
