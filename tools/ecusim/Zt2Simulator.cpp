#include "tools/ecusim/Zt2Simulator.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

// 9600 baud, 8N1: ten bits a byte.
constexpr auto ZT2_BYTE_TIME = std::chrono::microseconds(10'000'000 / 9600);
// Bytes written together; a few milliseconds of line time, well inside what a
// reader waits for, and a few hundred wake-ups a second instead of a thousand.
constexpr std::size_t ZT2_BURST_BYTES = 4;
// How often faults come round: different periods, so that with both on,
// some packets still arrive whole.
constexpr std::uint64_t ZT2_STRAY_EVERY = 4;
constexpr std::uint64_t ZT2_CORRUPT_EVERY = 5;
constexpr std::uint8_t ZT2_STRAY_BYTE = 0xA5;
// The controller's scaling.
constexpr double ZT2_RPM_CLOCK = 4608080.0 / 4;  // period count per minute
constexpr double ATMOSPHERE_KPA = 101.325;
constexpr double KPA_PER_TENTH_PSI = 0.6894757;
constexpr double PSI_PER_INHG = 0.4911541;
constexpr double VOLTS_PER_COUNT = 0.01953125;

std::uint8_t Byte(double value)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

std::uint16_t Word(double value)
{
    return static_cast<std::uint16_t>(std::clamp(std::lround(value), 0L, 65535L));
}

// Boost in tenths of psi; vacuum (bit 15) in tenths of inHg.
std::uint16_t MapWord(double kPa)
{
    const double tenthsPsi = (kPa - ATMOSPHERE_KPA) / KPA_PER_TENTH_PSI;
    if (tenthsPsi >= 0)
        return std::min<std::uint16_t>(Word(tenthsPsi), 0x7FFF);
    return static_cast<std::uint16_t>(0x8000 | std::min<std::uint16_t>(Word(-tenthsPsi / PSI_PER_INHG), 0x7FFF));
}

// A car being driven: revs and boost rise and fall over a 20 s cycle.
Zt2Values MovingValues(double seconds)
{
    const double phase = 0.5 - 0.5 * std::cos(seconds * 2 * M_PI / 20.0);  // 0..1
    Zt2Values values;
    values.rpm = 850 + 5500 * phase;
    values.mapKpa = 35 + 150 * phase;
    values.tpsPercent = 100 * phase;
    values.afr = 14.7 - 3.2 * phase;
    values.egtC = 350 + 500 * phase;
    values.userVolts = 0.5 + 4 * phase;
    return values;
}

}  // namespace

std::array<std::uint8_t, 10> Zt2DataBytes(const Zt2Values& values)
{
    const std::uint16_t egt = Word(values.egtC);
    const std::uint16_t period = values.rpm > 0 ? Word(ZT2_RPM_CLOCK / values.rpm) : 0;
    const std::uint16_t map = MapWord(values.mapKpa);
    return {Byte(values.afr * 10),
            static_cast<std::uint8_t>(egt & 0xFF), static_cast<std::uint8_t>(egt >> 8),
            static_cast<std::uint8_t>(period & 0xFF), static_cast<std::uint8_t>(period >> 8),
            static_cast<std::uint8_t>(map & 0xFF), static_cast<std::uint8_t>(map >> 8),
            Byte(values.tpsPercent),
            Byte(values.userVolts / VOLTS_PER_COUNT),
            0};
}

CZt2Simulator::CZt2Simulator(Zt2SimulatorOptions options)
    : CStreamingSimulator(options.comPort), m_options(options)
{
}

CZt2Simulator::~CZt2Simulator()
{
    Stop();
}

void CZt2Simulator::SetData(const std::array<std::uint8_t, 10>& data)
{
    std::lock_guard lock(m_mutex);
    m_data = data;
    m_bMoving = false;
}

void CZt2Simulator::SetMoving()
{
    std::lock_guard lock(m_mutex);
    m_bMoving = true;
}

void CZt2Simulator::SetFaults(const Zt2Faults& faults)
{
    std::lock_guard lock(m_mutex);
    m_faults = faults;
}

std::vector<std::uint8_t> CZt2Simulator::NextPacket(double secondsRunning, int& splitAt)
{
    std::lock_guard lock(m_mutex);
    splitAt = 0;
    if (m_faults.silence)
        return {};
    const std::uint64_t n = PacketsSent();
    const auto data = m_bMoving ? Zt2DataBytes(MovingValues(secondsRunning)) : m_data;
    std::vector<std::uint8_t> packet;
    if (m_faults.strayBytes && n % ZT2_STRAY_EVERY == 0)
        packet.push_back(ZT2_STRAY_BYTE);
    const std::size_t syncAt = packet.size();
    packet.insert(packet.end(), {0x00, 0x01, 0x02});
    if (m_faults.corruptSync && n % ZT2_CORRUPT_EVERY == 2)
        packet[syncAt + 1] = 0x07;
    packet.insert(packet.end(), data.begin(), data.end());
    if (m_faults.splitAfterBytes > 0 && n % 2 == 1)
        splitAt = std::min<int>(m_faults.splitAfterBytes, static_cast<int>(packet.size()));
    return packet;
}

void CZt2Simulator::Run()
{
    const Clock::time_point started = Clock::now();
    m_nextByteAt = started;
    for (;;) {
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        int splitAt = 0;
        const std::vector<std::uint8_t> packet = NextPacket(seconds, splitAt);
        if (packet.empty()) {
            // Silent: look again after a packet's time.
            if (!WaitPaced(Clock::now() + ZT2_BYTE_TIME * 13))
                return;
            m_nextByteAt = Clock::now();
            continue;
        }
        const std::size_t first = splitAt > 0 ? static_cast<std::size_t>(splitAt) : packet.size();
        if (!Send(packet.data(), first))
            return;
        if (first < packet.size()) {
            m_nextByteAt += std::chrono::milliseconds(ZT2_SPLIT_PAUSE_MS);
            if (!Send(packet.data() + first, packet.size() - first))
                return;
        }
        CountPacket();
    }
}

bool CZt2Simulator::Send(const std::uint8_t* bytes, std::size_t count)
{
    const std::size_t burst = m_options.paced ? ZT2_BURST_BYTES : count;
    for (std::size_t sent = 0; sent < count;) {
        const std::size_t n = std::min(burst, count - sent);
        // A burst goes out when its last byte would have finished on the wire.
        m_nextByteAt += ZT2_BYTE_TIME * static_cast<int>(n);
        if (!WaitPaced(m_nextByteAt))
            return false;
        // Nobody reading and the terminal full: the bytes are lost, as on a
        // real line with the port closed.
        [[maybe_unused]] const ssize_t written = write(m_port.Terminal().Master(), bytes + sent, n);
        sent += n;
    }
    return true;
}

bool CZt2Simulator::WaitPaced(Clock::time_point at)
{
    if (!WaitUntil(at))
        return false;
    if (Clock::now() > at + std::chrono::milliseconds(100))
        m_nextByteAt = Clock::now();  // fell far behind (a busy machine): no catch-up burst
    return true;
}
