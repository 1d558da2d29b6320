#pragma once
// The only road to the server: a thin layer over MariaDB Connector/C that
// works with opaque handles. A zero, unknown or freed handle is "none" and
// every operation accepts it without effect. Nothing here shows UI, throws
// or logs; failures are return values, their texts come from lastError().
#include "db/ConnectOptions.h"
#include "db/ConnectResult.h"
#include "text/Text.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace morvane {

class ResultTable;
class SshTunnel;

// Seconds a connection attempt waits for a server that does not answer:
// 20 unless changed (tests shorten it).
void setConnectTimeout(unsigned seconds);
unsigned connectTimeout();

// What a waiter needs to stop a round trip while its work runs elsewhere.
// The work keeps it up to date: a connection reopened in the middle of a
// round trip is the one a cancel then aims at.
class RoundTripControl {
public:
    RoundTripControl();
    ~RoundTripControl();
    RoundTripControl(const RoundTripControl &) = delete;
    RoundTripControl &operator=(const RoundTripControl &) = delete;

    // From now on no statement and no connect attempt of this round trip
    // starts, and a connect attempt under way is given up at once. Safe
    // from any thread.
    void cancel();
    bool cancelled() const { return m_cancelled.load(); }
    // Becomes readable once cancel() was called (for poll()).
    int cancelFd() const { return m_fd; }

    // The server's id of the connection the work uses; 0 while connecting.
    unsigned long threadId() const { return m_threadId.load(); }
    // Called by the work when it uses another connection.
    void follow(int socket, unsigned long threadId);
    // Shuts the connection's socket, so the statement on it fails at once
    // as a lost connection (the next one reopens it). Safe from any thread.
    void breakConnection();

private:
    std::atomic<bool> m_cancelled{false};
    std::atomic<unsigned long> m_threadId{0};
    std::mutex m_socketMutex; // a socket is never shut after it was closed
    int m_socket = -1;
    int m_fd = -1;
};

// Every call below that waits on the server hands its blocking part to the
// round-trip waiter as `work`. The default runs it at once; a program with a
// window installs one that runs it on another thread and keeps the window
// alive meanwhile. Either way the call returns only after `work` ran, so
// callers see their results as before.
struct WaitInfo {
    // Connecting, or a statement on an open connection.
    bool connecting = false;
    // What runs: the statement as sent, or the server connected to.
    Text what;
    // The login, for the short second connection that cancels a statement.
    Text server;
    Text user;
    Text password;
    Text charset; // the connection's character set, for that one too
    // How the work's connection was opened (TLS, the tunnel), for that
    // second connection.
    std::shared_ptr<const ConnectOptions> options;
    std::shared_ptr<SshTunnel> tunnel;
    // Where the work stands, to stop it.
    std::shared_ptr<RoundTripControl> control;
    // Rows received so far while a result is read (updated as they come).
    std::shared_ptr<const std::atomic<std::uint64_t>> rowsReceived;
};
using RoundTripWaiter = void (*)(const WaitInfo &info, const std::function<void()> &work);
void setRoundTripWaiter(RoundTripWaiter waiter);
// Asks the server, over a connection of its own with the same login, to end
// the statement that runs for `info`; blocks while it does. Cancelling
// `stop` gives up the connect, and its breakConnection() the kill itself.
// Safe from any thread.
bool cancelStatement(const WaitInfo &info, RoundTripControl &stop);
// Why the last connect returned 0.
Text lastConnectError();
// What came of the last connect or changeExpiredPassword: why it failed,
// or the TLS cipher of the connection it opened.
ConnectResult lastConnectResult();

// The login a connection was opened with, for a connection of its own on
// another thread; false for an unknown handle.
struct Login {
    Text server;
    Text user;
    Text password;
    // TLS and the tunnel, when the connection has them; a connection of
    // its own goes through the same tunnel, which it keeps open.
    std::shared_ptr<const ConnectOptions> options;
    std::shared_ptr<SshTunnel> tunnel;
};
bool connectionLogin(int connection, Login &login);
// The login of the connection a round trip runs on.
Login loginOf(const WaitInfo &info);
// The server's id of the session behind the connection now (a reopen
// changes it); 0 for none.
unsigned long connectionThreadId(int connection);

