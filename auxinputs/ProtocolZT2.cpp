#include "auxinputs/ProtocolZT2.h"

#include <algorithm>

#include "auxinputs/AuxPortLine.h"
#include "platform/TickCount.h"
#include "protocols/BoundedLock.h"

namespace {

// Timeouts: interval, read multiplier, read constant, write multiplier, write constant.
const AuxLineSettings ZT2_LINE = {"baud=9600 parity=N data=8 stop=1", {200, 100, 500, 200, 500}};

// A whole packet plus sync is 13.5 ms on the wire at 9600 baud (10 bits a
// byte); a read still short after 150 ms means the stream has stalled.
constexpr std::uint32_t ZT2_READ_WAIT_MS = 150;
// The longest wait for a line event; a live stream is looked at again
// sooner, when its last packet goes stale.
constexpr std::uint32_t ZT2_EVENT_WAIT_MS = AUX_LINE_EVENT_WAIT_MS;
constexpr std::uint64_t US_PER_MS = 1000;
// Half a second without a whole packet (some 35 packet periods) and the link
// is Waiting again. This is the link's state only: whether a channel's value
// may still be shown is the freshness rule's to say (live/FreshnessRule.h).
constexpr std::uint32_t ZT2_SILENT_LINK_MS = 500;

// Whole milliseconds from nowUs until untilUs, rounded up.
std::uint32_t WaitMsUntil(std::uint64_t nowUs, std::uint64_t untilUs)
{
    return untilUs > nowUs ? static_cast<std::uint32_t>((untilUs - nowUs + US_PER_MS - 1) / US_PER_MS) : 0;
}

// The controller's engine speed clock: RPM = 4608080 / divisor / period.
constexpr double ZT2_RPM_CLOCK = 4608080.0;

struct ChannelRow {
    const char16_t* name;
    const char16_t* description;
    int bits;
    int decimals;
    float offset;
    float scale;
    int flags;
    const char16_t* unit;  // metric name, or none
};

// The reciprocal coefficient of the RPM channel depends on the divisor and is
// set in the constructor.
constexpr int ZT2_RPM_CHANNEL = 2;
// The air/fuel ratio is shown with "AFR" as its unit, as the MTS chain's is.
constexpr int ZT2_AFR_CHANNEL = 0;
const char16_t* const ZT2_AFR_UNIT = u"AFR";

const ChannelRow ZT2_CHANNELS[Zt2Reading::CHANNELS] = {
    {u"ZT-2 AFR", u"Air fuel ratio", 8, 1, 0.0f, 0.1f, 0, nullptr},  // unit: m_afrUnit
    {u"ZT-2 EGT", u"Exhaust Gas Temperature", 16, 0, 0.0f, 1.0f, 0, u"\u00B0C"},
    {u"ZT-2 RPM", u"RPM", 16, 0, 0.0f, 0.0f, 0, u"RPM"},
    {u"ZT-2 MAP", u"Manifold Absolute Pressure", 16, 0, 101.325f, 0.6894757f, PARAM_SIGNED, u"kPa"},
    {u"ZT-2 TPS", u"Throttle Position Sensor", 8, 0, 0.0f, 1.0f, 0, u"%"},
    {u"ZT-2 USER1", u"User Input", 8, 2, 0.0f, 0.01953125f, 0, u"V"},
};

}  // namespace

CProtocolZT2::CProtocolZT2(HWND hWndOwner, int nPort, int nRpmDivisor, const DefinitionDatabase* pDatabase)
    : CAuxProtocol(hWndOwner, AUX_ZT2), m_nPort(nPort), m_binding(CPortBinding::OfComPort(nPort)), m_afrUnit(OwnChannelUnit(ZT2_AFR_UNIT))
{
    AllocateChannels(Zt2Reading::CHANNELS);
    for (int i = 0; i < m_nChannels; ++i) {
        const ChannelRow& row = ZT2_CHANNELS[i];
        ParameterDef& channel = m_pChannels[i];
        channel.name = row.name;
        channel.description = row.description;
        channel.bits = row.bits;
        channel.decimals = row.decimals;
        channel.flags = PARAM_AUXILIARY | row.flags;
        channel.coefficients[0] = row.offset;
        channel.coefficients[1] = row.scale;
        if (row.unit && pDatabase)
            channel.unit = pDatabase->FindUnit(row.unit);
    }
    m_pChannels[ZT2_RPM_CHANNEL].coefficients[2] = static_cast<float>(ZT2_RPM_CLOCK / nRpmDivisor);
    m_pChannels[ZT2_AFR_CHANNEL].unit = &m_afrUnit;
}

CProtocolZT2::~CProtocolZT2()
{
    Disconnect();
}

bool CProtocolZT2::Connect()
{
    if (KeepRunning())
        return true;
    if (HasWorker()) {
        // A worker that a break has ended is reaped so that Connect works
        // again; one that is still running is left alone.
        if (!WaitWorkerEnded(0))
            return false;
        ReleaseWorker();
    }
    std::unique_ptr<ILine> line = OpenLine();
    if (!line) {
        m_strConnectFailure = m_strOpenFailure;
        return false;
    }
    m_strConnectFailure.clear();
    SetInputReason({});
    SetInputState(AuxInputState::Waiting);
    m_line.ResetWake();
    m_line.Install(std::move(line));
    StartWorker([this] { WorkerThread(); });
    return true;
}

