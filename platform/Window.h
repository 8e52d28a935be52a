// Window handles and posted notifications.
//
// A protocol worker never calls into a window: it posts (number, wParam,
// lParam) to a handle. Posting works from any thread and never blocks for
// long; delivery happens on the GUI thread, in posting order, through
// DispatchMessages. A handle whose receiver has been unregistered is dead:
// posts to it are dropped, and so are messages already queued for it.
#pragma once

#include <cstdint>

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

// A small handle for any message receiver; 0 is "no window".
struct HWND {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(HWND a, HWND b) { return a.id == b.id; }
    friend bool operator!=(HWND a, HWND b) { return a.id != b.id; }
};
inline constexpr HWND NULL_HWND{};

// What a window is to the notification layer.
class IMessageReceiver {
public:
    virtual void OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~IMessageReceiver() = default;
};

// GUI thread: give a receiver a handle. Handles are never reused.
HWND RegisterWindow(IMessageReceiver* receiver);
// GUI thread: the handle becomes dead; nothing more is delivered to it.
void UnregisterWindow(HWND hWnd);
// Whether the handle names a live receiver.
bool IsWindow(HWND hWnd);

// Any thread: queue a notification. False (and nothing queued) for a dead handle.
bool PostMessage(HWND hWnd, std::uint32_t message, WPARAM wParam, LPARAM lParam);

// Any thread: queue several notifications for one receiver at once, with
// one wake-up for all of them. False (and nothing queued) for a dead handle.
struct PostedMessage {
    std::uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
bool PostMessages(HWND hWnd, const PostedMessage* messages, int count);

// GUI thread: deliver every message queued so far, in posting order; returns
// how many were delivered. Safe to re-enter from a receiver (a modal dialog).
int DispatchMessages();

// Waits up to timeoutMs until at least one message is queued; true when one is.
// For tests and command-line tools that have no event loop.
bool WaitForMessages(int timeoutMs);

// A descriptor that becomes readable while messages are queued, so an event
// loop can watch it (QSocketNotifier). Drained by DispatchMessages.
int MessageWakeDescriptor();

// RAII registration for a receiver object.
class CWindowRegistration {
public:
    explicit CWindowRegistration(IMessageReceiver* receiver) : m_hWnd(RegisterWindow(receiver)) {}
    ~CWindowRegistration() { UnregisterWindow(m_hWnd); }
    CWindowRegistration(const CWindowRegistration&) = delete;
    CWindowRegistration& operator=(const CWindowRegistration&) = delete;
    HWND Handle() const { return m_hWnd; }

private:
    HWND m_hWnd;
};
