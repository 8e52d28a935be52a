// The program takes no options: whatever is on the command line is ignored.
#include <QApplication>

#include <clocale>

#include "app/Run.h"
#include "platform/MessagePump.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // QApplication takes the C locale from the environment; numbers in the
    // C library must keep their point under de_DE or fr_FR.
    std::setlocale(LC_NUMERIC, "C");
    // Ties the windows to the installed menu entry, so the desktop shows its icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral(VORNETH_APP_ID));
    // Protocol workers post their notifications; this delivers them on this thread.
    CMessagePump pump;
    return Run();
}
