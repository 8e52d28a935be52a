// The log file written by the live data list, compared byte for byte: header
// blocks, rows that start with the cycle's first parameter, CR LF at the start
// of every block and row, Windows-1252 text, appending to what a file holds.
#include <QTemporaryDir>

#include <fstream>
#include <iterator>

#include "LogViewRig.h"
#include "views/AnsiText.h"

namespace {

const std::string SPEED_AND_COOLANT_HEADER =
    "\r\n\r\nTime,\"Engine Speed\",\"Coolant Temperature\"\r\nhh:mm:ss.sss,\"RPM\",\"\xB0"
    "C\"";

std::string ReadFile(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LogRecorderTest : public LogViewTest {
protected:
    void SetUp() override
    {
        LogViewTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("drive.csv");
        view.strPromptAnswer = path;
        protocol.SetConnected(false);
        view.SetGroup(&Group(0));
    }
    // Ticks engine speed and coolant, records and brings the link up: the
    // engine speed request is on its way.
    void RecordSpeedAndCoolant()
    {
        Check(ROW_ENGINE_SPEED);
        Check(ROW_COOLANT);
        ASSERT_TRUE(view.NewLogFile());
        view.StartRecording();
        ASSERT_TRUE(view.IsRecording());
        protocol.SetConnected(true);
        LinkUp();
    }
    std::string File() const { return ReadFile(path); }

    QTemporaryDir dir;
    QString path;
};

}  // namespace

TEST_F(LogRecorderTest, SpeedAndCoolantFileByteForByte)
{
    RecordSpeedAndCoolant();
    EXPECT_EQ(view.GetLogTitle(), "drive.csv");
    EXPECT_EQ(File(), "");  // the header waits for the first value

    Reply(100);  // 2500 RPM: the header block, the time and the value
    EXPECT_EQ(File(), SPEED_AND_COOLANT_HEADER + "\r\n 9:41:07.250,2500");
    Reply(135);  // 85 degrees joins the same row
    EXPECT_EQ(File(), SPEED_AND_COOLANT_HEADER + "\r\n 9:41:07.250,2500,85");

    view.time = {10, 0, 0, 5};
    Reply(101);
    Reply(136);
    EXPECT_EQ(File(), SPEED_AND_COOLANT_HEADER + "\r\n 9:41:07.250,2500,85\r\n10:00:00.005,2525,86");
    EXPECT_EQ(view.GetRowCount(), 3);  // the third cycle has begun
}

TEST_F(LogRecorderTest, ExistingFileIsAppendedTo)
{
    {
        std::ofstream old(path.toStdString(), std::ios::binary);
        old << "earlier log";
    }
    RecordSpeedAndCoolant();
    Reply(100);
    EXPECT_EQ(File(), "earlier log" + SPEED_AND_COOLANT_HEADER + "\r\n 9:41:07.250,2500");
}

TEST_F(LogRecorderTest, CheckMarkChangeStartsANewHeaderBlock)
{
    RecordSpeedAndCoolant();
    Reply(100);  // engine speed; coolant is asked for next
    Check(ROW_VEHICLE_SPEED);
    Reply(135);  // coolant arrives first: shown, but no row has begun
    EXPECT_EQ(Value(ROW_COOLANT), "85");
    Reply(101);  // engine speed begins the row
    Reply(50);   // vehicle speed
    Reply(136);  // coolant
    EXPECT_EQ(File(), SPEED_AND_COOLANT_HEADER + "\r\n 9:41:07.250,2500" +
                          "\r\n\r\nTime,\"Engine Speed\",\"Vehicle Speed\",\"Coolant Temperature\"\r\n"
                          "hh:mm:ss.sss,\"RPM\",\"kph\",\"\xB0"
                          "C\"\r\n 9:41:07.250,2525,50,86");
}

TEST_F(LogRecorderTest, ImperialUnitsInHeaderAndRows)
{
    view.SetLinks({.pProtocol = &protocol, .bImperialUnits = true});
    view.SetGroup(&Group(0));
    Check(ROW_COOLANT);
    ASSERT_TRUE(view.NewLogFile());
    view.StartRecording();
    protocol.SetConnected(true);
    LinkUp();
    Reply(140);
    EXPECT_EQ(File(), "\r\n\r\nTime,\"Coolant Temperature\"\r\nhh:mm:ss.sss,\"\xB0"
                      "F\"\r\n 9:41:07.250,194");
}

TEST_F(LogRecorderTest, ChannelColumnsComeFirstAndAUnitlessColumnIsEmpty)
{
    CFakeAuxProtocol aux(2);
    aux.SetRaw(1, 147);
    view.SetLinks({.pProtocol = &protocol, .pAuxProtocol = &aux});
    view.SetGroup(&Group(0));
    Check(FIRST_GROUP_ROWS + 1);
    Check(ROW_ENGINE_SPEED);
    ASSERT_TRUE(view.NewLogFile());
    view.StartRecording();
    protocol.SetConnected(true);
    LinkUp();
    Reply(100);
    EXPECT_EQ(File(), "\r\n\r\nTime,\"Channel B\",\"Engine Speed\"\r\nhh:mm:ss.sss,,\"RPM\"\r\n 9:41:07.250,14.7,2500");
}

TEST_F(LogRecorderTest, AChannelThatIsNotMeasuringLogsWhatItDoes)
{
    CFakeAuxProtocol aux(1);
    aux.SetRaw(0, 147);
    aux.SetStatus(0, u"Err 9");
    view.SetLinks({.pProtocol = &protocol, .pAuxProtocol = &aux});
    view.SetGroup(&Group(0));
    Check(FIRST_GROUP_ROWS);
    Check(ROW_ENGINE_SPEED);
    ASSERT_TRUE(view.NewLogFile());
    view.StartRecording();
    protocol.SetConnected(true);
    LinkUp();
    Reply(100);
    aux.SetStatus(0, u"");
    Reply(100);
    EXPECT_EQ(File(), "\r\n\r\nTime,\"Channel A\",\"Engine Speed\"\r\nhh:mm:ss.sss,,\"RPM\"\r\n"
                      " 9:41:07.250,Err 9,2500\r\n 9:41:07.250,14.7,2500");
}

TEST_F(LogRecorderTest, RowsAreOnDiskAsSoonAsWrittenAndSurviveALostLink)
{
    RecordSpeedAndCoolant();
    Reply(100);
    Reply(135);
    const std::string written = File();  // read while the file is still open
    EXPECT_EQ(written, SPEED_AND_COOLANT_HEADER + "\r\n 9:41:07.250,2500,85");

    // The device vanishes: no more replies, the link is down, link-ups of a
    // sensor keep coming. Nothing more is written and nothing is lost.
    protocol.SetConnected(false);
    LinkUp();
    LinkUp();
    EXPECT_EQ(File(), written);
    view.StopRecording();
    EXPECT_FALSE(view.IsRecording());
    EXPECT_EQ(File(), written);
}

TEST_F(LogRecorderTest, FileThatCannotBeOpenedLeavesRecordingOff)
{
    view.strPromptAnswer = dir.filePath("no such folder/drive.csv");
    ASSERT_TRUE(view.NewLogFile());
    EXPECT_EQ(view.GetLogTitle(), "drive.csv");
    view.StartRecording();
    EXPECT_FALSE(view.IsRecording());
}

TEST_F(LogRecorderTest, FileLifeCycle)
{
    // Without a group there is nothing to record.
    view.SetGroup(nullptr);
    view.StartRecording();
    EXPECT_FALSE(view.IsRecording());
    EXPECT_EQ(view.nPrompts, 0);

    // Recording without a chosen file asks for one; cancelling changes nothing.
    view.SetGroup(&Group(0));
    view.strPromptAnswer.clear();
    view.StartRecording();
    EXPECT_EQ(view.nPrompts, 1);
    EXPECT_FALSE(view.IsRecording());
    EXPECT_TRUE(view.GetLogPath().isEmpty());

    view.strPromptAnswer = path;
    view.StartRecording();
    EXPECT_EQ(view.nPrompts, 2);
    ASSERT_TRUE(view.IsRecording());
    EXPECT_EQ(view.GetLogPath(), path);

    // A second Record writes no second header.
    view.StartRecording();
    Check(ROW_ENGINE_SPEED);
    protocol.SetConnected(true);
    LinkUp();
    Reply(100);
    EXPECT_EQ(File(), "\r\n\r\nTime,\"Engine Speed\"\r\nhh:mm:ss.sss,\"RPM\"\r\n 9:41:07.250,2500");

    // New while recording closes the file even when cancelled; path and title stay.
    view.strPromptAnswer.clear();
    EXPECT_FALSE(view.NewLogFile());
    EXPECT_FALSE(view.IsRecording());
    EXPECT_EQ(view.GetLogPath(), path);
    EXPECT_EQ(view.GetLogTitle(), "drive.csv");

    // Record again appends to the same file without asking.
    view.StartRecording();
    EXPECT_EQ(view.nPrompts, 3);
    EXPECT_TRUE(view.IsRecording());
}

TEST_F(LogRecorderTest, RowCounterCountsCyclesSinceTheFileWasChosen)
{
    RecordSpeedAndCoolant();
    Reply(100);
    Reply(135);  // second cycle begins
    EXPECT_EQ(view.GetRowCount(), 2);
    view.StopRecording();
    Reply(101);
    Reply(136);  // third, with the file closed
    view.StartRecording();
    EXPECT_EQ(view.GetRowCount(), 3);
    ASSERT_TRUE(view.NewLogFile());
    EXPECT_EQ(view.GetRowCount(), 0);
}

TEST(LogFileFormat, TimeOfDayField)
{
    struct Case {
        LocalTimeOfDay time;
        const char* text;
    };
    for (const Case& c : {Case{{0, 5, 3, 7}, "\r\n 0:05:03.007"}, Case{{9, 41, 7, 250}, "\r\n 9:41:07.250"},
                          Case{{23, 59, 59, 999}, "\r\n23:59:59.999"}})
        EXPECT_EQ(LogRowStart(c.time), c.text);
}

TEST(LogFileFormat, WideTextBecomesWindows1252)
{
    struct Case {
        std::u16string wide;
        std::string ansi;
    };
    const Case cases[] = {
        {u"Engine Speed \"x\"", "Engine Speed \"x\""},  // nothing is escaped
        {u"°C", "\xB0" "C"},
        {u"ÿ", "\xFF"},
        {u"€‰", "\x80\x89"},
        {u"\u0081", "\x81"},  // undefined in the code page: kept as its byte
        {u"Ω", "?"},
        {u"\U0001F600x", "?x"},  // one character, one '?'
        {u"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToAnsiText(c.wide), c.ansi);
}
