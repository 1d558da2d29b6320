#pragma once
// The server's sessions as the process list shows them, and ending one.
// Run on a SideConnection, so any thread may call these.
#include "db/SideConnection.h"

#include <cstdint>
#include <vector>

namespace morvane {

struct ServerSession {
    std::uint64_t id = 0;
    Text user;
    Text host;
    Text database;
    Text command;
    std::int64_t seconds = 0;
    Text state;
    Text statement; // empty when the session runs none
};

struct SessionList {
    bool ok = false;
    Text error; // why not, when !ok
    // The login holds the PROCESS privilege, so every session is listed;
    // without it the server lists only the login's own.
    bool allSessions = false;
    std::vector<ServerSession> sessions;
};

// At most this much of each statement is fetched: enough for any screen,
// and a 10 MB insert is not copied every two seconds.
constexpr int kStatementShown = 4096;

SessionList readSessions(SideConnection &connection);
// True when the grants listed (one "show grants" line each) give PROCESS
// on every database.
bool grantsHoldProcess(const std::vector<Text> &grants);

enum class KillOutcome { Done, Gone, Failed };
// "kill query <id>" or "kill <id>". Gone when the session had ended
// already; Failed with the server's text in `error` otherwise.
KillOutcome killSession(SideConnection &connection, std::uint64_t id, bool queryOnly, Text &error);

// The first line of a statement, cut to `limit` characters with "…", for
// one line of a question or a label.
Text statementFirstLine(const Text &statement, int limit = 80);

} // namespace morvane
