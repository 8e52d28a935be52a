/*
 * Removes the smoke flag from the arguments and collects each shortfall a report records, then
 * turns them into lines on stderr and the process's exit status at the end.
 */
#include "bench/ReportRun.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace bench {

CReportRun::CReportRun(std::string name, int& argc, char** argv) : m_name(std::move(name))
{
    // remove_if keeps the remaining arguments in their order and leaves argv[0] alone; {prog,
    // --smoke, a} becomes {prog, a} with argc 2.
    char** end = std::remove_if(argv + 1, argv + argc, [](const char* arg) { return std::strcmp(arg, "--smoke") == 0; });
    m_bSmoke = end != argv + argc;
    argc = static_cast<int>(end - argv);
    argv[argc] = nullptr;
}

void CReportRun::ExpectCounted(const std::string& what, double count)
{
    // Written as !(count > 0), so a negative or NaN count is also a shortfall.
    if (!(count > 0))
        m_shortfalls.push_back("nothing counted: " + what);
}

void CReportRun::ExpectDone(const std::string& what, bool bDone)
{
    if (!bDone)
        m_shortfalls.push_back("not finished: " + what);
}

int CReportRun::ExitStatus() const
{
    // After the figures, which may still be in stdout's buffer.
    std::fflush(stdout);
    for (const std::string& shortfall : m_shortfalls)
        std::fprintf(stderr, "%s: %s\n", m_name.c_str(), shortfall.c_str());
    return m_shortfalls.empty() ? 0 : 1;
}

}  // namespace bench
