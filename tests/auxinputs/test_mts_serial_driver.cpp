// The built-in MTS driver on the scripted line: what it learns from the
// chain when the device opens, and the samples it gives afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "auxinputs/MtsSerialDriver.h"
#include "tests/auxinputs/MtsPackets.h"
#include "tests/support/FakeLine.h"

namespace {

// The spacing, in simulated microseconds, between the data packets these tests schedule.
constexpr std::uint64_t PERIOD_US = 81'920;

// The driver reads time from the fake line, so its waits and sample ages run on the same simulated
// clock as the scheduled bytes. It holds a reference, so the line must outlive it.
class FakeLineClock final : public ILineClock {
public:
    explicit FakeLineClock(const FakeLine& line) : m_line(line) {}
    std::chrono::microseconds Now() const override { return std::chrono::microseconds(m_line.NowUs()); }

private:
    const FakeLine& m_line;
};

struct MtsDriverTest : ::testing::Test {
    // Declared before the clock, because members are built in declaration order and the clock
    // takes a reference to this line.
    FakeLine line{19200, 10};
    FakeLineClock clock{line};
    CMtsSerialDriver driver;
    MtsBytes names = MtsNamesAnswer({"LC-1", "AUX-4"});
    bool bAnswerNames = true;

    void SetUp() override
    {
        // Every OpenDevice gets a new handle on the same fake line, timed by the fake clock.
        driver.SetLineFactory([this] { return line.OpenHandle(); }, clock);
        // Only a one-byte 0xCE write is answered, with the names 30 ms later, and only while
        // bAnswerNames is true. Tests may replace names beforehand.
        line.SetWriteHook([this](FakeLine& l, const FakeLine::WriteRecord& write) {
            if (bAnswerNames && write.bytes == std::vector<std::uint8_t>{0xCE})
                l.ScheduleBytes(l.NowUs() + 30'000, names);
        });
    }

    // count data packets, one a period from startUs.
    void Stream(std::uint64_t startUs, int count, const MtsBytes& packet)
    {
        // Packet i is scheduled at startUs + i × PERIOD_US.
        for (int i = 0; i < count; ++i)
            line.ScheduleBytes(startUs + static_cast<std::uint64_t>(i) * PERIOD_US, packet);
    }

    std::u16string Name(int channel)
    {
        std::u16string name;
        // The select is checked here, so a bad index fails the test instead of yielding the
        // previous channel's name.
        EXPECT_EQ(driver.SelectChannel(channel), MTS_S_OK);
        driver.ChannelName(&name);
        return name;
    }

    int Sample(int channel, HRESULT expected = MTS_S_OK)
    {
        // The sample starts at -1, so a call that fails and leaves it untouched shows as -1.
        int sample = -1;
        driver.SelectChannel(channel);
        EXPECT_EQ(driver.ChannelSample(&sample), expected) << "channel " << channel;
        return sample;
    }

    int Function(int channel)
    {
        int function = -1;
        driver.SelectChannel(channel);
        EXPECT_EQ(driver.ChannelFunction(&function), MTS_S_OK);
        return function;
    }
};

// An LC-1 at L 500 followed by auxiliary samples 0, 512, 1023 and 77.
const MtsBytes CHAIN = MtsDataPacket({MtsLambda(0, 147, 500), MtsAux(0), MtsAux(512), MtsAux(1023), MtsAux(77)});

}  // namespace

TEST_F(MtsDriverTest, LearnsTheChannelsAndTheirScalingFromTheFirstPacket)
{
    Stream(10'000, 20, CHAIN);
    ASSERT_EQ(driver.OpenDevice(), MTS_S_OK);
    EXPECT_EQ(driver.StartData(), MTS_S_OK);
    ASSERT_FALSE(line.Writes().empty());
    // The first write the driver makes is the names query.
    EXPECT_EQ(line.Writes().front().bytes, std::vector<std::uint8_t>{0xCE}) << "asks for the names";

    int count = 0;
    driver.ChannelCount(&count);
    ASSERT_EQ(count, 5);
    struct Expect {
        const char16_t* name;
        const char16_t* device;
        int number;
        int type;
        const char16_t* unit;
    } expects[] = {
        {u"LC-1 AFR", u"LC-1", 1, 1, u"AFR"},       {u"AUX-4 Aux 1", u"AUX-4", 1, 2, u"V"},
        {u"AUX-4 Aux 2", u"AUX-4", 2, 2, u"V"},     {u"AUX-4 Aux 3", u"AUX-4", 3, 2, u"V"},
        {u"AUX-4 Aux 4", u"AUX-4", 4, 2, u"V"},
    };
    // The lambda channel has type 1 and unit AFR. The auxiliary channels have type 2 and unit V,
    // and are numbered 1 to 4 within AUX-4.
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(Name(i), expects[i].name);
        std::u16string device, unit;
        int number = 0, type = 0;
        driver.ChannelDeviceName(&device);
        driver.ChannelUnit(&unit);
        driver.ChannelNumber(&number);
        driver.ChannelType(&type);
        EXPECT_EQ(device, expects[i].device);
        EXPECT_EQ(unit, expects[i].unit);
        EXPECT_EQ(number, expects[i].number);
        EXPECT_EQ(type, expects[i].type);
    }
    double multiplier = 0, minValue = -1, maxValue = 0, minSample = -1, maxSample = 0;
    driver.SelectChannel(0);
    driver.ChannelMultiplier(&multiplier);
    // The multiplier of 147 tenths becomes 14.7.
    EXPECT_DOUBLE_EQ(multiplier, 14.7);
    driver.SelectChannel(2);
    driver.ChannelMinValue(&minValue);
    driver.ChannelMaxValue(&maxValue);
    driver.ChannelMinSample(&minSample);
    driver.ChannelMaxSample(&maxSample);
    // An auxiliary channel maps samples 0 to 1023 onto 0 to 5 V.
    EXPECT_EQ(minValue, 0.0);
    EXPECT_EQ(maxValue, 5.0);
    EXPECT_EQ(minSample, 0.0);
    EXPECT_EQ(maxSample, 1023.0);

    EXPECT_EQ(Sample(0), 1000) << "500 + L thousandths: lambda 1.0";
    EXPECT_EQ(Sample(2), 512);
    EXPECT_EQ(Sample(3), 1023);
    // With five channels, both 5 and -1 are out of range.
    EXPECT_EQ(driver.SelectChannel(5), MTS_E_INVALIDARG);
    EXPECT_EQ(driver.SelectChannel(-1), MTS_E_INVALIDARG);
}

TEST_F(MtsDriverTest, NamesTheDevicesByNumberWhenTheAnswerDoesNotFit)
{
    struct Case {
        const char* what;
        bool bAnswer;
        MtsBytes answer;
        const char16_t* first;
        const char16_t* second;
    } cases[] = {
        {"no answer", false, {}, u"MTS 1 AFR", u"MTS 2 Aux 1"},
        {"one name for two devices", true, MtsNamesAnswer({"LC-1"}), u"MTS 1 AFR", u"MTS 2 Aux 1"},
        {"a blank name", true, MtsNamesAnswer({"LC-1", ""}), u"MTS 1 AFR", u"MTS 2 Aux 1"},
        {"names padded with blanks and zeros", true, MtsJoin({MtsHeader(8, false),
                                                              {' ', 'L', 'C', '-', '1', 0, 0, 0},
                                                              {'B', 'O', 'X', ' ', ' ', ' ', ' ', ' '}}),
         u"LC-1 AFR", u"BOX Aux 1"},
    };
    // Devices are named "MTS n" when there is no answer, too few names, or a blank name. Leading
    // blanks and trailing zeros or blanks are trimmed from a name that is kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bAnswerNames = c.bAnswer;
        names = c.answer;
        // Simulated time carries over between cases, so each stream starts from the current time.
        Stream(line.NowUs() + 10'000, 20, CHAIN);
        ASSERT_EQ(driver.OpenDevice(), MTS_S_OK);
        EXPECT_EQ(Name(0), c.first);
        EXPECT_EQ(Name(1), c.second);
        driver.CloseDevice();
        // This moves past the rest of the case's 20 packets, so the next case opens on its own
        // stream.
        line.AdvanceTo(line.NowUs() + 20 * PERIOD_US);
    }
}

TEST_F(MtsDriverTest, TwoDevicesOfOneNameAreToldApart)
{
    names = MtsNamesAnswer({"LC-1", "LC-1", "AUX-4"});
    Stream(10'000, 20, MtsDataPacket({MtsLambda(0, 147, 500), MtsLambda(4, 147, 0), MtsAux(1), MtsAux(2)}));
    ASSERT_EQ(driver.OpenDevice(), MTS_S_OK);
    // Devices with the same name get #1 and #2. The AUX-4 after them keeps its plain name.
    EXPECT_EQ(Name(0), u"LC-1 #1 AFR");
    EXPECT_EQ(Name(1), u"LC-1 #2 AFR");
    EXPECT_EQ(Name(2), u"AUX-4 Aux 1");
    EXPECT_EQ(Name(3), u"AUX-4 Aux 2");
    // The function code is learned from the first packet even though that channel is still warming
    // up.
    EXPECT_EQ(Function(1), 4) << "learned while warming up";
}

TEST_F(MtsDriverTest, ASilentOrMissingChainDoesNotOpenAndSaysWhy)
{
    const std::uint64_t start = line.NowUs();
    // No bytes are scheduled, so the driver waits a simulated second, closes the line, and returns
    // PENDING.
    EXPECT_EQ(driver.OpenDevice(), MTS_E_PENDING) << "there, but silent";
    EXPECT_GE(line.NowUs() - start, 1'000'000u) << "gave the chain a second";
    EXPECT_FALSE(line.IsOpen());
    EXPECT_NE(driver.OpenFailure().find("No MTS chain sends on"), std::string::npos) << driver.OpenFailure();
    // After a failed open, StartData and samples fail too.
    EXPECT_EQ(driver.StartData(), MTS_E_FAIL);
    EXPECT_EQ(Sample(0, MTS_E_FAIL), -1);

    CMtsSerialDriver missing;
    missing.SetPortPath("/dev/nonexistent-mts");
    // A device that does not exist fails with FAIL, not PENDING.
    EXPECT_EQ(missing.OpenDevice(), MTS_E_FAIL);
    EXPECT_EQ(missing.OpenFailure(), "The device /dev/nonexistent-mts is missing. Is the cable plugged in?");
}

TEST_F(MtsDriverTest, AnUnpluggedChainClosesTheDeviceAndOpensAgain)
{
    driver.SetPortPath("/dev/ttyUSB7");  // named in what it says; the line comes from the factory
    Stream(10'000, 5, CHAIN);
    ASSERT_EQ(driver.OpenDevice(), MTS_S_OK);
    EXPECT_EQ(Sample(2), 512);

    line.SetHungUp();
    // After the hang-up, the next sample fails and the line is closed at once. The failure text
    // names the configured path.
    EXPECT_EQ(Sample(2, MTS_E_FAIL), -1) << "lost, not merely quiet";
    EXPECT_FALSE(line.IsOpen()) << "closed at once, so the device can come back under its name";
    EXPECT_EQ(driver.OpenFailure(), "The device /dev/ttyUSB7 is missing. Is the cable plugged in?");
    EXPECT_EQ(Sample(2, MTS_E_FAIL), -1);

    // Plugged in again: the same chain is learned anew.
    line.AdvanceTo(line.NowUs() + 5 * PERIOD_US);
    // Auxiliary channel 2 now reads 100, not 512. This shows the channels were learned again from
    // the new packets.
    Stream(line.NowUs() + 10'000, 5, MtsDataPacket({MtsLambda(0, 147, 500), MtsAux(0), MtsAux(100), MtsAux(0), MtsAux(0)}));
    ASSERT_EQ(driver.OpenDevice(), MTS_S_OK);
    EXPECT_TRUE(line.IsOpen());
    EXPECT_EQ(Sample(2), 100);
}

TEST_F(MtsDriverTest, ASampleIsAsOldAsItsPacket)
{
    const std::uint64_t packetAt = 10'000;
    Stream(packetAt, 1, CHAIN);
    ASSERT_EQ(driver.OpenDevice(), MTS_S_OK);  // with the names answer, 30 ms in
    // The age is counted from the packet's arrival, not from the read. Advancing to packetAt + 40,
    // 120 and 480 ms gives exactly those ages.
    for (std::uint64_t laterMs : {40, 120, 480}) {
        line.AdvanceTo(packetAt + laterMs * 1000);
        Sample(1);
        int age = -1;
        EXPECT_EQ(driver.ChannelSampleAge(&age), MTS_S_OK);
        EXPECT_EQ(age, static_cast<int>(laterMs)) << laterMs;
    }
}

TEST_F(MtsDriverTest, AQueryThePortRefusesIsNotWaitedFor)
{
    line.SetWriteMode(FakeLine::WriteMode::Refuse);
    Stream(10'000, 20, CHAIN);
    ASSERT_EQ(driver.OpenDevice(), MTS_S_OK);
    // With the write refused, the driver opens on the first packet, before the second arrives, and
    // names the devices by number.
    EXPECT_LT(line.NowUs(), 10'000 + PERIOD_US) << "opened on the first packet, no answer waited for";
    EXPECT_EQ(Name(0), u"MTS 1 AFR");
    EXPECT_EQ(Name(1), u"MTS 2 Aux 1");
}

TEST_F(MtsDriverTest, ABrokenFirstPacketIsNotLearned)
{
    // Cut short, then a header that claims too much: the first whole packet counts.
    line.ScheduleBytes(5'000, MtsBytes(CHAIN.begin(), CHAIN.begin() + 5));
    // This header claims nine words, and only one word follows before the next stream begins.
    line.ScheduleBytes(5'000 + PERIOD_US, MtsJoin({MtsHeader(9), MtsAux(1)}));
    Stream(5'000 + 2 * PERIOD_US, 20, CHAIN);
    ASSERT_EQ(driver.OpenDevice(), MTS_S_OK);
    int count = 0;
    driver.ChannelCount(&count);
    // The channel count comes from the first whole packet: one lambda channel and four auxiliary
    // channels.
    EXPECT_EQ(count, 5);
}

TEST_F(MtsDriverTest, SamplesFollowThePacketsAndSilence)
{
    Stream(10'000, 1, CHAIN);
    ASSERT_EQ(driver.OpenDevice(), MTS_S_OK);
    const std::uint64_t at = line.NowUs() + 10'000;
    // For a lambda channel with function 6, the sample carries the error detail of 9.
    line.ScheduleBytes(at, MtsDataPacket({MtsLambda(6, 147, 9), MtsAux(1), MtsAux(2), MtsAux(3), MtsAux(4)}));
    // A packet with other channels is not this chain's: dropped.
    line.ScheduleBytes(at + PERIOD_US, MtsDataPacket({MtsAux(5), MtsAux(6)}));
    // Reading at the second packet's time makes sure both packets have arrived.
    const std::uint64_t readAt = at + PERIOD_US;
    line.AdvanceTo(readAt);
    EXPECT_EQ(Sample(0), 9) << "the error code, not a lambda sample";
    EXPECT_EQ(Function(0), 6);
    EXPECT_EQ(Sample(4), 4);
    EXPECT_EQ(Function(4), 0);
    // The two-channel packet does not match the learned chain. It is counted and not read.
    EXPECT_EQ(driver.MismatchedPackets(), 1);

    // Half a second after the last data packet was read, nothing to give,
    // until one comes.
    line.AdvanceTo(readAt + 500'000);
    // At exactly 500 ms the last sample is still given. One millisecond later the call returns
    // PENDING.
    EXPECT_EQ(Sample(4), 4);
    line.AdvanceTo(readAt + 501'000);
    Sample(4, MTS_E_PENDING);
    line.ScheduleBytes(readAt + 600'000, MtsDataPacket({MtsLambda(0, 147, 200), MtsAux(9), MtsAux(9), MtsAux(9), MtsAux(8)}));
    line.AdvanceTo(readAt + 600'000);
    // The lambda sample is 500 + L = 500 + 200 = 700.
    EXPECT_EQ(Sample(0), 700);
    EXPECT_EQ(Function(0), 0);
    EXPECT_EQ(Sample(4), 8);
}

TEST_F(MtsDriverTest, WakeEndsTheWaitForTheChain)
{
    // A wake set before opening makes OpenDevice return ABORT well within the second and leave the
    // line closed.
    driver.Wake();
    EXPECT_EQ(driver.OpenDevice(), MTS_E_ABORT);
    EXPECT_LT(line.NowUs(), 1'000'000u) << "no second waited out";
    EXPECT_FALSE(line.IsOpen());

    // The wake stays set until ResetWake. Only after that can the driver open again.
    driver.ResetWake();
    Stream(line.NowUs() + 10'000, 20, CHAIN);
    EXPECT_EQ(driver.OpenDevice(), MTS_S_OK) << "a reset wake lets it open again";
    EXPECT_TRUE(line.IsOpen());
    driver.CloseDevice();
    EXPECT_FALSE(line.IsOpen());
}
