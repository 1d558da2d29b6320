// The main of the core's test programs (text, config, db): no window, no
// display. Round trips run on a thread of their own, as they do under the
// program's busy wait, and the caller waits for them.
#include "db/Connection.h"
#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <thread>

namespace {

void waitOffThread(const morvane::WaitInfo &, const std::function<void()> &work)
{
    std::thread([&work] { work(); }).join();
}

} // namespace

int main(int argc, char **argv)
{
    morvane::test::useSandboxServer();
    QCoreApplication app(argc, argv);
    morvane::setRoundTripWaiter(waitOffThread);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
