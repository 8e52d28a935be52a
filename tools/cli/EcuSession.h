// One SSM1 connection for vorneth-cli: connects over CProtocolSSM1, waits
// (bounded) for the link and for notifications, with no event loop.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/Window.h"
#include "protocols/ProtocolSSM1.h"
#include "tools/cli/Commands.h"

struct Notification {
    std::uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class CEcuSession final : public IMessageReceiver {
public:
    // The start-up exchange repeats about every 2 s; three tries are enough
    // to tell a silent ECU from a slow one.
    static constexpr int CONNECT_TIMEOUT_MS = 6500;
    // A byte is answered within a few frames of 16.9 ms; a second of silence
    // already restarts the link, so 3 s means the ECU has stopped answering.
    static constexpr int ANSWER_TIMEOUT_MS = 3000;

    CEcuSession(const std::string& strPort, const VehicleDef* pVehicle, const ModuleDef* pModule);
    // A COM number, looked up afresh each time the port is opened.
    CEcuSession(int nComPort, const VehicleDef* pVehicle, const ModuleDef* pModule);
    ~CEcuSession();

    // Opens the port (false: it is missing or busy) and waits for the link.
    bool Open();
    bool WaitConnected();
    // The next notification for this window, other than WM_PROTOCOL_CONNECTED;
    // false after timeoutMs without one, or when stop is set.
    bool Next(Notification& out, int timeoutMs = ANSWER_TIMEOUT_MS);

    CProtocolSSM1& Protocol() { return m_protocol; }
    HWND Handle() const { return m_hWnd; }
    void SetStopFlag(const std::atomic<bool>* pStop) { m_pStop = pStop; }
    // Next waits through an unplug, for as long as the adapter stays away,
    // and tells the user through pNotice; without one it keeps its time-out.
    void SetUnplugNotice(CUnplugNotice* pNotice) { m_pUnplugNotice = pNotice; }

    void OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) override;

private:
    HWND m_hWnd;
    CProtocolSSM1 m_protocol;
    std::deque<Notification> m_received;
    bool m_bLinkUp = false;
    const std::atomic<bool>* m_pStop = nullptr;
    CUnplugNotice* m_pUnplugNotice = nullptr;
};
