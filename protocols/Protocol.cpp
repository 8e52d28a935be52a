#include "protocols/Protocol.h"

#include "protocols/LineSlot.h"

const char16_t* const TEXT_RESET_DONE = u"Turn ignition off longer than 10 seconds to complete reset.";
const char16_t* const TEXT_RESET_FAILED = u"Could not reset the memory.";
const char16_t* const TEXT_ERRORS_CLEARED = u"Errors cleared.";

CProtocol::CProtocol(HWND hWndOwner) : m_hWndOwner(hWndOwner) {}

CProtocol::~CProtocol()
{
    // A derived class stops its worker in its own destructor (Disconnect is
    // virtual and no longer reachable here); this is the last safety net.
    // Every wait of a worker is bounded, so the join is bounded too.
    m_bRunning = false;
    if (m_hThread.joinable())
        m_hThread.join();
}

bool CProtocol::WaitForAdapter(CLineSlot& slot, const std::function<void()>& closePort,
                               const std::function<std::unique_ptr<ILine>()>& openPort)
{
    m_bUnplugged = true;
    MarkLinkDown(m_bConnected, m_hWndOwner);
    PostMessage(m_hWndOwner, WM_PROTOCOL_CONNECTED, 0, 0);
    const bool bBack = slot.Replug(closePort, openPort);
    SetAdapterNotice({});
    m_bWaitingForPort = false;
    m_bUnplugged = false;
    PostMessage(m_hWndOwner, WM_PROTOCOL_CONNECTED, 0, 0);
    return bBack;
}

std::string CProtocol::GetAdapterNotice() const
{
    std::lock_guard lock(m_noticeMutex);
    return m_strAdapterNotice;
}

void CProtocol::SetAdapterNotice(const std::string& text)
{
    {
        std::lock_guard lock(m_noticeMutex);
        if (m_strAdapterNotice == text)
            return;
        m_strAdapterNotice = text;
    }
    PostMessage(m_hWndOwner, WM_PROTOCOL_CONNECTED, 0, 0);
}

void CProtocol::SetWaitingForPort(bool bWaiting)
{
    if (m_bWaitingForPort.exchange(bWaiting) != bWaiting)
        PostMessage(m_hWndOwner, WM_PROTOCOL_CONNECTED, 0, 0);
}
