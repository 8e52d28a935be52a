#include "auxinputs/ProtocolMTS.h"

#include <string>

#include "auxinputs/MtsDecoder.h"
#include "protocols/BoundedLock.h"
#include "protocols/LineSlot.h"

namespace {

// Samples are 10-bit, except those counted in thousandths: lambda runs to
// 8.69 (sample 8691) and would wrap past 1.023 in 10 bits.
constexpr int MTS_SAMPLE_BITS = 10;
constexpr int MTS_THOUSANDTHS_BITS = 16;
constexpr int MTS_DECIMALS = 2;
// Type 0 and 1 samples count in thousandths.
constexpr double MTS_SAMPLE_SCALE = 0.001;

const char* const MTS_TEXT_NO_DRIVER = "No MTS driver is installed.";
const char* const MTS_TEXT_NOT_OPENED = "The MTS device did not open.";
const char* const MTS_TEXT_NO_CHANNELS = "The MTS device reports no channels.";

// A sample the driver has not got, for a channel it does not have, is no
// sign that the device went: the other channels are read as ever.
bool IsDeviceLost(HRESULT result)
{
    return result != MTS_S_OK && result != MTS_E_PENDING && result != MTS_E_INVALIDARG;
}

std::u16string ToText(int number)
{
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

std::u16string MtsStatusText(int function, int detail)
{
    switch (function) {
    case MTS_FUNCTION_LAMBDA:
        return {};
    case MTS_FUNCTION_O2:  // detail in tenths of a per cent
        return u"O2 " + ToText(detail / 10) + u"." + ToText(detail % 10);
    case MTS_FUNCTION_FREE_AIR_CAL:
        return u"Air cal";
    case MTS_FUNCTION_CAL_NEEDED:
        return u"Cal req";
    case MTS_FUNCTION_WARM_UP:
        return u"Heating";
    case MTS_FUNCTION_HEATER_CAL:
        return u"Htr cal";
    case MTS_FUNCTION_ERROR:
        return u"Err " + ToText(detail);
    default:
        return u"State " + ToText(function);
    }
}

CProtocolMTS::CProtocolMTS(HWND hWndOwner, int nDevice, std::unique_ptr<IPollTimer> pTimer)
    : CAuxProtocol(hWndOwner, AUX_MTS), m_pDriver(CreateMtsDriver()),
      m_pTimer(pTimer ? std::move(pTimer) : CreatePollTimer())
{
    if (!m_pDriver) {
        m_strConnectFailure = MTS_TEXT_NO_DRIVER;
        return;
    }
    m_pDriver->SelectDevice(nDevice);
    if (m_pDriver->OpenDevice() != 0) {
        m_strConnectFailure = DriverFailure();
        return;
    }

    int nChannels = 0;
    m_pDriver->ChannelCount(&nChannels);
    AllocateChannels(nChannels > 0 ? nChannels : 0);
    if (m_nChannels == 0)
        m_strConnectFailure = MTS_TEXT_NO_CHANNELS;
    m_pUnits = std::make_unique<UnitDef[]>(m_nChannels);
    m_pStates = std::make_unique<ChannelState[]>(m_nChannels);
    for (int i = 0; i < m_nChannels; ++i)
        BuildChannel(i);
    m_pDriver->CloseDevice();
}

void CProtocolMTS::BuildChannel(int index)
{
    IMtsDriver& driver = *m_pDriver;
    ParameterDef& channel = m_pChannels[index];
    UnitDef& unit = m_pUnits[index];

    driver.SelectChannel(index);
    driver.ChannelName(&channel.name);

    std::u16string device;
    int number = 0;
    driver.ChannelDeviceName(&device);
    driver.ChannelNumber(&number);
    channel.description = u"Innovate MTS Input\r\nDevice: " + device + u"\r\nChannel: " + ToText(number) + u"\r\n";

    channel.flags = PARAM_AUXILIARY;
    channel.bits = MTS_SAMPLE_BITS;
    channel.decimals = MTS_DECIMALS;

    int type = -1;
    driver.ChannelType(&type);
    float offset = 0.0f;
    float scale = 0.0f;  // an unknown type always reads 0
    if (type == MTS_TYPE_PLAIN || type == MTS_TYPE_MULTIPLIED)
        channel.bits = MTS_THOUSANDTHS_BITS;
    if (type == MTS_TYPE_PLAIN) {
        scale = static_cast<float>(MTS_SAMPLE_SCALE);
    } else if (type == MTS_TYPE_MULTIPLIED) {
        double multiplier = 0.0;
        driver.ChannelMultiplier(&multiplier);
        scale = static_cast<float>(multiplier * MTS_SAMPLE_SCALE);
    } else if (type == MTS_TYPE_LINEAR) {
        double minValue = 0.0, maxValue = 0.0, minSample = 0.0, maxSample = 0.0;
        driver.ChannelMinValue(&minValue);
        driver.ChannelMaxValue(&maxValue);
        driver.ChannelMinSample(&minSample);
        driver.ChannelMaxSample(&maxSample);
        scale = static_cast<float>((maxValue - minValue) / (maxSample - minSample));
        // From the stored scale, so the line meets (min sample, min value) as shown.
        offset = static_cast<float>(minValue - minSample * scale);
    }
    channel.coefficients[0] = offset;
    channel.coefficients[1] = scale;

    // The driver's unit, shown alike in both unit systems.
    std::u16string label;
    driver.ChannelUnit(&label);
    unit = OwnChannelUnit(label);
    channel.unit = &unit;
}

CProtocolMTS::~CProtocolMTS()
{
    Disconnect();
}

std::string CProtocolMTS::DriverFailure() const
{
    std::string text = m_pDriver->OpenFailure();
    return text.empty() ? MTS_TEXT_NOT_OPENED : text;
}

bool CProtocolMTS::Connect()
{
    if (KeepRunning())
        return true;
    // Without channels there is nothing to read: the reason the constructor
    // found (no driver, a device that did not open) stays for the caller.
    if (HasWorker() || !m_pDriver || m_nChannels == 0)
        return false;
    m_strConnectFailure.clear();
    SetInputReason({});
    // The worker opens the device: a chain that takes a second to answer, or
    // never does, holds up no caller.
    SetInputState(AuxInputState::Waiting);
    m_pTimer->Reset();
    m_pDriver->ResetWake();
    StartWorker([this] { WorkerThread(); });
    return true;
}

bool CProtocolMTS::Disconnect()
{
    m_bRunning = false;
    if (!HasWorker())
        return true;
    // The worker's waits are the sleep between polls and the driver's own on
    // its device; both end at once, and the worker closes the device itself.
    m_pTimer->Stop();
    m_pDriver->Wake();
    JoinWorker();
    return true;
}

std::u16string CProtocolMTS::GetChannelStatus(int index)
{
    if (index < 0 || index >= m_nChannels)
        return {};
    ChannelState state;
    {
        CBoundedLock lock(m_hMutex, AUX_MUTEX_WAIT_MS);
        if (!lock)
            return {};
        state = m_pStates[index];
    }
    return MtsStatusText(state.function, state.detail);
}

void CProtocolMTS::WorkerThread()
{
    bool bOpen = false;
    while (m_bRunning) {
        const std::uint32_t start = m_pTimer->NowMs();
        if (!bOpen)
            bOpen = OpenDevice();
        if (bOpen && !Poll()) {
            // Unplugged: closed at once, looked for again every second; the
            // channels keep their last reading, stale.
            m_pDriver->CloseDevice();
            bOpen = false;
            SetInputReason(m_pDriver->OpenFailure());
            SetInputState(AuxInputState::Unplugged);
        }
        const std::uint32_t period = bOpen ? MTS_POLL_PERIOD_MS : REPLUG_RETRY_MS;
        const std::uint32_t elapsed = m_pTimer->NowMs() - start;
        if (elapsed < period && m_pTimer->Rest(period - elapsed))
            break;
    }
    if (bOpen)
        m_pDriver->CloseDevice();
}

bool CProtocolMTS::OpenDevice()
{
    IMtsDriver& driver = *m_pDriver;
    HRESULT result = driver.OpenDevice();
    if (result == MTS_S_OK)
        result = driver.StartData();
    if (result == MTS_S_OK) {
        SetInputReason({});
        SetInputState(AuxInputState::Waiting);
        return true;
    }
    driver.CloseDevice();
    if (!m_bRunning)
        return false;  // woken by Disconnect: nothing to tell
    // A device that is there but silent waits for its data; any other
    // failure leaves the port to be found again.
    SetInputReason(DriverFailure());
    SetInputState(result == MTS_E_PENDING ? AuxInputState::Waiting : AuxInputState::Unplugged);
    return false;
}

bool CProtocolMTS::Poll()
{
    CBoundedLock lock(m_hMutex, AUX_MUTEX_WAIT_MS);
    if (!lock)
        return true;  // this reading is skipped; the state stays
    const std::uint32_t dwNow = m_pTimer->NowMs();
    bool bAllRead = true;
    for (int i = 0; i < m_nChannels; ++i) {
        const HRESULT result = PollChannel(i, dwNow);
        if (IsDeviceLost(result))
            return false;
        bAllRead &= result == MTS_S_OK;
    }
    // A chain that has gone quiet is not live until it sends again.
    SetInputState(bAllRead ? AuxInputState::Live : AuxInputState::Waiting);
    return true;
}

HRESULT CProtocolMTS::PollChannel(int index, std::uint32_t dwNow)
{
    IMtsDriver& driver = *m_pDriver;
    int sample = 0;
    int function = MTS_FUNCTION_LAMBDA;
    driver.SelectChannel(index);
    if (const HRESULT result = driver.ChannelSample(&sample); result != MTS_S_OK)
        return result;
    if (driver.ChannelFunction(&function) != MTS_S_OK)
        function = MTS_FUNCTION_LAMBDA;
    int ageMs = 0;
    if (driver.ChannelSampleAge(&ageMs) != MTS_S_OK || ageMs < 0)
        ageMs = 0;
    // Only a reading replaces the value: a sensor warming up or in error
    // gives no AFR, and the status says so instead.
    m_pStates[index] = {function, function == MTS_FUNCTION_LAMBDA ? 0 : sample};
    if (function == MTS_FUNCTION_LAMBDA)
        m_pRawValues[index] = sample;
    StampChannel(index, dwNow - static_cast<std::uint32_t>(ageMs));
    return MTS_S_OK;
}
