// The two switches the window programs answer before they open a window, as
// the command-line tools do: --help (-h) prints how to call the program,
// --version (-V) its version, and both end it with exit code 0. Neither needs
// a display. Arguments after "--" are never switches; any other switch is an
// error.
#pragma once

#include <optional>

struct ProgramInfo {
    const char* name;   // as called, e.g. "vorneth-logview"
    const char* usage;  // the whole help text
};

// The exit code when argv asks for help or the version (printed on standard
// output); none when the program goes on.
std::optional<int> AnswerInfoSwitch(int argc, const char* const* argv, const ProgramInfo& program);

// Exit code 2 for a switch the program does not know, as the command-line
// tools answer one: "NAME: unknown option '--bogus'", a blank line and the
// usage on standard error. None when every argument is known (or no switch).
// Called once the toolkit has taken its own options out of argv.
std::optional<int> RejectUnknownSwitch(int argc, const char* const* argv, const ProgramInfo& program);
