// The window end to end: the frame built from stored settings that name the
// simulated ECU's (and ZT-2 controller's) COM numbers, driven through its
// commands and the live data list's check boxes as a user drives them.
#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>

#include <functional>
#include <optional>

#include "tests/app/FrameEcuRig.h"
#include "views/LiveChart.h"

namespace {

TEST_F(FrameEcuTest, ConnectShowsTickedValuesFollowingTheEngineAndDisconnect)
{
    OpenFrame();
    EXPECT_EQ(m_pFrame->GetStatusText(3), QStringLiteral("Disconnected"));
    Tick(QStringLiteral("Engine Speed"));
    Tick(QStringLiteral("Coolant Temperature"));

    m_pFrame->OnCommand(ID_SCAN_CONNECT);
    ASSERT_TRUE(StatusShows("Connected"));
    auto showing = [&](const char* speed, const char* coolant) {
        return [=, this] {
            return Value(QStringLiteral("Engine Speed")) == QLatin1String(speed) &&
                   Value(QStringLiteral("Coolant Temperature")) == QLatin1String(coolant);
        };
    };
    ASSERT_TRUE(WaitForCondition(showing("2500", "85"), LINK_AND_VALUES_MS));
    m_pEcu->Poke(EcuAddr::ENGINE_SPEED, 120);
    m_pEcu->Poke(EcuAddr::COOLANT_TEMPERATURE, 140);
    ASSERT_TRUE(WaitForCondition(showing("3000", "90"), LINK_AND_VALUES_MS));
    // An unticked parameter is never asked for.
    EXPECT_TRUE(Value(QStringLiteral("Battery Voltage")).isEmpty());

    EXPECT_TRUE(m_pFrame->GetAction(ID_SCAN_CONNECT)->isChecked());
    m_pFrame->OnCommand(ID_SCAN_DISCONNECT);
    EXPECT_TRUE(StatusShows("Disconnected"));
    EXPECT_FALSE(m_pFrame->GetAction(ID_SCAN_CONNECT)->isChecked());
}

TEST_F(FrameEcuTest, Zt2ChannelsShowTheirValuesBesideTheEcu)
{
    OpenFrameWithZt2();

    const char* const channels[] = {"ZT-2 AFR", "ZT-2 EGT", "ZT-2 RPM", "ZT-2 MAP", "ZT-2 TPS", "ZT-2 USER1"};
    Tick(QStringLiteral("Engine Speed"));
    for (const char* name : channels)
        Tick(QString::fromLatin1(name));
    m_pFrame->OnCommand(ID_SCAN_CONNECT);
    ASSERT_TRUE(StatusShows("Connected"));
    ASSERT_TRUE(WaitForCondition([&] { return Value(QStringLiteral("ZT-2 RPM")) == QStringLiteral("3000"); },
                                 LINK_AND_VALUES_MS));
    EXPECT_EQ(Value(QStringLiteral("ZT-2 AFR")), QStringLiteral("14.7"));
    EXPECT_EQ(Value(QStringLiteral("ZT-2 EGT")), QStringLiteral("300"));
    for (const char* name : channels)
        EXPECT_FALSE(Value(QString::fromLatin1(name)).isEmpty()) << name;
}

// A lost link reaches the window as a notification: the status bar says so
// with no mouse move or key press to wake the event loop.
TEST_F(FrameEcuTest, StatusSaysEcuNotAnsweringWhenTheEcuFallsSilentWithoutInput)
{
    OpenFrame();
    Tick(QStringLiteral("Engine Speed"));
    m_pFrame->OnCommand(ID_SCAN_CONNECT);
    ASSERT_TRUE(StatusShows("Connected"));

    m_pEcu->SetFaults(EcuFaults{.silence = true});
    // Nothing but this one timer runs the loop; it reads the pane before the
    // loop's own idle update after it could change it.
    constexpr int LINK_DOWN_BOUND_MS = 3000;
    QString shown;
    QEventLoop loop;
    QTimer::singleShot(LINK_DOWN_BOUND_MS, &loop, [&] {
        shown = m_pFrame->GetStatusText(3);
        loop.quit();
    });
    loop.exec();
    EXPECT_EQ(shown, QStringLiteral("ECU not answering"));
}

// An unplugged adapter is waited for and the status bar says so; once it is
// back (its stable name leads to another terminal) the values go on.
TEST_F(FrameEcuTest, StatusSaysAdapterUnpluggedUntilItIsBack)
{
    CDeviceLink link;
    ASSERT_TRUE(link.PointAt(m_pEcu->SlavePath()));
    const int nPort = CComAlias::FirstFree(SIM_FIRST_COM_PORT, SIM_LAST_COM_PORT);
    ASSERT_TRUE(SetPortAlias(nPort, link.Path()));
    StoreSelection(nPort, 0, -1);
    OpenFrame();
    Tick(QStringLiteral("Engine Speed"));
    m_pFrame->OnCommand(ID_SCAN_CONNECT);
    ASSERT_TRUE(StatusShows("Connected"));
    auto speedIs = [&](const char* speed) {
        return WaitForCondition([=, this] { return Value(QStringLiteral("Engine Speed")) == QLatin1String(speed); },
                                LINK_AND_VALUES_MS);
    };
    ASSERT_TRUE(speedIs("2500"));

    m_pEcu->Stop();
    ASSERT_TRUE(StatusShows("Adapter unplugged"));
    m_pEcu = std::make_unique<CEcuSimulator>(EcuSimulatorOptions{.paced = false});
    ASSERT_TRUE(m_pEcu->Start()) << m_pEcu->LastError();
    m_pEcu->SetLiveValues(false);
    m_pEcu->Poke(EcuAddr::ENGINE_SPEED, 120);
    ASSERT_TRUE(link.PointAt(m_pEcu->SlavePath()));
    ASSERT_TRUE(StatusShows("Connected"));
    EXPECT_TRUE(speedIs("3000"));
}

// Replies still queued when the window closes never reach a view after the
// definitions they point into are gone (AddressSanitizer watches this).
TEST_F(FrameEcuTest, ClosingWhilePollingDeliversNothingLate)
{
    OpenFrame();
    Tick(QStringLiteral("Engine Speed"));
    Tick(QStringLiteral("Coolant Temperature"));
    m_pFrame->OnCommand(ID_SCAN_CONNECT);
    ASSERT_TRUE(WaitForCondition([&] { return Value(QStringLiteral("Engine Speed")) == QStringLiteral("2500"); },
                                 LINK_AND_VALUES_MS));
    // Let the worker answer while nothing is delivered: the reply waits in the queue.
    QTest::qSleep(300);
    // Closed from the application's loop, which the close then ends. The
    // last window's own quit request must not end the next test's loops.
    QApplication::setQuitOnLastWindowClosed(false);
    QTimer::singleShot(0, m_pFrame.get(), [this] { m_pFrame->close(); });
    EXPECT_EQ(QApplication::exec(), 1);
    QApplication::setQuitOnLastWindowClosed(true);
    EXPECT_EQ(g_pDatabase, nullptr);
    DispatchMessages();
    QApplication::processEvents();
    EXPECT_EQ(DispatchMessages(), 0);
}

TEST_F(FrameEcuTest, MtsChannelsShowTheirValuesAndTheWarmUpBesideTheEcu)
{
    const int nAuxPort = CComAlias::FirstFree(SIM_FIRST_COM_PORT, SIM_LAST_COM_PORT);
    m_pMts = std::make_unique<CMtsSimulator>(MtsSimulatorOptions{.comPort = nAuxPort, .warmUpMs = 0});
    ASSERT_TRUE(m_pMts->Start()) << m_pMts->LastError();
    MtsSimValues values;
    values.function = 4;  // warming up
    values.auxVolts = {1.0, 2.0, 3.0, 4.0};
    m_pMts->SetValues(values);
    StoreSelection(m_pEcu->ComPort(), AUX_MTS, nAuxPort);
    OpenFrame();

    const char* const channels[] = {"LC-1 AFR", "AUX-4 Aux 1", "AUX-4 Aux 2", "AUX-4 Aux 3", "AUX-4 Aux 4"};
    Tick(QStringLiteral("Engine Speed"));
    for (const char* name : channels)
        Tick(QString::fromLatin1(name));
    m_pFrame->OnCommand(ID_SCAN_CONNECT);
    ASSERT_TRUE(StatusShows("Connected"));
    ASSERT_TRUE(WaitForCondition([&] { return Value(QStringLiteral("LC-1 AFR")) == QStringLiteral("Heating"); },
                                 LINK_AND_VALUES_MS));
    EXPECT_EQ(Value(QStringLiteral("AUX-4 Aux 2")), QStringLiteral("2.00"));
    // The status bar says what the list says: the controller's own word, not "live".
    m_pFrame->OnIdle();
    EXPECT_EQ(m_pFrame->GetStatusText(4), QStringLiteral("Wideband: Heating"));

    values.function = 0;
    values.lambda = 1.0;
    m_pMts->SetValues(values);
    ASSERT_TRUE(WaitForCondition([&] { return Value(QStringLiteral("LC-1 AFR")) == QStringLiteral("14.70"); },
                                 LINK_AND_VALUES_MS));
    m_pFrame->OnIdle();
    EXPECT_EQ(m_pFrame->GetStatusText(4), QStringLiteral("Wideband: live"));
    m_pFrame->OnCommand(ID_SCAN_DISCONNECT);
    EXPECT_TRUE(StatusShows("Disconnected"));
}

// Log Setup's OK that leaves the link as it is keeps it running, with its
// ticks and the chart's history; another vehicle ends it and asks whether to
// reconnect; another port for the same wideband keeps its ticks.
TEST_F(FrameEcuTest, LogSetupOkKeepsTheLinkUnlessItsPortOrVehicleChanges)
{
    int nAuxPort = 0;
    ASSERT_NO_FATAL_FAILURE(StartZt2(nAuxPort));
    StoreSelection(m_pEcu->ComPort(), AUX_ZT2, nAuxPort);
    OpenFrame();
    Tick(QStringLiteral("Engine Speed"));
    Tick(QStringLiteral("ZT-2 AFR"));
    m_pFrame->OnCommand(ID_SCAN_CONNECT);
    ASSERT_TRUE(StatusShows("Connected"));
    ASSERT_TRUE(WaitForCondition([&] { return Value(QStringLiteral("ZT-2 AFR")) == QStringLiteral("14.7"); },
                                 LINK_AND_VALUES_MS));
    const COBDProtocol* pLink = g_pProtocol;
    const CAuxProtocol* pAux = g_pAuxProtocol;
    const CLiveChart* pChart = m_pFrame->findChild<CLiveChart*>();
    ASSERT_NE(pChart, nullptr);
    auto samples = [&](const QString& name) -> std::size_t {
        const int nRow = Row(name);
        const auto channel =
            nRow < 0 ? std::nullopt
                     : pChart->Source().Find(reinterpret_cast<std::uintptr_t>(m_pLogView->GetRowParameter(nRow)));
        return channel ? pChart->Source().Ring(*channel).Size() : 0;
    };
    auto ticked = [&](const QString& name) {
        const int nRow = Row(name);
        return nRow >= 0 && m_pLogView->item(nRow, CLogView::COLUMN_PARAMETER)->checkState() == Qt::Checked;
    };
    // Runs Log Setup, changes what `change` changes, and confirms it.
    auto setup = [&](const std::function<void(QDialog*)>& change) {
        OnNextModal([&](QDialog* pDialog) {
            change(pDialog);
            pDialog->accept();
        });
        m_pFrame->OnCommand(ID_SCAN_SETUP);
    };
    ASSERT_TRUE(WaitForCondition([&] { return samples(QStringLiteral("Engine Speed")) > 2; }, LINK_AND_VALUES_MS));

    {
        SCOPED_TRACE("nothing changed");
        CMessageBoxAnswer answer(QMessageBox::No);
        const std::size_t before = samples(QStringLiteral("Engine Speed"));
        setup([](QDialog*) {});
        EXPECT_TRUE(answer.Texts().isEmpty()) << answer.Texts().join(' ').toStdString();
        EXPECT_EQ(g_pProtocol, pLink);
        EXPECT_EQ(g_pAuxProtocol, pAux);
        EXPECT_TRUE(g_pProtocol->IsConnected());
        EXPECT_TRUE(ticked(QStringLiteral("Engine Speed")));
        EXPECT_TRUE(ticked(QStringLiteral("ZT-2 AFR")));
        EXPECT_GE(samples(QStringLiteral("Engine Speed")), before) << "the chart lost its history";
        EXPECT_TRUE(WaitForCondition([&] { return samples(QStringLiteral("Engine Speed")) > before; },
                                     LINK_AND_VALUES_MS));
    }
    {
        SCOPED_TRACE("imperial units");
        CMessageBoxAnswer answer(QMessageBox::No);
        setup([](QDialog* pDialog) { pDialog->findChild<QRadioButton*>("imperial")->setChecked(true); });
        EXPECT_TRUE(answer.Texts().isEmpty());
        EXPECT_EQ(g_pProtocol, pLink);
        EXPECT_TRUE(g_pProtocol->IsConnected());
        EXPECT_EQ(m_pLogView->item(Row(QStringLiteral("Vehicle Speed")), CLogView::COLUMN_UNITS)->text(), "mph");
        EXPECT_TRUE(ticked(QStringLiteral("Engine Speed")));
    }
    const VehicleDef* pFirst = g_LogSetupDlg.m_pVehicle;
    auto chooseOtherVehicle = [&](QDialog* pDialog) {
        auto* pList = pDialog->findChild<QListWidget*>("vehicleList");
        for (int i = 0; i < pList->count(); ++i)
            if (pList->item(i)->text() != QString::fromStdU16String(g_LogSetupDlg.m_pVehicle->name))
                return pList->setCurrentRow(i);
    };
    {
        SCOPED_TRACE("another vehicle, not reconnected");
        CMessageBoxAnswer answer(QMessageBox::No);
        setup(chooseOtherVehicle);
        EXPECT_EQ(answer.Texts(), QStringList{QStringLiteral("Reconnect with the new settings?")});
        EXPECT_NE(g_LogSetupDlg.m_pVehicle, pFirst);
        EXPECT_TRUE(StatusShows("Disconnected"));
        // The wideband input is the same one, ticked as it was.
        EXPECT_EQ(g_pAuxProtocol, pAux);
        EXPECT_TRUE(ticked(QStringLiteral("ZT-2 AFR")));
    }
    {
        SCOPED_TRACE("back to the first vehicle, reconnected");
        m_pFrame->OnCommand(ID_SCAN_CONNECT);
        ASSERT_TRUE(StatusShows("Connected"));
        CMessageBoxAnswer answer(QMessageBox::Yes);
        setup([&](QDialog* pDialog) {
            auto* pList = pDialog->findChild<QListWidget*>("vehicleList");
            for (int i = 0; i < pList->count(); ++i)
                if (pList->item(i)->text() == QString::fromStdU16String(pFirst->name))
                    pList->setCurrentRow(i);
        });
        EXPECT_EQ(answer.Texts(), QStringList{QStringLiteral("Reconnect with the new settings?")});
        EXPECT_EQ(g_LogSetupDlg.m_pVehicle, pFirst);
        // A new link, to the first vehicle's parameters, ticked as they were.
        EXPECT_TRUE(ticked(QStringLiteral("Engine Speed")));
        EXPECT_TRUE(WaitForCondition([&] { return g_pProtocol && g_pProtocol->IsConnected(); }, LINK_AND_VALUES_MS));
        EXPECT_TRUE(WaitForCondition([&] { return Value(QStringLiteral("Engine Speed")) == QStringLiteral("2500"); },
                                     LINK_AND_VALUES_MS));
    }
    {
        SCOPED_TRACE("the wideband on another port");
        const int nOtherPort = CComAlias::FirstFree(SIM_FIRST_COM_PORT, SIM_LAST_COM_PORT);
        CZt2Simulator other(Zt2SimulatorOptions{.paced = false, .comPort = nOtherPort});
        ASSERT_TRUE(other.Start()) << other.LastError();
        other.SetData(Zt2DataBytes(Zt2Values{.afr = 13.2, .egtC = 300.0, .rpm = 3000.0}));
        CMessageBoxAnswer answer(QMessageBox::No);
        const COBDProtocol* pRunning = g_pProtocol;
        setup([&](QDialog* pDialog) {
            auto* pPorts = pDialog->findChild<QComboBox*>("auxPortList");
            pPorts->setCurrentIndex(pPorts->findData(nOtherPort));
        });
        EXPECT_TRUE(answer.Texts().isEmpty());
        EXPECT_EQ(g_LogSetupDlg.m_nAuxPort, nOtherPort);
        EXPECT_EQ(g_pProtocol, pRunning);
        EXPECT_TRUE(g_pProtocol->IsConnected());
        EXPECT_TRUE(ticked(QStringLiteral("ZT-2 AFR"))) << "a new input of the same type keeps the ticks";
        EXPECT_TRUE(WaitForCondition([&] { return Value(QStringLiteral("ZT-2 AFR")) == QStringLiteral("13.2"); },
                                     LINK_AND_VALUES_MS))
            << "the new input reads the other controller";
        m_pFrame->OnCommand(ID_SCAN_DISCONNECT);
    }
}

TEST_F(FrameEcuTest, PortThatCannotBeOpenedIsReported)
{
    // A COM number that names no device.
    const int nMissing = CComAlias::FirstFree(SIM_FIRST_COM_PORT, SIM_LAST_COM_PORT);
    StoreSelection(nMissing, 0, -1);
    OpenFrame();
    QString text, caption;
    OnNextModal([&](QDialog* pBox) {
        text = qobject_cast<QMessageBox*>(pBox)->text();
        caption = pBox->windowTitle();
        pBox->accept();
    });
    m_pFrame->OnCommand(ID_SCAN_CONNECT);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Could not connect to vehicle\n\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("No serial device has that port number"))) << text.toStdString();
    EXPECT_TRUE(caption.isEmpty()) << caption.toStdString();
    m_pFrame->OnIdle();
    EXPECT_EQ(m_pFrame->GetStatusText(3), QStringLiteral("Disconnected"));
    EXPECT_FALSE(m_pFrame->GetAction(ID_SCAN_CONNECT)->isChecked()) << "a Connect that failed is not pressed";
}

