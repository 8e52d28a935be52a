// The dashboard through the real window against the simulated ECU: a gauge
// chosen as "Show on Dashboard" does, a coolant limit crossed while
// recording, and what the alarm does: the gauge's state, the status bar's
// text, the Alarms list and the alarms file beside the log.
#include <QDockWidget>
#include <QFileDialog>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <QDialogButtonBox>
#include <QPushButton>

#include "app/AlarmVoice.h"
#include "app/Globals.h"
#include "live/LimitStore.h"
#include "live/Limits.h"
#include "tests/app/FrameEcuRig.h"
#include "views/Gauge.h"
#include "views/LimitsDlg.h"

namespace {

// 112 °C and 90 °C as the ECU holds them: the value plus 50.
constexpr std::uint8_t COOLANT_112_C = 162;
constexpr std::uint8_t COOLANT_90_C = 140;
// The alarm clears after a second back; polling and the window add their share.
constexpr int ALARM_CLEARS_MS = 5000;

std::string ReadFile(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DashboardTest : public FrameEcuTest {
protected:
    ParameterDef* Param(const QString& name) const
    {
        const int nRow = Row(name);
        return nRow >= 0 ? m_pLogView->GetRowParameter(nRow) : nullptr;
    }
    static void AnswerFilePrompt(const QString& path)
    {
        OnNextModal([path](QDialog* pDialog) {
            qobject_cast<QFileDialog*>(pDialog)->selectFile(path);
            pDialog->accept();
        });
    }
    // With VORNETH_SCREENSHOT_DIR set, the widget's picture goes there.
    static void Screenshot(QWidget* pWidget, const char* name)
    {
        if (const char* dir = std::getenv("VORNETH_SCREENSHOT_DIR"))
            pWidget->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name));
    }
};

