// The MTS input: every channel that the MTS driver reports for one device,
// polled about twelve times a second. The driver reads the chain; this input
// opens no port and decodes no stream itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "auxinputs/AuxProtocol.h"
#include "auxinputs/MtsDriver.h"
#include "auxinputs/PollTimer.h"

// Twelve polls a second: what the driver's sample rate is worth showing.
constexpr std::uint32_t MTS_POLL_PERIOD_MS = 82;

// What the live data list and the log show instead of the value of a lambda
// channel whose sensor is not measuring (function code and the L it gave):
// "Heating" while it warms up, "Air cal" during the free-air calibration,
// "Cal req" when one is needed, "Htr cal" for the heater's, "Err 9" with the
// error code, "O2 20.9" with the oxygen content in per cent. Empty for a
// reading. Short enough for the value column, and without commas, as the log
// takes it into a field as it is.
std::u16string MtsStatusText(int function, int detail);

class CProtocolMTS : public CAuxProtocol {
public:
    // The driver comes from CreateMtsDriver; without one there are no channels.
    // The timer paces the polls; without one the tick count and a real rest do.
    CProtocolMTS(HWND hWndOwner, int nDevice, std::unique_ptr<IPollTimer> pTimer = nullptr);
    ~CProtocolMTS() override;

    // False without channels (no driver, or the device did not open when
    // the channels were learned), GetConnectFailure saying why. The worker
    // opens the device, and opens it again every second while it is gone.
    bool Connect() override;
    bool Disconnect() override;
    std::uint32_t GetPacketPeriodMs() const override { return MTS_POLL_PERIOD_MS; }
    // A lambda channel whose sensor is not measuring says what it does instead.
    std::u16string GetChannelStatus(int index) override;

protected:
    std::unique_ptr<IMtsDriver> m_pDriver;
    std::unique_ptr<UnitDef[]> m_pUnits;  // each channel's own unit, named by the driver

private:
    // What a channel's sensor did at the last poll: a reading (function 0,
    // the raw value holds it) or something else, with the L it gave.
    struct ChannelState {
        int function = 0;
        int detail = 0;
    };

    void BuildChannel(int index);
    // The driver's reason for a failed open, or a general one.
    std::string DriverFailure() const;
    void WorkerThread();
    // Opens and starts the device; false, with the state and reason set,
    // when it is not there or sends nothing.
    bool OpenDevice();
    // Every channel's sample, and the state they make; false when the
    // device is lost.
    bool Poll();
    // One channel's sample into the tables, stamped with when the device
    // sent it (m_hMutex held); the driver's failure leaves the channel as it was.
    HRESULT PollChannel(int index, std::uint32_t dwNow);

    std::unique_ptr<ChannelState[]> m_pStates;  // beside m_pRawValues, guarded by m_hMutex

    std::unique_ptr<IPollTimer> m_pTimer;  // Stop ends the worker's rest between polls at once
};
