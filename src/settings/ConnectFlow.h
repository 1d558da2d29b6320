#pragma once
// Opening the connection from start-up or the settings window, with what
// only the user can answer on the way: whether to trust an SSH host key seen
// for the first time, and a new password when the old one has expired.
#include "db/ConnectOptions.h"
#include "text/Text.h"

namespace morvane {

// The connection settings as stored in section "本地mysql配置".
ConnectOptions readConnectOptions();

struct ConnectOutcome {
    int connection = 0;
    Text cipher; // the TLS cipher in use, empty without TLS
    bool passwordChanged = false;
    Text newPassword; // set when passwordChanged
};

// Connects; on failure shows `failureLine` with the cause on a second line
// (once) and returns no connection.
ConnectOutcome connectAsking(ConnectOptions options, const Text &failureLine);

} // namespace morvane
