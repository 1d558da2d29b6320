#include "db/Connection.h"
#include "db/OpenMysql.h"

#include "db/ClientSetup.h"
#include "db/ReservedWords.h"
#include "db/ResultTable.h"
#include "db/SqlScan.h"
#include "db/SshTunnel.h"
#include "text/Gbk.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <poll.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace morvane {

namespace {

struct ConnectionEntry {
    MYSQL *mysql = nullptr;
    Text server;
    Text user;
    Text password;
    // Everything the connection was opened with, for reopening it.
    std::shared_ptr<const ConnectOptions> options;
    // The SSH tunnel the connection runs through, or none.
    std::shared_ptr<SshTunnel> tunnel;
    // Default database chosen through selectDatabase; a reopened connection
    // falls back to it when the server never reported one.
    Text database;
    // The connection speaks utf8mb4: statements go out as UTF-8 and values
    // come back as UTF-8; otherwise both are GBK.
    bool utf8 = false;
    // The server tells this session's default database and state changes
    // after each statement (asked for when the connection opened).
    bool tracking = false;
    // The default database the server last reported, "" for none; valid
    // while schemaKnown.
    Text schema;
    bool schemaKnown = false;
    // The reports were turned off by a statement: the database is unknown.
    bool schemaLost = false;
    // Since it opened, the session took on something a reopened one would
    // not have: a variable, a temporary table, a character set, autocommit.
    bool sessionChanged = false;
    // A statement returned rows that nobody has taken yet. The layer refuses
    // further statements itself: the client library, asked to send one,
    // would forget those rows, and the next storeResult must still get them.
    bool rowsPending = false;
    // An error found by the layer before anything was sent; it wins over the
    // library's text until the next statement goes out.
    Text ownError;
    // The last fetchResultTable gave up because memory ran out.
    bool fetchOutOfMemory = false;
    // The last statement sent, for what a waiter shows while rows arrive.
    Text statement;
    // A round trip on this connection is under way (its work may be running
    // on another thread): nothing else may use the connection meanwhile.
    bool busy = false;
    // That round trip's control, kept up to date when the work reopens the
    // connection.
    std::shared_ptr<RoundTripControl> control;
    // The last round trip was cancelled.
    bool cancelled = false;
    // The session's max_allowed_packet, read when the connection opened; 0
    // when the server did not say.
    std::uint64_t maxPacket = 0;
    // The connection was lost after the last statement went out: the server
    // may have taken it and may still carry it out.
    bool outcomeUnknown = false;
    // Rows of the result being read, for the waiter to show.
    std::shared_ptr<std::atomic<std::uint64_t>> rowsReceived =
        std::make_shared<std::atomic<std::uint64_t>>(0);
};

struct RecordSetEntry {
    MYSQL_RES *result = nullptr;
    bool utf8 = false; // its texts are UTF-8
    // One entry per row, taken once when the result is stored, so a field is
    // read without walking the rows.
    std::vector<MYSQL_ROW> rows;
    std::size_t cursor = 0;
};

// Handles of both kinds come from one counter and are never reused, so a
// freed handle, or one of the other kind, stays unknown.
int g_lastHandle = 0;
std::unordered_map<int, ConnectionEntry> g_connections;
std::unordered_map<int, RecordSetEntry> g_recordSets;

// The program never closes its connection; at exit everything still open is
// closed here (declared after the maps, so it runs before they go), and the
// server sees a clean quit.
void closeAll()
{
    for (auto &[handle, recordSet] : g_recordSets)
        mysql_free_result(recordSet.result);
    g_recordSets.clear();
    // A connection's tunnel goes after it: its quit runs through it.
    for (auto &[handle, connection] : g_connections)
        mysql_close(connection.mysql);
    g_connections.clear();
}
struct CloseAllAtExit {
    ~CloseAllAtExit() { closeAll(); }
} g_closeAllAtExit;

// TLS and SSH need OpenSSL until their connections are closed, and OpenSSL
// cleans up at exit too: closing is registered after it (the first
// mysql_init sets it up), so it runs first.
void closeAllBeforeOpenSslEnds()
{
    static const bool registered = std::atexit(closeAll) == 0;
    (void)registered;
}
unsigned g_connectTimeout = 20;
Text g_connectError;
ConnectResult g_connectResult;

void runInline(const WaitInfo &, const std::function<void()> &work)
{
    work();
}

RoundTripWaiter g_waiter = runInline;

int newHandle()
{
    do {
        g_lastHandle = g_lastHandle == INT_MAX ? 1 : g_lastHandle + 1;
    } while (g_connections.count(g_lastHandle) || g_recordSets.count(g_lastHandle));
    return g_lastHandle;
}

ConnectionEntry *findConnection(int handle)
{
    if (handle == 0) return nullptr;
    auto it = g_connections.find(handle);
    return it == g_connections.end() ? nullptr : &it->second;
}

RecordSetEntry *findRecordSet(int handle)
{
    if (handle == 0) return nullptr;
    auto it = g_recordSets.find(handle);
    return it == g_recordSets.end() ? nullptr : &it->second;
}

const char *orNull(const Text &text)
{
    return text.empty() ? nullptr : text.c_str();
}

using Clock = std::chrono::steady_clock;

// Waits until the socket is ready for what a non-blocking call of the
// client library asked for. Returns the events for its _cont call; -1 when
// `control` was cancelled, -2 when `deadline` passed.
int awaitServer(MYSQL *mysql, int status, const RoundTripControl &control, Clock::time_point deadline)
{
    pollfd fds[2] = {};
    fds[0].fd = int(mysql_get_socket(mysql));
    fds[0].events =
        short(((status & MYSQL_WAIT_READ) ? POLLIN : 0) | ((status & MYSQL_WAIT_WRITE) ? POLLOUT : 0) |
              ((status & MYSQL_WAIT_EXCEPT) ? POLLPRI : 0));
    fds[1].fd = control.cancelFd();
    fds[1].events = POLLIN;
    for (;;) {
        if (control.cancelled()) return -1;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return -2;
        long long wait = left;
        if (status & MYSQL_WAIT_TIMEOUT) wait = std::min<long long>(wait, mysql_get_timeout_value_ms(mysql));
        const int n = ::poll(fds, 2, int(wait));
        if (n < 0 && errno == EINTR) continue;
        if (control.cancelled()) return -1;
        if (n == 0) {
            if (status & MYSQL_WAIT_TIMEOUT) return MYSQL_WAIT_TIMEOUT;
            continue;
        }
        const short got = fds[0].revents;
        int ready = 0;
        if (got & POLLIN) ready |= MYSQL_WAIT_READ;
        if (got & POLLOUT) ready |= MYSQL_WAIT_WRITE;
        if (got & POLLPRI) ready |= MYSQL_WAIT_EXCEPT;
        // An error on the socket: let the library find it out.
        if (got & (POLLERR | POLLHUP | POLLNVAL)) ready |= status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE);
        if (ready) return ready;
    }
}

