/*
 * Finds the session that blocks a waiting session, using SideConnection queries against the
 * server's information_schema and performance_schema. findLockBlocker reads the waiter's
 * process-list state. The metadata-lock state leads to metadataLockHolders, with oldestTransaction
 * as a fallback that marks the result inferred; any other state leads to rowLockHolders. Each
 * lookup first queries information_schema (metadata_lock_info, or innodb_lock_waits with
 * innodb_trx) and turns to MySQL 8's performance_schema only when the server reports the table
 * unknown. The first candidate that describe() still finds in the process list fills the returned
 * LockBlocker; if there is none, a default LockBlocker comes back.
 */
#include "db/LockWaits.h"

#include <mysqld_error.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace morvane {

namespace {

std::int64_t toInt(const std::optional<Text> &value)
{
    // A null or empty cell reads as 0; strtoll stops at the first non-digit, so "12abc" gives 12.
    return value && !value->empty() ? std::strtoll(value->c_str(), nullptr, 10) : 0;
}

Text lower(Text text)
{
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool namePart(char c)
{
    // Bytes from 0x80 up count as name characters, so a GBK name is matched as one word.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The statement names the table: its name stands there as a word of its own.
bool mentions(const Text &statement, const Text &name)
{
    if (name.empty()) return false;
    // After each hit the search resumes one byte later. For "t1" in "from t12, t1", the first hit
    // fails because "2" follows it, and the second hit matches.
    for (std::size_t at = statement.find(name); at != Text::npos; at = statement.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        if ((at == 0 || !namePart(statement[at - 1])) &&
            (end == statement.size() || !namePart(statement[end])))
            return true;
    }
    return false;
}

// The first column of every row; false when the statement failed.
bool ids(SideConnection &connection, const Text &statement, std::vector<std::uint64_t> &out)
{
    std::vector<SideRow> rows;
    // Cells that are null, or rows with no cells, are skipped rather than read as id 0.
    if (!connection.query(statement, &rows)) return false;
    for (const SideRow &row : rows)
        if (!row.empty() && row[0]) out.push_back(std::uint64_t(toInt(row[0])));
    return true;
}

bool unknownTable(const SideConnection &connection)
{
    const unsigned e = connection.errorNumber();
    // These codes mean the schema table does not exist on this server. That is the one failure
    // that justifies trying the other server family's tables.
    return e == ER_UNKNOWN_TABLE || e == ER_NO_SUCH_TABLE || e == ER_BAD_TABLE_ERROR;
}

std::vector<std::uint64_t> rowLockHolders(SideConnection &connection, const Text &waiting)
{
    std::vector<std::uint64_t> out;
    // Holders are ordered by transaction start, oldest first. `waiting` is a number formatted by
    // findLockBlocker, so it goes straight into the statement.
    if (ids(connection,
            "select b.trx_mysql_thread_id from information_schema.innodb_lock_waits w "
            "join information_schema.innodb_trx r on r.trx_id = w.requesting_trx_id "
            "join information_schema.innodb_trx b on b.trx_id = w.blocking_trx_id "
            "where r.trx_mysql_thread_id = " +
                waiting + " order by b.trx_started",
            out) ||
        !unknownTable(connection))
        return out;
    // MySQL 8 keeps them in performance_schema.
    ids(connection,
        "select b.processlist_id from performance_schema.data_lock_waits w "
        "join performance_schema.threads r on r.thread_id = w.requesting_thread_id "
        "join performance_schema.threads b on b.thread_id = w.blocking_thread_id "
        "where r.processlist_id = " +
            waiting,
        out);
    return out;
}

// Holders of a metadata lock on a table the waiting statement names, where
// the server says who holds which: MariaDB's metadata_lock_info plugin, or
// MySQL 8's performance_schema. False when neither is there.
bool metadataLockHolders(SideConnection &connection, const Text &waiting, const Text &statement,
                         std::vector<std::uint64_t> &out)
{
    std::vector<SideRow> rows;
    if (connection.query("select thread_id, table_name from information_schema.metadata_lock_info "
                         "where thread_id <> " +
                             waiting + " and table_name <> ''",
                         &rows)) {
        // Both the statement and the table names are lowercased, so the match ignores case.
        // Schemas are not compared, so a table with the same name in another database counts too.
        const Text text = lower(statement);
        for (const SideRow &row : rows) {
            if (row.size() < 2 || !row[0] || !row[1]) continue;
            const auto id = std::uint64_t(toInt(row[0]));
            // A session can hold several locks on the same table, so each id is added once.
            if (mentions(text, lower(*row[1])) && std::find(out.begin(), out.end(), id) == out.end())
                out.push_back(id);
        }
        return true;
    }
    // Any failure other than a missing plugin table gives up here.
    if (!unknownTable(connection)) return false;
    // The waiter's pending locks are joined to granted locks on the same object; <=> lets null
    // schemas match each other.
    return ids(connection,
               "select distinct b.processlist_id from performance_schema.metadata_locks p "
               "join performance_schema.threads pt on pt.thread_id = p.owner_thread_id "
               "join performance_schema.metadata_locks g on g.object_type = p.object_type "
               "and g.object_schema <=> p.object_schema and g.object_name <=> p.object_name "
               "and g.lock_status = 'GRANTED' "
               "join performance_schema.threads b on b.thread_id = g.owner_thread_id "
               "where p.lock_status = 'PENDING' and pt.processlist_id = " +
                   waiting + " and b.processlist_id <> " + waiting,
               out);
}

// The oldest open transaction of another session that is not itself
// waiting for a metadata lock: what most often holds one.
std::vector<std::uint64_t> oldestTransaction(SideConnection &connection, const Text &waiting)
{
    std::vector<std::uint64_t> out;
    // If the query fails, the list stays empty and no holder is found.
    ids(connection,
        "select t.trx_mysql_thread_id from information_schema.innodb_trx t "
        "join information_schema.processlist p on p.id = t.trx_mysql_thread_id "
        "where t.trx_mysql_thread_id <> " +
            waiting + " and coalesce(p.state, '') <> '" + kMetadataLockState +
            "' order by t.trx_started limit 1",
        out);
    return out;
}

// The holder's session as the process list shows it; false when it is gone.
bool describe(SideConnection &connection, LockBlocker &blocker)
{
    const Text id = std::to_string(blocker.id);
    std::vector<SideRow> rows;
    // The running statement is cut to 4096 characters.
    if (!connection.query("select user, host, command, time, left(info, 4096) "
                          "from information_schema.processlist where id = " +
                              id,
                          &rows) ||
        rows.empty() || rows[0].size() < 5)
        return false;
    const SideRow &row = rows[0];
    blocker.user = row[0].value_or(Text());
    blocker.host = row[1].value_or(Text());
    blocker.command = row[2].value_or(Text());
    blocker.seconds = toInt(row[3]);
    blocker.statement = row[4].value_or(Text());
    // transactionAge is set only when this query returns a non-null age, that is, when the session
    // has an InnoDB transaction open; otherwise it keeps its earlier value.
    if (connection.query(
            "select timestampdiff(second, trx_started, now()) from information_schema.innodb_trx "
            "where trx_mysql_thread_id = " +
                id,
            &rows) &&
        !rows.empty() && !rows[0].empty() && rows[0][0])
        blocker.transactionAge = toInt(rows[0][0]);
    return true;
}

} // namespace

LockBlocker findLockBlocker(SideConnection &connection, unsigned long waitingId, const Text &waitingStatement)
{
    LockBlocker blocker;
    // Id 0 is what a waiter reports while still connecting, so there is no session to look up.
    if (waitingId == 0) return blocker;
    const Text waiting = std::to_string(waitingId);
    std::vector<SideRow> rows;
    // When the waiter has left the process list or the query failed, the result is a blocker of
    // kind None.
    if (!connection.query("select state from information_schema.processlist where id = " + waiting, &rows) ||
        rows.empty() || rows[0].empty())
        return blocker;
    const Text state = rows[0][0].value_or(Text());

    std::vector<std::uint64_t> holders;
    LockBlocker::Kind kind = LockBlocker::None;
    if (state == kMetadataLockState) {
        kind = LockBlocker::MetadataLock;
        // A failed or empty lookup falls back to a guess, and `inferred` records that.
        if (!metadataLockHolders(connection, waiting, waitingStatement, holders) || holders.empty()) {
            holders = oldestTransaction(connection, waiting);
            blocker.inferred = true;
        }
    } else {
        holders = rowLockHolders(connection, waiting);
        kind = LockBlocker::RowLock;
    }
    // Candidates are tried in order; one that ended between the queries is skipped, and the next
    // takes its place.
    for (const std::uint64_t id : holders) {
        blocker.id = id;
        if (describe(connection, blocker)) {
            blocker.kind = kind;
            return blocker;
        }
    }
    // A fresh value is returned so that the id of the last candidate tried and the `inferred` flag
    // do not leak into a result that found no blocker.
    return LockBlocker{};
}

} // namespace morvane
