/*
 * Builds the four-byte SSM1 commands (opcode, address high, address low, data) for queued
 * requests, takes apart answer frames, and maps each answer byte to the notification for the
 * request's target window.
 */
#include "protocols/SSM1Messages.h"

#include "protocols/Protocol.h"

namespace {

// Address 0x1234 gives 0x12, 0x34; only the low byte of data is kept.
SSM1Command Command(std::uint8_t op, int address, int data)
{
    return {op, static_cast<std::uint8_t>((address >> 8) & 0xFF), static_cast<std::uint8_t>(address & 0xFF),
            static_cast<std::uint8_t>(data & 0xFF)};
}

}  // namespace

SSM1Command SSM1ReadCommand(int address)
{
    return Command(SSM1_OP_READ, address, 0);
}

SSM1Command SSM1WriteCommand(int address, int value)
{
    return Command(SSM1_OP_WRITE, address, value);
}

// Uses the read opcode but carries the written byte, so a write can be checked against the ECU's
// answer.
SSM1Command SSM1VerifyCommand(int address, int value)
{
    return Command(SSM1_OP_READ, address, value);
}

bool IsWriteKind(std::int32_t kind)
{
    return kind == REQUEST_WRITE || kind == REQUEST_CLEAR_ERRORS || kind == REQUEST_RESET_MEMORY;
}

// count falls as bytes are answered, so for value 0x1234 over two bytes, count 2 gives 0x12 and
// count 1 gives 0x34.
int SSM1WriteData(const ProtocolRequest& request)
{
    // A parameter's value spans its bytes high byte first, as its reads are
    // put together: the byte for the current address lies as many bytes up
    // as there are after it. An address write repeats one byte.
    const int nBytesAfter = request.pParameter ? request.count - 1 : 0;
    if (nBytesAfter <= 0)
        return request.value & 0xFF;
    // A shift of 32 or more bits would be undefined on the 32-bit value, so such bytes are sent as
    // 0.
    if (nBytesAfter >= 4)
        return 0;
    return static_cast<int>((static_cast<std::uint32_t>(request.value) >> (8 * nBytesAfter)) & 0xFF);
}

SSM1Command SSM1CommandFor(const ProtocolRequest& request, bool bVerify)
{
    if (request.kind == REQUEST_PROBE)
        return SSM1_PROBE;
    if (IsWriteKind(request.kind)) {
        const int data = SSM1WriteData(request);
        return bVerify ? SSM1VerifyCommand(request.address, data) : SSM1WriteCommand(request.address, data);
    }
    return SSM1ReadCommand(request.address);
}

// An answer frame starts with the address, high byte first: 0x12, 0x34 gives 4660.
int SSM1FrameAddress(const SSM1Frame& frame)
{
    return frame[0] * 256 + frame[1];
}

// Parameter answers pass the parameter pointer as lParam and address answers the address. A
// clearing reports success whatever byte comes back. A reset fails on any nonzero byte and reports
// success only on its last byte; zero bytes before that give an empty notification.
SSM1Notification SSM1AnswerNotification(const ProtocolRequest& request, int address, std::uint8_t data,
                                        bool bLastByte)
{
    const auto parameter = reinterpret_cast<LPARAM>(request.pParameter);
    switch (request.kind) {
    case REQUEST_READ:
    case REQUEST_STREAM:
        return request.pParameter ? SSM1Notification{WM_PROTOCOL_READ_PARAMETER, data, parameter}
                                  : SSM1Notification{WM_PROTOCOL_READ_ADDRESS, data, address};
    case REQUEST_WRITE:
        return request.pParameter ? SSM1Notification{WM_PROTOCOL_WRITE_PARAMETER, data, parameter}
                                  : SSM1Notification{WM_PROTOCOL_WRITE_ADDRESS, data, address};
    case REQUEST_CLEAR_ERRORS:
        return {WM_PROTOCOL_ERRORS_CLEARED, 1, reinterpret_cast<LPARAM>(TEXT_ERRORS_CLEARED)};
    case REQUEST_RESET_MEMORY:
        if (data != 0)
            return {WM_PROTOCOL_MEMORY_RESET, 0, reinterpret_cast<LPARAM>(TEXT_RESET_FAILED)};
        if (bLastByte)
            return {WM_PROTOCOL_MEMORY_RESET, 1, reinterpret_cast<LPARAM>(TEXT_RESET_DONE)};
        return {};
    default:
        return {};
    }
}
