// The program takes no options beyond --help and --version (and the
// toolkit's own, such as -platform); any other switch is refused with the
// usage and exit code 2.
#include <QApplication>

#include <clocale>

#include "app/Run.h"
#include "platform/MessagePump.h"
#include "views/CommandLineInfo.h"

namespace {

const ProgramInfo PROGRAM{
    "vorneth",
    "usage: vorneth [--help] [--version]\n"
    "\n"
    "The data logger and scan tool for early-1990s engine control units: live\n"
    "engine values, CSV logs, trouble codes, learned memory and tables over a\n"
    "serial diagnostic cable, and a wideband air/fuel sensor beside the ECU.\n"
    "The port, the vehicle, the units and the wideband input are chosen in\n"
    "Log Setup (Scan > Setup) and kept in ~/.config/Halvernik/Vorneth.conf.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the version and exit\n",
};

}  // namespace

int main(int argc, char** argv)
{
    if (const auto exitCode = AnswerInfoSwitch(argc, argv, PROGRAM))
        return *exitCode;
    QApplication app(argc, argv);
    if (const auto exitCode = RejectUnknownSwitch(argc, argv, PROGRAM))
        return *exitCode;
    // QApplication takes the C locale from the environment; numbers in the
    // C library must keep their point under de_DE or fr_FR.
    std::setlocale(LC_NUMERIC, "C");
    // Ties the windows to the installed menu entry, so the desktop shows its icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral(VORNETH_APP_ID));
    // Protocol workers post their notifications; this delivers them on this thread.
    CMessagePump pump;
    return Run();
}
