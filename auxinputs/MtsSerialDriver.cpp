#include "auxinputs/MtsSerialDriver.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <utility>

#include "auxinputs/AuxPortLine.h"
#include "serial/PortFailure.h"

namespace {

// Reads return what has arrived at once; the one-byte query may take 100 ms
// to leave, far more than its half millisecond on the wire.
const AuxLineSettings MTS_LINE = {"baud=19200 parity=N data=8 stop=1", {0xFFFFFFFF, 0, 0, 10, 100}};

// The chain sends a packet every 81.92 ms: a second holds about twelve, so a
// chain that sends no whole one in a second is not there.
constexpr std::uint32_t MTS_OPEN_WAIT_MS = 1000;
// The names answer comes between two data packets; three periods is room.
constexpr std::uint32_t MTS_NAMES_WAIT_MS = 250;
// Six packet periods without a data packet: the chain has gone quiet.
constexpr std::uint32_t MTS_SILENCE_MS = 500;
// A drain reads at most this much at once; 19200 baud brings 2 kB a second,
// so a flood beyond it waits for the next call instead of holding the caller.
constexpr int MTS_READ_BYTES = 256;
constexpr int MTS_DRAIN_ROUNDS = 64;

// Queries the chain answers with a packet whose data bit is clear.
constexpr std::uint8_t MTS_QUERY_NAMES = 0xCE;
constexpr std::size_t MTS_NAME_BYTES = 8;

// Lambda is 0.5 + 0.001 * L: a sample in thousandths is 500 + L.
constexpr int MTS_LAMBDA_SAMPLE_OFFSET = 500;
// The multiplier comes in tenths of an AFR point.
constexpr double MTS_MULTIPLIER_SCALE = 0.1;
// An auxiliary input's 10 bits span its range, 0 to 5 V unless the user set
// the box up otherwise (the stream does not say).
constexpr double MTS_AUX_MAX_SAMPLE = 1023.0;
constexpr double MTS_AUX_MAX_VOLTS = 5.0;

std::string SilentChainText(const std::string& strDevice)
{
    return "No MTS chain sends on " + strDevice + ". Is it switched on and connected?";
}

std::u16string Widen(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The printable part of a name field, blanks and padding trimmed.
std::string NameText(const std::uint8_t* bytes, std::size_t size)
{
    std::string name;
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] >= 0x20 && bytes[i] < 0x7F)
            name += static_cast<char>(bytes[i]);
    const std::size_t first = name.find_first_not_of(' ');
    const std::size_t last = name.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
}

bool SameKinds(const std::vector<MtsChannel>& a, const std::vector<MtsChannel>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const MtsChannel& x, const MtsChannel& y) { return x.bLambda == y.bLambda; });
}

}  // namespace

CMtsSerialDriver::~CMtsSerialDriver()
{
    CloseDevice();
}

void CMtsSerialDriver::SetLineFactory(LineFactory factory, const ILineClock& clock)
{
    m_lineFactory = std::move(factory);
    m_pClock = &clock;
}

HRESULT CMtsSerialDriver::SelectDevice(int nDevice)
{
    // A path given beforehand is the device; the number then means nothing.
    if (m_binding.ComPort() != 0 || m_binding.Name().empty())
        m_binding = CPortBinding::OfComPort(nDevice);
    return MTS_S_OK;
}

std::unique_ptr<ILine> CMtsSerialDriver::OpenLine()
{
    if (m_lineFactory) {
        std::unique_ptr<ILine> line = m_lineFactory();
        m_strFailure = line ? std::string() : "Could not open " + Device() + ".";
        return line;
    }
    return OpenBoundAuxLine(m_port, m_binding, MTS_LINE, m_strFailure);
}

std::string CMtsSerialDriver::Device() const
{
    return m_binding.LastPath().empty() ? m_binding.Name() : m_binding.LastPath();
}

