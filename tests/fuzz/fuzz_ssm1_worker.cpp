// Arbitrary received bytes with gaps between them, stretches in which the
// worker does not look at the line, line events, write failures and queued
// requests fed to the stepped SSM1 worker on the fake line. Nothing may crash, hang,
// post to a window that was not named, or leave a request with bytes it
// never had.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/Window.h"
#include "protocols/SSM1Worker.h"
#include "tests/support/FakeLine.h"

namespace {

class CInput {
public:
    CInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_pos >= m_size; }
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    int Word() { return Byte() << 8 | Byte(); }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

class CSink final : public IMessageReceiver {
public:
    void OnMessage(std::uint32_t, WPARAM, LPARAM) override {}
};

constexpr int MAX_CYCLES = 400;
constexpr std::uint32_t EVENTS[] = {EV_RXCHAR, EV_ERR, EV_BREAK, EV_ERR | EV_RXCHAR};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CInput in(data, size);
    FakeLine line;
    CSink sink;
    CWindowRegistration window(&sink);
    std::atomic<bool> bRunning{true};
    std::atomic<bool> bConnected{false};
    std::recursive_timed_mutex mutex;
    std::deque<ProtocolRequest> requests;
    SSM1Frame rx{};
    SSM1Command tx{};
    CSSM1Worker worker(line, {bRunning, bConnected, mutex, requests, window.Handle(), rx, tx});
    worker.Begin();

    int cycles = 0;
    while (!in.Empty() && cycles < MAX_CYCLES && bRunning) {
        const std::uint64_t at = line.NowUs() + static_cast<std::uint64_t>(in.Byte()) * 1000;
        switch (in.Byte() % 8) {
        case 0: {
            std::vector<std::uint8_t> bytes(in.Byte() % 16);
            for (auto& b : bytes)
                b = in.Byte();
            line.SchedulePaced(at, bytes);
            break;
        }
        case 1:
            line.ScheduleEvent(at, EVENTS[in.Byte() % 4]);
            break;
        case 2:
            line.SetWriteMode(static_cast<FakeLine::WriteMode>(in.Byte() % 4));
            break;
        case 3: {
            std::lock_guard lock(mutex);
            ProtocolRequest r;
            r.kind = in.Byte() % 5;
            r.hWndTarget = in.Byte() & 1 ? window.Handle() : NULL_HWND;
            r.address = in.Word();
            r.value = in.Byte();
            r.count = in.Byte() % 4 + 1;
            requests.push_back(r);
            break;
        }
        case 4:
            line.SetVanished(in.Byte() & 1);
            break;
        case 5:
            // The worker is busy elsewhere: what arrives meanwhile waits.
            line.AdvanceTo(at);
            break;
        default: {
            const int n = in.Byte() % 8 + 1;
            for (int i = 0; i < n && cycles < MAX_CYCLES && bRunning; ++i, ++cycles)
                worker.RunCycle();
            break;
        }
        }
        DispatchMessages();
    }
    worker.End();
    DispatchMessages();
    std::lock_guard lock(mutex);
    for (const ProtocolRequest& r : requests)
        if (r.count > 4 || r.count < 0)
            __builtin_trap();
    return 0;
}
