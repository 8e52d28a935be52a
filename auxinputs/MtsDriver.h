// The MTS driver as the MTS input calls it: an outside component that knows
// the devices of an MTS chain and the latest sample of each channel. Every
// method returns a result code (0 for success); values come back through the
// last argument. Methods are listed in the order of the driver's interface.
#pragma once

#include <functional>
#include <memory>
#include <string>

using HRESULT = long;

class IMtsDriver {
public:
    virtual ~IMtsDriver() = default;

    virtual HRESULT SelectDevice(int nDevice) = 0;
    // 0 when the selected device is open.
    virtual HRESULT OpenDevice() = 0;
    virtual HRESULT CloseDevice() = 0;
    virtual HRESULT ChannelCount(int* pnCount) = 0;
    virtual HRESULT SelectChannel(int nChannel) = 0;
    virtual HRESULT ChannelName(std::u16string* pstrName) = 0;
    virtual HRESULT ChannelUnit(std::u16string* pstrUnit) = 0;
    virtual HRESULT ChannelDeviceName(std::u16string* pstrDevice) = 0;
    // Scaling kind: 0 thousandths, 1 thousandths times a multiplier, 2 a line
    // through (min sample, min value) and (max sample, max value).
    virtual HRESULT ChannelType(int* pnType) = 0;
    virtual HRESULT ChannelNumber(int* pnNumber) = 0;
    virtual HRESULT ChannelMultiplier(double* pdMultiplier) = 0;
    virtual HRESULT ChannelMinValue(double* pdValue) = 0;
    virtual HRESULT ChannelMaxValue(double* pdValue) = 0;
    virtual HRESULT ChannelMinSample(double* pdSample) = 0;
    virtual HRESULT ChannelMaxSample(double* pdSample) = 0;
    virtual HRESULT ChannelSample(int* pnSample) = 0;
    // 0 when acquisition runs.
    virtual HRESULT StartData() = 0;
};

using MtsDriverFactory = std::function<std::unique_ptr<IMtsDriver>()>;

// Creates the installed driver; none when no driver is installed, which is the
// case on Linux unless a build or a test installs one.
std::unique_ptr<IMtsDriver> CreateMtsDriver();
// Installs the factory behind CreateMtsDriver (an empty one removes it) and
// returns the one it replaces. Call before creating MTS inputs.
MtsDriverFactory SetMtsDriverFactory(MtsDriverFactory factory);
