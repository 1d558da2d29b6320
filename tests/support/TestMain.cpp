// The main of every test program with windows: points the client library at
// the sandbox server that ctest started, runs headless, then runs the
// GoogleTest cases.
#include "app/Translation.h"
#include "support/Sandbox.h"
#include "ui/BusyWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char **argv)
{
    morvane::test::useSandboxServer();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // As the program does, so standard buttons read in Chinese.
    morvane::installQtTranslation();
    // Round trips run off the GUI thread, as in the program.
    morvane::installBusyWait();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
