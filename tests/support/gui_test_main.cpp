// main() for GoogleTest binaries that need a QApplication. The offscreen
// platform is the default, because CTest lists the tests by running the binary
// without the test's environment.
#include <QApplication>

#include <gtest/gtest.h>

#include "platform/MessagePump.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CMessagePump pump;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
