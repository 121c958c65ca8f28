/*
 * Checks events and waiting on them: a successful wait takes the signal, and a wait without a
 * signal runs into its timeout. Waits of 0 ms serve to read the state, but they change it too when
 * the event is signalled. Bad handles and unsupported kinds of event must fail with an error code.
 */
#include "win32/Error.h"
#include "win32/File.h"
#include "win32/Sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

TEST(Event, AutoResetReleasesOneWaitPerSignal)
{
    // The second argument asks for automatic reset, the third sets the initial state.
    HANDLE signalled = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    HANDLE clear = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(signalled, nullptr);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(WaitForSingleObject(signalled, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(signalled, 0), WAIT_TIMEOUT);  // taken, so reset
    EXPECT_EQ(WaitForSingleObject(clear, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(clear));
    EXPECT_TRUE(SetEvent(clear));  // a second signal before a wait is the same one
    EXPECT_EQ(WaitForSingleObject(clear, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(clear, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(signalled));
    EXPECT_TRUE(CloseHandle(clear));
}

TEST(Event, WaitTimesOutAfterItsMillisecondsOrWakesOnTheSignal)
{
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    Clock::time_point start = Clock::now();
    EXPECT_EQ(WaitForSingleObject(event, 30), WAIT_TIMEOUT);
    // Only the lower bound is checked; a loaded machine may wake later.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));

    std::thread other([event] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetEvent(event);
    });
    // The limit is far above the 20 ms the other thread sleeps, so reaching it means that the
    // signal was lost.
    EXPECT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
    other.join();
    // Waking the wait above used up the signal.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(Event, ClosedAndForeignHandlesFail)
{
    HANDLE event = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(event));
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // A valid address that was never given out as a handle must be refused just like a closed one.
    int notAnEvent = 0;
    EXPECT_EQ(WaitForSingleObject(&notAnEvent, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(&notAnEvent));
}

TEST(Event, OnlyUnnamedAutoResetEventsAreMade)
{
    EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "name"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
