#pragma once
// A connection of its own for work on another thread (the process list, the
// lock lookup): outside the handle table, so it never meets the program's
// connection, whose table only the GUI thread touches. One thread uses it at
// a time; stop() may come from any thread. Errors are values, as everywhere
// in this layer.
#include "db/Connection.h"

#include <optional>
#include <vector>

struct st_mysql;

namespace morvane {

// One row of an answer: a value per column, nullopt for NULL.
using SideRow = std::vector<std::optional<Text>>;

class SideConnection {
public:
    explicit SideConnection(Login login, unsigned connectTimeout = 5);
    ~SideConnection();
    SideConnection(const SideConnection &) = delete;
    SideConnection &operator=(const SideConnection &) = delete;

    // Runs one statement, opening the connection first when it is not open
    // (or the server dropped it); the rows, when it returns any, go to
    // `rows`. False with error() and errorNumber() set on failure.
    bool query(const Text &statement, std::vector<SideRow> *rows = nullptr);
    const Text &error() const { return m_error; }
    unsigned errorNumber() const { return m_errno; }
    // The server's id of this session; 0 while not open.
    unsigned long threadId() const;

    // For good: gives up a connect under way, breaks off a statement that
    // waits for the server, and every later query fails at once.
    void stop();

private:
    bool open();
    void close();

    Login m_login;
    unsigned m_timeout;
    RoundTripControl m_control;
    st_mysql *m_mysql = nullptr;
    Text m_error;
    unsigned m_errno = 0;
};

} // namespace morvane
