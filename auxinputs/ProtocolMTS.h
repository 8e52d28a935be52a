// The MTS input: every channel that the MTS driver reports for one device,
// polled about twelve times a second. It opens no port and decodes no stream.
#pragma once

#include <memory>

#include "auxinputs/AuxProtocol.h"
#include "auxinputs/MtsDriver.h"
#include "auxinputs/WorkerEvent.h"

class CProtocolMTS : public CAuxProtocol {
public:
    // The driver comes from CreateMtsDriver; without one there are no channels.
    CProtocolMTS(HWND hWndOwner, int nDevice);
    ~CProtocolMTS() override;

    bool Connect() override;
    bool Disconnect() override;

protected:
    std::unique_ptr<IMtsDriver> m_pDriver;
    std::unique_ptr<UnitDef[]> m_pUnits;  // each channel's own unit, named by the driver

private:
    void BuildChannel(int index);
    void WorkerThread();

    CWorkerEvent m_stop;  // ends the worker's sleep between polls at once
};
