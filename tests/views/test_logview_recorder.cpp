// The log file written by the live data list, compared byte for byte: header
// blocks, rows that start with the cycle's first parameter, CR LF at the start
// of every block and row, Windows-1252 text, appending to what a file holds.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "LogViewRig.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/EventLoopWait.h"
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

TEST_F(LogRecorderTest, CommaLocaleWritesTheSameBytesAsTheCLocale)
{
    ASSERT_GT(Row(ROW_ENGINE_LOAD_STOCK)->decimals, 0);
    Check(ROW_ENGINE_SPEED);
    Check(ROW_ENGINE_LOAD_STOCK);
    protocol.SetConnected(true);
    // Two cycles of engine speed and engine load, recorded by a view of its
    // own into the named file; returns the file and the load shown last.
    auto record = [this](const QString& strPath) {
        CTestLogView fresh;
        fresh.SetLinks({.pProtocol = &protocol});
        fresh.strPromptAnswer = strPath;
        fresh.SetGroup(&Group(0));
        EXPECT_TRUE(fresh.NewLogFile());
        fresh.StartRecording();
        PostMessage(fresh.GetHwnd(), WM_PROTOCOL_CONNECTED, 1, 0);
        DispatchMessages();
        for (std::uint8_t raw : {100, 240, 101, 241}) {
            PostMessage(fresh.GetHwnd(), WM_PROTOCOL_READ_PARAMETER, raw,
                        reinterpret_cast<LPARAM>(protocol.calls.back().pParameter));
            DispatchMessages();
        }
        fresh.StopRecording();
        EXPECT_TRUE(WaitForCondition([&] { return !fresh.HasPendingValues(); }, VALUE_REPAINT_LIMIT_MS));
        const QString shown = fresh.item(ROW_ENGINE_LOAD_STOCK, CLogView::COLUMN_VALUE)->text();
        fresh.SetGroup(nullptr);
        return std::pair{ReadFile(strPath), shown};
    };
    const auto [inC, shownInC] = record(dir.filePath("c.csv"));
    ASSERT_TRUE(shownInC.contains(QLatin1Char('.'))) << shownInC.toStdString();
    EXPECT_NE(inC.find("," + shownInC.toStdString()), std::string::npos) << inC;

    CCommaLocale comma;
    if (!comma.IsActive())
        GTEST_SKIP() << CCommaLocale::MISSING;
    const auto [inDe, shownInDe] = record(dir.filePath("de.csv"));
    EXPECT_EQ(inDe, inC);
    EXPECT_EQ(shownInDe, shownInC);
}

