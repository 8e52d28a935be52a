// A deterministic stand-in for the vehicle protocol in view tests: it answers
// at once, on the calling thread, from a small memory image, posting the same
// notifications a worker would. Every call is recorded so that a test can
// check what a view asked for. Set bRespond false to record only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "definitions/Definitions.h"
#include "protocols/Protocol.h"

class CFakeOBDProtocol : public COBDProtocol {
public:
    struct Call {
        enum Kind { READ_PARAMETER, READ_ERRORS, READ_ADDRESS, WRITE_PARAMETER, WRITE_ADDRESS,
                    CLEAR_ERRORS, RESET_MEMORY } kind;
        const ParameterDef* pParameter = nullptr;
        int address = 0;
        int value = 0;
        int count = 0;
        HWND hWnd{};
    };

    CFakeOBDProtocol(const ModuleDef* pModule = nullptr) : COBDProtocol(NULL_HWND, nullptr, pModule) {}

    void SetConnected(bool bConnected) { m_bConnected = bConnected; }

    bool Connect() override { return true; }
    bool Disconnect() override { return true; }

    bool ReadParameter(const ParameterDef* p, HWND hWnd) override
    {
        if (!p)
            return false;
        calls.push_back({Call::READ_PARAMETER, p, p->address, 0, p->ReadByteCount(), hWnd});
        // A wider value comes a byte at a time, high byte first, as on the line.
        for (int i = 0; bRespond && i < p->ReadByteCount(); ++i)
            PostMessage(hWnd, WM_PROTOCOL_READ_PARAMETER, memory[p->address + i], reinterpret_cast<LPARAM>(p));
        return true;
    }

    bool ReadErrors(HWND hWnd) override
    {
        calls.push_back({Call::READ_ERRORS, nullptr, 0, 0, 0, hWnd});
        if (!m_pModule)
            return true;
        // One read per code bit: current, then history, then extra.
        for (const TroubleCodeDef& code : m_pModule->troubleCodes)
            for (const ParameterDef* p : {code.current, code.history, code.extra})
                if (p && bRespond)
                    PostMessage(hWnd, WM_PROTOCOL_READ_PARAMETER, memory[p->address], reinterpret_cast<LPARAM>(p));
        return true;
    }

    bool ReadAddress(int address, int count, HWND hWnd) override
    {
        calls.push_back({Call::READ_ADDRESS, nullptr, address, 0, count, hWnd});
        for (int i = 0; bRespond && i < count; ++i)
            PostMessage(hWnd, WM_PROTOCOL_READ_ADDRESS, memory[address + i], address + i);
        return true;
    }

    bool WriteParameter(const ParameterDef* p, int value, HWND hWnd) override
    {
        // A refused write (the queue's lock stayed busy) is not recorded: nothing was queued.
        if (!p || bRefuseWrites)
            return false;
        calls.push_back({Call::WRITE_PARAMETER, p, p->address, value, p->WriteByteCount(), hWnd});
        return true;
    }

    bool WriteAddress(int address, int value, int count, HWND hWnd) override
    {
        calls.push_back({Call::WRITE_ADDRESS, nullptr, address, value, count, hWnd});
        for (int i = 0; i < count; ++i) {
            // The control unit may keep another value than the one sent.
            memory[address + i] = alterWrite ? alterWrite(value & 0xFF) : std::uint8_t(value & 0xFF);
            if (bRespond && hWnd)
                PostMessage(hWnd, WM_PROTOCOL_WRITE_ADDRESS, memory[address + i], address + i);
        }
        return true;
    }

    bool ClearErrors(HWND hWnd) override
    {
        calls.push_back({Call::CLEAR_ERRORS, nullptr, 0, 0, 0, hWnd});
        for (int a : {0x1664, 0x1665, 0x1666, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C})
            memory[a] = 0;
        if (afterClear)
            afterClear(*this);
        if (bRespond)
            PostMessage(hWnd, WM_PROTOCOL_ERRORS_CLEARED, 1, reinterpret_cast<LPARAM>(TEXT_ERRORS_CLEARED));
        return true;
    }

    bool ResetMemory(HWND hWnd) override
    {
        calls.push_back({Call::RESET_MEMORY, nullptr, 0, 0, 0, hWnd});
        return true;
    }

    void ClearRequests() override {}

    // Calls of one kind, in order.
    std::vector<Call> CallsOf(Call::Kind kind) const
    {
        std::vector<Call> result;
        for (const Call& c : calls)
            if (c.kind == kind)
                result.push_back(c);
        return result;
    }

    std::map<int, std::uint8_t> memory;
    std::vector<Call> calls;
    bool bRespond = true;
    bool bRefuseWrites = false;  // WriteParameter returns false, as when the queue stays busy
    std::function<std::uint8_t(std::uint8_t)> alterWrite;
    std::function<void(CFakeOBDProtocol&)> afterClear;
};