// connect with the default options: TLS when the server offers it; the
// password goes out as GBK when `charsetChoice` (as setNames takes it) is
// "gbk", else as UTF-8 (see ConnectOptions).
int connect(const Text &server, const Text &user, const Text &password, const Text &charsetChoice = {});
// "set names utf8mb4" or "set names gbk" as `choice` says: the value of the
// setting 连接字符集, "utf8mb4", "gbk", or anything else for automatic
// (utf8mb4 when the server has it, else gbk). False when none was accepted.
//
// A connection starts out speaking GBK. After "set names utf8mb4" (run here
// or through execute) the layer sends every statement as UTF-8 and hands
// every value, name and error text back in the program's text.
bool setNames(int connection, const Text &choice);
// The connection speaks utf8mb4.
bool speaksUtf8(int connection);
// Opens the tunnel when there is one, then the connection through it. A
// login whose password has expired is given up (PasswordExpired): the
// server would refuse every statement on it.
int connect(const ConnectOptions &options);
// Logs in with the expired password in `options` and sets `newPassword`
// with "alter user current_user() identified by ..."; true when the server
// took it. The connection used is closed again.
bool changeExpiredPassword(const ConnectOptions &options, const Text &newPassword);
// A connection the server dropped while idle is reopened by the next
// statement (its character set, and the default database the server last
// reported), which is then sent only when the lost session held nothing the
// fresh one lacks: no open transaction, no changed setting, variable, lock or
// temporary table. Otherwise the statement fails unsent and lastError says why.
// A statement too long for the session's max_allowed_packet (read when the
// connection opens) fails unsent, the connection untouched. A statement
// that went out is never sent again: when the connection is lost under it,
// lastOutcomeUnknown says so.
bool execute(int connection, const Text &statement);
int storeResult(int connection);
std::uint64_t rowCount(int recordSet);
bool readField(int recordSet, const Text &columnName, Text &value);
bool readField(int recordSet, int columnIndex, Text &value);
bool nextRow(int recordSet);
void freeResult(int recordSet);
bool createDatabase(int connection, const Text &name);
bool dropDatabase(int connection, const Text &name);
bool selectDatabase(int connection, const Text &name);
bool lastError(int connection, Text &text);

// Takes every row of the statement that just ran into `table` in compact
// form, streaming them from the server; false (and `table` empty) when the
// last statement produced no rows or the transfer failed. A result too large
// for memory is dropped whole; fetchRanOutOfMemory() then says so. While a
// waiter runs the transfer elsewhere, the rows that `table` counts so far
// may be read.
bool fetchResultTable(int connection, ResultTable &table);
bool fetchRanOutOfMemory(int connection);
// Reads the rows of the statement that just ran off the connection and drops
// them one by one, holding none; false when there were none or the transfer
// failed.
bool discardResult(int connection);

// The connection's last round trip was cancelled (取消 in its waiter), so
// whatever it failed to bring back may still be there.
bool lastRoundTripCancelled(int connection);

// The last statement went out and the connection was lost before the server
// answered (broken off after 取消, or dropped): the server may have taken it
// and may still carry it out. False once the server answered, and for a
// statement that was not sent.
bool lastOutcomeUnknown(int connection);

// Rows matched by the last UPDATE (from the server's info line); -1 when
// the server did not say.
std::int64_t rowsMatched(int connection);

// A name as it may stand in a statement: unchanged when it is a plain
// identifier (GBK characters included, but not those whose second byte is
// ASCII punctuation; four-byte characters of the BMP too, but not those
// beyond it), else in backquotes with inner backquotes doubled.
Text sqlName(const Text &name);
// sqlName, but an empty name stays empty: the statement reads as typed and
// the server reports what is missing.
Text sqlNameOrEmpty(const Text &name);
// database.table as it may stand in a statement, each part quoted where it
// needs it.
Text sqlQualifiedName(const Text &database, const Text &table);
// The value escaped for use between single quotes on this connection.
Text sqlValue(int connection, const Text &value);

} // namespace morvane
