#include "tools/ecusim/MtsSimulator.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// 19200 baud, 8N1: ten bits a byte.
constexpr auto MTS_BYTE_TIME = std::chrono::microseconds(10'000'000 / 19200);
// How often faults come round: different periods, so that with both on, some
// packets still arrive whole.
constexpr std::uint64_t MTS_NOISE_EVERY = 3;
constexpr std::uint64_t MTS_CUT_EVERY = 4;
// Bytes no packet has between them: stray payload bytes, a false header
// start (0xA2 followed by a byte without bit 7) and a lone 0xB3.
const std::uint8_t MTS_NOISE[] = {0x15, 0xA2, 0x05, 0x7F, 0xB3};

// The header: a data packet or a query answer, and the payload length in words.
constexpr std::uint8_t HEADER_BITS = 0xA2;
constexpr std::uint8_t HEADER_DATA = 0x10;
constexpr std::uint8_t HIGH_BIT = 0x80;
constexpr std::uint8_t CHANNEL_LAMBDA = 0x40;
constexpr std::uint8_t QUERY_NAMES = 0xCE;
constexpr std::uint8_t QUERY_TYPES = 0xF3;

// The devices, in chain order; the one nearest the host (the box) last.
constexpr const char* DEVICE_NAMES[] = {"LC-1", "AUX-4"};
// The types answer: a word a device. The numbers are this simulator's own;
// the program does not read them.
constexpr int DEVICE_TYPES[] = {1, 2};
constexpr std::size_t NAME_BYTES = 8;

constexpr int MAX_L = 8191;
constexpr int MAX_AUX_SAMPLE = 1023;
constexpr double AUX_FULL_SCALE_V = 5.0;

void PushHeader(std::vector<std::uint8_t>& out, bool bData, std::size_t words)
{
    out.push_back(static_cast<std::uint8_t>(HEADER_BITS | (bData ? HEADER_DATA : 0) | ((words >> 7) & 0x01)));
    out.push_back(static_cast<std::uint8_t>(HIGH_BIT | (words & 0x7F)));
}

void PushWord(std::vector<std::uint8_t>& out, int high, int low)
{
    out.push_back(static_cast<std::uint8_t>(high & 0x7F));
    out.push_back(static_cast<std::uint8_t>(low & 0x7F));
}

std::vector<std::uint8_t> DataPacket(const MtsSimValues& values)
{
    std::vector<std::uint8_t> packet;
    PushHeader(packet, true, 2 + values.auxVolts.size());
    const int l = values.function == 0 ? static_cast<int>(std::lround((values.lambda - 0.5) * 1000)) : values.detail;
    const int clampedL = std::clamp(l, 0, MAX_L);
    const int af = std::clamp(values.afrTenths, 0, 255);
    PushWord(packet, CHANNEL_LAMBDA | ((values.function & 0x07) << 2) | (af >> 7), af);
    PushWord(packet, clampedL >> 7, clampedL);
    for (double volts : values.auxVolts) {
        const int sample = std::clamp(static_cast<int>(std::lround(volts / AUX_FULL_SCALE_V * MAX_AUX_SAMPLE)), 0,
                                      MAX_AUX_SAMPLE);
        PushWord(packet, sample >> 7, sample);
    }
    return packet;
}

std::vector<std::uint8_t> Answer(std::uint8_t query)
{
    std::vector<std::uint8_t> payload;
    for (std::size_t d = 0; d < std::size(DEVICE_NAMES); ++d) {
        if (query == QUERY_NAMES) {
            std::string name = DEVICE_NAMES[d];
            name.resize(NAME_BYTES, ' ');
            payload.insert(payload.end(), name.begin(), name.end());
        } else {
            PushWord(payload, 0, DEVICE_TYPES[d]);
        }
    }
    std::vector<std::uint8_t> packet;
    PushHeader(packet, false, payload.size() / 2);
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

// A car being driven: the mixture and the sensors swing over a 20 s cycle.
MtsSimValues MovingValues(double seconds)
{
    const double phase = 0.5 - 0.5 * std::cos(seconds * 2 * M_PI / 20.0);  // 0..1
    MtsSimValues values;
    values.lambda = 0.8 + 0.4 * phase;
    for (std::size_t i = 0; i < values.auxVolts.size(); ++i)
        values.auxVolts[i] = 0.5 + (1.0 + static_cast<double>(i)) * phase;
    return values;
}

}  // namespace

CMtsSimulator::CMtsSimulator(MtsSimulatorOptions options)
    : CStreamingSimulator(options.comPort), m_options(options)
{
}

CMtsSimulator::~CMtsSimulator()
{
    Stop();
}

void CMtsSimulator::SetValues(const MtsSimValues& values)
{
    std::lock_guard lock(m_mutex);
    m_values = values;
    m_bMoving = false;
}

void CMtsSimulator::SetMoving()
{
    std::lock_guard lock(m_mutex);
    m_bMoving = true;
}

void CMtsSimulator::SetFaults(const MtsSimFaults& faults)
{
    std::lock_guard lock(m_mutex);
    m_faults = faults;
}

std::vector<std::uint8_t> CMtsSimulator::ReadQueries()
{
    std::vector<std::uint8_t> queries;
    std::uint8_t buffer[64];
    ssize_t n;
    while ((n = read(m_port.Terminal().Master(), buffer, sizeof buffer)) > 0)
        queries.insert(queries.end(), buffer, buffer + n);
    return queries;
}

std::vector<std::uint8_t> CMtsSimulator::NextBytes(double secondsRunning, const std::vector<std::uint8_t>& queries)
{
    std::lock_guard lock(m_mutex);
    std::vector<std::uint8_t> bytes;
    if (m_faults.silence)
        return bytes;
    const std::uint64_t n = PacketsSent();
    if (m_faults.noise && n % MTS_NOISE_EVERY == 1)
        bytes.insert(bytes.end(), std::begin(MTS_NOISE), std::end(MTS_NOISE));

    MtsSimValues values = m_bMoving ? MovingValues(secondsRunning) : m_values;
    if (secondsRunning * 1000 < m_options.warmUpMs) {
        values.function = 4;  // warming up
        values.detail = 0;
    }
    std::vector<std::uint8_t> packet = DataPacket(values);
    if (m_faults.cutPackets && n % MTS_CUT_EVERY == 2)
        packet.resize(packet.size() / 2);
    bytes.insert(bytes.end(), packet.begin(), packet.end());

    for (std::uint8_t query : queries) {
        if (query != QUERY_NAMES && query != QUERY_TYPES)
            continue;
        const std::vector<std::uint8_t> answer = Answer(query);
        bytes.insert(bytes.end(), answer.begin(), answer.end());
        ++m_nAnswers;
    }
    return bytes;
}

void CMtsSimulator::Run()
{
    const Clock::time_point started = Clock::now();
    for (std::uint64_t period = 1;; ++period) {
        if (!WaitUntil(started + MTS_SIM_PACKET_PERIOD * period))
            return;
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        const std::vector<std::uint8_t> bytes = NextBytes(seconds, ReadQueries());
        if (bytes.empty())
            continue;
        // The last byte leaves the line this long after the first.
        if (!WaitUntil(Clock::now() + MTS_BYTE_TIME * static_cast<int>(bytes.size())))
            return;
        // Nobody reading and the terminal full: the bytes are lost, as on a
        // real line with the port closed.
        [[maybe_unused]] const ssize_t written = write(m_port.Terminal().Master(), bytes.data(), bytes.size());
        CountPacket();
    }
}
