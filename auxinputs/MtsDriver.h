// The MTS driver as the MTS input calls it: a component that knows the
// devices of an MTS chain and the latest sample of each channel; the built-in
// one reads the chain's serial stream (MtsSerialDriver.h). Every
// method returns a result code (0 for success); values come back through the
// last argument. Methods are listed in the order of the driver's interface.
#pragma once

#include <functional>
#include <memory>
#include <string>

using HRESULT = long;

// Result codes, with the values of the platform's.
constexpr HRESULT MTS_S_OK = 0;
constexpr HRESULT MTS_E_ABORT = -2147467260;       // 0x80004004: woken while waiting
constexpr HRESULT MTS_E_FAIL = -2147467259;        // 0x80004005
constexpr HRESULT MTS_E_PENDING = -2147483638;     // 0x8000000A: no recent data to give
constexpr HRESULT MTS_E_INVALIDARG = -2147024809;  // 0x80070057

// Scaling kinds that ChannelType reports.
enum MtsChannelType : int {
    MTS_TYPE_PLAIN = 0,       // thousandths
    MTS_TYPE_MULTIPLIED = 1,  // thousandths times ChannelMultiplier
    MTS_TYPE_LINEAR = 2,      // the line through (min sample, min value) and (max sample, max value)
};

class IMtsDriver {
public:
    virtual ~IMtsDriver() = default;

    virtual HRESULT SelectDevice(int nDevice) = 0;
    // 0 when the selected device is open; MTS_E_PENDING when it is there but
    // sent nothing to learn its channels from.
    virtual HRESULT OpenDevice() = 0;
    virtual HRESULT CloseDevice() = 0;
    virtual HRESULT ChannelCount(int* pnCount) = 0;
    virtual HRESULT SelectChannel(int nChannel) = 0;
    virtual HRESULT ChannelName(std::u16string* pstrName) = 0;
    virtual HRESULT ChannelUnit(std::u16string* pstrUnit) = 0;
    virtual HRESULT ChannelDeviceName(std::u16string* pstrDevice) = 0;
    // Scaling kind (MtsChannelType).
    virtual HRESULT ChannelType(int* pnType) = 0;
    virtual HRESULT ChannelNumber(int* pnNumber) = 0;
    virtual HRESULT ChannelMultiplier(double* pdMultiplier) = 0;
    virtual HRESULT ChannelMinValue(double* pdValue) = 0;
    virtual HRESULT ChannelMaxValue(double* pdValue) = 0;
    virtual HRESULT ChannelMinSample(double* pdSample) = 0;
    virtual HRESULT ChannelMaxSample(double* pdSample) = 0;
    // MTS_E_PENDING when there is no recent sample (the chain is quiet) and
    // MTS_E_INVALIDARG for a channel the device does not have; any other
    // failure means the device is lost, to be closed and opened again.
    virtual HRESULT ChannelSample(int* pnSample) = 0;
    // 0 when acquisition runs.
    virtual HRESULT StartData() = 0;

    // Not in the vendor driver's interface; these defaults are what a driver
    // that does not know them means.
    //
    // What the selected lambda channel's sensor is doing (MtsFunction): 0 for
    // a reading and for every other kind of channel. While it is not 0,
    // ChannelSample gives the channel's L as it stands (the oxygen content,
    // the error code) instead of a lambda sample.
    virtual HRESULT ChannelFunction(int* pnFunction)
    {
        *pnFunction = 0;
        return MTS_S_OK;
    }
    // How long ago, in milliseconds, the sample that ChannelSample gave last
    // arrived from the device: readings are fresh from when they were made,
    // not from when they were asked for.
    virtual HRESULT ChannelSampleAge(int* pnAgeMs)
    {
        *pnAgeMs = 0;
        return MTS_S_OK;
    }
    // Why the last OpenDevice failed, in the user's words (PortFailure.h for
    // a port); empty when the driver cannot say.
    virtual std::string OpenFailure() const { return {}; }
    // Any thread: ends the driver's current wait on its device at once, and
    // every later one until ResetWake, so that a worker inside OpenDevice or
    // ChannelSample can be stopped without waiting out a time-out.
    virtual void Wake() {}
    virtual void ResetWake() {}
};

using MtsDriverFactory = std::function<std::unique_ptr<IMtsDriver>()>;

// Creates the installed driver: the one a factory gives when one is
// installed, the built-in serial driver otherwise.
std::unique_ptr<IMtsDriver> CreateMtsDriver();
// Installs the factory behind CreateMtsDriver (an empty one puts the built-in
// driver back; one that returns none stands for a driver not installed) and
// returns the one it replaces. Call before creating MTS inputs.
MtsDriverFactory SetMtsDriverFactory(MtsDriverFactory factory);
