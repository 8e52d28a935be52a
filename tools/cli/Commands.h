// The command groups of vorneth-cli; each takes the arguments after its name.
#pragma once

#include <string>
#include <utility>
#include <vector>

using CliArgs = std::vector<std::string>;

int RunDefsCommand(const CliArgs& args);
// The same, with the definitions folders to search given (tests).
int RunDefsCommand(const CliArgs& args, const std::vector<std::string>& folders);
int RunEcuCommand(const CliArgs& args);
int RunAuxCommand(const CliArgs& args);
int RunLogCommand(const CliArgs& args);
// Subcommands in files of their own: `log table` and `ecu map`.
int RunLogTable(const CliArgs& args);
int RunPortsCommand(const CliArgs& args);

// Exit status of every command: done, failed (a port, the device or a file
// let it down), or called wrongly.
enum : int { EXIT_OK = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

// "vorneth-cli COMMAND: message" on stderr ("vorneth-cli: message" without a
// command), then a blank line and the usage text; EXIT_USAGE.
int ReportUsageError(const char* pszCommand, const std::string& message, const char* pszUsage);
// "vorneth-cli COMMAND: message" on stderr; EXIT_FAILED.
int ReportFailure(const char* pszCommand, const std::string& message);

// Tells the user when the adapter of a port that a command listens on is
// unplugged and when it is back: one line on stderr each time.
class CUnplugNotice {
public:
    CUnplugNotice(const char* pszCommand, std::string port) : m_pszCommand(pszCommand), m_port(std::move(port)) {}
    // Called with the input's state whenever it may have changed; true when
    // the adapter has just come back.
    bool Update(bool bUnplugged);
    bool IsUnplugged() const { return m_bUnplugged; }
    // What more the input says while it waits (GetAdapterNotice): one line
    // each time it changes to a new text.
    void Tell(const std::string& notice);

private:
    const char* m_pszCommand;
    std::string m_port;
    bool m_bUnplugged = false;
    std::string m_notice;
};
