/*
 * Answers the help and version switches and rejects any other switch; both functions scan argv
 * from its second entry and stop at "--". RejectUnknownSwitch counts --help and --version as
 * unknown too, so AnswerInfoSwitch has to run first.
 */
#include "views/CommandLineInfo.h"

#include <cstdio>
#include <string_view>

std::optional<int> AnswerInfoSwitch(int argc, const char* const* argv, const ProgramInfo& program)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        // The first help or version switch in argv wins, and any later ones are not looked at.
        if (arg == "--help" || arg == "-h") {
            std::fputs(program.usage, stdout);
            return 0;
        }
        if (arg == "--version" || arg == "-V") {
            std::printf("%s %s\n", program.name, VORNETH_VERSION);
            return 0;
        }
    }
    return std::nullopt;
}

std::optional<int> RejectUnknownSwitch(int argc, const char* const* argv, const ProgramInfo& program)
{
    constexpr int EXIT_USAGE = 2;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (arg.size() > 1 && arg.front() == '-') {
            std::fprintf(stderr, "%s: unknown option '%s'\n\n%s", program.name, argv[i], program.usage);
            return EXIT_USAGE;
        }
    }
    return std::nullopt;
}
