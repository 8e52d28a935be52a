#include <gtest/gtest.h>

#include "serial/WriteTracker.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

class CSimulatedClock final : public ILineClock {
public:
    microseconds Now() const override { return m_now; }
    void Advance(microseconds step) { m_now += step; }

private:
    microseconds m_now{5'000'000};
};

// The vehicle line: 8E1 is 11 bits a byte; a 4-byte command is 22.5 ms on
// the wire at 1953 baud and may take 200 ms a byte plus 500 ms.
constexpr LineTiming VEHICLE_LINE{1953, 11, 200, 500};
constexpr int PTY_REPORTS_NOTHING = 0;
constexpr int NO_QUEUE_REPORT = -1;

class WriteTracker : public testing::Test {
protected:
    CSimulatedClock m_clock;
    CWriteTracker m_tracker{m_clock};
};

TEST_F(WriteTracker, NothingWrittenIsDone)
{
    EXPECT_EQ(m_tracker.Status(PTY_REPORTS_NOTHING), WriteState::Done);
}

TEST_F(WriteTracker, CommandIsPendingWhileTheLineClocksItOut)
{
    for (int queued : {PTY_REPORTS_NOTHING, NO_QUEUE_REPORT}) {
        m_tracker.Started(4, VEHICLE_LINE);
        m_clock.Advance(microseconds(22'500));
        EXPECT_EQ(m_tracker.Status(queued), WriteState::Pending);
        m_clock.Advance(microseconds(100));  // 44 bits at 1953 baud: 22.53 ms
        EXPECT_EQ(m_tracker.Status(queued), WriteState::Done);
        m_clock.Advance(milliseconds(5000));
    }
}

// Asking the driver costs a system call; while the line clock runs the
// answer cannot matter.
TEST_F(WriteTracker, DriverIsAskedOnlyOnceTheLineClockHasRunOut)
{
    int asked = 0;
    const auto driver = [&] {
        ++asked;
        return PTY_REPORTS_NOTHING;
    };
    m_tracker.Started(4, VEHICLE_LINE);
    m_clock.Advance(microseconds(20'000));
    EXPECT_EQ(m_tracker.Status(driver), WriteState::Pending);
    EXPECT_EQ(asked, 0);
    m_clock.Advance(microseconds(3'000));
    EXPECT_EQ(m_tracker.Status(driver), WriteState::Done);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_tracker.Status(driver), WriteState::Done);
    EXPECT_EQ(asked, 1);
}

TEST_F(WriteTracker, DriverQueueKeepsItPendingUntilTheTimeOut)
{
    m_tracker.Started(4, VEHICLE_LINE);
    m_clock.Advance(milliseconds(1299));
    EXPECT_EQ(m_tracker.Status(4), WriteState::Pending);
    m_clock.Advance(milliseconds(1));
    EXPECT_EQ(m_tracker.Status(4), WriteState::Failed);
    // A failure stays until the next write.
    EXPECT_EQ(m_tracker.Status(0), WriteState::Failed);
    m_tracker.Started(4, VEHICLE_LINE);
    EXPECT_EQ(m_tracker.Status(0), WriteState::Pending);
}

TEST_F(WriteTracker, EmptiedDriverQueueAfterTheLineTimeIsDone)
{
    m_tracker.Started(4, VEHICLE_LINE);
    m_clock.Advance(milliseconds(30));
    EXPECT_EQ(m_tracker.Status(2), WriteState::Pending);
    m_clock.Advance(milliseconds(10));
    EXPECT_EQ(m_tracker.Status(0), WriteState::Done);
}

TEST_F(WriteTracker, WriteBehindAPendingOneQueuesOnTheLine)
{
    m_tracker.Started(4, VEHICLE_LINE);
    m_clock.Advance(milliseconds(10));
    m_tracker.Started(4, VEHICLE_LINE);
    m_clock.Advance(microseconds(35'000));  // 45 ms since the first: both need 45.06 ms
    EXPECT_EQ(m_tracker.Status(0), WriteState::Pending);
    m_clock.Advance(microseconds(100));
    EXPECT_EQ(m_tracker.Status(0), WriteState::Done);
}

TEST_F(WriteTracker, RefusedWriteFailsAtOnce)
{
    m_tracker.Refused();
    EXPECT_EQ(m_tracker.Status(0), WriteState::Failed);
}

TEST_F(WriteTracker, ResetForgetsWhatWasInFlight)
{
    m_tracker.Started(400, VEHICLE_LINE);
    m_tracker.Reset();
    EXPECT_EQ(m_tracker.Status(0), WriteState::Done);
    m_tracker.Started(4, VEHICLE_LINE);  // timed from now, not behind the purged bytes
    m_clock.Advance(milliseconds(23));
    EXPECT_EQ(m_tracker.Status(0), WriteState::Done);
}

TEST_F(WriteTracker, NextChangeSaysHowLongToSleep)
{
    m_tracker.Started(4, VEHICLE_LINE);
    EXPECT_EQ(m_tracker.NextChange(), microseconds(22'530));  // the line clock runs out (22.53 ms)
    m_clock.Advance(milliseconds(30));
    EXPECT_EQ(m_tracker.NextChange(), microseconds(5'633));  // then a byte at a time
    m_clock.Advance(microseconds(1'268'000));
    EXPECT_EQ(m_tracker.NextChange(), milliseconds(2));  // never past the time-out
}

TEST_F(WriteTracker, NoWriteTimeOutMeansNoFailure)
{
    m_tracker.Started(4, LineTiming{9600, 10, 0, 0});
    m_clock.Advance(milliseconds(100'000));
    EXPECT_EQ(m_tracker.Status(4), WriteState::Pending);
}

}  // namespace
