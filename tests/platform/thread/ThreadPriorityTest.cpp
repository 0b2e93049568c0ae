// Thread priorities: per thread, through the nice value.
#include <gtest/gtest.h>

#include <thread>

#include "platform/win32.h"

namespace {

// The spawned thread lowers only itself, and the test's own thread is checked to be at normal
// priority before and after.
TEST(ThreadPriority, BelowNormalLowersOnlyTheCallingThread) {
  ASSERT_EQ(THREAD_PRIORITY_NORMAL, GetThreadPriority(GetCurrentThread()));
  int before = 0;
  int after = 0;
  BOOL set = FALSE;
  // Capturing locals by reference is sound because join() returns before any of them is read.
  std::thread([&] {
    before = GetThreadPriority(GetCurrentThread());
    set = SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
    after = GetThreadPriority(GetCurrentThread());
  }).join();
  EXPECT_EQ(THREAD_PRIORITY_NORMAL, before);
  EXPECT_TRUE(set);
  EXPECT_EQ(THREAD_PRIORITY_BELOW_NORMAL, after);
  // This read happens after join, so it shows the worker's change did not reach the calling
  // thread.
  EXPECT_EQ(THREAD_PRIORITY_NORMAL, GetThreadPriority(GetCurrentThread()));
}

TEST(ThreadPriority, RefusesLevelsAboveTheProcessAndForeignHandles) {
  std::thread([] {
    // Clearing the last error first means the next check can only pass if the refused call set
    // ERROR_INVALID_PARAMETER itself.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 2));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    int other = 0;
    // The address of a local int is not a thread handle, so both setting and reading through it
    // must fail.
    EXPECT_FALSE(SetThreadPriority(&other, THREAD_PRIORITY_LOWEST));
    EXPECT_EQ(THREAD_PRIORITY_ERROR_RETURN, GetThreadPriority(&other));
    // The refused calls left this thread at normal.
    EXPECT_EQ(THREAD_PRIORITY_NORMAL, GetThreadPriority(GetCurrentThread()));
  }).join();
}

}  // namespace
