// The log file written by the live data list, compared byte for byte: header
// blocks, rows that start with the cycle's first parameter, CR LF at the start
// of every block and row, Windows-1252 text, appending to what a file holds.
#include <QFileInfo>
#include <QRegularExpression>
#include <QElapsedTimer>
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
    // Ticks a channel of aux and engine speed, records and brings the link up.
    void RecordChannelAndSpeed(CFakeAuxProtocol& aux, int nChannel)
    {
        view.SetLinks({.pProtocol = &protocol, .pAuxProtocol = &aux});
        view.SetGroup(&Group(0));
        Check(FIRST_GROUP_ROWS + nChannel);
        Check(ROW_ENGINE_SPEED);
        ASSERT_TRUE(view.NewLogFile());
        view.StartRecording();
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
    EXPECT_EQ(view.GetRowCount(), 2);  // the whole rows; the third cycle has begun
    EXPECT_EQ(view.GetCycleCount(), 3);
}

// What the file held stays, also when the end of this recording is cut back
// to its last whole row.
TEST_F(LogRecorderTest, ExistingFileIsAppendedTo)
{
    {
        std::ofstream old(path.toStdString(), std::ios::binary);
        old << "earlier log";
    }
    RecordSpeedAndCoolant();
    Reply(100);
    EXPECT_EQ(File(), "earlier log" + SPEED_AND_COOLANT_HEADER + "\r\n 9:41:07.250,2500");
    Reply(135);
    g_dwRigTick += 200;  // cycles of 200 ms
    Reply(101);          // a row that does not finish
    view.StopRecording();
    ASSERT_TRUE(WaitForCondition([&] { return !view.IsLogFileOpen(); }, 5000));
    EXPECT_EQ(File(), "earlier log" + SPEED_AND_COOLANT_HEADER + "\r\n 9:41:07.250,2500,85");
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
    RecordChannelAndSpeed(aux, 1);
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
    ASSERT_TRUE(RunEventLoopPast(300));
    EXPECT_EQ(view.GetRowCount(), nRows);
    view.SetGroup(nullptr);
    view.SetLinks({.pProtocol = &protocol});
}

// A channel's field holds its value, what its sensor does instead of
// measuring, or nothing once its reading is stale: never the old number.
TEST_F(LogRecorderTest, ChannelFieldIsItsValueItsStateOrEmptyWhenStale)
{
    CFakeAuxProtocol aux(1);
    aux.SetLinkUp(true);
    aux.SetRaw(0, 147);
    aux.SetStatus(0, u"Err 9");
    RecordChannelAndSpeed(aux, 0);
    Reply(100);
    aux.SetStatus(0, u"");
    Reply(101);
    g_dwRigTick += CFreshnessRule::CHANNEL_FLOOR_MS + 1;  // the controller stopped
    Reply(102);
    aux.SetRaw(0, 150);  // and is back
    Reply(103);
    EXPECT_EQ(File(), "\r\n\r\nTime,\"Channel A\",\"Engine Speed\"\r\nhh:mm:ss.sss,,\"RPM\"\r\n"
                      " 9:41:07.250,Err 9,2500\r\n 9:41:07.250,14.7,2525\r\n 9:41:07.250,,2550\r\n"
                      " 9:41:07.250,15.0,2575");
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
    EXPECT_FALSE(view.IsLogFileOpen());
    EXPECT_EQ(view.GetLogPath(), path);
    EXPECT_EQ(view.GetLogTitle(), "drive.csv");
}

