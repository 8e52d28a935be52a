// The window says only what is true of the links and the values: the rate
// while it is known, the ECU that does not answer, the wideband's own state,
// values that went with their link; Exit while recording asks and ends the
// file with a whole row; and what the user set up comes back at the next start.
#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QSplitter>
#include <QTimer>

#include <fstream>
#include <iterator>

#include "tests/app/FrameEcuRig.h"

namespace {

std::string ReadFile(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FrameLiveTest : public FrameEcuTest {
protected:
    bool PaneShows(int nPane, const QString& text, int limitMs = LINK_AND_VALUES_MS) const
    {
        return WaitForCondition([&] { return m_pFrame->GetStatusText(nPane) == text; }, limitMs);
    }
    // Answers the next file prompt with path.
    static void AnswerFilePrompt(const QString& path)
    {
        OnNextModal([path](QDialog* pDialog) {
            auto* pFiles = qobject_cast<QFileDialog*>(pDialog);
            ASSERT_NE(pFiles, nullptr);
            pFiles->selectFile(path);
            pDialog->accept();
        });
    }
    static const QString RATE_UNKNOWN;
};

const QString FrameLiveTest::RATE_UNKNOWN = QStringLiteral("\u2013");

// A silent ECU: the port opens, nothing answers. The user hears it within
// three seconds, and the link still comes up once the ECU talks.
TEST_F(FrameLiveTest, SilentEcuIsSaidWithinThreeSeconds)
{
    m_pEcu->SetFaults(EcuFaults{.silence = true});
    OpenFrame();
    Tick(QStringLiteral("Engine Speed"));
    m_pFrame->OnCommand(ID_SCAN_CONNECT);
    const QString notice = QStringLiteral("No answer from the ECU on COM%1").arg(m_pEcu->ComPort());
    // The three seconds are the notice timer's own; how late a loaded
    // machine runs it is no fault of the window, so the wait is generous.
    const auto* pNoAnswer = m_pFrame->findChild<QTimer*>(QStringLiteral("noAnswerTimer"));
    ASSERT_NE(pNoAnswer, nullptr);
    EXPECT_TRUE(pNoAnswer->isActive());
    EXPECT_LE(pNoAnswer->interval(), 3000);
    EXPECT_NE(m_pFrame->GetStatusText(0), notice);
    ASSERT_TRUE(PaneShows(0, notice, LINK_AND_VALUES_MS));
    EXPECT_EQ(m_pFrame->GetStatusText(2), RATE_UNKNOWN);
    // Not "Disconnected": that is the user's own word, and Connect stays pressed.
    EXPECT_EQ(m_pFrame->GetStatusText(3), QStringLiteral("ECU not answering"));
    EXPECT_TRUE(m_pFrame->GetAction(ID_SCAN_CONNECT)->isChecked());

    m_pEcu->SetFaults(EcuFaults{});
    ASSERT_TRUE(PaneShows(3, QStringLiteral("Connected")));
    EXPECT_TRUE(PaneShows(0, QStringLiteral("Ready")));
}

// Disconnect and a lost link empty the values and the rate; nothing stays
// looking live.
TEST_F(FrameLiveTest, DisconnectAndALostLinkEmptyTheValuesAndTheRate)
{
    OpenFrame();
    EXPECT_EQ(m_pFrame->GetStatusText(2), RATE_UNKNOWN);  // before any cycle, never "1000.0 Hz"
    Tick(QStringLiteral("Engine Speed"));
    m_pFrame->OnCommand(ID_SCAN_CONNECT);
    ASSERT_TRUE(WaitForCondition([&] { return Value(QStringLiteral("Engine Speed")) == QStringLiteral("2500"); },
                                 LINK_AND_VALUES_MS));
    ASSERT_TRUE(WaitForCondition([&] { return m_pFrame->GetStatusText(2).endsWith(QStringLiteral(" Hz")); },
                                 LINK_AND_VALUES_MS));
    m_pFrame->OnCommand(ID_SCAN_DISCONNECT);
    m_pFrame->OnIdle();
    EXPECT_EQ(Value(QStringLiteral("Engine Speed")), QString());
    EXPECT_EQ(m_pFrame->GetStatusText(2), RATE_UNKNOWN);

    m_pFrame->OnCommand(ID_SCAN_CONNECT);
    ASSERT_TRUE(WaitForCondition([&] { return Value(QStringLiteral("Engine Speed")) == QStringLiteral("2500"); },
                                 LINK_AND_VALUES_MS));
    m_pEcu->SetFaults(EcuFaults{.silence = true});  // the ECU falls silent
    EXPECT_TRUE(WaitForCondition([&] { return Value(QStringLiteral("Engine Speed")).isEmpty(); }, LINK_AND_VALUES_MS));
    EXPECT_TRUE(PaneShows(2, RATE_UNKNOWN));
}

// The wideband's pane and cells follow its controller: live, then no data
// (or unplugged) once it is gone, and its values go with it.
TEST_F(FrameLiveTest, WidebandPaneAndCellsFollowTheController)
{
    OpenFrameWithZt2();
    EXPECT_TRUE(m_pFrame->findChild<QLabel*>(QStringLiteral("statusPane4"))->isVisibleTo(m_pFrame.get()));
    Tick(QStringLiteral("Engine Speed"));
    Tick(QStringLiteral("ZT-2 AFR"));
    m_pFrame->OnIdle();
    EXPECT_EQ(m_pFrame->GetStatusText(4), QStringLiteral("Wideband: off"));
    m_pFrame->OnCommand(ID_SCAN_CONNECT);
    ASSERT_TRUE(PaneShows(4, QStringLiteral("Wideband: live")));
    ASSERT_TRUE(WaitForCondition([&] { return Value(QStringLiteral("ZT-2 AFR")) == QStringLiteral("14.7"); },
                                 LINK_AND_VALUES_MS));

    m_pZt2->Stop();
    EXPECT_TRUE(WaitForCondition(
        [&] {
            const QString text = m_pFrame->GetStatusText(4);
            return text == QStringLiteral("Wideband: no data") || text == QStringLiteral("Wideband: unplugged");
        },
        LINK_AND_VALUES_MS));
    EXPECT_TRUE(WaitForCondition([&] { return Value(QStringLiteral("ZT-2 AFR")).isEmpty(); }, LINK_AND_VALUES_MS));
    // The vehicle goes on (its simulator in this process may stumble while
    // the other one stops).
    EXPECT_TRUE(WaitForCondition([&] { return Value(QStringLiteral("Engine Speed")) == QStringLiteral("2500"); },
                                 LINK_AND_VALUES_MS));
    m_pFrame->OnIdle();
    EXPECT_NE(m_pFrame->GetStatusText(4), QStringLiteral("Wideband: live"));
    EXPECT_TRUE(Value(QStringLiteral("ZT-2 AFR")).isEmpty());
}

// Exit while recording asks; No keeps recording, Yes lets the row in
// progress finish and closes with the file ending in a whole row.
TEST_F(FrameLiveTest, ExitWhileRecordingAsksAndEndsWithAWholeRow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exit.csv"));
    OpenFrame();
    Tick(QStringLiteral("Engine Speed"));
    Tick(QStringLiteral("Coolant Temperature"));
    m_pFrame->OnCommand(ID_SCAN_CONNECT);
    AnswerFilePrompt(path);
    m_pFrame->OnCommand(ID_LOG_RECORD);
    ASSERT_TRUE(m_pLogView->IsRecording());
    ASSERT_TRUE(WaitForCondition([&] { return m_pLogView->GetRowCount() >= 3; }, LINK_AND_VALUES_MS));

    QString asked;
    OnNextModal([&](QDialog* pBox) {
        asked = qobject_cast<QMessageBox*>(pBox)->text();
        pBox->reject();  // No
    });
    EXPECT_FALSE(m_pFrame->close());
    EXPECT_EQ(asked, QStringLiteral("Stop recording and exit?"));
    EXPECT_TRUE(m_pLogView->IsRecording());

    QApplication::setQuitOnLastWindowClosed(false);
    OnNextModal([](QDialog* pBox) { qobject_cast<QMessageBox*>(pBox)->button(QMessageBox::Yes)->click(); });
    QTimer::singleShot(0, m_pFrame.get(), [this] { m_pFrame->close(); });
    EXPECT_EQ(QApplication::exec(), 1);
    QApplication::setQuitOnLastWindowClosed(true);
    const std::string file = ReadFile(path);
    ASSERT_FALSE(file.empty());
    const std::string last = file.substr(file.rfind("\r\n") + 2);
    EXPECT_EQ(std::count(last.begin(), last.end(), ','), 2) << last;  // the time and both values
    EXPECT_NE(last.back(), ',') << last;
}

// The window's place and size, the splitters and the ticked rows come back
// at the next start.
TEST_F(FrameLiveTest, WindowSplittersAndTicksAreRestored)
{
    OpenFrame();
    Tick(QStringLiteral("Coolant Temperature"));
    Tick(QStringLiteral("Battery Voltage"));
    m_pFrame->setGeometry(QRect(40, 30, 900, 650));
    auto splitter = [this](const char* name) { return m_pFrame->findChild<CSplitterWindow*>(QString::fromLatin1(name)); };
    splitter("verticalSplitter")->SetSplitterPosPct(31);
    splitter("horizontalSplitter")->SetSplitterPosPct(62);
    splitter("chartSplitter")->SetSplitterPosPct(47);
    QApplication::setQuitOnLastWindowClosed(false);
    QTimer::singleShot(0, m_pFrame.get(), [this] { m_pFrame->close(); });
    EXPECT_EQ(QApplication::exec(), 1);
    QApplication::setQuitOnLastWindowClosed(true);
    m_pFrame.reset();

    StoreSelection(m_pEcu->ComPort(), 0, -1);  // a new start: the database read afresh
    OpenFrame();
    EXPECT_EQ(m_pFrame->geometry(), QRect(40, 30, 900, 650));
    EXPECT_EQ(splitter("verticalSplitter")->GetSplitterPosPct(), 31);
    EXPECT_EQ(splitter("horizontalSplitter")->GetSplitterPosPct(), 62);
    EXPECT_EQ(splitter("chartSplitter")->GetSplitterPosPct(), 47);
    std::vector<QString> ticked;
    for (int nRow = 0; nRow < m_pLogView->rowCount(); ++nRow)
        if (m_pLogView->item(nRow, CLogView::COLUMN_PARAMETER)->checkState() == Qt::Checked)
            ticked.push_back(m_pLogView->item(nRow, CLogView::COLUMN_PARAMETER)->text());
    EXPECT_EQ(ticked, (std::vector<QString>{QStringLiteral("Coolant Temperature"), QStringLiteral("Battery Voltage")}));
}

}  // namespace
