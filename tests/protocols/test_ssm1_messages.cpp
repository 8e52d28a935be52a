/*
 * Checks how SSM1 requests become 4-byte commands and how answers become window notifications, all
 * as pure functions with no line or worker involved. The fixed commands are compared byte for
 * byte, then each request kind is mapped to a command with and without verify. The byte a write
 * sends is picked from the request's value and its remaining count. Answer frames give their
 * address high byte first, and each request kind maps an answered byte to a message, its wParam
 * and lParam.
 */
#include <gtest/gtest.h>

#include "definitions/Definitions.h"
#include "protocols/Protocol.h"
#include "protocols/SSM1Messages.h"

namespace {

TEST(SSM1Commands, FixedCommandsAndAddressedOnes)
{
    EXPECT_EQ(SSM1_STOP, (SSM1Command{0x12, 0x00, 0x00, 0x00}));
    EXPECT_EQ(SSM1_PROBE, (SSM1Command{0x00, 0xFF, 0xFF, 0x00}));
    EXPECT_EQ(SSM1_STARTUP_READ, (SSM1Command{0x78, 0xFF, 0xFF, 0x00}));
    // A read puts the address high byte first after the 0x78 opcode and leaves the last byte 0.
    EXPECT_EQ(SSM1ReadCommand(0x140B), (SSM1Command{0x78, 0x14, 0x0B, 0x00}));
    EXPECT_EQ(SSM1WriteCommand(0x168E, 0x10), (SSM1Command{0xAA, 0x16, 0x8E, 0x10}));
    // A verify reuses the read opcode 0x78 but keeps the written value in the fourth byte, so the
    // ECU echoes what it now holds.
    EXPECT_EQ(SSM1VerifyCommand(0x168E, 0x10), (SSM1Command{0x78, 0x16, 0x8E, 0x10}));
    // Only the low 8 bits of a value travel.
    EXPECT_EQ(SSM1WriteCommand(0x0047, 0x1FF), (SSM1Command{0xAA, 0x00, 0x47, 0xFF}));
}

TEST(SSM1Commands, CommandForEachRequestKind)
{
    struct Case {
        std::int32_t kind;
        bool bVerify;
        SSM1Command expected;
    };
    // Clear errors takes the write path and reset memory the verify path; the probe ignores the
    // request's address and value.
    const Case cases[] = {
        {REQUEST_READ, false, {0x78, 0x12, 0x34, 0x00}},
        {REQUEST_READ, true, {0x78, 0x12, 0x34, 0x00}},  // verify only concerns writes
        {REQUEST_WRITE, false, {0xAA, 0x12, 0x34, 0x56}},
        {REQUEST_WRITE, true, {0x78, 0x12, 0x34, 0x56}},
        {REQUEST_CLEAR_ERRORS, false, {0xAA, 0x12, 0x34, 0x56}},
        {REQUEST_RESET_MEMORY, true, {0x78, 0x12, 0x34, 0x56}},
        {REQUEST_PROBE, false, {0x00, 0xFF, 0xFF, 0x00}},
    };
    for (const Case& c : cases) {
        // The 0x1234 and 0x56 here are the address and value that the expected commands carry.
        ProtocolRequest request{c.kind, NULL_HWND, nullptr, 0x1234, 0x56, 1};
        EXPECT_EQ(SSM1CommandFor(request, c.bVerify), c.expected) << "kind " << c.kind << " verify " << c.bVerify;
    }
}

// A parameter's raw value goes out high byte first, one byte per address,
// written or read back; an address write repeats its one byte.
TEST(SSM1Commands, WriteDataOfEachByteOfARequest)
{
    ParameterDef parameter;
    struct Case {
        bool bParameter;
        std::int32_t value;
        std::int32_t count;  // bytes still to be answered, this one included
        int expected;
    };
    // Worked example: with a parameter, value 0x12345678 at count 4 sends its top byte 0x12, and
    // at count 2 the third byte 0x56; without one, 0x1FF sends its low byte 0xFF whatever the
    // count.
    const Case cases[] = {
        {true, 0x56, 1, 0x56},
        {true, 0x1234, 2, 0x12},
        {true, 0x1234, 1, 0x34},
        {true, 0x123456, 3, 0x12},
        {true, 0x12345678, 4, 0x12},
        {true, 0x12345678, 2, 0x56},
        {true, -2, 4, 0xFF},  // a raw of 32 bits that does not fit a signed int
        {false, 0x1FF, 3, 0xFF},
        {false, 0x10, 1, 0x10},
    };
    for (const Case& c : cases) {
        const ProtocolRequest request{REQUEST_WRITE, NULL_HWND, c.bParameter ? &parameter : nullptr, 0x1690, c.value,
                                      c.count};
        EXPECT_EQ(SSM1WriteData(request), c.expected) << std::hex << c.value << " count " << c.count;
        // The write and its verify carry the same data byte, so a read-back can be compared with
        // what went out.
        EXPECT_EQ(SSM1CommandFor(request, false), SSM1WriteCommand(0x1690, c.expected));
        EXPECT_EQ(SSM1CommandFor(request, true), SSM1VerifyCommand(0x1690, c.expected));
    }
}

TEST(SSM1Frames, AddressIsHighByteFirst)
{
    EXPECT_EQ(SSM1FrameAddress({0x14, 0x0B, 0x2A}), 0x140B);
    EXPECT_EQ(SSM1FrameAddress({0xFF, 0xFF, 0x00}), 0xFFFF);
}

TEST(SSM1Answers, NotificationOfEachKind)
{
    ParameterDef parameter;
    const auto pParameter = reinterpret_cast<LPARAM>(&parameter);
    struct Case {
        std::int32_t kind;
        bool bParameter;
        std::uint8_t data;
        bool bLast;
        SSM1Notification expected;
    };
    // Parameter messages carry the parameter pointer in lParam and address messages carry the
    // address. A nonzero reset byte fails at once, while a zero one succeeds only on the last
    // byte.
    const Case cases[] = {
        {REQUEST_READ, true, 0x2A, true, {WM_PROTOCOL_READ_PARAMETER, 0x2A, pParameter}},
        {REQUEST_READ, false, 0x2A, false, {WM_PROTOCOL_READ_ADDRESS, 0x2A, 0x140B}},
        {REQUEST_WRITE, true, 0x10, true, {WM_PROTOCOL_WRITE_PARAMETER, 0x10, pParameter}},
        {REQUEST_WRITE, false, 0x10, true, {WM_PROTOCOL_WRITE_ADDRESS, 0x10, 0x140B}},
        {REQUEST_CLEAR_ERRORS, false, 0x77, true,
         {WM_PROTOCOL_ERRORS_CLEARED, 1, reinterpret_cast<LPARAM>(TEXT_ERRORS_CLEARED)}},
        {REQUEST_RESET_MEMORY, false, 0x00, true,
         {WM_PROTOCOL_MEMORY_RESET, 1, reinterpret_cast<LPARAM>(TEXT_RESET_DONE)}},
        {REQUEST_RESET_MEMORY, false, 0x01, false,
         {WM_PROTOCOL_MEMORY_RESET, 0, reinterpret_cast<LPARAM>(TEXT_RESET_FAILED)}},
        {REQUEST_RESET_MEMORY, false, 0x01, true,
         {WM_PROTOCOL_MEMORY_RESET, 0, reinterpret_cast<LPARAM>(TEXT_RESET_FAILED)}},
        {REQUEST_RESET_MEMORY, false, 0x00, false, {}},  // an earlier byte at 0: nothing yet
        {REQUEST_PROBE, false, 0x00, true, {}},
    };
    for (const Case& c : cases) {
        ProtocolRequest request{c.kind, NULL_HWND, c.bParameter ? &parameter : nullptr, 0x140B, 0, 1};
        // The answered address is passed apart from the request, as the worker takes it from the
        // frame.
        const SSM1Notification n = SSM1AnswerNotification(request, 0x140B, c.data, c.bLast);
        EXPECT_EQ(n.message, c.expected.message) << "kind " << c.kind << " data " << int(c.data);
        EXPECT_EQ(n.wParam, c.expected.wParam) << "kind " << c.kind;
        EXPECT_EQ(n.lParam, c.expected.lParam) << "kind " << c.kind;
    }
}

TEST(SSM1Answers, TextsAreTheProgramsOwn)
{
    // Compared as UTF-16 strings, so the texts' exact wording and characters are pinned.
    EXPECT_EQ(std::u16string(TEXT_RESET_DONE), u"Turn ignition off longer than 10 seconds to complete reset.");
    EXPECT_EQ(std::u16string(TEXT_RESET_FAILED), u"Could not reset the memory.");
    EXPECT_EQ(std::u16string(TEXT_ERRORS_CLEARED), u"Errors cleared.");
}

}  // namespace
