#include "protocols/Protocol.h"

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
