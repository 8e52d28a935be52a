// The live data list linked to the real SSM1 protocol over the simulated
// ECU's pseudo-terminal, at the real line speed, with Engine Speed and
// Coolant Temperature ticked. The view is the protocol's owner here,
// standing in for the frame that forwards link-ups to it.
#pragma once

#include <memory>

#include "protocols/ProtocolSSM1.h"
#include "tools/ecusim/EcuSimulator.h"
#include "LogViewRig.h"

class LogViewSimulatorTest : public LogViewTest {
protected:
    explicit LogViewSimulatorTest(EcuSimulatorOptions options = {}) : sim(options) {}
    void SetUp() override
    {
        LogViewTest::SetUp();
        ASSERT_TRUE(sim.Start()) << sim.LastError();
        PrepareSimulator();
        pSsm1 = std::make_unique<CProtocolSSM1>(view.GetHwnd(), sim.SlavePath(), &EmbeddedDatabase().vehicles.front(),
                                                &FirstEmbeddedModule());
        view.SetLinks({.pProtocol = pSsm1.get()});
        view.SetGroup(&Group(0));
        Check(ROW_ENGINE_SPEED);
        Check(ROW_COOLANT);
    }
    void TearDown() override
    {
        if (pSsm1)
            pSsm1->Disconnect();
        LogViewTest::TearDown();
        pSsm1.reset();
    }
    // Sets the simulated engine up before the link is made.
    virtual void PrepareSimulator() {}

    CEcuSimulator sim;
    std::unique_ptr<CProtocolSSM1> pSsm1;
};