// A password's bytes as they go out (see ConnectOptions).
Text passwordBytes(const Text &password, bool utf8)
{
    return utf8 ? gbkToUtf8(password) : password;
}

// Sets the library's options on a new connection; where it is to connect.
ClientTarget prepareMysql(MYSQL *mysql, const ConnectOptions &options, unsigned tunnelPort,
                          const char *charset, unsigned timeout, bool expiredPasswordOk)
{
    my_bool reconnect = 0;
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(mysql, MYSQL_OPT_RECONNECT, &reconnect);
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, charset);
    if (expiredPasswordOk) {
        const my_bool yes = 1;
        mysql_options(mysql, MYSQL_OPT_CAN_HANDLE_EXPIRED_PASSWORDS, &yes);
    }
    return setUpClient(mysql, options, tunnelPort);
}

// Runs the connect to its end; false, with the connection closed, when it
// was cancelled or timed out. `connected` is null when the server refused.
bool connectMysql(MYSQL *mysql, const ConnectOptions &options, const ClientTarget &target, unsigned timeout,
                  const RoundTripControl &control, MYSQL *&connected, ConnectResult &out)
{
    const Text password = passwordBytes(options.password, options.passwordUtf8);
    // Connected without blocking, so the wait below watches the cancel
    // signal too; the calls made later on the connection block as usual.
    mysql_options(mysql, MYSQL_OPT_NONBLOCK, nullptr);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeout);
    int status = mysql_real_connect_start(&connected, mysql, target.hasHost ? target.host.c_str() : nullptr,
                                          orNull(options.user), orNull(password), nullptr, target.port,
                                          target.hasSocket ? target.socket.c_str() : nullptr, 0);
    while (status) {
        const int ready = awaitServer(mysql, status, control, deadline);
        if (ready < 0) {
            out.failure = ready == -1 ? ConnectFailure::Cancelled : ConnectFailure::Timeout;
            out.reason = out.detail = ready == -1 ? "连接已取消"_gbk : "连接服务器超时"_gbk;
            // Nothing more is said to a server that is given up on.
            mariadb_cancel(mysql);
            mysql_close(mysql);
            return false;
        }
        status = mysql_real_connect_cont(&connected, mysql, ready);
    }
    return true;
}

// TLS as the options ask for it; false, with the connection closed, when not.
bool tlsAccepted(MYSQL *mysql, const ClientTarget &target, ConnectResult &out)
{
    const char *cipher = mysql_get_ssl_cipher(mysql);
    if (target.requireTls && !cipher) {
        out.failure = ConnectFailure::TlsUnsupported;
        out.reason = out.detail = "服务器不支持加密连接"_gbk;
        mysql_close(mysql);
        return false;
    }
    if (!target.certificateName.empty() && !certificateNames(mysql, target.certificateName)) {
        out.failure = ConnectFailure::CertificateRefused;
        out.reason = "服务器证书被拒绝："_gbk + "服务器证书上的名称与所连主机名不符"_gbk;
        out.detail = "the certificate does not name " + target.certificateName;
        mysql_close(mysql);
        return false;
    }
    out.cipher = cipher ? cipher : "";
    return true;
}

// A new connection object set to `charset`, with no automatic reconnect of
// the library's own (it would reopen without restoring anything). The attempt
// waits for the server in poll(), so `control` can give it up at any moment;
// it gives up by itself after `timeout` seconds. `tunnelPort` is the local
// end of the connection's SSH tunnel, 0 for none.
MYSQL *openMysql(const ConnectOptions &options, unsigned tunnelPort, const char *charset, unsigned timeout,
                 const RoundTripControl &control, ConnectResult *result = nullptr,
                 bool expiredPasswordOk = false)
{
    ConnectResult ignored;
    ConnectResult &out = result ? *result : ignored;
    out = {};
    MYSQL *mysql = mysql_init(nullptr);
    closeAllBeforeOpenSslEnds();
    if (!mysql) {
        out.failure = ConnectFailure::Other;
        out.reason = out.detail = "Out of memory";
        return nullptr;
    }
    const ClientTarget target = prepareMysql(mysql, options, tunnelPort, charset, timeout, expiredPasswordOk);
    MYSQL *connected = nullptr;
    if (!connectMysql(mysql, options, target, timeout, control, connected, out)) return nullptr;
    if (!connected) {
        out = classifyClientError(mysql_errno(mysql), mysql_error(mysql), target.tlsOff);
        mysql_close(mysql);
        return nullptr;
    }
    if (!tlsAccepted(mysql, target, out)) return nullptr;
    return mysql;
}

// The connection's SSH tunnel, when its options ask for one.
bool openTunnel(const ConnectOptions &options, const RoundTripControl &control,
                std::shared_ptr<SshTunnel> &tunnel, ConnectResult &result)
{
    tunnel.reset();
    if (options.sshHost.empty()) return true;
    tunnel = SshTunnel::open(options, control, g_connectTimeout, result);
    return tunnel != nullptr;
}

// A connection of its own with a connection's login: its TLS options and
// through its tunnel.
MYSQL *openLogin(const Login &login, const char *charset, unsigned timeout, const RoundTripControl &control,
                 ConnectResult *result = nullptr)
{
    ConnectOptions plain;
    plain.server = login.server;
    plain.user = login.user;
    plain.password = login.password;
    return openMysql(login.options ? *login.options : plain, login.tunnel ? login.tunnel->localPort() : 0,
                     charset, timeout, control, result);
}