// Record after Stop asks for a new file, in the last log's folder and under
// a name of its own; the last file is taken again only when the user says so.
TEST_F(LogRecorderTest, RecordAfterStopAsksAndAppendTakesTheLastFile)
{
    RecordSpeedAndCoolant();
    Reply(100);
    Reply(135);
    view.StopRecording();
    ASSERT_FALSE(view.IsLogFileOpen());
    const std::string first = File();

    view.strPromptAnswer.clear();  // the user cancels the new file
    view.StartRecording();
    EXPECT_EQ(view.nPrompts, 2);
    EXPECT_FALSE(view.IsRecording());
    const QFileInfo proposed(view.strProposed);
    EXPECT_EQ(proposed.absolutePath(), QFileInfo(path).absolutePath());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^log-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.csv$"))
                    .match(proposed.fileName())
                    .hasMatch())
        << view.strProposed.toStdString();
    EXPECT_EQ(File(), first);

    view.AppendToLastLog();
    EXPECT_EQ(view.nPrompts, 2);  // no question
    ASSERT_TRUE(view.IsRecording());
    Reply(101);
    Reply(136);
    view.StopRecording();
    EXPECT_EQ(File(), first + SPEED_AND_COOLANT_HEADER + "\r\n 9:41:07.250,2525,86");

    // New chooses the file that Record then takes without asking twice.
    const QString second = dir.filePath("second.csv");
    view.strPromptAnswer = second;
    ASSERT_TRUE(view.NewLogFile());
    view.StartRecording();
    EXPECT_EQ(view.nPrompts, 3);
    EXPECT_TRUE(view.IsRecording());
    EXPECT_EQ(view.GetLogPath(), second);
}

// The counter counts the whole rows of this recording in this file, not
// polling cycles: none run while no file was open, none of an earlier file.
TEST_F(LogRecorderTest, RowCounterCountsTheRowsOfThisRecording)
{
    RecordSpeedAndCoolant();
    Reply(100);
    EXPECT_EQ(view.GetRowCount(), 0);  // a row in progress is not yet a row
    Reply(135);
    EXPECT_EQ(view.GetRowCount(), 1);
    Reply(101);
    Reply(136);
    EXPECT_EQ(view.GetRowCount(), 2);
    view.StopRecording();
    Reply(101);
    Reply(136);
    view.AppendToLastLog();
    EXPECT_EQ(view.GetRowCount(), 0);
    Reply(102);
    Reply(137);
    EXPECT_EQ(view.GetRowCount(), 1);
}

// Stop lets the row in progress take the values still on their way, so the
// file ends with a whole row.
TEST_F(LogRecorderTest, StopFinishesTheRowInProgress)
{
    RecordSpeedAndCoolant();
    Reply(100);
    Reply(135);
    Reply(101);  // the second row has its engine speed, coolant is on its way
    QSignalSpy closed(&view, &CLogView::LogFileClosed);
    view.StopRecording();
    EXPECT_FALSE(view.IsRecording());  // for the user, at once
    EXPECT_TRUE(view.IsLogFileOpen());
    Reply(136);
    EXPECT_FALSE(view.IsLogFileOpen());
    EXPECT_EQ(closed.size(), 1);
    Reply(102);  // nothing more is written
    Reply(137);
    EXPECT_EQ(File(), SPEED_AND_COOLANT_HEADER + "\r\n 9:41:07.250,2500,85\r\n 9:41:07.250,2525,86");
}

// A row that does not finish within a cycle time is removed: the link went
// while it was half written.
TEST_F(LogRecorderTest, StopRemovesARowThatDoesNotFinishWithinACycle)
{
    RecordSpeedAndCoolant();
    Reply(100);
    g_dwRigTick += 200;  // cycles of 200 ms
    Reply(135);
    Reply(101);
    ASSERT_EQ(File(), SPEED_AND_COOLANT_HEADER + "\r\n 9:41:07.250,2500,85\r\n 9:41:07.250,2525");
    view.StopRecording();
    EXPECT_TRUE(view.IsLogFileOpen());
    ASSERT_TRUE(WaitForCondition([&] { return !view.IsLogFileOpen(); }, 5000));
    EXPECT_EQ(File(), SPEED_AND_COOLANT_HEADER + "\r\n 9:41:07.250,2500,85");
}

// After a stall the last cycle lasted many seconds: Stop waits for the row
// in progress no longer than a second all the same.
TEST_F(LogRecorderTest, StopWaitsForTheRowInProgressAtMostASecond)
{
    RecordSpeedAndCoolant();
    Reply(100);
    g_dwRigTick += 20000;  // a cycle of 20 s
    Reply(135);
    Reply(101);
    QElapsedTimer stopping;
    stopping.start();
    view.StopRecording();
    ASSERT_TRUE(WaitForCondition([&] { return !view.IsLogFileOpen(); }, 5000));
    EXPECT_LT(stopping.elapsed(), static_cast<qint64>(CLogRecorder::ROW_FINISH_LIMIT_MS) + 500);
    EXPECT_EQ(File(), SPEED_AND_COOLANT_HEADER + "\r\n 9:41:07.250,2500,85");
}

