// A window for tests: registers itself and keeps every notification that
// reaches it, in order. Deliver with DispatchMessages on the test's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Window.h"

struct LoggedMessage {
    std::uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    friend bool operator==(const LoggedMessage&, const LoggedMessage&) = default;
};

class CMessageLog final : public IMessageReceiver {
public:
    CMessageLog() : m_registration(this) {}
    HWND Handle() const { return m_registration.Handle(); }
    void OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        m_messages.push_back({message, wParam, lParam});
    }
    const std::vector<LoggedMessage>& Messages() const { return m_messages; }
    void Clear() { m_messages.clear(); }

private:
    std::vector<LoggedMessage> m_messages;
    CWindowRegistration m_registration;
};