// Asks the server to report the default database and any change of session
// state with every answer; false when it cannot.
bool requestTracking(MYSQL *mysql)
{
    static const char track[] = "set session session_track_schema=1, session_track_state_change=1";
    return mysql_real_query(mysql, track, sizeof track - 1) == 0;
}

// The largest packet the session takes, 0 when it cannot be read.
std::uint64_t readMaxPacket(MYSQL *mysql)
{
    static const char query[] = "select @@max_allowed_packet";
    if (mysql_real_query(mysql, query, sizeof query - 1) != 0) return 0;
    MYSQL_RES *result = mysql_store_result(mysql);
    if (!result) return 0;
    const MYSQL_ROW row = mysql_fetch_row(result);
    const std::uint64_t value = row && row[0] ? std::strtoull(row[0], nullptr, 10) : 0;
    mysql_free_result(result);
    return value;
}

constexpr const char *kGbk = "gbk";
constexpr const char *kUtf8mb4 = "utf8mb4";

const char *charsetOf(const ConnectionEntry &entry)
{
    return entry.utf8 ? kUtf8mb4 : kGbk;
}

// The character set that a "set names gbk" or "set names utf8mb4" statement
// chooses (letter case and blanks around it aside); null for any other
// statement. The layer applies these itself, so that it converts texts
// accordingly and every reopened session gets the same again.
const char *setNamesCharset(const Text &statement)
{
    std::size_t begin = 0;
    std::size_t end = statement.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(statement[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(statement[end - 1])))
        --end;
    const Text bare = statement.substr(begin, end - begin);
    for (const char *charset : {kGbk, kUtf8mb4})
        if (sameAsciiFold(bare, std::string("set names ") + charset)) return charset;
    return nullptr;
}

// A text of the program as this connection sends it: UTF-8, or GBK with
// "?" for what GBK lacks (which the server would store as "?" anyway).
Text toServer(bool utf8, const Text &text)
{
    return utf8 ? gbkToUtf8(text) : withinGbk(text);
}

Text fromServer(bool utf8, std::string_view bytes)
{
    return utf8 ? utf8ToGbk(bytes) : Text(bytes);
}

bool tracked(MYSQL *mysql, enum_session_state_type type, Text *value = nullptr)
{
    const char *data = nullptr;
    std::size_t length = 0;
    if (mysql_session_track_get_first(mysql, type, &data, &length) != 0) return false;
    if (value) value->assign(data ? data : "", data ? length : 0);
    return true;
}

// The next word of the statement from `i` on, in lower case.
Text nextWord(const Text &statement, std::size_t &i)
{
    while (i < statement.size() && std::isspace(static_cast<unsigned char>(statement[i])))
        ++i;
    Text word;
    while (i < statement.size() &&
           (std::isalnum(static_cast<unsigned char>(statement[i])) || statement[i] == '_'))
        word += char(foldAscii(static_cast<unsigned char>(statement[i++])));
    return word;
}

// The statement in lower case with its quoted texts and names blanked out,
// so words are looked for only where the server reads them as such.
// Comments stay: the server runs what stands in "/*! … */".
Text outsideQuotes(const Text &statement)
{
    Text out;
    out.reserve(statement.size());
    for (std::size_t i = 0; i < statement.size();) {
        const SqlPiece piece = sqlPieceAt(statement, i);
        if (piece.kind == SqlPiece::Literal || piece.kind == SqlPiece::Name) {
            out += ' ';
        } else {
            for (std::size_t k = piece.start; k < piece.end; ++k)
                out += char(foldAscii(static_cast<unsigned char>(statement[k])));
        }
        i = piece.end;
    }
    return out;
}

// What the server leaves out of its reports, judged by the statement's
// text (`bare`, from outsideQuotes): user variables (also set by "select
// ... into @v" and inside queries), named locks, table locks, open handlers,
// the next transaction's characteristics and whatever a procedure did.
bool mayChangeStateUnreported(const Text &bare)
{
    std::size_t i = 0;
    const Text first = nextWord(bare, i);
    if (first == "lock" || first == "handler" || first == "call") return true;
    if (first == "set" && nextWord(bare, i) == "transaction") return true;
    if (bare.find(":=") != Text::npos || bare.find("get_lock") != Text::npos) return true;
    for (std::size_t at = bare.find('@'); at != Text::npos; at = bare.find('@', at)) {
        if (at + 1 >= bare.size() || bare[at + 1] != '@') return true;
        at += 2; // a system variable: its changes are reported
    }
    return false;
}

// Takes note of what the server reported after a statement that answered
// with an OK packet (the reports of a result set's end are not read by the
// client library, and those of the statement before would still be shown).
void noteSessionReport(ConnectionEntry &entry, const Text &statement)
{
    if (!entry.tracking) {
        if (!setNamesCharset(statement)) entry.sessionChanged = true;
        return;
    }
    Text schema;
    const bool schemaChanged = tracked(entry.mysql, SESSION_TRACK_SCHEMA, &schema);
    if (schemaChanged) {
        entry.schema = fromServer(entry.utf8, schema);
        entry.schemaKnown = true;
    }
    if (setNamesCharset(statement)) return;
    // A change of the default database comes with a state change of its
    // own; the database is restored on reopening.
    if (tracked(entry.mysql, SESSION_TRACK_SYSTEM_VARIABLES) ||
        (tracked(entry.mysql, SESSION_TRACK_STATE_CHANGE) && !schemaChanged))
        entry.sessionChanged = true;
}

bool selectOn(MYSQL *mysql, bool utf8, const Text &name);

