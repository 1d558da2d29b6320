/*
 * Reads the login's grants and the server's process list over a side connection, ends a session by
 * id, and cuts a statement down to one display line. readSessions runs "show grants" first to
 * decide allSessions, then one process-list query whose rows become the sessions; if either query
 * fails it returns at once with the connection's error and ok still false.
 */
#include "db/ServerSessions.h"

#include "text/Gbk.h"

#include <cctype>
#include <errmsg.h>
#include <mysqld_error.h>
#include <string>

namespace morvane {

namespace {

// NULL and empty values both read as 0; anything else is parsed as a base-10 integer.
std::int64_t toInt(const std::optional<Text> &value)
{
    if (!value || value->empty()) return 0;
    return std::strtoll(value->c_str(), nullptr, 10);
}

Text upper(Text text)
{
    for (char &c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

bool grantsHoldProcess(const std::vector<Text> &grants)
{
    for (const Text &line : grants) {
        const Text grant = upper(line);
        // Only grants on *.* count. The text between "GRANT " and " ON " is the privilege list,
        // wrapped in commas so that every privilege has a comma on each side.
        if (grant.rfind("GRANT ", 0) != 0) continue;
        const std::size_t on = grant.find(" ON ");
        if (on == Text::npos || grant.compare(on + 4, 3, "*.*") != 0) continue;
        const Text privileges = "," + grant.substr(6, on - 6) + ",";
        if (privileges.find("ALL PRIVILEGES") != Text::npos) return true;
        // A match counts only when a comma stands on both sides once blanks are skipped, so
        // PROCESS inside a longer name is ignored. For example, ",SELECT, PROCESS," finds PROCESS
        // at 9, steps back to the comma at 7 and forward to the one at 16.
        for (std::size_t at = privileges.find("PROCESS"); at != Text::npos;
             at = privileges.find("PROCESS", at + 1)) {
            std::size_t before = at;
            while (before > 0 && privileges[before - 1] == ' ')
                --before;
            std::size_t after = at + 7;
            while (after < privileges.size() && privileges[after] == ' ')
                ++after;
            if (privileges[before - 1] == ',' && privileges[after] == ',') return true;
        }
    }
    return false;
}

SessionList readSessions(SideConnection &connection)
{
    SessionList list;
    std::vector<SideRow> rows;
    // The same rows vector is reused for both queries; query() clears it before filling it.
    if (!connection.query("show grants", &rows)) {
        list.error = connection.error();
        return list;
    }
    std::vector<Text> grants;
    for (const SideRow &row : rows)
        if (!row.empty() && row[0]) grants.push_back(*row[0]);
    list.allSessions = grantsHoldProcess(grants);

    // left() cuts each statement on the server, so at most kStatementShown characters per session
    // cross the wire.
    const Text statement = "select id, user, host, db, command, time, state, left(info, " +
                           std::to_string(kStatementShown) + ") from information_schema.processlist";
    if (!connection.query(statement, &rows)) {
        list.error = connection.error();
        return list;
    }
    list.sessions.reserve(rows.size());
    for (const SideRow &row : rows) {
        // Rows with fewer than eight columns are skipped. NULL columns become empty text or 0.
        if (row.size() < 8) continue;
        ServerSession s;
        s.id = std::uint64_t(toInt(row[0]));
        s.user = row[1].value_or(Text());
        s.host = row[2].value_or(Text());
        s.database = row[3].value_or(Text());
        s.command = row[4].value_or(Text());
        s.seconds = toInt(row[5]);
        s.state = row[6].value_or(Text());
        s.statement = row[7].value_or(Text());
        list.sessions.push_back(std::move(s));
    }
    list.ok = true;
    return list;
}

KillOutcome killSession(SideConnection &connection, std::uint64_t id, bool queryOnly, Text &error)
{
    const Text statement = (queryOnly ? "kill query " : "kill ") + std::to_string(id);
    if (connection.query(statement)) return KillOutcome::Done;
    // A session that had already ended before the kill is reported as Gone rather than Failed.
    if (connection.errorNumber() == ER_NO_SUCH_THREAD) return KillOutcome::Gone;
    error = connection.error();
    return KillOutcome::Failed;
}

Text statementFirstLine(const Text &statement, int limit)
{
    std::size_t begin = 0;
    while (begin < statement.size() && std::isspace(static_cast<unsigned char>(statement[begin])))
        ++begin;
    std::size_t end = statement.find_first_of("\r\n", begin);
    // True only when non-blank text follows the first line break, so a trailing newline on its own
    // adds no ellipsis.
    const bool moreLines = end != Text::npos && statement.find_first_not_of(" \t\r\n", end) != Text::npos;
    if (end == Text::npos) end = statement.size();
    while (end > begin && std::isspace(static_cast<unsigned char>(statement[end - 1])))
        --end;
    Text line;
    int characters = 0;
    std::size_t i = begin;
    // Copies whole characters as charLength measures them, so a double-byte character is never
    // split, and limit counts characters rather than bytes. For example, "  select 1\n from t"
    // gives "select 1…".
    for (; i < end && characters < limit; ++characters) {
        const std::size_t n = charLength(statement, i);
        line.append(statement, i, n);
        i += n;
    }
    if (i < end || moreLines) line += "…"_gbk;
    return line;
}

} // namespace morvane