TEST_F(FrameEcuTest, AuxiliaryInputThatCannotOpenSaysSoInTheStatusBar)
{
    const int nMissing = CComAlias::FirstFree(SIM_FIRST_COM_PORT, SIM_LAST_COM_PORT);
    StoreSelection(m_pEcu->ComPort(), AUX_ZT2, nMissing);
    OpenFrame();
    m_pFrame->OnCommand(ID_SCAN_CONNECT);
    EXPECT_TRUE(m_pFrame->GetStatusText(0).startsWith(QStringLiteral("Wideband input not started: ")))
        << m_pFrame->GetStatusText(0).toStdString();
    ASSERT_TRUE(StatusShows("Connected"));  // the vehicle link runs all the same
    m_pFrame->OnCommand(ID_SCAN_DISCONNECT);
    EXPECT_EQ(m_pFrame->GetStatusText(0), QStringLiteral("Ready"));
}

TEST_F(FrameEcuTest, PortInUseIsReportedAsSuch)
{
    OpenFrame();
    // Another program has the ECU's port open.
    const int fd = ::open(m_pEcu->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    QString text;
    OnNextModal([&](QDialog* pBox) {
        text = qobject_cast<QMessageBox*>(pBox)->text();
        pBox->accept();
    });
    m_pFrame->OnCommand(ID_SCAN_CONNECT);
    ::close(fd);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Could not connect to vehicle"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" is in use by "))) << text.toStdString();
}

}  // namespace
