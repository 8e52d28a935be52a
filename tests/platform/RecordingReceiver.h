// A window stand-in that remembers what it was sent.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Window.h"

struct ReceivedMessage {
    std::uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
    friend bool operator==(const ReceivedMessage&, const ReceivedMessage&) = default;
};

class CRecordingReceiver final : public IMessageReceiver {
public:
    // Records first and then calls the hook, so a hook that dispatches again or unregisters the
    // window already finds this message in m_received.
    void OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) override
    {
        m_received.push_back({message, wParam, lParam});
        if (m_onMessage)
            m_onMessage(message);
    }

    std::vector<ReceivedMessage> m_received;
    // Optional; it gets only the message number, after the message has been recorded.
    std::function<void(std::uint32_t)> m_onMessage;
};
