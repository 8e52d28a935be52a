#include "auxinputs/ProtocolMTS.h"

#include <string>

#include "platform/TickCount.h"
#include "protocols/BoundedLock.h"

namespace {

// Twelve polls a second: what the driver's sample rate is worth showing.
constexpr std::uint32_t MTS_POLL_PERIOD_MS = 82;
// Samples are 10-bit.
constexpr int MTS_SAMPLE_BITS = 10;
constexpr int MTS_DECIMALS = 2;
// Type 0 and 1 samples count in thousandths.
constexpr double MTS_SAMPLE_SCALE = 0.001;

enum : int { MTS_TYPE_PLAIN = 0, MTS_TYPE_MULTIPLIED = 1, MTS_TYPE_LINEAR = 2 };

std::u16string ToText(int number)
{
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace

CProtocolMTS::CProtocolMTS(HWND hWndOwner, int nDevice)
    : CAuxProtocol(hWndOwner, AUX_MTS), m_pDriver(CreateMtsDriver())
{
    if (!m_pDriver)
        return;
    m_pDriver->SelectDevice(nDevice);
    if (m_pDriver->OpenDevice() != 0)
        return;

    int nChannels = 0;
    m_pDriver->ChannelCount(&nChannels);
    AllocateChannels(nChannels > 0 ? nChannels : 0);
    m_pUnits = std::make_unique<UnitDef[]>(m_nChannels);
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
    driver.ChannelUnit(&unit.metricName);
    unit.imperialName = unit.metricName;
    unit.coefficients[1] = 1.0f;
    channel.unit = &unit;
}

CProtocolMTS::~CProtocolMTS()
{
    Disconnect();
}

bool CProtocolMTS::Connect()
{
    if (KeepRunning())
        return true;
    if (HasWorker() || !m_pDriver)
        return false;
    m_stop.Reset();
    StartWorker([this] { WorkerThread(); });
    return true;
}

bool CProtocolMTS::Disconnect()
{
    m_bRunning = false;
    if (!HasWorker())
        return true;
    m_stop.Set();
    WaitWorkerEnded(AUX_STOP_WAIT_MS);
    // Its only waits are the sleep just ended and the 200 ms table lock; a
    // driver call still in progress is let finish, and the worker closes the
    // device itself.
    JoinWorker();
    return true;
}

void CProtocolMTS::WorkerThread()
{
    IMtsDriver& driver = *m_pDriver;
    MarkLinkDown(m_bConnected, m_hWndOwner);
    if (driver.OpenDevice() == 0 && driver.StartData() == 0)
        m_bConnected = true;

    while (m_bRunning) {
        const std::uint32_t start = GetTickCount();
        {
            CBoundedLock lock(m_hMutex, AUX_MUTEX_WAIT_MS);
            if (lock) {
                for (int i = 0; i < m_nChannels; ++i) {
                    int sample = 0;
                    driver.SelectChannel(i);
                    driver.ChannelSample(&sample);
                    m_pRawValues[i] = sample;
                }
            }
        }
        const std::uint32_t elapsed = GetTickCount() - start;
        if (elapsed < MTS_POLL_PERIOD_MS && m_stop.Wait(MTS_POLL_PERIOD_MS - elapsed))
            break;
    }
    driver.CloseDevice();
}
