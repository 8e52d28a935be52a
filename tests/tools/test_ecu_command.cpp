// Cutting the ECU's commands from received bytes.
#include <gtest/gtest.h>

#include <vector>

#include "tools/ecusim/EcuCommand.h"

using namespace std::chrono_literals;

namespace {

// In these cases, 0x78 is Read when the last byte is 0 and Verify otherwise. 0xAA is Write
// whatever the last byte, 0x12 is Stop and 0x00 is Probe.
TEST(EcuCommand, KindFollowsTheFirstAndLastBytes)
{
    struct Case {
        std::array<std::uint8_t, 4> bytes;
        EcuCommandKind kind;
    };
    const Case cases[] = {
        {{0x78, 0x14, 0x0B, 0x00}, EcuCommandKind::Read},
        {{0x78, 0x16, 0x8E, 0x10}, EcuCommandKind::Verify},
        {{0xAA, 0x16, 0x8E, 0x10}, EcuCommandKind::Write},
        {{0xAA, 0x16, 0x50, 0x00}, EcuCommandKind::Write},
        {{0x12, 0x00, 0x00, 0x00}, EcuCommandKind::Stop},
        {{0x00, 0xFF, 0xFF, 0x00}, EcuCommandKind::Probe},
    };
    for (const auto& c : cases) {
        EcuCommand command{c.bytes};
        // The bytes are cast to int so they print as numbers rather than characters.
        EXPECT_EQ(command.Kind(), c.kind) << int(c.bytes[0]) << " " << int(c.bytes[3]);
    }
    EcuCommand write{{0xAA, 0x16, 0x8E, 0x10}};
    // The address is bytes 1 and 2, high first, so 0x16 and 0x8E give 0x168E. Data is byte 3.
    EXPECT_EQ(write.Address(), 0x168E);
    EXPECT_EQ(write.Data(), 0x10);
}

// Feeds the bytes one by one, moving the clock forward before each. gaps[i] is the pause before
// byte i, and 1 ms is used past the end of gaps. Commands are returned in the order they complete.
std::vector<EcuCommand> FeedAll(const std::vector<std::uint8_t>& bytes,
                                const std::vector<EcuClock::duration>& gaps = {})
{
    CEcuCommandAssembler assembler;
    std::vector<EcuCommand> out;
    auto at = EcuClock::time_point{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        at += i < gaps.size() ? gaps[i] : 1ms;
        if (auto received = assembler.Feed(bytes[i], at))
            out.push_back(received->command);
    }
    return out;
}

TEST(EcuCommandAssembler, CutsFourByteCommands)
{
    const auto commands = FeedAll({0x78, 0x14, 0x0B, 0x00, 0xAA, 0x16, 0x8E, 0x10, 0x12, 0, 0});
    // The trailing 0x12, 0, 0 is only three bytes, so that command never completes.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].Address(), 0x140B);
    EXPECT_EQ(commands[1].Kind(), EcuCommandKind::Write);
}

TEST(EcuCommandAssembler, FindsTheNextCommandAfterNoise)
{
    // Bytes that start no command are dropped until one that does.
    const auto commands = FeedAll({0x55, 0xC3, 0x78, 0x14, 0x0B, 0x00});
    // 0x55 and 0xC3 are dropped, and 0x78 starts the command.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].Address(), 0x140B);
}

TEST(EcuCommandAssembler, AbandonsACommandWhoseBytesStopComing)
{
    // Two bytes of a broken command, a long pause, then a whole command.
    const auto commands = FeedAll({0x78, 0x14, 0x78, 0x15, 0x4B, 0x00}, {1ms, 1ms, 200ms, 1ms, 1ms, 1ms});
    // The 200 ms pause comes before the third byte. The first two bytes are abandoned, and the
    // 0x78 after the pause starts a new command at 0x154B.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].Address(), 0x154B);
}

TEST(EcuCommandAssembler, RemembersWhenTheFirstByteCame)
{
    CEcuCommandAssembler assembler;
    const auto t0 = EcuClock::time_point{} + 10ms;
    EXPECT_FALSE(assembler.Feed(0x78, t0));
    EXPECT_FALSE(assembler.Feed(0x14, t0 + 5ms));
    EXPECT_FALSE(assembler.Feed(0x0B, t0 + 10ms));
    auto received = assembler.Feed(0x00, t0 + 15ms);
    ASSERT_TRUE(received);
    // The time kept is that of the first byte, t0, not t0 + 15 ms when the last byte arrived.
    EXPECT_EQ(received->firstByteAt, t0);
}

}  // namespace
