// The built-in MTS driver: reads an MTS chain's serial stream itself (19200
// baud, 8N1) through the port layer. The chain is the device; the COM number
// selects it. OpenDevice learns the channels from the first whole data packet
// and asks the chain for its devices' names; ChannelSample then gives what
// the latest packet said, reading whatever has arrived without waiting.
//
// A device is a lambda channel of its own, or a run of auxiliary channels
// next to each other: the data packet does not say where one device ends, and
// this matches the lambda controllers and auxiliary boxes of a chain. The
// chain's names are used when it gives one for each device; the devices are
// numbered otherwise.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "auxinputs/MtsDecoder.h"
#include "auxinputs/MtsDriver.h"
#include "serial/COBDPort.h"
#include "serial/ILine.h"
#include "serial/PortBinding.h"
#include "serial/WriteTracker.h"

class CMtsSerialDriver final : public IMtsDriver {
public:
    CMtsSerialDriver() = default;
    ~CMtsSerialDriver() override;
    CMtsSerialDriver(const CMtsSerialDriver&) = delete;
    CMtsSerialDriver& operator=(const CMtsSerialDriver&) = delete;

    // Opens this device instead of the COM port SelectDevice names, before or after it.
    void SetPortPath(const std::string& strPath) { m_binding = CPortBinding::OfPath(strPath); }
    // Tests: the device is read through lines from the factory, with time
    // told by clock (which must outlive the driver), and no port is opened.
    using LineFactory = std::function<std::unique_ptr<ILine>()>;
    void SetLineFactory(LineFactory factory, const ILineClock& clock);

    HRESULT SelectDevice(int nDevice) override;
    HRESULT OpenDevice() override;
    HRESULT CloseDevice() override;
    HRESULT ChannelCount(int* pnCount) override;
    HRESULT SelectChannel(int nChannel) override;
    HRESULT ChannelName(std::u16string* pstrName) override;
    HRESULT ChannelUnit(std::u16string* pstrUnit) override;
    HRESULT ChannelDeviceName(std::u16string* pstrDevice) override;
    HRESULT ChannelType(int* pnType) override;
    HRESULT ChannelNumber(int* pnNumber) override;
    HRESULT ChannelMultiplier(double* pdMultiplier) override;
    HRESULT ChannelMinValue(double* pdValue) override;
    HRESULT ChannelMaxValue(double* pdValue) override;
    HRESULT ChannelMinSample(double* pdSample) override;
    HRESULT ChannelMaxSample(double* pdSample) override;
    // MTS_E_PENDING when no data packet has come for MTS_SILENCE_MS: the
    // chain has gone quiet. MTS_E_FAIL once the port hung up (unplugged):
    // the device is closed then.
    HRESULT ChannelSample(int* pnSample) override;
    HRESULT StartData() override;
    HRESULT ChannelFunction(int* pnFunction) override;
    HRESULT ChannelSampleAge(int* pnAgeMs) override;
    std::string OpenFailure() const override { return m_strFailure; }
    void Wake() override;
    void ResetWake() override;

    // Data packets dropped since OpenDevice because their channels differ
    // from the ones learned (a length that lies).
    int MismatchedPackets() const { return m_nMismatched; }

private:
    // What the chain told about a channel when the device was opened.
    struct ChannelInfo {
        bool bLambda = false;
        std::u16string name;
        std::u16string device;
        int number = 0;         // on its device, from 1
        double multiplier = 0;  // lambda: the AFR multiplier
    };

    // The device last opened, or the port's name before the first opening.
    std::string Device() const;
    std::unique_ptr<ILine> OpenLine();
    bool IsWoken();
    // Reads and decodes what has arrived, without waiting.
    void ReadAvailable();
    void Take(const MtsPacket& packet);
    void LearnChannels(const std::vector<std::string>& deviceNames);
    const ChannelInfo* Selected() const;
    std::chrono::microseconds Now() const { return m_pClock->Now(); }

    CPortBinding m_binding;  // the COM number, looked up at every opening, or the path given
    LineFactory m_lineFactory;
    CSteadyLineClock m_steadyClock;
    const ILineClock* m_pClock = &m_steadyClock;
    COBDPort m_port;
    std::string m_strFailure;  // why the last OpenDevice failed, or the device was lost

    // m_pLine is replaced by the thread that calls the driver, under
    // m_wakeMutex, so that Wake from any thread finds it whole.
    std::mutex m_wakeMutex;
    std::unique_ptr<ILine> m_pLine;
    bool m_bWoken = false;

    CMtsDecoder m_decoder;
    std::vector<MtsPacket> m_packets;           // decoded and not yet taken
    std::vector<MtsChannel> m_latest;           // the channels of the last accepted data packet
    std::vector<std::string> m_names;           // the names answer, once it came
    bool m_bNamesAnswered = false;
    bool m_bAnyByte = false;  // a byte came since OpenDevice
    std::chrono::microseconds m_lastDataAt{0};  // when m_latest arrived
    std::vector<ChannelInfo> m_channels;
    int m_nSelected = 0;
    int m_nMismatched = 0;
    bool m_bOpen = false;
};
