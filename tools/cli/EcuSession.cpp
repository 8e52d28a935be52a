/*
 * Turns the protocol's window notifications into a queue that the command line reads in order,
 * without an event loop. The constructors register this object as a message receiver and pass its
 * handle to the protocol. OnMessage follows the link state from WM_PROTOCOL_CONNECTED and queues
 * every other notification. WaitConnected and Next pump messages in 100 ms slices until their
 * condition is met, their deadline passes or the stop flag is set; Next also moves its deadline on
 * while an unplug notice reports the adapter missing.
 */
#include "tools/cli/EcuSession.h"

#include <algorithm>
#include <chrono>

#include "definitions/Definitions.h"

namespace {

// Waits in short slices so that Ctrl+C is noticed promptly.
constexpr int WAIT_SLICE_MS = 100;

}  // namespace

// m_protocol is given m_hWnd, so m_hWnd must be set first; the class declares it first, and that
// keeps the order.
CEcuSession::CEcuSession(const std::string& strPort, const VehicleDef* pVehicle, const ModuleDef* pModule)
    : m_hWnd(RegisterWindow(this)), m_protocol(m_hWnd, strPort, pVehicle, pModule)
{
}

CEcuSession::CEcuSession(int nComPort, const VehicleDef* pVehicle, const ModuleDef* pModule)
    : m_hWnd(RegisterWindow(this)), m_protocol(m_hWnd, nComPort, pVehicle, pModule)
{
}

// The link is closed before the window is unregistered, the reverse of the order of construction.
CEcuSession::~CEcuSession()
{
    m_protocol.Disconnect();
    UnregisterWindow(m_hWnd);
}

bool CEcuSession::Open()
{
    return m_protocol.Connect();
}

void CEcuSession::OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PROTOCOL_CONNECTED)
        m_bLinkUp = wParam != 0;  // 0: the link went down
    else
        m_received.push_back({message, wParam, lParam});
}

bool CEcuSession::WaitConnected()
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(CONNECT_TIMEOUT_MS);
    // Returns as soon as the link is up; false after CONNECT_TIMEOUT_MS, or when stop is set, with
    // the link still down.
    while (!m_bLinkUp && Clock::now() < end && !(m_pStop && *m_pStop)) {
        WaitForMessages(WAIT_SLICE_MS);
        DispatchMessages();
    }
    return m_bLinkUp;
}

bool CEcuSession::Next(Notification& out, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // A notification already queued is returned at once without any wait.
    while (m_received.empty() && Clock::now() < end && !(m_pStop && *m_pStop)) {
        WaitForMessages(WAIT_SLICE_MS);
        DispatchMessages();
        if (!m_pUnplugNotice)
            continue;
        const bool bBack = m_pUnplugNotice->Update(m_protocol.IsUnplugged());
        m_pUnplugNotice->Tell(m_protocol.GetAdapterNotice());
        // The time runs from when the adapter is back, and the link then
        // starts again as it does on connecting.
        if (m_pUnplugNotice->IsUnplugged())
            end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        else if (bBack)
            end = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, CONNECT_TIMEOUT_MS));
    }
    // After a time-out or a stop with nothing queued, out is left unchanged; otherwise
    // notifications come out oldest first.
    if (m_received.empty())
        return false;
    out = m_received.front();
    m_received.pop_front();
    return true;
}
