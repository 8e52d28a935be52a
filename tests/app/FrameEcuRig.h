// The window end to end, as the frame tests share it: the frame built from
// stored settings that name the simulated ECU's (and a wideband
// controller's) COM numbers, driven through its commands and the live data
// list's check boxes as a user drives them.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>

#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/Commands.h"
#include "app/MainFrame.h"
#include "auxinputs/AuxProtocol.h"
#include "tests/app/ModalDialogs.h"
#include "tests/app/SettingsSandbox.h"
#include "serial/PortNames.h"
#include "tests/support/DeviceLink.h"
#include "tests/support/EventLoopWait.h"
#include "tools/ecusim/ComAlias.h"
#include "tools/ecusim/EcuAddresses.h"
#include "tools/ecusim/EcuSimulator.h"
#include "tools/ecusim/MtsSimulator.h"
#include "tools/ecusim/SimCommandLine.h"
#include "tools/ecusim/Zt2Simulator.h"

// The link start-up alone takes up to two and a half seconds.
inline constexpr int LINK_AND_VALUES_MS = 10000;
inline constexpr int DEFINITIONS_RESOURCE_ID = 206;

class FrameEcuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int nEcuPort = CComAlias::FirstFree(SIM_FIRST_COM_PORT, SIM_LAST_COM_PORT);
        m_pEcu = std::make_unique<CEcuSimulator>(EcuSimulatorOptions{.paced = false, .comPort = nEcuPort});
        ASSERT_TRUE(m_pEcu->Start()) << m_pEcu->LastError();
        m_pEcu->SetLiveValues(false);
        m_pEcu->Poke(EcuAddr::ENGINE_SPEED, 100);
        m_pEcu->Poke(EcuAddr::COOLANT_TEMPERATURE, 135);
        StoreSelection(nEcuPort, 0, -1);
    }
    void TearDown() override
    {
        m_pFrame.reset();  // disconnects and releases the database
        g_pDatabase = nullptr;
        m_pEcu.reset();
        m_pZt2.reset();
        m_pMts.reset();
        DispatchMessages();
    }

    // Stores the selection as Log Setup's OK would, for the first embedded
    // vehicle, and reads it back as a start-up does.
    void StoreSelection(int nComPort, int nAuxProtocol, int nAuxPort)
    {
        delete g_pDatabase;
        g_pDatabase = new DefinitionDatabase;
        ASSERT_TRUE(g_pDatabase->LoadFromResource(DEFINITIONS_RESOURCE_ID));
        g_LogSetupDlg.m_nComPort = nComPort;
        g_LogSetupDlg.m_nProtocol = PROTOCOL_SSM_OBD1;
        g_LogSetupDlg.m_pVehicle = &g_pDatabase->vehicles.front();
        g_LogSetupDlg.m_nAuxProtocol = nAuxProtocol;
        g_LogSetupDlg.m_nAuxPort = nAuxPort;
        g_LogSetupDlg.SaveSettings();
        g_LogSetupDlg = CLogSetupDlg{};
        ASSERT_TRUE(g_LogSetupDlg.LoadSettings());
    }

    // A ZT-2 controller streaming 14.7 AFR, 300 degrees, 3000 RPM beside the
    // ECU, then the frame.
    void OpenFrameWithZt2()
    {
        const int nAuxPort = CComAlias::FirstFree(SIM_FIRST_COM_PORT, SIM_LAST_COM_PORT);
        m_pZt2 = std::make_unique<CZt2Simulator>(Zt2SimulatorOptions{.paced = false, .comPort = nAuxPort});
        ASSERT_TRUE(m_pZt2->Start()) << m_pZt2->LastError();
        m_pZt2->SetData(Zt2DataBytes(Zt2Values{.afr = 14.7, .egtC = 300.0, .rpm = 3000.0}));
        StoreSelection(m_pEcu->ComPort(), AUX_ZT2, nAuxPort);
        OpenFrame();
    }

    void OpenFrame()
    {
        m_pFrame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_pFrame->Create());
        m_pFrame->show();
        m_pLogView = m_pFrame->findChild<CLogView*>();
        ASSERT_NE(m_pLogView, nullptr);
    }

    // The live data row whose parameter column reads name; -1 when none does.
    int Row(const QString& name) const
    {
        for (int nRow = 0; nRow < m_pLogView->rowCount(); ++nRow)
            if (m_pLogView->item(nRow, CLogView::COLUMN_PARAMETER)->text() == name)
                return nRow;
        return -1;
    }
    // Clicks the row's check box, as the user does.
    void Tick(const QString& name)
    {
        const int nRow = Row(name);
        ASSERT_GE(nRow, 0) << name.toStdString();
        QTableWidgetItem* pItem = m_pLogView->item(nRow, CLogView::COLUMN_PARAMETER);
        m_pLogView->scrollToItem(pItem);
        QStyleOptionViewItem option;
        option.initFrom(m_pLogView);
        option.rect = m_pLogView->visualItemRect(pItem);
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = m_pLogView->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, m_pLogView);
        QTest::mouseClick(m_pLogView->viewport(), Qt::LeftButton, {}, box.center());
        ASSERT_EQ(pItem->checkState(), Qt::Checked) << name.toStdString();
    }
    QString Value(const QString& name) const
    {
        const int nRow = Row(name);
        const QTableWidgetItem* pItem = nRow >= 0 ? m_pLogView->item(nRow, CLogView::COLUMN_VALUE) : nullptr;
        return pItem ? pItem->text() : QString();
    }
    bool StatusShows(const char* text) const
    {
        return WaitForCondition([&] { return m_pFrame->GetStatusText(3) == QString::fromLatin1(text); },
                                LINK_AND_VALUES_MS);
    }

    SettingsSandbox m_sandbox;
    std::unique_ptr<CEcuSimulator> m_pEcu;
    std::unique_ptr<CZt2Simulator> m_pZt2;
    std::unique_ptr<CMtsSimulator> m_pMts;
    std::unique_ptr<CMainFrame> m_pFrame;
    CLogView* m_pLogView = nullptr;
};
