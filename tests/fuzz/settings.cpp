// The configuration file read and rewritten from arbitrary contents: never a
// crash, a write reported stored reads back as written, and a rewrite changes
// no other entry.
#include "config/Settings.h"
#include "FuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace morvane;

namespace {

std::string g_file;

// What reading gives for a value written as `value`: the value itself, at
// most 10239 bytes of it.
Text expectedRead(const Text &value)
{
    return value.substr(0, 10239);
}

void writeFile(const std::string &contents)
{
    std::ofstream(g_file, std::ios::binary | std::ios::trunc) << contents;
}

std::string g_directory;

void removeDirectory()
{
    std::system(("rm -rf '" + g_directory + "'").c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // tmpfs when there is one: every write syncs the file.
    char shm[] = "/dev/shm/morvane-fuzz-XXXXXX";
    char tmp[] = "/tmp/morvane-fuzz-XXXXXX";
    const char *directory = mkdtemp(shm);
    if (!directory) directory = mkdtemp(tmp);
    if (!directory) std::abort();
    g_directory = directory;
    std::atexit(removeDirectory);
    setRunDirectory(g_directory);
    mkdir((g_directory + "/data").c_str(), 0700);
    g_file = configPath();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input input(data, size);
    const Text section = input.text();
    const Text key = input.text();
    const Text value = input.text();
    const Text otherSection = input.text();
    const Text otherKey = input.text();
    const std::string contents = input.rest();

    writeFile(contents);
    const Text before = readSetting(section, key);
    FUZZ_CHECK(before.size() <= 10239);
    const Text otherBefore = readSetting(otherSection, otherKey);
    if (writeSetting(section, key, value)) {
        FUZZ_CHECK(readSetting(section, key) == expectedRead(value));
        // Another entry keeps its value, unless it is the same one (names
        // match ignoring case and the blanks around them).
        const Text otherAfter = readSetting(otherSection, otherKey);
        if (otherAfter != otherBefore) FUZZ_CHECK(otherAfter == expectedRead(value));
        // A second write of the same value changes nothing.
        std::ifstream in(g_file, std::ios::binary);
        std::ostringstream once;
        once << in.rdbuf();
        FUZZ_CHECK(writeSetting(section, key, value));
        std::ifstream again(g_file, std::ios::binary);
        std::ostringstream twice;
        twice << again.rdbuf();
        FUZZ_CHECK(once.str() == twice.str());
    }
    return 0;
}
