// main() for GoogleTest binaries that need a QApplication. The offscreen
// platform is the default, because CTest lists the tests by running the binary
// without the test's environment.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/MessagePump.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program reads vehicle definitions from the user's data folder and
    // keeps its settings in the user's config folder: run outside CTest,
    // which gives folders of its own, a test still never touches the real
    // home's.
    QTemporaryDir dataHome;
    if (qEnvironmentVariableIsEmpty("XDG_DATA_HOME"))
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    QTemporaryDir configHome;
    if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"))
        qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    CMessagePump pump;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
