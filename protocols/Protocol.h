// The protocol base: a worker thread, the mutex that guards what the worker
// shares with the GUI thread, the keep-running and link-active flags, and the
// numbered notifications that workers post to windows.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Window.h"

class ILine;
class CLineSlot;
struct ParameterDef;
struct VehicleDef;
struct ModuleDef;

// Notification numbers: offsets from WM_APP (0x8000); +1, +2 and +5 are unused.
enum : std::uint32_t {
    WM_APP = 0x8000,
    WM_PROTOCOL_CONNECTED = WM_APP + 0,
    WM_PROTOCOL_READ_ADDRESS = WM_APP + 3,
    WM_PROTOCOL_READ_PARAMETER = WM_APP + 4,
    WM_PROTOCOL_WRITE_ADDRESS = WM_APP + 6,
    WM_PROTOCOL_WRITE_PARAMETER = WM_APP + 7,
    WM_PROTOCOL_MEMORY_RESET = WM_APP + 8,
    WM_PROTOCOL_ERRORS_CLEARED = WM_APP + 9,
};

// Constant texts carried in lParam; receivers never free them.
extern const char16_t* const TEXT_RESET_DONE;    // "Turn ignition off longer than 10 seconds to complete reset."
extern const char16_t* const TEXT_RESET_FAILED;  // "Could not reset the memory."
extern const char16_t* const TEXT_ERRORS_CLEARED;  // "Errors cleared."

// Clears a worker's link flag. The first clear after a link-up posts
// WM_PROTOCOL_CONNECTED with 0 to the owner: a lost link then wakes the GUI
// thread like any other notification, so the status bar says so at once
// instead of when some unrelated event happens to arrive.
inline void MarkLinkDown(std::atomic<bool>& bConnected, HWND hWndOwner)
{
    if (bConnected.exchange(false))
        PostMessage(hWndOwner, WM_PROTOCOL_CONNECTED, 0, 0);
}

class CProtocol {
public:
    explicit CProtocol(HWND hWndOwner);
    virtual ~CProtocol();
    CProtocol(const CProtocol&) = delete;
    CProtocol& operator=(const CProtocol&) = delete;

    virtual bool Connect() = 0;
    virtual bool Disconnect() = 0;

    bool IsConnected() const { return m_bConnected.load(); }
    // Connect succeeded and no Disconnect came since: the link is up, or on
    // its way up again (a silent ECU, an unplugged adapter).
    bool IsRunning() const { return m_bRunning.load(); }
    // The adapter went away (unplugged) and the worker waits for it to come
    // back; the link is down meanwhile.
    bool IsUnplugged() const { return m_bUnplugged.load(); }
    // Within an unplug: the COM number names no device that may be opened
    // now (nothing, a terminal that ended, a path it was moved away from);
    // the worker waits for it to be pointed at one.
    bool IsWaitingForPort() const { return m_bWaitingForPort.load(); }
    // While unplugged, what more there is to say than that, in the user's
    // words: "Another device is on /dev/ttyUSB0; waiting for the adapter
    // (FTDI A12345)". Empty otherwise. Any thread.
    std::string GetAdapterNotice() const;
    // Why the last Connect failed, in the user's words (PortFailure.h);
    // empty after one that succeeded. GUI thread only, as Connect is.
    const std::string& GetConnectFailure() const { return m_strConnectFailure; }

protected:
    // Worker, when its line hung up: marks the link down and the adapter
    // unplugged, and waits until the port opens again (true) or the worker
    // is stopped (false). The owner hears WM_PROTOCOL_CONNECTED with 0 at
    // either change, so its status shows the state at once.
    bool WaitForAdapter(CLineSlot& slot, const std::function<void()>& closePort,
                        const std::function<std::unique_ptr<ILine>()>& openPort);
    // Worker, while waiting for the adapter: sets the notice; a change is
    // posted to the owner as WM_PROTOCOL_CONNECTED with 0, as the unplug is.
    void SetAdapterNotice(const std::string& text);
    // Worker: whether it waits for the COM number to name a device; a change
    // is posted to the owner as WM_PROTOCOL_CONNECTED with 0.
    void SetWaitingForPort(bool bWaiting);

    std::string m_strConnectFailure;
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bConnected{false};
    std::atomic<bool> m_bUnplugged{false};
    std::atomic<bool> m_bWaitingForPort{false};
    mutable std::mutex m_noticeMutex;
    std::string m_strAdapterNotice;  // guarded by m_noticeMutex
    std::thread m_hThread;
    HWND m_hWndOwner;
    // Re-entrant (ClearErrors queues while holding it) and every wait bounded.
    std::recursive_timed_mutex m_hMutex;
};

class COBDProtocol : public CProtocol {
public:
    COBDProtocol(HWND hWndOwner, const VehicleDef* pVehicle, const ModuleDef* pModule)
        : CProtocol(hWndOwner), m_pVehicle(pVehicle), m_pModule(pModule) {}

    virtual bool ReadParameter(const ParameterDef* pParameter, HWND hWndTarget) = 0;
    virtual bool ReadErrors(HWND hWndTarget) = 0;
    virtual bool ReadAddress(int address, int count, HWND hWndTarget) = 0;
    virtual bool WriteParameter(const ParameterDef* pParameter, int value, HWND hWndTarget) = 0;
    virtual bool WriteAddress(int address, int value, int count, HWND hWndTarget) = 0;
    virtual bool ClearErrors(HWND hWndTarget) = 0;
    virtual bool ResetMemory(HWND hWndTarget) = 0;
    virtual void ClearRequests() = 0;

    const VehicleDef* Vehicle() const { return m_pVehicle; }
    const ModuleDef* Module() const { return m_pModule; }

protected:
    const VehicleDef* m_pVehicle;
    const ModuleDef* m_pModule;
};
