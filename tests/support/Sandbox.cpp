/*
 * Exports the sandbox server's socket path and TCP port, read from the directory named in
 * MORVANE_SANDBOX_DIR.
 */
#include "support/Sandbox.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace morvane::test {

void useSandboxServer()
{
    const char *dir = std::getenv("MORVANE_SANDBOX_DIR");
    if (!dir) return;
    std::string port;
    std::ifstream(std::string(dir) + "/port") >> port;
    setenv("MYSQL_UNIX_PORT", (std::string(dir) + "/mysqld.sock").c_str(), 1);
    // A missing or empty port file leaves MYSQL_TCP_PORT as it was.
    if (!port.empty()) setenv("MYSQL_TCP_PORT", port.c_str(), 1);
}

} // namespace morvane::test