HRESULT CMtsSerialDriver::OpenDevice()
{
    CloseDevice();
    std::unique_ptr<ILine> line = OpenLine();
    if (!line)
        return MTS_E_FAIL;
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_pLine = std::move(line);
        if (m_bWoken)
            m_pLine->Wake();
        else
            m_pLine->ResetWake();
    }
    m_pLine->Purge();
    m_decoder.Reset();
    m_packets.clear();
    m_latest.clear();
    m_names.clear();
    m_bNamesAnswered = false;
    m_bAnyByte = false;
    m_nMismatched = 0;
    // A query the port refused gets no answer: the devices are numbered
    // instead of waited for.
    const bool bAsked = m_pLine->Write(&MTS_QUERY_NAMES, 1);

    using std::chrono::milliseconds;
    const auto giveUpAt = Now() + milliseconds(MTS_OPEN_WAIT_MS);
    for (;;) {
        if (IsWoken()) {
            CloseDevice();
            return MTS_E_ABORT;
        }
        const auto now = Now();
        if (!m_latest.empty() &&
            (m_bNamesAnswered || !bAsked || now >= m_lastDataAt + milliseconds(MTS_NAMES_WAIT_MS)))
            break;
        if (m_pLine->HungUp() || (m_latest.empty() && now >= giveUpAt)) {
            // Gone while opening is missing, as it will be when tried again.
            const bool bGone = m_pLine->HungUp();
            // Bytes that made no packet in all that time: another program's
            // terminal, not opened again under this name.
            if (!bGone && m_bAnyByte)
                m_binding.Retire(m_binding.LastPath());
            if (bGone)
                m_binding.LineHungUp();
            CloseDevice();
            m_strFailure = bGone ? DescribePortFailure(Device(), ENODEV) : SilentChainText(Device());
            return bGone ? MTS_E_FAIL : MTS_E_PENDING;
        }
        const auto until = m_latest.empty() ? giveUpAt : m_lastDataAt + milliseconds(MTS_NAMES_WAIT_MS);
        const auto waitMs = std::chrono::ceil<milliseconds>(until - now).count();
        if (m_pLine->WaitEvents(static_cast<std::uint32_t>(std::max<long long>(waitMs, 0))) & EV_RXCHAR)
            ReadAvailable();
    }
    LearnChannels(m_names);
    m_bOpen = true;
    return MTS_S_OK;
}

HRESULT CMtsSerialDriver::CloseDevice()
{
    std::unique_ptr<ILine> line;
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        line = std::move(m_pLine);
    }
    line.reset();
    if (m_port.IsOpen())
        m_port.Close();
    m_bOpen = false;
    return MTS_S_OK;
}

bool CMtsSerialDriver::IsWoken()
{
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    return m_bWoken;
}

void CMtsSerialDriver::Wake()
{
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    m_bWoken = true;
    if (m_pLine)
        m_pLine->Wake();
}

void CMtsSerialDriver::ResetWake()
{
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    m_bWoken = false;
    if (m_pLine)
        m_pLine->ResetWake();
}

void CMtsSerialDriver::ReadAvailable()
{
    std::uint8_t buffer[MTS_READ_BYTES];
    for (int round = 0; round < MTS_DRAIN_ROUNDS; ++round) {
        // A wait of no time moves what the port holds into the line.
        if ((m_pLine->WaitEvents(0) & EV_RXCHAR) == 0)
            break;
        const int n = m_pLine->Read(buffer, MTS_READ_BYTES, 0);
        if (n <= 0)
            break;
        m_bAnyByte = true;
        m_decoder.Feed(buffer, static_cast<std::size_t>(n), m_packets);
    }
    for (const MtsPacket& packet : m_packets)
        Take(packet);
    m_packets.clear();
}

