// The window end to end, as the frame tests share it: the frame built from
// stored settings that name the simulated ECU's (and a wideband
// controller's) COM numbers, driven through its commands and the live data
// list's check boxes as a user drives them.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/Commands.h"
#include "app/MainFrame.h"
#include "auxinputs/AuxProtocol.h"
#include "tests/app/FrameDriver.h"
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

inline constexpr int DEFINITIONS_RESOURCE_ID = 206;

class FrameEcuTest : public ::testing::Test, protected CFrameDriver {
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

    // A ZT-2 controller reading AFR 14.7, EGT 300 and 3000 RPM on a COM
    // number of its own.
    void StartZt2(int& nComPort)
    {
        nComPort = CComAlias::FirstFree(SIM_FIRST_COM_PORT, SIM_LAST_COM_PORT);
        m_pZt2 = std::make_unique<CZt2Simulator>(Zt2SimulatorOptions{.paced = false, .comPort = nComPort});
        ASSERT_TRUE(m_pZt2->Start()) << m_pZt2->LastError();
        m_pZt2->SetData(Zt2DataBytes(Zt2Values{.afr = 14.7, .egtC = 300.0, .rpm = 3000.0}));
    }
    // That controller beside the ECU, then the frame.
    void OpenFrameWithZt2()
    {
        int nAuxPort = 0;
        ASSERT_NO_FATAL_FAILURE(StartZt2(nAuxPort));
        StoreSelection(m_pEcu->ComPort(), AUX_ZT2, nAuxPort);
        OpenFrame();
    }

    SettingsSandbox m_sandbox;
    std::unique_ptr<CEcuSimulator> m_pEcu;
    std::unique_ptr<CZt2Simulator> m_pZt2;
    std::unique_ptr<CMtsSimulator> m_pMts;
};