TEST_F(DashboardTest, CoolantAboveItsDangerLimitWhileRecording)
{
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("drive.csv"));
    OpenFrame();
    m_pFrame->resize(820, 600);
    ParameterDef* pCoolant = Param(QStringLiteral("Coolant Temperature"));
    ASSERT_NE(pCoolant, nullptr);
    m_pFrame->ShowOnDashboard(pCoolant, true);
    for (const char* name : {"Engine Speed", "Battery Voltage", "Knock Retard"})
        m_pFrame->ShowOnDashboard(Param(QString::fromLatin1(name)), true);
    CDashboard* pDashboard = m_pFrame->GetDashboard();
    ASSERT_EQ(pDashboard->GetGaugeCount(), 4);
    EXPECT_TRUE(m_pFrame->findChild<QDockWidget*>(QStringLiteral("dashboardPane"))->isVisible());
    // Showing a value on the dashboard ticks its row: it must be polled.
    EXPECT_EQ(m_pLogView->item(Row(QStringLiteral("Coolant Temperature")), 0)->checkState(), Qt::Checked);
    CGauge* pGauge = pDashboard->GetGauge(0);
    EXPECT_EQ(pGauge->ValueText(), QStringLiteral("\u2014")) << "no value before the link is up";

    m_pFrame->OnCommand(ID_SCAN_CONNECT);
    AnswerFilePrompt(logPath);
    m_pFrame->OnCommand(ID_LOG_RECORD);
    ASSERT_TRUE(m_pLogView->IsRecording());
    ASSERT_TRUE(WaitForCondition([&] { return pGauge->ValueText() == QStringLiteral("85 \u00B0C"); },
                                 LINK_AND_VALUES_MS))
        << pGauge->ValueText().toStdString();
    EXPECT_EQ(pGauge->GetState(), CGauge::State::Normal);

    m_pEcu->Poke(EcuAddr::COOLANT_TEMPERATURE, COOLANT_112_C);
    ASSERT_TRUE(WaitForCondition([&] { return pGauge->GetState() == CGauge::State::Danger; }, LINK_AND_VALUES_MS));
    EXPECT_TRUE(pGauge->IsFlashing());
    EXPECT_EQ(pGauge->ValueText(), QStringLiteral("112 \u00B0C"));
    EXPECT_EQ(pGauge->Peak(), 112.0);
    EXPECT_EQ(m_pFrame->statusBar()->currentMessage(),
              QStringLiteral("Coolant Temperature 112 \u00B0C: above the danger limit 110 \u00B0C"));
    // The session's list: the warning above 100 °C, then the danger.
    QTreeWidget* pList = pDashboard->GetAlarmList();
    ASSERT_EQ(pList->topLevelItemCount(), 2);
    EXPECT_EQ(pList->topLevelItem(1)->text(1), QStringLiteral("Coolant Temperature"));
    EXPECT_EQ(pList->topLevelItem(1)->text(3), QStringLiteral("110 \u00B0C"));
    EXPECT_EQ(pList->topLevelItem(1)->text(4), QStringLiteral("danger"));
    Screenshot(m_pFrame.get(), "dashboard-820x600.png");

    // Acknowledge silences the danger: the band stops flashing, the state stays.
    pDashboard->findChild<QPushButton*>(QStringLiteral("acknowledgeAlarms"))->click();
    EXPECT_FALSE(pGauge->IsFlashing());
    EXPECT_EQ(pGauge->GetState(), CGauge::State::Danger);

    m_pEcu->Poke(EcuAddr::COOLANT_TEMPERATURE, COOLANT_90_C);
    ASSERT_TRUE(WaitForCondition([&] { return pGauge->GetState() == CGauge::State::Normal; }, ALARM_CLEARS_MS));
    EXPECT_EQ(pGauge->Peak(), 112.0) << "the peak is held";
    QTest::mouseClick(pGauge, Qt::LeftButton);
    EXPECT_EQ(pGauge->Peak(), 90.0) << "a click resets it";
    m_pFrame->OnCommand(ID_LOG_STOP);

    const std::string alarms = ReadFile(dir.filePath(QStringLiteral("drive.alarms.csv")));
    const QRegularExpression expected(QStringLiteral(
        "^Time,Name,Value,Limit,Alarm\n"
        "\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d,Coolant Temperature,112,100,raised\n"
        "\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d,Coolant Temperature,112,110,raised\n"
        "\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d,Coolant Temperature,90,100,cleared\n"
        "\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d,Coolant Temperature,90,110,cleared\n$"));
    EXPECT_TRUE(expected.match(QString::fromStdString(alarms)).hasMatch()) << alarms;
    // The log itself keeps its format: no alarm in it.
    EXPECT_EQ(ReadFile(logPath).find("raised"), std::string::npos);

    m_pFrame->OnCommand(ID_SCAN_DISCONNECT);
    EXPECT_TRUE(WaitForCondition([&] { return pGauge->ValueText() == QStringLiteral("\u2014"); }, LINK_AND_VALUES_MS));
}

