// COM initialisation: counted per thread, as the system counts it.
#include <gtest/gtest.h>

#include <thread>

#include "platform/win32.h"
#include "windows/com/ComInitializer.h"

namespace {

// Checks that a COM initializer guard initialises only the constructing thread and that nested
// guards balance, so releasing the inner guard leaves the outer one's initialisation. After the
// outer guard ends the thread is uninitialised again. The last lines pin the plain CoInitialize
// and CoUninitialize return codes.
TEST(ComInitializer, InitialisesOnlyItsOwnThreadAndNests) {
  ASSERT_FALSE(platform::comInitialized());
  {
    windows::com::ComInitializer outer;
    EXPECT_TRUE(platform::comInitialized());
    {
      windows::com::ComInitializer inner;
      EXPECT_EQ(S_FALSE, CoInitialize(nullptr));  // already initialised here
      CoUninitialize();
    }
    EXPECT_TRUE(platform::comInitialized()) << "the inner guard released the outer one's";
    bool otherThread = true;
    std::thread([&] { otherThread = platform::comInitialized(); }).join();
    EXPECT_FALSE(otherThread);
  }
  EXPECT_FALSE(platform::comInitialized());
  CoUninitialize();  // unbalanced: nothing to release
  EXPECT_EQ(S_OK, CoInitialize(nullptr));
  CoUninitialize();
  int reserved = 0;
  EXPECT_EQ(E_INVALIDARG, CoInitialize(&reserved));
  EXPECT_FALSE(platform::comInitialized());
}

}  // namespace
