// What the recorder writes, the reader takes back: rows recorded through the
// live data list into a real file (two header blocks, an auxiliary channel, a
// stale one, a unitless column, a value with decimals, an on/off bit, a time
// past midnight) read back with exactly the values, times and segments.
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <iterator>
#include <variant>

#include "LogViewRig.h"
#include "logfile/LogReader.h"

namespace {

class LogRoundTripTest : public LogViewTest {
protected:
    void SetUp() override
    {
        LogViewTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        view.strPromptAnswer = dir.filePath("round.csv");
        aux.SetLinkUp(true);
        view.SetLinks({.pProtocol = &protocol, .pAuxProtocol = &aux});
        view.SetGroup(&Group(0));
    }
    void TearDown() override
    {
        view.StopRecording();
        view.SetGroup(nullptr);
        view.SetLinks({.pProtocol = &protocol});
        LogViewTest::TearDown();
    }
    LogReadResult ReadBack() const
    {
        std::ifstream in(view.strPromptAnswer.toStdString(), std::ios::binary);
        return ParseLog(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }

    QTemporaryDir dir;
    CFakeAuxProtocol aux{2};
};

TEST_F(LogRoundTripTest, RecordedRowsReadBackExactly)
{
    const int nChannelA = FIRST_GROUP_ROWS;
    const int nChannelB = FIRST_GROUP_ROWS + 1;
    for (int nRow : {nChannelA, nChannelB, ROW_ENGINE_SPEED, ROW_TPS_VOLTAGE, ROW_TEST_MODE})
        Check(nRow);
    ASSERT_TRUE(view.NewLogFile());
    view.StartRecording();
    LinkUp();
    // Each cycle: engine speed, TPS voltage, test mode bit.
    auto cycle = [&](LogTimeOfDay time, std::uint8_t speed, std::uint8_t tps, std::uint8_t mode) {
        view.time = time;
        Reply(speed);
        Reply(tps);
        Reply(mode);
    };
    aux.SetRaw(0, 147);
    aux.SetRaw(1, 33);
    cycle({23, 59, 59, 750}, 100, 240, 0x00);
    g_dwRigTick += CFreshnessRule::CHANNEL_FLOOR_MS + 1;  // channel B's sensor went quiet
    aux.SetRaw(0, 150);
    cycle({23, 59, 59, 950}, 101, 120, 0x20);
    aux.SetRaw(0, 151);
    cycle({0, 0, 0, 150}, 102, 0, 0x00);
    // A new selection: a second block without TPS voltage.
    Check(ROW_TPS_VOLTAGE, false);
    aux.SetRaw(1, 44);
    view.time = {0, 0, 0, 350};
    Reply(104);
    Reply(0x20);
    view.StopRecording();
    ASSERT_FALSE(view.IsLogFileOpen());

    const LogReadResult result = ReadBack();
    ASSERT_TRUE(std::holds_alternative<LogData>(result)) << std::get<LogReadError>(result).Message();
    const LogData& log = std::get<LogData>(result);
    const double day = 86400.0;
    ASSERT_EQ(log.times.size(), 4u);
    const double times[] = {day - 0.25, day - 0.05, day + 0.15, day + 0.35};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(log.times[i], times[i], 1e-9) << i;

    const double n = std::nan("");
    struct Expected {
        const char* name;
        const char* unit;
        std::vector<double> values;
    };
    const Expected channels[] = {
        {"Channel A", "", {14.7, 15.0, 15.1, 15.1}},
        {"Channel B", "", {3.3, n, n, 4.4}},  // stale: an empty field, no value
        {"Engine Speed", "RPM", {2500, 2525, 2550, 2600}},
        {"TPS Voltage", "V", {4.69, 2.34, 0.0, n}},
        {"Test Mode Connector", "on/off", {1.0, 0.0, 1.0, 0.0}},
    };
    ASSERT_EQ(log.channels.size(), std::size(channels));
    for (std::size_t c = 0; c < std::size(channels); ++c) {
        SCOPED_TRACE(channels[c].name);
        EXPECT_EQ(log.channels[c].name, channels[c].name);
        EXPECT_EQ(log.channels[c].unit, channels[c].unit);
        ASSERT_EQ(log.channels[c].values.size(), 4u);
        for (std::size_t r = 0; r < 4; ++r) {
            if (std::isnan(channels[c].values[r]))
                EXPECT_TRUE(std::isnan(log.channels[c].values[r])) << r;
            else
                EXPECT_DOUBLE_EQ(log.channels[c].values[r], channels[c].values[r]) << r;
        }
    }
    ASSERT_EQ(log.segments.size(), 2u);
    EXPECT_EQ(log.segments[0].rowCount, 3u);
    EXPECT_EQ(log.segments[0].channels, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(log.segments[1].firstRow, 3u);
    EXPECT_EQ(log.segments[1].channels, (std::vector<std::size_t>{0, 1, 2, 4}));
}

// A sensor's state word is written as the list shows it, and is no number:
// it reads back as a time without a value.
TEST_F(LogRoundTripTest, StateWordReadsBackAsNoValue)
{
    Check(FIRST_GROUP_ROWS);
    Check(ROW_ENGINE_SPEED);
    ASSERT_TRUE(view.NewLogFile());
    view.StartRecording();
    LinkUp();
    aux.SetStatus(0, u"Heating");
    Reply(100);
    aux.SetStatus(0, u"");
    aux.SetRaw(0, 147);
    Reply(101);
    view.StopRecording();
    const LogReadResult result = ReadBack();
    ASSERT_TRUE(std::holds_alternative<LogData>(result)) << std::get<LogReadError>(result).Message();
    const LogData& log = std::get<LogData>(result);
    ASSERT_EQ(log.RowCount(), 2u);
    EXPECT_TRUE(std::isnan(log.channels[0].values[0]));
    EXPECT_DOUBLE_EQ(log.channels[0].values[1], 14.7);
    EXPECT_EQ(log.channels[1].values, (std::vector<double>{2500, 2525}));
}

}  // namespace