void CMtsSerialDriver::Take(const MtsPacket& packet)
{
    if (!packet.bData) {
        // Only the names were asked for; a second answer changes nothing.
        if (m_bNamesAnswered)
            return;
        m_bNamesAnswered = true;
        for (std::size_t at = 0; at + MTS_NAME_BYTES <= packet.payload.size(); at += MTS_NAME_BYTES)
            m_names.push_back(NameText(packet.payload.data() + at, MTS_NAME_BYTES));
        return;
    }
    if (packet.channels.empty())
        return;
    if (!m_latest.empty() && !SameKinds(packet.channels, m_latest)) {
        ++m_nMismatched;
        return;
    }
    m_latest = packet.channels;
    m_lastDataAt = Now();
}

void CMtsSerialDriver::LearnChannels(const std::vector<std::string>& deviceNames)
{
    // Devices in chain order: each lambda channel, and each run of auxiliary
    // channels, with the index of its first channel.
    std::vector<std::size_t> deviceStarts;
    for (std::size_t i = 0; i < m_latest.size(); ++i)
        if (i == 0 || m_latest[i].bLambda || m_latest[i - 1].bLambda)
            deviceStarts.push_back(i);

    // The answer lists the devices in the same order as the data packet,
    // the one nearest the host last; a count that differs cannot be matched.
    std::vector<std::string> names = deviceNames;
    const bool bNamed = names.size() == deviceStarts.size() &&
                        std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.empty(); });
    if (!bNamed) {
        names.clear();
        for (std::size_t d = 0; d < deviceStarts.size(); ++d)
            names.push_back("MTS " + std::to_string(d + 1));
    }
    std::map<std::string, int> uses;
    for (const std::string& name : names)
        ++uses[name];
    // Two devices of one name (two LC-1s) are told apart by their place.
    std::map<std::string, int> seen;
    for (std::string& name : names)
        if (uses[name] > 1)
            name += " #" + std::to_string(++seen[name]);

    m_channels.assign(m_latest.size(), ChannelInfo{});
    for (std::size_t d = 0; d < deviceStarts.size(); ++d) {
        const std::size_t end = d + 1 < deviceStarts.size() ? deviceStarts[d + 1] : m_latest.size();
        for (std::size_t i = deviceStarts[d]; i < end; ++i) {
            ChannelInfo& info = m_channels[i];
            info.bLambda = m_latest[i].bLambda;
            info.device = Widen(names[d]);
            info.number = static_cast<int>(i - deviceStarts[d]) + 1;
            if (info.bLambda) {
                info.name = info.device + u" AFR";
                info.multiplier = m_latest[i].multiplier * MTS_MULTIPLIER_SCALE;
            } else {
                info.name = info.device + u" Aux " + Widen(std::to_string(info.number));
            }
        }
    }
}

const CMtsSerialDriver::ChannelInfo* CMtsSerialDriver::Selected() const
{
    if (m_nSelected < 0 || static_cast<std::size_t>(m_nSelected) >= m_channels.size())
        return nullptr;
    return &m_channels[static_cast<std::size_t>(m_nSelected)];
}

HRESULT CMtsSerialDriver::ChannelCount(int* pnCount)
{
    *pnCount = static_cast<int>(m_channels.size());
    return MTS_S_OK;
}

HRESULT CMtsSerialDriver::SelectChannel(int nChannel)
{
    m_nSelected = nChannel;
    return Selected() ? MTS_S_OK : MTS_E_INVALIDARG;
}

HRESULT CMtsSerialDriver::ChannelName(std::u16string* pstrName)
{
    const ChannelInfo* info = Selected();
    if (!info)
        return MTS_E_INVALIDARG;
    *pstrName = info->name;
    return MTS_S_OK;
}

HRESULT CMtsSerialDriver::ChannelUnit(std::u16string* pstrUnit)
{
    const ChannelInfo* info = Selected();
    if (!info)
        return MTS_E_INVALIDARG;
    *pstrUnit = info->bLambda ? u"AFR" : u"V";
    return MTS_S_OK;
}