// The server dropped the connection before the statement got there: open it
// again with the same login, character set and the default database the lost
// session had. `error` gets why it could not.
bool reopen(ConnectionEntry &entry, Text &error)
{
    Text database = entry.database;
    if (entry.schemaLost) {
        database.clear();
    } else if (entry.schemaKnown) {
        database = entry.schema;
    } else {
        const char *current = nullptr;
        if (mariadb_get_infov(entry.mysql, MARIADB_CONNECTION_SCHEMA, &current) == 0 && current && *current)
            database = fromServer(entry.utf8, current);
    }

    // The tunnel first: the connection runs through it.
    std::shared_ptr<SshTunnel> tunnel;
    ConnectResult result;
    if (!openTunnel(*entry.options, *entry.control, tunnel, result)) {
        error = result.reason.empty() ? result.detail : result.reason;
        return false;
    }
    MYSQL *fresh = openMysql(*entry.options, tunnel ? tunnel->localPort() : 0, charsetOf(entry),
                             g_connectTimeout, *entry.control, &result);
    if (!fresh) {
        error = result.reason.empty() ? result.detail : result.reason;
        return false;
    }
    // A cancel from here on aims at the fresh session, before the old one
    // is closed.
    entry.control->follow(int(mysql_get_socket(fresh)), mysql_thread_id(fresh));
    entry.tracking = requestTracking(fresh);
    entry.maxPacket = readMaxPacket(fresh);
    mysql_set_character_set(fresh, charsetOf(entry));
    entry.schema.clear();
    entry.schemaKnown = entry.tracking;
    if (!database.empty() && selectOn(fresh, entry.utf8, database)) entry.schema = database;
    entry.sessionChanged = false;
    entry.schemaLost = false;
    mysql_close(entry.mysql);
    entry.mysql = fresh;
    entry.tunnel = tunnel;
    return true;
}

// The lost session held something a reopened one lacks: an open transaction
// or a changed setting.
bool sessionWouldDiffer(const ConnectionEntry &entry)
{
    return entry.sessionChanged ||
           (entry.mysql->server_status & (SERVER_STATUS_IN_TRANS | SERVER_STATUS_IN_TRANS_READONLY)) != 0;
}

// What the server says of a statement ended by "kill query"; a statement
// that 取消 stopped before it was sent reads the same.
constexpr const char *kInterrupted = "Query execution was interrupted";

// Found between statements: the server has closed the connection. A live
// session says nothing unasked, so its socket has nothing to read; a dropped
// one reads as closed, or holds the server's parting error. (Over TLS a
// record may arrive unasked, so there only a closed socket counts.)
bool droppedWhileIdle(MYSQL *mysql)
{
    const int fd = int(mysql_get_socket(mysql));
    if (fd < 0) return true;
    pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return true;
    char byte = 0;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) return true;
    if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    return mysql_get_ssl_cipher(mysql) == nullptr;
}

// The server refuses a packet (the statement and the one byte of its
// command) that is not below its max_allowed_packet, and drops the
// connection; such a statement is not sent.
bool statementTooLong(ConnectionEntry &entry, std::size_t length)
{
    if (entry.maxPacket == 0 || length + 1 < entry.maxPacket) return false;
    entry.ownError = "语句长 "_gbk + std::to_string(length) + " 字节，服务器的 max_allowed_packet 为 "_gbk +
                     std::to_string(entry.maxPacket) + " 字节，容不下这条语句；语句没有发出。"_gbk;
    return true;
}

bool isLostConnection(unsigned error)
{
    return error == CR_SERVER_GONE_ERROR || error == CR_SERVER_LOST || error == CR_SERVER_LOST_EXTENDED;
}

// Sends a statement of `length` bytes with `send`. A connection the server
// dropped while it sat idle is reopened first, and the statement is sent on
// the fresh one unless that session would differ from the lost one: then
// it fails unsent. Once sent, a statement is never sent again: lost under
// it, the server may have taken it, so its outcome is unknown.
template <typename Send> bool sendWithReopen(ConnectionEntry &entry, std::size_t length, Send send)
{
    if (statementTooLong(entry, length)) return false;
    if (droppedWhileIdle(entry.mysql)) {
        // Judged before reopening, on the lost session's last status flags.
        const bool differs = sessionWouldDiffer(entry);
        Text error;
        const bool reopened = reopen(entry, error);
        if (entry.control->cancelled()) {
            // 取消 came while the connection was reopened (or gave that up):
            // the statement is not sent.
            entry.ownError = kInterrupted;
            return false;
        }
        if (!reopened) {
            entry.ownError = error.empty() ? Text("Server has gone away") : error;
            return false;
        }
        if (differs) {
            entry.ownError = "与服务器的连接断开后已重连，本语句未执行；未提交的事务和会话设置已丢失"_gbk;
            return false;
        }
        if (statementTooLong(entry, length)) return false;
    }
    if (send(entry.mysql)) return true;
    entry.outcomeUnknown = isLostConnection(mysql_errno(entry.mysql));
    return false;
}

// Runs one statement (or command) of `length` bytes unless rows are still
// pending.
template <typename Send> bool runStatement(ConnectionEntry &entry, std::size_t length, Send send)
{
    entry.outcomeUnknown = false;
    if (entry.rowsPending) {
        // The client library's own words for this error (its table of texts
        // is not exported).
        entry.ownError = "Commands out of sync; you can't run this command now";
        return false;
    }
    entry.ownError.clear();
    return sendWithReopen(entry, length, send);
}

