// What each operation queues, and the notifications those requests bring
// when a stepped worker serves them.
#include <gtest/gtest.h>

#include "definitions/Definitions.h"
#include "protocols/Protocol.h"
#include "protocols/ProtocolSSM1.h"
#include "tests/protocols/WorkerRig.h"

namespace {

// Builds a parameter with only its address and bit width set; every other field keeps the
// ParameterDef default.
ParameterDef Parameter(int address, int bits)
{
    ParameterDef p;
    p.address = address;
    p.bits = bits;
    return p;
}

// The empty LineOpener means no line is ever opened, so these tests look only at what gets queued.
// The module pointer is where ReadErrors finds its trouble codes.
struct QueueFixture : ::testing::Test {
    CMessageLog window;
    ModuleDef module;
    CProtocolSSM1 protocol{window.Handle(), CProtocolSSM1::LineOpener{}, nullptr, &module};
};

// A write covers whole bytes only: a width that is not one would overwrite
// bits of its first byte that are not the parameter's.
TEST_F(QueueFixture, ParameterRequestsRoundReadsUpAndWriteWholeBytesOnly)
{
    struct Case {
        int bits;
        int readCount;
        int writeCount;  // 0: nothing queued
    };
    // The read count is the width rounded up to whole bytes: 12 bits reads 2 and 40 bits reads 5.
    // A write is queued only for 8, 16, 24 and 32 bits, so 40 bits is refused even though it is
    // whole bytes.
    const Case cases[] = {{1, 1, 0}, {8, 1, 1}, {12, 2, 0}, {16, 2, 2}, {24, 3, 3}, {32, 4, 4}, {40, 5, 0}};
    for (const Case& c : cases) {
        // The queue is emptied for each case, so queued[0] is always this case's read.
        protocol.ClearRequests();
        const ParameterDef p = Parameter(0x1234, c.bits);
        ASSERT_TRUE(protocol.ReadParameter(&p, window.Handle()));
        // WriteParameter reports whether it queued a write. The value 0x1FF is wider than one
        // byte, and it is checked unchanged in the queued request.
        EXPECT_EQ(protocol.WriteParameter(&p, 0x1FF, window.Handle()), c.writeCount > 0) << c.bits;
        const auto queued = protocol.PendingRequests();
        ASSERT_EQ(queued.size(), c.writeCount > 0 ? 2u : 1u) << c.bits;
        EXPECT_EQ(queued[0].kind, REQUEST_READ);
        EXPECT_EQ(queued[0].pParameter, &p);
        EXPECT_EQ(queued[0].hWndTarget, window.Handle());
        EXPECT_EQ(queued[0].address, 0x1234);
        EXPECT_EQ(queued[0].count, c.readCount) << c.bits;
        if (c.writeCount > 0) {
            EXPECT_EQ(queued[1].kind, REQUEST_WRITE);
            EXPECT_EQ(queued[1].value, 0x1FF);
            EXPECT_EQ(queued[1].count, c.writeCount) << c.bits;
        }
    }
}

// A null parameter is refused, and so is a count of zero or a negative count. The last argument to
// WriteAddress is the window, and the one before it is the count.
TEST_F(QueueFixture, BadArgumentsQueueNothing)
{
    EXPECT_FALSE(protocol.ReadParameter(nullptr, window.Handle()));
    EXPECT_FALSE(protocol.WriteParameter(nullptr, 1, window.Handle()));
    EXPECT_FALSE(protocol.ReadAddress(0x10, 0, window.Handle()));
    EXPECT_FALSE(protocol.WriteAddress(0x10, 1, -1, window.Handle()));
    EXPECT_TRUE(protocol.PendingRequests().empty());
}

TEST_F(QueueFixture, AddressRequestsResetAndClear)
{
    ASSERT_TRUE(protocol.ReadAddress(0x1800, 256, window.Handle()));
    ASSERT_TRUE(protocol.WriteAddress(0x168E, 0x10, 1, NULL_HWND));
    ASSERT_TRUE(protocol.ResetMemory(window.Handle()));
    ASSERT_TRUE(protocol.ClearErrors(window.Handle()));
    const HWND w = window.Handle();
    // ResetMemory queues one request for 2 bytes at 0x1650. ClearErrors queues two zeroing writes
    // with no target window (3 bytes at 0x1664, 5 bytes at 0x0047), then its own request at
    // 0x004C. Only the window-carrying requests can notify anyone.
    const std::vector<ProtocolRequest> expected = {
        {REQUEST_READ, w, nullptr, 0x1800, 0, 256},
        {REQUEST_WRITE, NULL_HWND, nullptr, 0x168E, 0x10, 1},
        {REQUEST_RESET_MEMORY, w, nullptr, 0x1650, 0, 2},
        {REQUEST_WRITE, NULL_HWND, nullptr, 0x1664, 0, 3},
        {REQUEST_WRITE, NULL_HWND, nullptr, 0x0047, 0, 5},
        {REQUEST_CLEAR_ERRORS, w, nullptr, 0x004C, 0, 1},
    };
    const auto queued = protocol.PendingRequests();
    ASSERT_EQ(queued.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(queued[i].kind, expected[i].kind) << i;
        EXPECT_EQ(queued[i].hWndTarget, expected[i].hWndTarget) << i;
        EXPECT_EQ(queued[i].address, expected[i].address) << i;
        EXPECT_EQ(queued[i].value, expected[i].value) << i;
        EXPECT_EQ(queued[i].count, expected[i].count) << i;
    }
    protocol.ClearRequests();
    EXPECT_TRUE(protocol.PendingRequests().empty());
}

// cur1, extra1 and hist1 are listed in that order, but the queue order per code is current,
// history, then extra. Null entries are skipped, so the all-null third code adds nothing and five
// requests result.
TEST_F(QueueFixture, ReadErrorsQueuesCurrentHistoryExtraPerCode)
{
    ParameterDef cur1 = Parameter(0x0047, 1), hist1 = Parameter(0x1664, 1), extra1 = Parameter(0x0050, 1);
    ParameterDef cur2 = Parameter(0x0048, 1), hist2 = Parameter(0x1665, 1);
    module.troubleCodes = {{&cur1, &extra1, &hist1}, {&cur2, nullptr, &hist2}, {nullptr, nullptr, nullptr}};
    ASSERT_TRUE(protocol.ReadErrors(window.Handle()));
    std::vector<const ParameterDef*> order;
    for (const auto& r : protocol.PendingRequests())
        order.push_back(r.pParameter);
    EXPECT_EQ(order, (std::vector<const ParameterDef*>{&cur1, &hist1, &extra1, &cur2, &hist2}));
}

// Serves what the protocol queued with a stepped worker.
std::vector<LoggedMessage> Serve(CProtocolSSM1& protocol, CWorkerRig& rig)
{
    // The link is brought up before anything is queued. The rig's stepped worker then serves
    // copies of the protocol's pending requests, while the protocol itself never connects.
    rig.ConnectLink();
    for (const auto& r : protocol.PendingRequests())
        rig.Queue(r);
    EXPECT_TRUE(rig.RunUntilIdle(5000));
    return rig.target.Messages();
}

TEST(SSM1Notifications, ParameterReadsOfOneAndTwoBytes)
{
    // The 16-bit parameter gets one notification per byte, the lower address first: 0x12 from
    // 0x1400, then 0x34 from 0x1401. Both carry the same parameter pointer; the 8-bit parameter
    // follows with a single notification.
    CWorkerRig rig;
    CProtocolSSM1 protocol(rig.target.Handle(), CProtocolSSM1::LineOpener{}, nullptr, nullptr);
    const ParameterDef speed = Parameter(0x1400, 16), temp = Parameter(0x1410, 8);
    rig.ecu.SetByte(0x1400, 0x12);
    rig.ecu.SetByte(0x1401, 0x34);
    rig.ecu.SetByte(0x1410, 0x56);
    protocol.ReadParameter(&speed, rig.target.Handle());
    protocol.ReadParameter(&temp, rig.target.Handle());
    const auto pSpeed = reinterpret_cast<LPARAM>(&speed), pTemp = reinterpret_cast<LPARAM>(&temp);
    EXPECT_EQ(Serve(protocol, rig), (std::vector<LoggedMessage>{{WM_PROTOCOL_READ_PARAMETER, 0x12, pSpeed},
                                                               {WM_PROTOCOL_READ_PARAMETER, 0x34, pSpeed},
                                                               {WM_PROTOCOL_READ_PARAMETER, 0x56, pTemp}}));
}

// A 16-bit value is written high byte first, as its reads are put together,
// each byte confirmed by what the ECU then holds; a write that meets frames
// of another address is read back, not written again.
TEST(SSM1Notifications, SixteenBitParameterWriteCarriesEachByteToItsAddress)
{
    // Runs once with an ECU that answers at once and once with one whose frames lag by six. The
    // outcome must be the same both times.
    for (const int lagFrames : {0, 6}) {
        SCOPED_TRACE(lagFrames);
        CWorkerRig rig;
        CProtocolSSM1 protocol(rig.target.Handle(), CProtocolSSM1::LineOpener{}, nullptr, nullptr);
        ParameterDef trim = Parameter(0x1690, 16);
        trim.flags = PARAM_WRITEABLE;
        rig.ecu.SetLagFrames(lagFrames);
        // The write is queued before the read, so the read-back notifications confirm the stored
        // 0x1234.
        ASSERT_TRUE(protocol.WriteParameter(&trim, 0x1234, rig.target.Handle()));
        ASSERT_TRUE(protocol.ReadParameter(&trim, rig.target.Handle()));
        const auto pTrim = reinterpret_cast<LPARAM>(&trim);
        EXPECT_EQ(Serve(protocol, rig), (std::vector<LoggedMessage>{{WM_PROTOCOL_WRITE_PARAMETER, 0x12, pTrim},
                                                                    {WM_PROTOCOL_WRITE_PARAMETER, 0x34, pTrim},
                                                                    {WM_PROTOCOL_READ_PARAMETER, 0x12, pTrim},
                                                                    {WM_PROTOCOL_READ_PARAMETER, 0x34, pTrim}}));
        EXPECT_EQ(rig.ecu.Byte(0x1690), 0x12);
        EXPECT_EQ(rig.ecu.Byte(0x1691), 0x34);
        // Each address is written once, with its own byte.
        std::vector<SSM1Command> writes;
        // Only write-opcode commands are kept here. Read-backs and verifies are filtered out, so a
        // repeated write would show as a third entry.
        for (const SSM1Command& command : rig.Commands())
            if (command[0] == SSM1_OP_WRITE)
                writes.push_back(command);
        EXPECT_EQ(writes, (std::vector<SSM1Command>{SSM1WriteCommand(0x1690, 0x12), SSM1WriteCommand(0x1691, 0x34)}));
    }
}

TEST(SSM1Notifications, ClearErrorsPostsOnlyAfterTheCompletionByte)
{
    CWorkerRig rig;
    CProtocolSSM1 protocol(rig.target.Handle(), CProtocolSSM1::LineOpener{}, nullptr, nullptr);
    // All nine bytes start at 0xFF, so only a real clear can leave them at 0.
    for (int a : {0x1664, 0x1665, 0x1666, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C})
        rig.ecu.SetByte(a, 0xFF);
    protocol.ClearErrors(rig.target.Handle());
    // Only one message arrives, because the two zeroing writes were queued without a window. That
    // message is wParam 1 with the cleared-errors text pointer.
    EXPECT_EQ(Serve(protocol, rig), (std::vector<LoggedMessage>{
                                        {WM_PROTOCOL_ERRORS_CLEARED, 1, reinterpret_cast<LPARAM>(TEXT_ERRORS_CLEARED)}}));
    for (int a : {0x1664, 0x1665, 0x1666, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C})
        EXPECT_EQ(rig.ecu.Byte(a), 0) << std::hex << a;
}

TEST(SSM1Notifications, ReadErrorsAnswersEachCodeBitInOrder)
{
    CWorkerRig rig;
    ParameterDef cur = Parameter(0x0047, 1), hist = Parameter(0x1664, 1);
    ModuleDef module;
    // This code has no extra parameter, so only current and history are read.
    module.troubleCodes = {{&cur, nullptr, &hist}};
    CProtocolSSM1 protocol(rig.target.Handle(), CProtocolSSM1::LineOpener{}, nullptr, &module);
    // 0x01 and 0x80 sit at opposite ends of the byte. The notifications carry the whole byte the
    // ECU holds, in current-then-history order, not one extracted bit.
    rig.ecu.SetByte(0x0047, 0x01);
    rig.ecu.SetByte(0x1664, 0x80);
    protocol.ReadErrors(rig.target.Handle());
    EXPECT_EQ(Serve(protocol, rig),
              (std::vector<LoggedMessage>{{WM_PROTOCOL_READ_PARAMETER, 0x01, reinterpret_cast<LPARAM>(&cur)},
                                          {WM_PROTOCOL_READ_PARAMETER, 0x80, reinterpret_cast<LPARAM>(&hist)}}));
}

}  // namespace
