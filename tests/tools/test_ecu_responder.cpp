// What the simulated ECU answers, command by command, without a line.
#include <gtest/gtest.h>

#include "tools/ecusim/EcuAddresses.h"
#include "tools/ecusim/EcuResponder.h"

namespace {

// A read is the command byte, the address high then low, and 0 as the last byte. A write carries
// its data in the last byte.
EcuCommand Read(std::uint16_t address)
{
    return {{ECU_CMD_READ, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address), 0}};
}

EcuCommand Write(std::uint16_t address, std::uint8_t data)
{
    return {{ECU_CMD_WRITE, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address), data}};
}

// The expected answer is three bytes: the address high, the address low, then the value.
std::array<std::uint8_t, 3> FrameOf(std::uint16_t address, std::uint8_t data)
{
    return {static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address), data};
}

class EcuResponderTest : public ::testing::Test {
protected:
    // Live values are off, so values set through Memory stay put and the frames are predictable.
    EcuResponderTest() { m_ecu.SetLiveValues(false); }
    CEcuResponder m_ecu;
};

TEST_F(EcuResponderTest, SilentUntilTheFirstCommand)
{
    // A count of 0 means there are no bytes to send.
    EXPECT_EQ(m_ecu.NextFrame(0).count, 0);
}

TEST_F(EcuResponderTest, ReadKeepsAnsweringUntilStopped)
{
    m_ecu.Memory().Set(EcuAddr::ENGINE_SPEED, 0x2A);
    m_ecu.Apply(Read(EcuAddr::ENGINE_SPEED));
    // One read keeps being answered on every call, with no new command.
    for (int i = 0; i < 3; ++i) {
        const auto frame = m_ecu.NextFrame(0);
        EXPECT_EQ(frame.count, 3);
        EXPECT_EQ(frame.bytes, FrameOf(EcuAddr::ENGINE_SPEED, 0x2A));
    }
    m_ecu.Apply({{ECU_CMD_STOP, 0, 0, 0}});
    EXPECT_EQ(m_ecu.NextFrame(0).count, 0);
}

TEST_F(EcuResponderTest, ProbeIsAnsweredWithTheStartUpAddress)
{
    m_ecu.Apply({{ECU_CMD_PROBE, 0xFF, 0xFF, 0}});
    EXPECT_EQ(m_ecu.NextFrame(0).bytes, FrameOf(EcuAddr::PROBE, m_ecu.Memory().Get(EcuAddr::PROBE)));
}

TEST_F(EcuResponderTest, VerifyDoesNotStore)
{
    m_ecu.Memory().Set(EcuAddr::OCTANE_FACTOR, 0x0C);
    // A read command with a nonzero last byte is a verify. Memory is left alone and the answer
    // carries the held 0x0C, not 0x10.
    m_ecu.Apply({{ECU_CMD_READ, 0x16, 0x8E, 0x10}});
    EXPECT_EQ(m_ecu.NextFrame(0).bytes, FrameOf(EcuAddr::OCTANE_FACTOR, 0x0C));
}

