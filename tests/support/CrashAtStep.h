#pragma once
// Runs a piece of the program in a child process that is killed (SIGKILL)
// after the n-th step of a configuration file replacement, as a crash or a
// kill -9 would stop it there.
#include "config/Settings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace morvane::test {

namespace crashDetail {
inline int g_stepsLeft = 0;
inline void countStep(const char *)
{
    if (--g_stepsLeft == 0) raise(SIGKILL);
}
} // namespace crashDetail

// True when the child was killed at step `step` (from 1); false when `body`
// ran to its end with fewer steps.
inline bool killedAtStep(int step, const std::function<void()> &body)
{
    pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        crashDetail::g_stepsLeft = step;
        setReplaceStepHook(crashDetail::countStep);
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child ended with status " << status;
    return false;
}

} // namespace morvane::test
