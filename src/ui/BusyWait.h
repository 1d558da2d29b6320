#pragma once
// The round-trip waiter of a program with windows: the server work runs on a
// thread of its own while the GUI thread keeps painting, user input to the
// windows is dropped, and after a moment a small box shows what runs with a
// 取消 button.
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace morvane {

class RoundTripControl;

// Milliseconds without an answer before the box appears.
constexpr int kBusyBoxDelay = 300;

void installBusyWait();

// Work of the program's own that takes a while (writing a file), behind the
// same box: `what` on its first line, the rows done so far of `total` with a
// progress bar below it, and 取消 cancels `control`, which the work watches.
// Returns once the work has ended.
struct LocalWork {
    QString what;
    std::uint64_t total = 0;
    std::shared_ptr<const std::atomic<std::uint64_t>> done;
    std::shared_ptr<RoundTripControl> control;
};
void runLocalWork(const LocalWork &job, const std::function<void()> &work);

} // namespace morvane
