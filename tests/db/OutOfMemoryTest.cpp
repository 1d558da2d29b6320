// A result too large for memory is dropped whole, said so, and the
// connection stays usable. Runs in a child process with a capped address
// space, so the cap cannot hurt the other tests.
#include "DbTest.h"
#include "db/ResultTable.h"

#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

using namespace morvane;
using namespace morvane::test;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MORVANE_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MORVANE_SHADOW_MEMORY 1
#endif
#endif

namespace {

// AddressSanitizer and ThreadSanitizer reserve terabytes of address space
// for their shadow memory and need more as the program runs, so a cap on
// the address space stops them rather than the fetch.
#ifdef MORVANE_SHADOW_MEMORY
#define SKIP_UNDER_SANITIZER() GTEST_SKIP() << "an address-space cap cannot work under a sanitizer"
#else
#define SKIP_UNDER_SANITIZER() (void)0
#endif

long addressSpaceBytes()
{
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    return pages * sysconf(_SC_PAGESIZE);
}

// The layer's own handling is what is tried: round trips run inline, so no
// busy box (fonts, a thread stack) competes for what the cap leaves.
void fetchUnderACappedAddressSpace()
{
    setRoundTripWaiter(nullptr);
    const int connection = openConnection();
    const rlimit cap{rlim_t(addressSpaceBytes() + (96L << 20)), rlim_t(addressSpaceBytes() + (96L << 20))};
    setrlimit(RLIMIT_AS, &cap);
    // About 300 MB of rows, streamed: far more than the cap leaves.
    if (!execute(connection, "select repeat('x', 1000000) from mysql.seq_1_to_300")) _exit(10);
    ResultTable table;
    if (fetchResultTable(connection, table)) _exit(11);
    if (!fetchRanOutOfMemory(connection) || table.rowCount() != 0) _exit(12);
    if (queryValue(connection, "select 41 + 1") != "42") _exit(13);
    // The next fetch that succeeds clears the flag.
    execute(connection, "select 1");
    if (!fetchResultTable(connection, table) || fetchRanOutOfMemory(connection)) _exit(14);
    _exit(0);
}

// Rows nobody wants are read off the connection without being held.
void discardUnderACappedAddressSpace()
{
    setRoundTripWaiter(nullptr);
    const int connection = openConnection();
    const rlimit cap{rlim_t(addressSpaceBytes() + (96L << 20)), rlim_t(addressSpaceBytes() + (96L << 20))};
    setrlimit(RLIMIT_AS, &cap);
    if (!execute(connection, "select repeat('x', 1000000) from mysql.seq_1_to_300")) _exit(10);
    if (!discardResult(connection)) _exit(11);
    if (queryValue(connection, "select 41 + 1") != "42") _exit(12);
    // Nothing pending: nothing to discard.
    if (discardResult(connection) || discardResult(0)) _exit(13);
    _exit(0);
}

} // namespace

TEST(DiscardResultDeathTest, ATooLargeResultIsDroppedWithoutBeingHeld)
{
    SKIP_UNDER_SANITIZER();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(discardUnderACappedAddressSpace(), ::testing::ExitedWithCode(0), "");
}

TEST(FetchResultTableDeathTest, AResultTooLargeForMemoryIsDroppedAndTheConnectionStaysUsable)
{
    SKIP_UNDER_SANITIZER();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fetchUnderACappedAddressSpace(), ::testing::ExitedWithCode(0), "");
}