// With only a channel of the wideband sensor ticked there is no reply to
// drive the cycles; they still run, show the value and record rows.
TEST_F(LogRecorderTest, WidebandOnlyLogRecordsRows)
{
    CFakeAuxProtocol aux(2);
    aux.SetRaw(1, 147);
    aux.SetLinkUp(true);
    view.SetLinks({.pProtocol = &protocol, .pAuxProtocol = &aux});
    protocol.SetConnected(false);  // the vehicle link plays no part
    view.SetGroup(&Group(0));
    Check(FIRST_GROUP_ROWS + 1);
    ASSERT_TRUE(view.NewLogFile());
    view.StartRecording();
    const std::string header = "\r\n\r\nTime,\"Channel B\"\r\nhh:mm:ss.sss,";
    const std::string row = "\r\n 9:41:07.250,14.7";
    ASSERT_TRUE(WaitForCondition([&] { return File().size() >= header.size() + 3 * row.size(); }, 5000)) << File();
    view.StopRecording();
    const std::string file = File();
    ASSERT_EQ(file.rfind(header, 0), 0u) << file;
    for (std::size_t at = header.size(); at < file.size(); at += row.size())
        EXPECT_EQ(file.substr(at, row.size()), row);
    EXPECT_EQ(Value(FIRST_GROUP_ROWS + 1), "14.7");
    EXPECT_GE(view.GetRowCount(), 3);
    EXPECT_TRUE(protocol.calls.empty());  // nothing is asked of the ECU

    // A silent sensor adds no rows.
    aux.SetLinkUp(false);
    const int nRows = view.GetRowCount();
    QTest::qWait(300);
    EXPECT_EQ(view.GetRowCount(), nRows);
    view.SetGroup(nullptr);
    view.SetLinks({.pProtocol = &protocol});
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

TEST_F(LogRecorderTest, FileThatCannotBeOpenedLeavesRecordingOffAndSaysWhy)
{
    QSignalSpy failures(&view, &CLogView::LogFileFailed);
    view.strPromptAnswer = dir.filePath("no such folder/drive.csv");
    ASSERT_TRUE(view.NewLogFile());
    EXPECT_EQ(view.GetLogTitle(), "drive.csv");
    view.StartRecording();
    EXPECT_FALSE(view.IsRecording());
    ASSERT_EQ(failures.size(), 1);
    const QString message = failures.at(0).at(0).toString();
    EXPECT_TRUE(message.contains(view.strPromptAnswer)) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << message.toStdString();
}

namespace {

// A tmpfs of one page mounted over a folder, in a mount namespace of this
// thread's own so that nothing outlives the test process even if it dies.
class CTinyFilesystem {
public:
    explicit CTinyFilesystem(const QString& folder) : m_folder(folder.toStdString())
    {
        if (::unshare(CLONE_NEWNS) != 0) {
            m_strWhyNot = std::string("no mount namespace of its own: ") + std::strerror(errno);
            return;
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("vorneth-test", m_folder.c_str(), "tmpfs", 0, "size=4k") != 0) {
            m_strWhyNot = std::string("cannot mount a tmpfs (needs root): ") + std::strerror(errno);
            return;
        }
        m_bMounted = true;
    }
    ~CTinyFilesystem()
    {
        if (m_bMounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    bool IsMounted() const { return m_bMounted; }
    const std::string& WhyNot() const { return m_strWhyNot; }

private:
    std::string m_folder;
    std::string m_strWhyNot;
    bool m_bMounted = false;
};

}  // namespace

TEST_F(LogRecorderTest, FullDiskStopsRecordingAndKeepsEveryWholeRow)
{
    QTemporaryDir mountPoint;
    ASSERT_TRUE(mountPoint.isValid());
    CTinyFilesystem disk(mountPoint.path());
    if (!disk.IsMounted())
        GTEST_SKIP() << disk.WhyNot();
    path = mountPoint.filePath("drive.csv");
    view.strPromptAnswer = path;

    QSignalSpy failures(&view, &CLogView::LogFileFailed);
    RecordSpeedAndCoolant();
    // Engine speed and coolant in turn until the page is full.
    constexpr int MAX_REPLIES = 10000;
    int nReplies = 0;
    while (view.IsRecording() && nReplies < MAX_REPLIES) {
        Reply(static_cast<std::uint8_t>(nReplies % 2 == 0 ? 100 : 135));
        ++nReplies;
    }
    ASSERT_FALSE(view.IsRecording()) << "the disk never filled";

    // The file holds the header and whole rows only, each with both fields.
    const std::string file = File();
    ASSERT_EQ(file.rfind(SPEED_AND_COOLANT_HEADER, 0), 0u);
    const std::string rows = file.substr(SPEED_AND_COOLANT_HEADER.size());
    const std::string row = "\r\n 9:41:07.250,2500,85";
    ASSERT_EQ(rows.size() % row.size(), 0u) << "a piece of a row is left: ..." << file.substr(file.size() - 30);
    const int nRows = static_cast<int>(rows.size() / row.size());
    for (int i = 0; i < nRows; ++i)
        ASSERT_EQ(rows.substr(static_cast<std::size_t>(i) * row.size(), row.size()), row) << "row " << i;
    EXPECT_GT(nRows, 10);

    ASSERT_EQ(failures.size(), 1);
    const QString message = failures.at(0).at(0).toString();
    EXPECT_TRUE(message.contains(QStringLiteral("%1 rows").arg(nRows))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << message.toStdString();

    // Space comes back: recording does not resume by itself.
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 0), 0);
    for (int i = 0; i < 4; ++i)
        Reply(100);
    EXPECT_FALSE(view.IsRecording());
    EXPECT_EQ(File(), "");
    EXPECT_EQ(failures.size(), 1);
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
