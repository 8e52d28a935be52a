// Poll rates: the schedule's model, and the worker's poll requests on the
// fake line against an ECU whose data byte counts its frames.
#include <gtest/gtest.h>

#include <map>

#include "definitions/Definitions.h"
#include "protocols/Protocol.h"
#include "protocols/SSM1PollSchedule.h"
#include "tests/protocols/WorkerRig.h"

namespace {

constexpr double FRAMES_PER_SECOND = 1.0 / CSSM1PollSchedule::FRAME_SECONDS;

struct Params {
    std::vector<ParameterDef> defs;
    explicit Params(int count, int bits = 8) : defs(static_cast<std::size_t>(count))
    {
        for (int i = 0; i < count; ++i) {
            defs[static_cast<std::size_t>(i)].address = 0x1400 + 0x10 * i;
            defs[static_cast<std::size_t>(i)].bits = bits;
        }
    }
    std::vector<PollEntry> Entries(const std::vector<PollRate>& rates) const
    {
        std::vector<PollEntry> entries;
        for (std::size_t i = 0; i < rates.size(); ++i)
            entries.push_back({&defs[i], rates[i]});
        return entries;
    }
};

// Samples a second of each parameter that the model gives.
double ModelRate(const CSSM1PollSchedule& schedule, const ParameterDef* p)
{
    return 1.0 / schedule.SamplePeriodSeconds(p);
}

TEST(SSM1PollSchedule, ModelRatesForTheUsualMixes)
{
    using R = PollRate;
    const PollRate F = R::Fast, N = R::Normal, S = R::Slow;
    struct Case {
        const char* what;
        std::vector<PollRate> rates;
        double minFirst;   // samples a second of the first parameter, at least
        double minOthers;  // of every other Fast or Normal one
    } cases[] = {
        {"one Fast beside five Normal", {F, N, N, N, N, N}, 25.0, 1.0},
        {"two Fast beside four Normal", {F, F, N, N, N, N}, 12.0, 1.0},
        {"a value alone", {N}, 59.0, 0},
        {"Fast alone", {F}, 59.0, 0},
        {"all Normal, as ever", {N, N, N, N, N, N}, 3.2, 3.2},
        {"Fast, Normal and Slow", {F, N, N, S, S, S, S, S, S}, 25.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Params params(static_cast<int>(c.rates.size()));
        CSSM1PollSchedule schedule(params.Entries(c.rates));
        EXPECT_GE(ModelRate(schedule, &params.defs[0]), c.minFirst);
        for (std::size_t i = 1; i < c.rates.size(); ++i)
            if (c.rates[i] != S) {
                EXPECT_GE(ModelRate(schedule, &params.defs[i]), c.minOthers);
            }
        // A cycle is never so long that a Normal value falls below 1 a second,
        // unless the Normal values alone fill it.
        EXPECT_LE(schedule.CycleFrames(), FRAMES_PER_SECOND);
    }
}

TEST(SSM1PollSchedule, SlowValuesComeOnceEveryNCyclesSpreadOut)
{
    Params params(8);
    CSSM1PollSchedule schedule(params.Entries({PollRate::Fast, PollRate::Normal, PollRate::Slow, PollRate::Slow,
                                               PollRate::Slow, PollRate::Slow, PollRate::Slow, PollRate::Slow}));
    const int n = schedule.SlowEvery();
    ASSERT_GT(n, 1);
    // A Slow value stays above 0.2 Hz.
    EXPECT_LE(schedule.SamplePeriodSeconds(&params.defs[2]), 5.0);
    std::map<const ParameterDef*, std::vector<int>> cyclesOf;
    for (int cycle = 0; cycle < 3 * n; ++cycle) {
        int slowThisCycle = 0;
        for (const PollStep& step : schedule.NextCycle()) {
            cyclesOf[step.pParameter].push_back(cycle);
            slowThisCycle += step.pParameter >= &params.defs[2];
        }
        EXPECT_LE(slowThisCycle, (6 + n - 1) / n);
    }
    for (int i = 2; i < 8; ++i) {
        const auto& cycles = cyclesOf[&params.defs[static_cast<std::size_t>(i)]];
        ASSERT_EQ(cycles.size(), 3u) << "slow value " << i;
        EXPECT_EQ(cycles[1] - cycles[0], n);
        EXPECT_EQ(cycles[2] - cycles[1], n);
    }
    EXPECT_EQ(cyclesOf[&params.defs[0]].size(), static_cast<std::size_t>(3 * n));
    EXPECT_EQ(cyclesOf[&params.defs[1]].size(), static_cast<std::size_t>(3 * n));
}

TEST(SSM1PollSchedule, WideValuesAreNotDwelledOn)
{
    Params params(2, 16);
    CSSM1PollSchedule schedule(params.Entries({PollRate::Fast, PollRate::Normal}));
    for (const PollStep& step : schedule.NextCycle())
        EXPECT_EQ(step.nSamples, 1);
}

// The rig with a counting ECU that streams without falling silent.
struct PollRig : CWorkerRig {
    Params params;
    explicit PollRig(int count, int sampleBatch = 1) : CWorkerRig(sampleBatch), params(count)
    {
        ecu.SetFramesPerCommand(4000);
        ConnectLink();
    }
    std::uint64_t FrameUs() const { return ecu.FrameTimeUs(); }
    void Stream(const ParameterDef& p, int samples)
    {
        Queue({REQUEST_STREAM, target.Handle(), &p, p.address, 0, samples});
    }
    // Data bytes of the samples of p, in order.
    std::vector<int> SamplesOf(const ParameterDef& p) const
    {
        std::vector<int> out;
        for (const LoggedMessage& m : target.Messages())
            if (m.message == WM_PROTOCOL_READ_PARAMETER && m.lParam == reinterpret_cast<LPARAM>(&p))
                out.push_back(static_cast<int>(m.wParam));
        return out;
    }
    // When the last command for address left the port whole, before atUs.
    std::uint64_t CommandDoneUs(int address, std::uint64_t beforeUs) const
    {
        std::uint64_t done = 0;
        for (const auto& c : TimedCommands())
            if (c.command[0] == 0x78 && c.command[1] * 256 + c.command[2] == address && c.timeUs < beforeUs)
                done = c.timeUs + 4 * line.ByteTimeUs();
        return done;
    }
};

TEST(SSM1WorkerPoll, ADwellTakesEveryFrameOnceAndNoneFromBeforeItsCommand)
{
    PollRig rig(2);
    const ParameterDef& fast = rig.params.defs[0];
    const ParameterDef& other = rig.params.defs[1];
    rig.ecu.SetCountingAddress(fast.address);
    rig.ecu.SetByte(other.address, 0x55);
    for (int round = 0; round < 3; ++round) {
        rig.Stream(other, 1);
        rig.Stream(fast, 20);
    }
    const std::uint64_t startUs = rig.line.NowUs();
    ASSERT_TRUE(rig.RunUntilIdle(4000));
    const std::vector<int> samples = rig.SamplesOf(fast);
    ASSERT_EQ(samples.size(), 60u);
    EXPECT_EQ(rig.SamplesOf(other), std::vector<int>(3, 0x55));
    // Within a dwell, frame after frame: one up each, none repeated or skipped.
    for (std::size_t dwell = 0; dwell < 3; ++dwell)
        for (std::size_t i = dwell * 20 + 1; i < (dwell + 1) * 20; ++i)
            EXPECT_EQ((samples[i] - samples[i - 1]) & 0xFF, 1) << "sample " << i;
    // Each dwell's first frame began after its read command was complete.
    std::uint64_t afterUs = startUs;
    for (std::size_t dwell = 0; dwell < 3; ++dwell) {
        const std::uint64_t beganUs =
            rig.ecu.CountingFrameStartUs(static_cast<std::uint8_t>(samples[dwell * 20]), afterUs);
        ASSERT_NE(beganUs, 0u);
        EXPECT_GE(beganUs, rig.CommandDoneUs(fast.address, beganUs + 1)) << "dwell " << dwell;
        afterUs = beganUs + 1;
    }
    // One read command per switch, none while dwelling.
    int fastReads = 0;
    for (const auto& c : rig.Commands())
        fastReads += c == SSM1Command{0x78, static_cast<std::uint8_t>(fast.address >> 8),
                                      static_cast<std::uint8_t>(fast.address & 0xFF), 0};
    EXPECT_EQ(fastReads, 3);
}

TEST(SSM1WorkerPoll, AFrameInProgressWhenTheCommandIsCompleteIsNoSample)
{
    PollRig rig(1);
    const ParameterDef& p = rig.params.defs[0];
    rig.ecu.SetCountingAddress(p.address);
    // The ECU streams the address already when a plain read of it goes out,
    // in mid-frame: that frame is not its answer, the next one is.
    rig.Stream(p, 3);
    ASSERT_TRUE(rig.RunUntilIdle());
    const std::uint64_t fromUs = rig.line.NowUs();
    rig.QueueAt(fromUs + rig.FrameUs() / 2, {REQUEST_READ, rig.target.Handle(), &p, p.address, 0, 1});
    ASSERT_TRUE(rig.RunUntil([&] { return rig.SamplesOf(p).size() == 4; }, 500));
    const std::vector<int> samples = rig.SamplesOf(p);
    const std::uint64_t beganUs = rig.ecu.CountingFrameStartUs(static_cast<std::uint8_t>(samples[3]), fromUs);
    ASSERT_NE(beganUs, 0u);
    EXPECT_GE(beganUs, rig.CommandDoneUs(p.address, beganUs + 1));
}

TEST(SSM1WorkerPoll, AValueAloneIsStreamedAcrossRequests)
{
    PollRig rig(1);
    const ParameterDef& p = rig.params.defs[0];
    rig.ecu.SetCountingAddress(p.address);
    for (int i = 0; i < 5; ++i)
        rig.Stream(p, 30);
    const std::uint64_t startUs = rig.line.NowUs();
    ASSERT_TRUE(rig.RunUntilIdle(4000));
    const std::vector<int> samples = rig.SamplesOf(p);
    ASSERT_EQ(samples.size(), 150u);
    for (std::size_t i = 1; i < samples.size(); ++i)
        EXPECT_EQ((samples[i] - samples[i - 1]) & 0xFF, 1) << "sample " << i;
    // Every frame a sample: 150 frames and the switch to the address.
    const double seconds = static_cast<double>(rig.line.NowUs() - startUs) / 1e6;
    EXPECT_GE(150 / seconds, 0.93 * FRAMES_PER_SECOND);
    EXPECT_EQ(rig.Commands().size(), 4u);  // stop, start-up read, probe, one read
}

TEST(SSM1WorkerPoll, NoFrameOfAnotherAddressIsASample)
{
    PollRig rig(1);
    const ParameterDef& p = rig.params.defs[0];
    rig.ecu.SetByte(p.address, 0x11);
    rig.ecu.SetByte(p.address ^ 0x8000, 0x99);
    rig.ecu.SetLagFrames(3);
    rig.Stream(p, 10);
    ASSERT_TRUE(rig.RunUntilIdle(2000));
    EXPECT_EQ(rig.SamplesOf(p), std::vector<int>(10, 0x11));
}

TEST(SSM1WorkerPoll, BatchedSamplesKeepTheirOrderAndNoneIsHeldBack)
{
    PollRig rig(2, 8);
    const ParameterDef& p = rig.params.defs[0];
    rig.ecu.SetCountingAddress(p.address);
    rig.Stream(p, 11);  // one batch of 8 and the 3 left at the request's end
    rig.Queue({REQUEST_WRITE, rig.target.Handle(), nullptr, 0x1650, 0x10, 1});
    rig.Stream(p, 5);
    ASSERT_TRUE(rig.RunUntilIdle(2000));
    const auto& messages = rig.target.Messages();
    ASSERT_EQ(messages.size(), 17u);
    // The write's answer comes after the first request's samples, not amid them.
    EXPECT_EQ(messages[11].message, std::uint32_t{WM_PROTOCOL_WRITE_ADDRESS});
    const std::vector<int> samples = rig.SamplesOf(p);
    ASSERT_EQ(samples.size(), 16u);
    for (std::size_t i = 1; i < 11; ++i)
        EXPECT_EQ((samples[i] - samples[i - 1]) & 0xFF, 1) << "sample " << i;
    for (std::size_t i = 12; i < 16; ++i)
        EXPECT_EQ((samples[i] - samples[i - 1]) & 0xFF, 1) << "sample " << i;
}

TEST(SSM1WorkerPoll, ScheduleRatesOnTheLineMatchTheModel)
{
    PollRig rig(6);
    const auto entries = rig.params.Entries(
        {PollRate::Fast, PollRate::Normal, PollRate::Normal, PollRate::Normal, PollRate::Normal, PollRate::Normal});
    CSSM1PollSchedule schedule(entries);
    for (const ParameterDef& p : rig.params.defs)
        rig.ecu.SetCountingAddress(p.address);  // the last one counts; the others hold 0
    const std::uint64_t startUs = rig.line.NowUs();
    // Ten cycles, queued one ahead as a poller does.
    for (int cycle = 0; cycle < 10; ++cycle) {
        for (const PollStep& step : schedule.NextCycle())
            rig.Stream(*step.pParameter, step.nSamples);
        ASSERT_TRUE(rig.RunUntilIdle(4000));
    }
    const double seconds = static_cast<double>(rig.line.NowUs() - startUs) / 1e6;
    const double fastRate = rig.SamplesOf(rig.params.defs[0]).size() / seconds;
    EXPECT_NEAR(fastRate, ModelRate(schedule, &rig.params.defs[0]), 0.1 * fastRate);
    EXPECT_GE(fastRate, 25.0);
    for (std::size_t i = 1; i < 6; ++i)
        EXPECT_GE(rig.SamplesOf(rig.params.defs[i]).size() / seconds, 1.0) << "normal " << i;
}

TEST(SSM1WorkerPoll, AWriteWaitsOnePollRequestAtMost)
{
    PollRig rig(2);
    const ParameterDef& fast = rig.params.defs[0];
    for (int i = 0; i < 4; ++i) {
        rig.Stream(fast, 40);
        rig.Stream(rig.params.defs[1], 1);
    }
    // Queued while the first dwell runs: served before the second one.
    const std::uint64_t queuedUs = rig.line.NowUs() + 10 * rig.FrameUs();
    rig.QueueAt(queuedUs, {REQUEST_WRITE, rig.target.Handle(), nullptr, 0x1650, 0x10, 1});
    ASSERT_TRUE(rig.RunUntil([&] {
        for (const LoggedMessage& m : rig.target.Messages())
            if (m.message == WM_PROTOCOL_WRITE_ADDRESS)
                return true;
        return false;
    }, 4000));
    EXPECT_LE(rig.line.NowUs() - queuedUs, (40 + 6) * rig.FrameUs());
    EXPECT_EQ(rig.ecu.Byte(0x1650), 0x10);
    // The poll goes on after it.
    ASSERT_TRUE(rig.RunUntilIdle(6000));
    EXPECT_EQ(rig.SamplesOf(fast).size(), 160u);
}

}  // namespace
