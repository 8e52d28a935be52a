// The real SSM1 protocol over the simulated ECU's pseudo-terminal, the ECU's
// values held still. A small owner window stands in for the frame and
// forwards the link-up to the view on screen, when the test names one.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/Window.h"
#include "protocols/ProtocolSSM1.h"
#include "tests/support/EmbeddedDefinitions.h"
#include "tools/ecusim/EcuSimulator.h"

class CFrameStandIn : public IMessageReceiver {
public:
    void OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PROTOCOL_CONNECTED && pVisibleView)
            pVisibleView->OnMessage(message, wParam, lParam);
    }
    IMessageReceiver* pVisibleView = nullptr;
    CWindowRegistration registration{this};
};

class SimulatedEcuTest : public ::testing::Test {
protected:
    explicit SimulatedEcuTest(EcuSimulatorOptions options = {}) : sim(options) {}
    void SetUp() override
    {
        ASSERT_TRUE(sim.Start()) << sim.LastError();
        sim.SetLiveValues(false);
        pSsm1 = std::make_unique<CProtocolSSM1>(frame.registration.Handle(), sim.SlavePath(),
                                                &EmbeddedDatabase().vehicles.front(), &FirstEmbeddedModule());
    }
    void TearDown() override
    {
        // The test's view is gone; the lost link's notice must not reach it.
        frame.pVisibleView = nullptr;
        if (pSsm1)
            pSsm1->Disconnect();
        pSsm1.reset();
        sim.Stop();
        DispatchMessages();
    }

    CEcuSimulator sim;
    CFrameStandIn frame;
    std::unique_ptr<CProtocolSSM1> pSsm1;
};