// A row left short by a lost link is ended with empty fields when the next
// begins: the reader never sees a row shorter than its header.
TEST_F(LogRecorderTest, RowInterruptedByALostLinkGetsEmptyFields)
{
    RecordSpeedAndCoolant();
    Reply(100);
    Reply(135);
    Reply(101);  // coolant of this row will never come
    protocol.SetConnected(false);
    Post(WM_PROTOCOL_CONNECTED, 0, 0);
    // Connect again: the queue is emptied, the walk starts from the top.
    view.OnRequestsDropped();
    protocol.SetConnected(true);
    LinkUp();
    view.time = {9, 41, 9, 0};
    Reply(103);
    Reply(137);
    EXPECT_EQ(File(), SPEED_AND_COOLANT_HEADER +
                          "\r\n 9:41:07.250,2500,85\r\n 9:41:07.250,2525,\r\n 9:41:09.000,2575,87");
}

// The file removed, renamed, or renamed with another file put at its path
// while recording: noticed within about a second of writes, recording stops
// and the user hears how many rows it got.
TEST_F(LogRecorderTest, FileDeletedOrMovedStopsRecordingAndSaysSo)
{
    enum class Gone { Deleted, Moved, Replaced };
    for (const Gone gone : {Gone::Deleted, Gone::Moved, Gone::Replaced}) {
        const bool bMove = gone != Gone::Deleted;
        const char* name = gone == Gone::Deleted ? "deleted" : gone == Gone::Moved ? "moved" : "replaced";
        SCOPED_TRACE(name);
        QSignalSpy failures(&view, &CLogView::LogFileFailed);
        path = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".csv"));
        view.strPromptAnswer = path;
        RecordSpeedAndCoolant();
        Reply(100);
        Reply(135);
        Reply(101);
        Reply(136);
        const QString other = dir.filePath("elsewhere.csv");
        const std::string newcomer = "another program's file";
        if (bMove)
            ASSERT_TRUE(QFile::rename(path, other));
        else
            ASSERT_TRUE(QFile::remove(path));
        if (gone == Gone::Replaced)
            std::ofstream(path.toStdString(), std::ios::binary) << newcomer;
        // Rows go on until the recorder looks, at most a second after the last look.
        for (int i = 0; i < 200 && view.IsRecording(); ++i) {
            Reply(102);
            Reply(137);
            QTest::qWait(20);
        }
        ASSERT_FALSE(view.IsRecording());
        ASSERT_EQ(failures.size(), 1);
        const QString message = failures.at(0).at(0).toString();
        EXPECT_TRUE(message.startsWith(QStringLiteral("The log file %1 was deleted or moved while recording; ").arg(path)))
            << message.toStdString();
        EXPECT_TRUE(message.endsWith(QStringLiteral(" rows were written to it. Recording is off."))) << message.toStdString();
        if (gone == Gone::Replaced)
            EXPECT_EQ(File(), newcomer);  // not written to
        else
            EXPECT_FALSE(QFile::exists(path));  // not made again behind the user's back
        if (bMove) {
            // The moved file holds whole rows only, as many as the message says.
            const std::string moved = ReadFile(other);
            const std::size_t nRowBytes = std::string("\r\n 9:41:07.250,2550,87").size();
            const std::size_t nRowsBytes = moved.size() - SPEED_AND_COOLANT_HEADER.size();
            EXPECT_EQ(nRowsBytes % nRowBytes, 0u) << moved.substr(moved.size() - 30);
            EXPECT_TRUE(message.contains(QStringLiteral("; %1 rows were written").arg(nRowsBytes / nRowBytes)))
                << message.toStdString();
            QFile::remove(other);
        }
        QFile::remove(path);
        view.StopRecording();
        Check(ROW_ENGINE_SPEED, false);
        Check(ROW_COOLANT, false);
        protocol.SetConnected(false);
    }
}