// The gauges are stored per vehicle and come back at the next start; F11
// shows them on the whole screen.
TEST_F(DashboardTest, GaugesComeBackAndFillTheScreen)
{
    OpenFrame();
    const char* const names[] = {"Engine Speed", "Vehicle Speed", "Coolant Temperature", "TPS Voltage",
                                 "Injector Pulse Width", "Spark Advance", "Throttle Position",
                                 "Manifold Absolute Pressure", "Oxygen Sensor", "Knock Retard", "MAF Voltage",
                                 "Battery Voltage"};
    for (const char* name : names) {
        ParameterDef* pParam = Param(QString::fromLatin1(name));
        ASSERT_NE(pParam, nullptr) << name;
        m_pFrame->ShowOnDashboard(pParam, true);
    }
    m_pFrame->ShowOnDashboard(Param(QStringLiteral("Vehicle Speed")), false);
    m_pFrame->ShowOnDashboard(Param(QStringLiteral("Vehicle Speed")), true);
    m_pFrame.reset();
    g_pDatabase = nullptr;
    StoreSelection(m_pEcu->ComPort(), 0, -1);

    OpenFrame();
    CDashboard* pDashboard = m_pFrame->GetDashboard();
    ASSERT_EQ(pDashboard->GetGaugeCount(), 12);
    EXPECT_TRUE(m_pFrame->findChild<QDockWidget*>(QStringLiteral("dashboardPane"))->isVisible())
        << "the pane is shown as it was left";
    EXPECT_EQ(pDashboard->GetGauge(11)->ValueText(), QStringLiteral("\u2014"));
    m_pFrame->OnCommand(ID_SCAN_CONNECT);
    m_pFrame->ShowFullScreenDashboard();
    CDashboard* pFull = m_pFrame->GetFullScreenDashboard();
    ASSERT_NE(pFull, nullptr);
    EXPECT_EQ(pFull->GetGaugeCount(), 12);
    EXPECT_TRUE(pFull->isFullScreen());
    ASSERT_TRUE(WaitForCondition([&] { return pFull->GetGauge(0)->ValueText() == QStringLiteral("2500 RPM"); },
                                 LINK_AND_VALUES_MS));
    // Every gauge's value is polled: each shows one once the walk has been round.
    ASSERT_TRUE(WaitForCondition(
        [&] {
            for (int i = 0; i < pFull->GetGaugeCount(); ++i) {
                if (pFull->GetGauge(i)->ValueText() == QStringLiteral("\u2014"))
                    return false;
            }
            return true;
        },
        LINK_AND_VALUES_MS));
    Screenshot(pFull, "dashboard-full-screen.png");
    QTest::keyClick(pFull, Qt::Key_Escape);
    EXPECT_TRUE(WaitForCondition([&] { return m_pFrame->GetFullScreenDashboard() == nullptr; }, 1000));
}

// The Limits dialog shows and takes limits in the unit shown and stores
// them in the metric one, per vehicle and parameter; Use Defaults drops them.
TEST_F(DashboardTest, TheUsersLimitsAreKeptPerVehicleAndParameter)
{
    OpenFrame();
    const VehicleDef& vehicle = *g_pVehicle;
    const VehicleDef& other = g_pDatabase->vehicles.back();
    ASSERT_NE(&vehicle, &other);
    const ParameterDef& coolant = *Param(QStringLiteral("Coolant Temperature"));

    CLimitsDlg dialog(coolant, ResolveLimits(coolant, ReadUserLimits(vehicle, coolant.name)), true);
    EXPECT_EQ(dialog.Field(1)->text(), QStringLiteral("212")) << "100 °C in °F";
    EXPECT_EQ(dialog.Field(3)->text(), QStringLiteral("230"));
    dialog.Field(1)->setText(QStringLiteral("203"));  // 95 °C
    dialog.Field(3)->clear();
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    ASSERT_TRUE(dialog.GetLimits());
    WriteUserLimits(vehicle, coolant.name, dialog.GetLimits());

    const std::optional<ValueLimits> stored = ReadUserLimits(vehicle, coolant.name);
    ASSERT_TRUE(stored);
    ASSERT_TRUE(stored->warnHigh);
    EXPECT_NEAR(*stored->warnHigh, 95.0f, 1e-4);
    EXPECT_FALSE(stored->dangerHigh) << "an emptied field is no limit, whatever the defaults say";
    EXPECT_FALSE(ReadUserLimits(other, coolant.name)) << "another vehicle keeps its own";
    EXPECT_EQ(m_pFrame->GetAlarmMonitor().LimitsOf(coolant).size(), 1u);

    WriteUserLimits(vehicle, coolant.name, std::nullopt);
    EXPECT_FALSE(ReadUserLimits(vehicle, coolant.name));

    // The tone and the spoken text are off until switched on, and stay as set.
    EXPECT_FALSE(dialog.IsSoundChosen());
    EXPECT_FALSE(dialog.IsSpeechChosen());
    CAlarmVoice voice;
    voice.Restore();
    EXPECT_FALSE(voice.IsSoundOn() || voice.IsSpeechOn());
    voice.SetSpeech(true);
    CAlarmVoice next;
    next.Restore();
    EXPECT_TRUE(next.IsSpeechOn());
    EXPECT_FALSE(next.IsSoundOn());
}

}  // namespace
