// CProtocolSSM1 over a pseudo-terminal with the real port layer, against an
// ECU on the master side that sends two bytes of some frames, stalls and
// then goes on: no value may be made of bytes the stall split, and the
// values keep coming.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "protocols/Protocol.h"
#include "protocols/ProtocolSSM1.h"
#include "tests/protocols/MessagePump.h"
#include "tests/serial/PseudoTerminal.h"
#include "tests/support/MessageLog.h"

namespace {

using namespace std::chrono_literals;

constexpr int SPEED_ADDRESS = 0x1421;
constexpr int COOLANT_ADDRESS = 0x1408;

// Streams whole frames for the address last asked for, one every frame time;
// every stallEvery-th frame sends its first two bytes, stalls, and then its
// third byte inverted, so that a value made from it shows.
class CStallingEcu {
public:
    CStallingEcu(CPseudoTerminal& pty, std::chrono::milliseconds stall, int stallEvery)
        : m_pty(pty), m_stall(stall), m_nStallEvery(stallEvery), m_thread([this] { Run(); })
    {
    }
    ~CStallingEcu()
    {
        m_bStop = true;
        m_thread.join();
    }

    static std::uint8_t Byte(int address)
    {
        static const std::map<int, std::uint8_t> memory{{SPEED_ADDRESS, 0x50}, {COOLANT_ADDRESS, 0x8C}};
        const auto it = memory.find(address);
        return it == memory.end() ? 0 : it->second;
    }
    int Stalls() const { return m_nStalls; }

private:
    // 16.9 ms on the wire at 1953 baud.
    static constexpr auto FRAME_TIME = 17ms;

    void Run()
    {
        std::vector<std::uint8_t> received;
        bool bStreaming = false;
        int address = 0;
        int frames = 0;
        while (!m_bStop) {
            // Waiting for commands paces the frames.
            const auto bytes = m_pty.Receive(64, static_cast<int>(FRAME_TIME.count()));
            received.insert(received.end(), bytes.begin(), bytes.end());
            while (received.size() >= 4) {
                const std::uint8_t op = received[0];
                if (op == 0x12) {
                    bStreaming = false;
                } else if (op == 0x78 || op == 0x00) {
                    bStreaming = true;
                    address = received[1] << 8 | received[2];
                }
                received.erase(received.begin(), received.begin() + 4);
            }
            if (!bStreaming)
                continue;
            const std::uint8_t hi = static_cast<std::uint8_t>(address >> 8);
            const std::uint8_t lo = static_cast<std::uint8_t>(address);
            if (++frames % m_nStallEvery == 0) {
                m_pty.Send({hi, lo});
                std::this_thread::sleep_for(m_stall);
                m_pty.Send({static_cast<std::uint8_t>(~Byte(address))});
                ++m_nStalls;
            } else {
                m_pty.Send({hi, lo, Byte(address)});
            }
        }
    }

    CPseudoTerminal& m_pty;
    const std::chrono::milliseconds m_stall;
    const int m_nStallEvery;
    std::atomic<bool> m_bStop{false};
    std::atomic<int> m_nStalls{0};
    std::thread m_thread;
};

// Stalls well between the gap limit and the frame rest, so that a late
// wake-up of either thread on a loaded machine does not move them across.
TEST(SSM1PortFraming, EcuStallingInsideFramesGivesOnlyTrueValues)
{
    for (const auto stall : {100ms, 160ms}) {
        const std::string name = std::to_string(stall.count()) + " ms";
        CPseudoTerminal pty;
        ASSERT_TRUE(pty.IsValid());
        CStallingEcu ecu(pty, stall, 4);
        CMessageLog owner;
        CMessageLog target;
        CProtocolSSM1 protocol(owner.Handle(), pty.SlavePath(), nullptr, nullptr);
        ASSERT_TRUE(protocol.Connect()) << name;

        // The live data walk: the next read is queued when the last is answered.
        constexpr std::size_t ANSWERS = 24;
        const int addresses[] = {SPEED_ADDRESS, COOLANT_ADDRESS};
        std::size_t queued = 0;
        const bool bDone = PumpMessagesUntil(
            [&] {
                if (queued == target.Messages().size() && queued < ANSWERS &&
                    protocol.ReadAddress(addresses[queued % 2], 1, target.Handle()))
                    ++queued;
                return target.Messages().size() >= ANSWERS && ecu.Stalls() >= 3;
            },
            60s);
        protocol.Disconnect();
        EXPECT_TRUE(bDone) << name << ": " << target.Messages().size() << " answers, " << ecu.Stalls() << " stalls";
        for (const LoggedMessage& m : target.Messages()) {
            ASSERT_EQ(m.message, static_cast<std::uint32_t>(WM_PROTOCOL_READ_ADDRESS)) << name;
            EXPECT_EQ(m.wParam, CStallingEcu::Byte(static_cast<int>(m.lParam))) << name << " at " << std::hex << m.lParam;
        }
    }
}

}  // namespace