HRESULT CMtsSerialDriver::ChannelDeviceName(std::u16string* pstrDevice)
{
    const ChannelInfo* info = Selected();
    if (!info)
        return MTS_E_INVALIDARG;
    *pstrDevice = info->device;
    return MTS_S_OK;
}

HRESULT CMtsSerialDriver::ChannelType(int* pnType)
{
    const ChannelInfo* info = Selected();
    if (!info)
        return MTS_E_INVALIDARG;
    *pnType = info->bLambda ? MTS_TYPE_MULTIPLIED : MTS_TYPE_LINEAR;
    return MTS_S_OK;
}

HRESULT CMtsSerialDriver::ChannelNumber(int* pnNumber)
{
    const ChannelInfo* info = Selected();
    if (!info)
        return MTS_E_INVALIDARG;
    *pnNumber = info->number;
    return MTS_S_OK;
}

HRESULT CMtsSerialDriver::ChannelMultiplier(double* pdMultiplier)
{
    const ChannelInfo* info = Selected();
    if (!info)
        return MTS_E_INVALIDARG;
    *pdMultiplier = info->multiplier;
    return MTS_S_OK;
}

HRESULT CMtsSerialDriver::ChannelMinValue(double* pdValue)
{
    *pdValue = 0.0;
    return Selected() ? MTS_S_OK : MTS_E_INVALIDARG;
}

HRESULT CMtsSerialDriver::ChannelMaxValue(double* pdValue)
{
    *pdValue = MTS_AUX_MAX_VOLTS;
    return Selected() ? MTS_S_OK : MTS_E_INVALIDARG;
}

HRESULT CMtsSerialDriver::ChannelMinSample(double* pdSample)
{
    *pdSample = 0.0;
    return Selected() ? MTS_S_OK : MTS_E_INVALIDARG;
}

HRESULT CMtsSerialDriver::ChannelMaxSample(double* pdSample)
{
    *pdSample = MTS_AUX_MAX_SAMPLE;
    return Selected() ? MTS_S_OK : MTS_E_INVALIDARG;
}

HRESULT CMtsSerialDriver::ChannelSample(int* pnSample)
{
    if (!m_bOpen)
        return MTS_E_FAIL;
    ReadAvailable();
    if (m_pLine->HungUp()) {
        // Unplugged: the port is closed at once so that the device can come
        // back under its name, and opened again by the caller.
        CloseDevice();
        m_binding.LineHungUp();
        m_strFailure = DescribePortFailure(Device(), ENODEV);
        return MTS_E_FAIL;
    }
    const std::size_t index = static_cast<std::size_t>(m_nSelected);
    if (!Selected() || index >= m_latest.size())
        return MTS_E_INVALIDARG;
    if (Now() - m_lastDataAt > std::chrono::milliseconds(MTS_SILENCE_MS))
        return MTS_E_PENDING;
    const MtsChannel& channel = m_latest[index];
    const bool bReading = channel.bLambda && channel.function == MTS_FUNCTION_LAMBDA;
    *pnSample = bReading ? MTS_LAMBDA_SAMPLE_OFFSET + channel.value : channel.value;
    return MTS_S_OK;
}

HRESULT CMtsSerialDriver::ChannelSampleAge(int* pnAgeMs)
{
    if (!m_bOpen)
        return MTS_E_FAIL;
    // Every channel comes in the one data packet.
    const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(Now() - m_lastDataAt).count();
    *pnAgeMs = static_cast<int>(std::clamp<long long>(age, 0, INT32_MAX));
    return MTS_S_OK;
}

HRESULT CMtsSerialDriver::ChannelFunction(int* pnFunction)
{
    const std::size_t index = static_cast<std::size_t>(m_nSelected);
    if (!Selected() || index >= m_latest.size())
        return MTS_E_INVALIDARG;
    *pnFunction = m_latest[index].function;
    return MTS_S_OK;
}

HRESULT CMtsSerialDriver::StartData()
{
    return m_bOpen ? MTS_S_OK : MTS_E_FAIL;
}