// A procedure call may answer with several results; only the first is
// taken, the rest are read and dropped so the connection stays usable.
void dropFurtherResults(MYSQL *mysql)
{
    while (mysql_more_results(mysql) && mysql_next_result(mysql) == 0) {
        if (MYSQL_RES *result = mysql_store_result(mysql)) mysql_free_result(result);
    }
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The server's lexer reads these as numbers even though every byte could
// belong to a name: 1e5, 12E3x, 0x1F, 0b01.
bool looksLikeNumber(const Text &name)
{
    std::size_t i = 0;
    while (i < name.size() && isDigit(name[i]))
        ++i;
    if (i == 0) return false;
    if (i == name.size()) return true;
    if ((name[i] == 'e' || name[i] == 'E') && i + 1 < name.size() && isDigit(name[i + 1])) return true;
    if (name.size() > 2 && name[0] == '0' && i == 1) {
        const char kind = name[1];
        const char next = name[2];
        if (kind == 'x' && std::isxdigit(static_cast<unsigned char>(next))) return true;
        if (kind == 'b' && (next == '0' || next == '1')) return true;
    }
    return false;
}

// A GBK character whose second byte is ASCII punctuation (@ [ \ ] ^ _ ` { | } ~):
// the server refuses it in a bare name after a dot.
bool hasPunctuationTrail(const Text &name, std::size_t i)
{
    const unsigned char trail = static_cast<unsigned char>(name[i + 1]);
    return trail == 0x40 || (trail >= 0x5B && trail <= 0x60) || (trail >= 0x7B && trail <= 0x7E);
}

// A four-byte character of the BMP, which reaches a utf8mb4 connection as a
// character the server reads as part of a bare name. One beyond the BMP
// (first byte 0x90 on) is refused in any name; quoted, the server says so
// about that name.
bool isWithinBmp(const Text &name, std::size_t i)
{
    return static_cast<unsigned char>(name[i]) < 0x90;
}

bool isPlainName(const Text &name)
{
    if (name.empty() || looksLikeNumber(name) || isReservedWord(name)) return false;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t n = charLength(name, i);
        const char c = name[i];
        const bool plain = (n == 2 && !hasPunctuationTrail(name, i)) || (n == 4 && isWithinBmp(name, i)) ||
                           (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_' ||
                           c == '$';
        if (!plain) return false;
        i += n;
    }
    return true;
}

// Makes `name` the default database. The server's own command for it takes
// a GBK character whose second byte is a backquote for the end of a quoted
// name when more follows it, and finds no such database; a "use" statement
// with the name quoted reaches it. UTF-8 has no such bytes.
bool selectOn(MYSQL *mysql, bool utf8, const Text &name)
{
    if (utf8) return mysql_select_db(mysql, gbkToUtf8(name).c_str()) == 0;
    bool backquoteTrail = false;
    for (std::size_t i = 0; i < name.size() && !backquoteTrail;) {
        const std::size_t n = charLength(name, i);
        backquoteTrail = n > 1 && name[i + 1] == '`';
        i += n;
    }
    if (!backquoteTrail) return mysql_select_db(mysql, withinGbk(name).c_str()) == 0;
    const Text use = withinGbk("use " + sqlName(name));
    return mysql_real_query(mysql, use.data(), use.size()) == 0;
}

// What the client library's escaping does for a GBK connection: the bytes of
// a double-byte character are copied as they are, so a second byte 0x5C is
// never escaped.
Text escapeGbk(const Text &value)
{
    Text out;
    out.reserve(value.size() + value.size() / 8 + 2);
    for (std::size_t i = 0; i < value.size();) {
        const std::size_t n = charLength(value, i);
        if (n > 1) {
            out.append(value, i, n);
            i += n;
            continue;
        }
        // A lead byte without a valid second byte is escaped, so the server
        // cannot pair it with the backslash of a following escape.
        if (isGbkLead(static_cast<unsigned char>(value[i]))) {
            out += '\\';
            out += value[i++];
            continue;
        }
        switch (const char c = value[i++]) {
        case '\0':
            out += "\\0";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\'':
            out += "\\'";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\x1a':
            out += "\\Z";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool executeOn(ConnectionEntry *entry, const Text &statement);

// Hands the blocking part of a call on `entry` to the waiter; false (and
// nothing done) while another round trip on it is under way.
bool roundTrip(ConnectionEntry &entry, const std::function<void()> &work)
{
    if (entry.busy) return false;
    WaitInfo info;
    info.what = entry.statement;
    info.server = entry.server;
    info.user = entry.user;
    info.password = entry.password;
    info.charset = charsetOf(entry);
    info.options = entry.options;
    info.tunnel = entry.tunnel;
    info.control = std::make_shared<RoundTripControl>();
    info.control->follow(int(mysql_get_socket(entry.mysql)), mysql_thread_id(entry.mysql));
    entry.rowsReceived->store(0, std::memory_order_relaxed);
    info.rowsReceived = entry.rowsReceived;
    entry.control = info.control;
    entry.busy = true;
    g_waiter(info, work);
    entry.busy = false;
    entry.cancelled = info.control->cancelled();
    entry.control.reset();
    return true;
}

} // namespace

void setRoundTripWaiter(RoundTripWaiter waiter)
{
    g_waiter = waiter ? waiter : runInline;
}

RoundTripControl::RoundTripControl() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

RoundTripControl::~RoundTripControl()
{
    if (m_fd >= 0) ::close(m_fd);
}

void RoundTripControl::cancel()
{
    if (m_cancelled.exchange(true) || m_fd < 0) return;
    // The flag alone still stops whatever starts next.
    const std::uint64_t one = 1;
    const ssize_t written = ::write(m_fd, &one, sizeof one);
    (void)written;
}

void RoundTripControl::follow(int socket, unsigned long threadId)
{
    std::lock_guard<std::mutex> lock(m_socketMutex);
    m_socket = socket;
    m_threadId.store(threadId);
}

void RoundTripControl::breakConnection()
{
    std::lock_guard<std::mutex> lock(m_socketMutex);
    if (m_socket >= 0) ::shutdown(m_socket, SHUT_RDWR);
}

bool cancelStatement(const WaitInfo &info, RoundTripControl &stop)
{
    if (info.connecting || !info.control || info.control->threadId() == 0) return false;
    MYSQL *mysql = openLogin(loginOf(info), info.charset.empty() ? kGbk : info.charset.c_str(), 5, stop);
    if (!mysql) return false;
    stop.follow(int(mysql_get_socket(mysql)), mysql_thread_id(mysql));
    // Read only now: the work may have reopened its connection meanwhile.
    const std::string kill = "kill query " + std::to_string(info.control->threadId());
    const bool ok = !stop.cancelled() && mysql_real_query(mysql, kill.data(), kill.size()) == 0;
    // Closed only once breakConnection() can no longer reach its socket.
    stop.follow(-1, 0);
    mysql_close(mysql);
    return ok;
}

Text lastConnectError()
{
    return g_connectError;
}

bool connectionLogin(int connection, Login &login)
{
    const ConnectionEntry *entry = findConnection(connection);
    if (!entry) return false;
    login = {entry->server, entry->user, entry->password, entry->options, entry->tunnel};
    return true;
}

unsigned long connectionThreadId(int connection)
{
    const ConnectionEntry *entry = findConnection(connection);
    return entry && entry->mysql ? mysql_thread_id(entry->mysql) : 0;
}

Login loginOf(const WaitInfo &info)
{
    return {info.server, info.user, info.password, info.options, info.tunnel};
}

MYSQL *openSideMysql(const Login &login, unsigned timeout, const RoundTripControl &control, Text &error)
{
    ConnectResult result;
    MYSQL *mysql = openLogin(login, kGbk, timeout, control, &result);
    if (!mysql) error = result.reason.empty() ? result.detail : result.reason;
    return mysql;
}

void setConnectTimeout(unsigned seconds)
{
    g_connectTimeout = seconds;
}

unsigned connectTimeout()
{
    return g_connectTimeout;
}

ConnectResult lastConnectResult()
{
    return g_connectResult;
}

int connect(const Text &server, const Text &user, const Text &password, const Text &charsetChoice)
{
    ConnectOptions options;
    options.server = server;
    options.user = user;
    options.password = password;
    options.passwordUtf8 = charsetChoice != kGbk;
    return connect(options);
}

int connect(const ConnectOptions &options)
{
    WaitInfo info;
    info.connecting = true;
    info.what = options.server;
    info.server = options.server;
    info.user = options.user;
    info.password = options.password;
    info.control = std::make_shared<RoundTripControl>();
    MYSQL *mysql = nullptr;
    std::shared_ptr<SshTunnel> tunnel;
    bool tracking = false;
    std::uint64_t maxPacket = 0;
    ConnectResult result;
    g_waiter(info, [&] {
        if (!openTunnel(options, *info.control, tunnel, result)) return;
        mysql = openMysql(options, tunnel ? tunnel->localPort() : 0, kGbk, g_connectTimeout, *info.control,
                          &result);
        tracking = mysql && requestTracking(mysql);
        if (mysql) maxPacket = readMaxPacket(mysql);
        // An expired password lets the login in, to a session that refuses
        // every statement but SET and setting a new password.
        static const char probe[] = "do 1";
        if (mysql && mysql_real_query(mysql, probe, sizeof probe - 1) != 0 &&
            mysql_errno(mysql) == ER_MUST_CHANGE_PASSWORD) {
            const Text cipher = result.cipher;
            result = classifyClientError(mysql_errno(mysql), mysql_error(mysql), false);
            result.cipher = cipher;
            mysql_close(mysql);
            mysql = nullptr;
        }
    });
    g_connectResult = result;
    g_connectError = result.failure == ConnectFailure::None ? Text() : result.detail;
    if (!mysql) return 0;
    const int handle = newHandle();
    ConnectionEntry entry;
    entry.mysql = mysql;
    entry.server = options.server;
    entry.user = options.user;
    entry.password = options.password;
    entry.options = std::make_shared<const ConnectOptions>(options);
    entry.tunnel = std::move(tunnel);
    entry.tracking = tracking;
    entry.schemaKnown = entry.tracking;
    entry.maxPacket = maxPacket;
    g_connections.emplace(handle, std::move(entry));
    return handle;
}

bool changeExpiredPassword(const ConnectOptions &options, const Text &newPassword)
{
    WaitInfo info;
    info.connecting = true;
    info.what = options.server;
    info.control = std::make_shared<RoundTripControl>();
    ConnectResult result;
    bool changed = false;
    g_waiter(info, [&] {
        std::shared_ptr<SshTunnel> tunnel;
        if (!openTunnel(options, *info.control, tunnel, result)) return;
        MYSQL *mysql = openMysql(options, tunnel ? tunnel->localPort() : 0, kGbk, g_connectTimeout,
                                 *info.control, &result, true);
        if (!mysql) return;
        Text escaped(newPassword.size() * 2 + 1, '\0');
        escaped.resize(
            mysql_real_escape_string(mysql, escaped.data(), newPassword.data(), newPassword.size()));
        const Text statement = "alter user current_user() identified by '" + escaped + "'";
        changed = mysql_real_query(mysql, statement.data(), statement.size()) == 0;
        // MariaDB takes only SET PASSWORD from an expired login (its
        // PASSWORD() hashes for the account's own plugin).
        if (!changed && mysql_errno(mysql) == ER_MUST_CHANGE_PASSWORD) {
            const Text set = "set password = password('" + escaped + "')";
            changed = mysql_real_query(mysql, set.data(), set.size()) == 0;
        }
        // The server's text names no password; the statement is not shown.
        if (!changed) result = classifyClientError(mysql_errno(mysql), mysql_error(mysql), false);
        mysql_close(mysql);
    });
    g_connectResult = result;
    return changed;
}

bool execute(int connection, const Text &statement)
{
    ConnectionEntry *entry = findConnection(connection);
    if (!entry || entry->busy) return false;
    entry->statement = statement;
    bool ok = false;
    roundTrip(*entry, [&] { ok = executeOn(entry, statement); });
    return ok;
}

namespace {

bool executeOn(ConnectionEntry *entry, const Text &statement)
{
    if (const char *charset = setNamesCharset(statement)) {
        // Through the library, so that its escaping follows too.
        const bool ok = runStatement(*entry, statement.size(), [&](MYSQL *mysql) {
            return mysql_set_character_set(mysql, charset) == 0;
        });
        if (ok) entry->utf8 = charset == kUtf8mb4;
        return ok;
    }
    const Text sent = toServer(entry->utf8, statement);
    const bool ok = runStatement(*entry, sent.size(), [&](MYSQL *mysql) {
        return mysql_real_query(mysql, sent.data(), sent.size()) == 0;
    });
    if (ok) {
        entry->rowsPending = mysql_field_count(entry->mysql) > 0;
        const Text bare = outsideQuotes(statement);
        const bool reportsOff = bare.find("session_track") != Text::npos;
        if (reportsOff || mayChangeStateUnreported(bare)) entry->sessionChanged = true;
        if (reportsOff) {
            // The reports may be off from here on: the default database can
            // no longer be followed, so a reopened session starts with none
            // rather than a wrong one.
            entry->tracking = false;
            entry->schemaLost = true;
        }
        if (entry->rowsPending) {
            // The end of a result set carries no report of changed state.
            if (!entry->tracking) entry->sessionChanged = true;
        } else {
            noteSessionReport(*entry, statement);
            dropFurtherResults(entry->mysql);
        }
    }
    return ok;
}

} // namespace

int storeResult(int connection)
{
    ConnectionEntry *entry = findConnection(connection);
    if (!entry || !entry->rowsPending || entry->busy) return 0;
    entry->rowsPending = false;
    MYSQL_RES *result = nullptr;
    roundTrip(*entry, [&] {
        result = mysql_store_result(entry->mysql);
        if (result) dropFurtherResults(entry->mysql);
    });
    if (!result) return 0;
    RecordSetEntry recordSet;
    recordSet.result = result;
    recordSet.utf8 = entry->utf8;
    recordSet.rows.reserve(static_cast<std::size_t>(mysql_num_rows(result)));
    while (MYSQL_ROW row = mysql_fetch_row(result))
        recordSet.rows.push_back(row);
    const int handle = newHandle();
    g_recordSets.emplace(handle, std::move(recordSet));
    return handle;
}

std::uint64_t rowCount(int recordSet)
{
    const RecordSetEntry *entry = findRecordSet(recordSet);
    return entry ? entry->rows.size() : 0;
}

namespace {

bool readCell(const RecordSetEntry &entry, unsigned column, Text &value)
{
    if (entry.rows.empty()) return false;
    // Past the last row, the last row is read.
    const std::size_t row = entry.cursor < entry.rows.size() ? entry.cursor : entry.rows.size() - 1;
    const char *field = entry.rows[row][column];
    // The stored row ends every field with a zero byte, so a value is read up
    // to its first zero byte; NULL reads as the empty text.
    if (entry.utf8)
        value = utf8ToGbk(field ? field : "");
    else
        value.assign(field ? field : "");
    return true;
}

} // namespace

bool readField(int recordSet, const Text &columnName, Text &value)
{
    const RecordSetEntry *entry = findRecordSet(recordSet);
    if (!entry) return false;
    const unsigned columns = mysql_num_fields(entry->result);
    const MYSQL_FIELD *fields = mysql_fetch_fields(entry->result);
    const Text name = entry->utf8 ? gbkToUtf8(columnName) : columnName;
    for (unsigned i = 0; i < columns; ++i) {
        if (fields[i].name_length == name.size() &&
            std::memcmp(fields[i].name, name.data(), name.size()) == 0)
            return readCell(*entry, i, value);
    }
    return false;
}

bool readField(int recordSet, int columnIndex, Text &value)
{
    const RecordSetEntry *entry = findRecordSet(recordSet);
    if (!entry || columnIndex < 0 || unsigned(columnIndex) >= mysql_num_fields(entry->result)) return false;
    return readCell(*entry, unsigned(columnIndex), value);
}

bool nextRow(int recordSet)
{
    RecordSetEntry *entry = findRecordSet(recordSet);
    if (!entry || entry->cursor >= entry->rows.size()) return false;
    ++entry->cursor;
    return true;
}

void freeResult(int recordSet)
{
    auto it = recordSet == 0 ? g_recordSets.end() : g_recordSets.find(recordSet);
    if (it == g_recordSets.end()) return;
    mysql_free_result(it->second.result);
    g_recordSets.erase(it);
}

bool createDatabase(int connection, const Text &name)
{
    return execute(connection, "create database " + name);
}

bool dropDatabase(int connection, const Text &name)
{
    return execute(connection, "drop database " + name);
}

bool selectDatabase(int connection, const Text &name)
{
    ConnectionEntry *entry = findConnection(connection);
    if (!entry || entry->busy) return false;
    entry->statement = "use " + sqlName(name);
    bool ok = false;
    roundTrip(*entry, [&] {
        ok = runStatement(*entry, entry->statement.size(),
                          [&](MYSQL *mysql) { return selectOn(mysql, entry->utf8, name); });
    });
    if (ok) {
        entry->database = name;
        entry->schema = name;
        entry->schemaKnown = true;
    }
    return ok;
}

bool lastError(int connection, Text &text)
{
    const ConnectionEntry *entry = findConnection(connection);
    if (!entry) return false;
    if (!entry->ownError.empty()) {
        text = entry->ownError;
        return true;
    }
    const char *error = mysql_error(entry->mysql);
    if (!error || !*error) return false;
    // The server's messages come in the connection's character set.
    text = fromServer(entry->utf8, error);
    return true;
}

namespace {

FieldKind fieldKind(const MYSQL_FIELD &field)
{
    switch (field.type) {
    case MYSQL_TYPE_BIT:
        return FieldKind::Bit;
    case MYSQL_TYPE_GEOMETRY:
        return FieldKind::Geometry;
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
        // Character set 63 is "binary": bytes, not characters.
        return field.charsetnr == 63 ? FieldKind::Binary : FieldKind::Text;
    default:
        return FieldKind::Text;
    }
}

// Names in the program's text, whatever the connection speaks.
std::vector<ResultField> resultFields(MYSQL_RES *result, bool utf8)
{
    std::vector<ResultField> fields;
    const unsigned count = mysql_num_fields(result);
    const MYSQL_FIELD *described = mysql_fetch_fields(result);
    for (unsigned i = 0; described && i < count; ++i) {
        const MYSQL_FIELD &f = described[i];
        auto text = [utf8](const char *s, unsigned length) {
            return s ? fromServer(utf8, std::string_view(s, length)) : Text();
        };
        fields.push_back({text(f.name, f.name_length), text(f.org_name, f.org_name_length),
                          text(f.org_table, f.org_table_length), text(f.db, f.db_length), fieldKind(f)});
    }
    return fields;
}

std::vector<ResultTable::ColumnType> columnTypes(MYSQL_RES *result)
{
    std::vector<ResultTable::ColumnType> types;
    const MYSQL_FIELD *fields = mysql_fetch_fields(result);
    for (unsigned i = 0; i < mysql_num_fields(result); ++i) {
        const enum_field_types type = fields[i].type;
        if (type == MYSQL_TYPE_FLOAT || type == MYSQL_TYPE_DOUBLE)
            types.push_back(ResultTable::ColumnType::Floating);
        else if (IS_NUM(type) && type != MYSQL_TYPE_NULL)
            types.push_back(ResultTable::ColumnType::Exact);
        else
            types.push_back(ResultTable::ColumnType::Text);
    }
    return types;
}

// `unread` gets the result when memory ran out: the rows taken may be on
// show meanwhile, so they are dropped, and the rest of the rows read off
// the connection, only once this round trip is over.
bool fetchOn(ConnectionEntry *entry, ResultTable &table, MYSQL_RES *&unread)
{
    entry->fetchOutOfMemory = false;
    if (!entry->rowsPending) return false;
    entry->rowsPending = false;
    MYSQL *mysql = entry->mysql;
    MYSQL_RES *result = mysql_use_result(mysql);
    if (!result) return false;
    try {
        table.setColumnCount(int(mysql_num_fields(result)));
        table.setFields(resultFields(result, entry->utf8));
        table.setUtf8(entry->utf8);
        table.setColumnTypes(columnTypes(result));
        std::uint64_t rows = 0;
        while (MYSQL_ROW row = mysql_fetch_row(result)) {
            table.appendRow(row, mysql_fetch_lengths(result));
            entry->rowsReceived->store(++rows, std::memory_order_relaxed);
        }
    } catch (const std::bad_alloc &) {
        entry->fetchOutOfMemory = true;
        entry->ownError = "Out of memory: the result is too large to hold";
        unread = result;
        return false;
    }
    // A transfer broken off midway ends the loop like the last row does.
    const bool ok = mysql_errno(mysql) == 0;
    mysql_free_result(result);
    if (ok) dropFurtherResults(mysql);
    return ok;
}

bool discardOn(ConnectionEntry *entry)
{
    MYSQL_RES *result = mysql_use_result(entry->mysql);
    if (!result) return false;
    std::uint64_t rows = 0;
    while (mysql_fetch_row(result))
        entry->rowsReceived->store(++rows, std::memory_order_relaxed);
    mysql_free_result(result);
    const bool ok = mysql_errno(entry->mysql) == 0;
    if (ok) dropFurtherResults(entry->mysql);
    return ok;
}

} // namespace

bool fetchResultTable(int connection, ResultTable &table)
{
    table.clear();
    ConnectionEntry *entry = findConnection(connection);
    if (!entry || entry->busy) return false;
    bool ok = false;
    MYSQL_RES *unread = nullptr;
    roundTrip(*entry, [&] { ok = fetchOn(entry, table, unread); });
    if (!ok) table.clear();
    // Freeing the result reads the rest off the connection, so it stays
    // usable; done with the rows taken gone, so there is memory to do it.
    if (unread) roundTrip(*entry, [&] { mysql_free_result(unread); });
    return ok;
}

bool fetchRanOutOfMemory(int connection)
{
    const ConnectionEntry *entry = findConnection(connection);
    return entry && entry->fetchOutOfMemory;
}

bool discardResult(int connection)
{
    ConnectionEntry *entry = findConnection(connection);
    if (!entry || !entry->rowsPending || entry->busy) return false;
    entry->rowsPending = false;
    bool ok = false;
    roundTrip(*entry, [&] { ok = discardOn(entry); });
    return ok;
}

bool lastRoundTripCancelled(int connection)
{
    const ConnectionEntry *entry = findConnection(connection);
    return entry && entry->cancelled;
}

bool lastOutcomeUnknown(int connection)
{
    const ConnectionEntry *entry = findConnection(connection);
    return entry && entry->outcomeUnknown;
}

std::int64_t rowsMatched(int connection)
{
    const ConnectionEntry *entry = findConnection(connection);
    if (!entry) return -1;
    const char *info = mysql_info(entry->mysql);
    if (!info) return -1;
    static const char label[] = "Rows matched:";
    const char *at = std::strstr(info, label);
    if (!at) return -1;
    at += sizeof label - 1;
    while (*at == ' ')
        ++at;
    if (!isDigit(*at)) return -1;
    return std::strtoll(at, nullptr, 10);
}

Text sqlName(const Text &name)
{
    if (isPlainName(name)) return name;
    Text quoted;
    quoted.reserve(name.size() + 2);
    quoted += '`';
    bool loneLead = false;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t n = charLength(name, i);
        if (n == 1 && name[i] == '`') quoted += '`';
        loneLead = n == 1 && isGbkLead(static_cast<unsigned char>(name[i]));
        quoted.append(name, i, n);
        i += n;
    }
    // A lead byte left without its second byte at the end would take the
    // closing backquote as one; a blank keeps them apart (the server then
    // refuses the name as invalid GBK).
    if (loneLead) quoted += ' ';
    quoted += '`';
    return quoted;
}

Text sqlNameOrEmpty(const Text &name)
{
    return name.empty() ? name : sqlName(name);
}

Text sqlQualifiedName(const Text &database, const Text &table)
{
    return sqlNameOrEmpty(database) + "." + sqlNameOrEmpty(table);
}

Text sqlValue(int connection, const Text &value)
{
    const ConnectionEntry *entry = findConnection(connection);
    if (!entry) return escapeGbk(value);
    // Escaped in the form the server gets (over gbk, what gbk lacks is "?"
    // already); the escapes are ASCII, so the result converts back to the
    // program's text unchanged otherwise.
    const Text sent = toServer(entry->utf8, value);
    Text out(sent.size() * 2 + 1, '\0');
    const unsigned long n = mysql_real_escape_string(entry->mysql, out.data(), sent.data(), sent.size());
    if (n == static_cast<unsigned long>(-1)) return escapeGbk(value);
    out.resize(n);
    return entry->utf8 ? utf8ToGbk(out) : out;
}

bool setNames(int connection, const Text &choice)
{
    if (choice == kGbk) return execute(connection, "set names gbk");
    if (execute(connection, "set names utf8mb4")) return true;
    // A server without utf8mb4 refuses it; the automatic choice then takes gbk.
    return choice != kUtf8mb4 && execute(connection, "set names gbk");
}

bool speaksUtf8(int connection)
{
    const ConnectionEntry *entry = findConnection(connection);
    return entry && entry->utf8;
}

} // namespace morvane