std::unique_ptr<ILine> CProtocolZT2::OpenLine()
{
    if (m_lineFactory) {
        std::unique_ptr<ILine> line = m_lineFactory();
        m_strOpenFailure = line ? std::string() : "Could not open " + m_binding.Name() + ".";
        return line;
    }
    return OpenBoundAuxLine(*this, m_binding, ZT2_LINE, m_strOpenFailure);
}

void CProtocolZT2::ClosePort()
{
    if (IsOpen())
        Close();
}

bool CProtocolZT2::Disconnect()
{
    m_bRunning = false;
    if (!HasWorker())
        return true;
    m_line.Wake();
    if (!WaitWorkerEnded(AUX_STOP_WAIT_MS)) {
        m_line.SetBreak();
        WaitWorkerEnded(AUX_STOP_WAIT_MS);
    }
    ReleaseWorker();
    return true;
}

void CProtocolZT2::ReleaseWorker()
{
    JoinWorker();
    m_line.Release();
    ClosePort();
}

void CProtocolZT2::WorkerThread()
{
    for (bool bReopened = false;; bReopened = true) {
        const bool bForeign = !Listen(*m_line.Get(), bReopened);
        if (!m_bRunning || (!bForeign && !m_line.Get()->HungUp()))
            return;
        // Unplugged: wait for the controller's adapter to come back and go
        // on listening; the channels keep their last reading, stale. A
        // terminal that ended, or that sent no controller's stream, is not
        // opened again under its old name.
        if (bForeign)
            m_binding.Retire(m_binding.LastPath());
        else
            m_binding.LineHungUp();
        SetInputState(AuxInputState::Unplugged);
        const auto reopen = [this] {
            std::unique_ptr<ILine> line = OpenLine();
            SetInputReason(m_strOpenFailure);
            return line;
        };
        if (!WaitForAdapter(m_line, [this] { ClosePort(); }, reopen))
            return;
    }
}

bool CProtocolZT2::Listen(ILine& line, bool bReopened)
{
    SetInputState(AuxInputState::Waiting);
    line.Purge();
    m_decoder.Reset();

    const std::uint64_t staleUs = ZT2_SILENT_LINK_MS * US_PER_MS;
    std::uint64_t lastPacketUs = 0;
    // On a port opened again, a packet is due this long after the first byte.
    bool bOnProbation = bReopened;
    std::uint64_t packetDueUs = 0;
    std::uint32_t events = 0;
    while (m_bRunning && !line.HungUp()) {
        if (bOnProbation && packetDueUs != 0 && line.NowUs() >= packetDueUs)
            return false;
        if (events & EV_BREAK) {
            // The line was put in break (Disconnect's last resort) or the
            // device sent one: stop listening until connected again.
            m_bRunning = false;
            break;
        }
        if (events & EV_ERR)
            SetInputState(AuxInputState::Waiting);

        if (events & EV_RXCHAR) {
            if (bOnProbation && packetDueUs == 0)
                packetDueUs = line.NowUs() + FOREIGN_ANSWER_LIMIT_MS * US_PER_MS;
            const int wanted = m_decoder.ReadLength();
            const int got = line.Read(m_decoder.ReadBuffer(), wanted, ZT2_READ_WAIT_MS);
            if (got < wanted)
                SetInputState(AuxInputState::Waiting);
            // What a short read brought is decoded too: nothing that arrived is lost.
            Zt2Reading reading;
            if (got > 0 && m_decoder.Decode(got, reading)) {
                Publish(reading);
                bOnProbation = false;
                lastPacketUs = line.NowUs();
                if (SetInputState(AuxInputState::Live))
                    PostMessage(m_hWndOwner, WM_PROTOCOL_CONNECTED, 1, 0);
            }
        }

        // A controller that stopped, or bytes that make no packet, are
        // noticed when the last packet goes stale.
        std::uint32_t waitMs = ZT2_EVENT_WAIT_MS;
        if (bOnProbation && packetDueUs != 0)
            waitMs = std::min<std::uint32_t>(waitMs, WaitMsUntil(line.NowUs(), packetDueUs));
        if (GetInputState() == AuxInputState::Live) {
            const std::uint64_t sinceUs = line.NowUs() - lastPacketUs;
            if (sinceUs > staleUs)
                SetInputState(AuxInputState::Waiting);
            else
                waitMs = std::min<std::uint32_t>(waitMs, static_cast<std::uint32_t>((staleUs - sinceUs) / US_PER_MS + 1));
        }
        events = line.WaitEvents(waitMs);
    }
    return true;
}

void CProtocolZT2::Publish(const Zt2Reading& reading)
{
    CBoundedLock lock(m_hMutex, AUX_MUTEX_WAIT_MS);
    if (!lock)
        return;
    const std::uint32_t dwNow = GetTickCount();
    for (int i = 0; i < m_nChannels; ++i) {
        m_pRawValues[i] = reading.raw[i];
        StampChannel(i, dwNow);
    }
}