TEST_F(EcuResponderTest, WritesStoreWhatTheAddressMeans)
{
    struct Case {
        const char* what;
        std::uint16_t address;
        std::uint8_t data;
        EcuFaults faults;
        std::uint8_t stored;
    };
    // The XOR applies to ordinary writes, so 0x10 becomes 0x11. Code bytes and reset bytes store 0
    // whatever the data and are never altered. The neighbours 0x1652 and 0x004D are ordinary.
    const Case cases[] = {
        {"ordinary write", EcuAddr::OCTANE_FACTOR, 0x10, {}, 0x10},
        {"altered write", EcuAddr::OCTANE_FACTOR, 0x10, {.alterWritesXor = 0x01}, 0x11},
        {"first history code byte", 0x1664, 0x00, {}, 0x00},
        {"last history code byte", 0x1666, 0x00, {}, 0x00},
        {"current code byte", 0x0047, 0x00, {}, 0x00},
        {"completion byte", 0x004C, 0x00, {}, 0x00},
        {"clearing stores 0 whatever the data", 0x0048, 0x33, {}, 0x00},
        {"clearing is not altered", 0x1665, 0x00, {.alterWritesXor = 0x01}, 0x00},
        {"memory reset", 0x1650, 0x00, {}, 0x00},
        {"memory reset, second byte", 0x1651, 0x00, {}, 0x00},
        {"memory reset that fails", 0x1651, 0x00, {.resetFails = true}, ECU_RESET_FAILED},
        {"next to the reset bytes", 0x1652, 0x42, {}, 0x42},
        {"next to the code bytes", 0x004D, 0x42, {}, 0x42},
    };
    for (const auto& c : cases) {
        // A fresh responder for each case, so writes or faults from one case do not carry into the
        // next.
        CEcuResponder ecu;
        ecu.SetLiveValues(false);
        ecu.Faults() = c.faults;
        ecu.Apply(Write(c.address, c.data));
        EXPECT_EQ(ecu.Memory().Get(c.address), c.stored) << c.what;
        // The answer frame carries what was stored, not what was sent.
        EXPECT_EQ(ecu.NextFrame(0).bytes, FrameOf(c.address, c.stored)) << c.what;
    }
}

TEST_F(EcuResponderTest, FaultsShapeTheFrames)
{
    m_ecu.Memory().Set(EcuAddr::ENGINE_SPEED, 0x2A);
    m_ecu.Apply(Read(EcuAddr::ENGINE_SPEED));

    // Faults are assigned whole, so each assignment below replaces the previous one.
    m_ecu.Faults() = {.silence = true};
    EXPECT_EQ(m_ecu.NextFrame(0).count, 0);

    m_ecu.Faults() = {.wrongAddress = true};
    auto frame = m_ecu.NextFrame(0);
    ASSERT_EQ(frame.count, 3);
    // The address is rebuilt from the frame's first two bytes, high byte first.
    const std::uint16_t address = static_cast<std::uint16_t>(frame.bytes[0] << 8 | frame.bytes[1]);
    EXPECT_NE(address, EcuAddr::ENGINE_SPEED);
    EXPECT_EQ(frame.bytes[2], m_ecu.Memory().Get(address)) << "a consistent frame of another address";

    m_ecu.Faults() = {.shortFrames = true};
    frame = m_ecu.NextFrame(0);
    EXPECT_EQ(frame.count, 2);
    // Only the two address bytes of ENGINE_SPEED, 0x14 and 0x0B, are sent, with a pause after
    // them.
    EXPECT_TRUE(frame.pauseAfter);
    EXPECT_EQ(frame.bytes[0], 0x14);
    EXPECT_EQ(frame.bytes[1], 0x0B);

    m_ecu.Faults() = {.noise = true};
    int nTrueFrames = 0;
    for (int i = 0; i < 100; ++i) {
        frame = m_ecu.NextFrame(0);
        EXPECT_EQ(frame.count, 3);
        nTrueFrames += frame.bytes == FrameOf(EcuAddr::ENGINE_SPEED, 0x2A);
    }
    // Out of 100 noisy frames, fewer than 5 may match the true frame by chance.
    EXPECT_LT(nTrueFrames, 5);
}

TEST_F(EcuResponderTest, LiveValuesMoveOnlyWhenAllowed)
{
    m_ecu.Apply(Read(EcuAddr::VEHICLE_SPEED));
    // With live values off, the frame at 15,000 matches the one at 0. Once they are on, the same
    // two times give different speeds.
    const auto atRest = m_ecu.NextFrame(15'000).bytes[2];
    EXPECT_EQ(atRest, m_ecu.NextFrame(0).bytes[2]);
    m_ecu.SetLiveValues(true);
    const auto idle = m_ecu.NextFrame(0).bytes[2];
    const auto cruising = m_ecu.NextFrame(15'000).bytes[2];
    EXPECT_NE(idle, cruising);
}

}  // namespace
