#include "protocols/LineSlot.h"

#include <chrono>
#include <utility>

void CLineSlot::Install(std::unique_ptr<ILine> line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pLine = std::move(line);
    // A Disconnect that came while there was no line must still end the
    // waits of this one.
    if (m_pLine && m_bWoken)
        m_pLine->Wake();
}

void CLineSlot::Release()
{
    std::unique_ptr<ILine> line;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        line = std::move(m_pLine);
    }
}

void CLineSlot::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bWoken = true;
        if (m_pLine)
            m_pLine->Wake();
    }
    m_wakeUp.notify_all();
}

void CLineSlot::ResetWake()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bWoken = false;
    if (m_pLine)
        m_pLine->ResetWake();
}

void CLineSlot::Nudge()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pLine)
        m_pLine->Nudge();
}

void CLineSlot::SetBreak()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pLine)
        m_pLine->SetBreak();
}

bool CLineSlot::Sleep(std::uint32_t ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_wakeUp.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bWoken; });
}

bool CLineSlot::Replug(const Closer& closePort, const Opener& openPort)
{
    // The line goes before the port: a SetBreak from Disconnect reaches the
    // port only through the line, so it never meets a closed descriptor.
    Release();
    closePort();
    while (Sleep(REPLUG_RETRY_MS)) {
        if (std::unique_ptr<ILine> line = openPort()) {
            Install(std::move(line));
            return true;
        }
        closePort();
    }
    return false;
}