namespace {

// A recorder whose disk fills after a given number of bytes.
class CFullDiskRecorder : public CLogRecorder {
public:
    CFullDiskRecorder(const QString& strPath, std::size_t nRoom)
        : CLogRecorder(
              [strPath](QString& strAnswer) {
                  strAnswer = strPath;
                  return true;
              },
              [] { return LogTimeOfDay{9, 41, 7, 250}; }),
          m_nRoom(nRoom)
    {
    }
    std::size_t m_nRoom;

protected:
    ssize_t WriteToFile(int fd, const char* pData, std::size_t nSize) override
    {
        // As a full disk does: what fits is written, then ENOSPC.
        const std::size_t n = std::min(nSize, m_nRoom);
        if (n == 0) {
            errno = ENOSPC;
            return -1;
        }
        m_nRoom -= n;
        return CLogRecorder::WriteToFile(fd, pData, n);
    }
};

}  // namespace

// The same cut as on a full disk, without one: the failure comes through the
// recorder's write, at every byte of a row in turn.
TEST_F(LogRecorderTest, FailedWriteCutsBackToTheLastWholeRow)
{
    const std::string row = "\r\n 9:41:07.250,2500,85";
    const std::size_t nWholeRows = 3;
    for (std::size_t nExtra = 0; nExtra < row.size(); ++nExtra) {
        SCOPED_TRACE(nExtra);
        QFile::remove(path);
        CFullDiskRecorder recorder(path, SPEED_AND_COOLANT_HEADER.size() + nWholeRows * row.size() + nExtra);
        QSignalSpy failures(&recorder, &CLogRecorder::LogFileFailed);
        recorder.SetColumns({{u"Engine Speed", u"RPM"}, {u"Coolant Temperature", u"°C"}});
        recorder.StartRecording();
        ASSERT_TRUE(recorder.IsRecording());
        for (int i = 0; i < 10 && recorder.IsRecording(); ++i) {
            recorder.RecordValue(true, {}, "2500");
            recorder.RecordValue(false, {}, "85");
        }
        ASSERT_FALSE(recorder.IsRecording());
        std::string expected = SPEED_AND_COOLANT_HEADER;
        for (std::size_t i = 0; i < nWholeRows; ++i)
            expected += row;
        EXPECT_EQ(File(), expected);
        ASSERT_EQ(failures.size(), 1);
        const QString message = failures.at(0).at(0).toString();
        EXPECT_TRUE(message.contains(QStringLiteral("3 rows of this recording were kept"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << message.toStdString();
        // Space comes back: recording does not resume by itself.
        recorder.m_nRoom = 1000;
        recorder.RecordValue(true, {}, "2500");
        EXPECT_FALSE(recorder.IsFileOpen());
        EXPECT_EQ(File(), expected);
    }
}

// While the vehicle link is down the wideband goes on: its rows come by the
// clock, the parameters' fields empty, and the rate is not the vehicle's.
TEST_F(LogRecorderTest, ChannelsGoOnWhileTheVehicleLinkIsDown)
{
    CFakeAuxProtocol aux(1);
    aux.SetLinkUp(true);
    aux.SetRaw(0, 147);
    RecordChannelAndSpeed(aux, 0);
    Reply(100);
    Reply(101);
    const std::string header = "\r\n\r\nTime,\"Channel A\",\"Engine Speed\"\r\nhh:mm:ss.sss,,\"RPM\"";
    const std::string polled = header + "\r\n 9:41:07.250,14.7,2500\r\n 9:41:07.250,14.7,2525";
    ASSERT_EQ(File(), polled);

    protocol.SetConnected(false);
    Post(WM_PROTOCOL_CONNECTED, 0, 0);
    const std::string clocked = "\r\n 9:41:07.250,14.7,";
    ASSERT_TRUE(WaitForCondition([&] { return File().size() >= polled.size() + 3 * clocked.size(); }, 5000));
    EXPECT_FALSE(view.IsRateKnown());
    protocol.SetConnected(true);
    LinkUp();  // the vehicle's replies drive the cycles again
    const std::size_t nClocked = (File().size() - polled.size()) / clocked.size();
    ASSERT_TRUE(RunEventLoopPast(400));
    EXPECT_EQ((File().size() - polled.size()) / clocked.size(), nClocked);
    view.StopRecording();
    const std::string file = File();
    ASSERT_EQ(file.rfind(polled, 0), 0u);
    ASSERT_EQ((file.size() - polled.size()) % clocked.size(), 0u) << file;
    for (std::size_t at = polled.size(); at < file.size(); at += clocked.size())
        EXPECT_EQ(file.substr(at, clocked.size()), clocked);
    view.SetGroup(nullptr);
    view.SetLinks({.pProtocol = &protocol});
}
