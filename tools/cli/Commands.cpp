/*
 * Prints the tool's messages on stderr and turns them into exit statuses. CUnplugNotice keeps the
 * last unplug state and the last notice text, so each change prints one line and a repeat prints
 * nothing.
 */
#include "tools/cli/Commands.h"

#include <cstdio>

namespace {

void PrintMessage(const char* pszCommand, const std::string& message)
{
    if (pszCommand)
        std::fprintf(stderr, "vorneth-cli %s: %s\n", pszCommand, message.c_str());
    else
        std::fprintf(stderr, "vorneth-cli: %s\n", message.c_str());
}

}  // namespace

int ReportUsageError(const char* pszCommand, const std::string& message, const char* pszUsage)
{
    PrintMessage(pszCommand, message);
    std::fprintf(stderr, "\n%s", pszUsage);
    return EXIT_USAGE;
}

int ReportFailure(const char* pszCommand, const std::string& message)
{
    PrintMessage(pszCommand, message);
    return EXIT_FAILED;
}

bool CUnplugNotice::Update(bool bUnplugged)
{
    if (bUnplugged == m_bUnplugged)
        return false;
    m_bUnplugged = bUnplugged;
    PrintMessage(m_pszCommand, bUnplugged ? "the adapter on " + m_port + " was unplugged; waiting for it to come back"
                                          : "the adapter on " + m_port + " is back");
    // Only the return to plugged-in gives true. Going unplugged gives false, and so does a
    // repeated state, which returns early above.
    return !bUnplugged;
}

void CUnplugNotice::Tell(const std::string& notice)
{
    // An empty notice is stored but not printed, so the same text printed again after it counts as
    // a change.
    if (notice == m_notice)
        return;
    m_notice = notice;
    if (!notice.empty())
        PrintMessage(m_pszCommand, notice);
}
