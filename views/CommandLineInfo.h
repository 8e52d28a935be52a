// The two switches the window programs answer before they open a window, as
// the command-line tools do: --help (-h) prints how to call the program,
// --version (-V) its version, and both end it with exit code 0. Neither needs
// a display. Arguments after "--" are never switches.
#pragma once

#include <optional>

struct ProgramInfo {
    const char* name;   // as called, e.g. "vorneth-logview"
    const char* usage;  // the whole help text
};

// The exit code when argv asks for help or the version (printed on standard
// output); none when the program goes on.
std::optional<int> AnswerInfoSwitch(int argc, const char* const* argv, const ProgramInfo& program);
