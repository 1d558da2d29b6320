/*
 * Sets up an SSH port forward to the database and carries client connections through it. open()
 * resolves the SSH address, connects without blocking under one shared deadline and a cancellable
 * RoundTripControl, checks the host key against known_hosts, authenticates, listens on a loopback
 * port and opens the first forward channel. Only then does it start run() on its own thread. That
 * thread polls a stop eventfd, the listening socket, the SSH socket and every accepted client,
 * pairs each client with a channel, and copies bytes both ways. The destructor wakes the thread
 * through the eventfd and joins it before closing the descriptors.
 */
#include "db/SshTunnel.h"

#include "db/ClientSetup.h"
#include "db/Connection.h"
#include "text/Gbk.h"

#include <libssh/libssh.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// Exported by libssh (its known_hosts reader) but left out of its header:
// SSH_OK when the line names `host` (hashed names included).
extern "C" int ssh_known_hosts_parse_line(const char *host, const char *line,
                                          struct ssh_knownhosts_entry **entry);

namespace morvane {

// Owns the libssh session and the not-yet-used first channel; every early return in open() frees
// both through this destructor.
struct SshTunnel::Session {
    ssh_session ssh = nullptr;
    // Opened while the tunnel was set up, for the first connection made
    // through it.
    ssh_channel first = nullptr;
    // Where each forward points: the database host and port, or a Unix socket path on the SSH
    // host.
    ForwardTarget target;

    // The channel is freed before the session it belongs to is disconnected and freed.
    ~Session()
    {
        if (first) ssh_channel_free(first);
        if (ssh) {
            ssh_disconnect(ssh);
            ssh_free(ssh);
        }
    }
};

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kDefaultSshPort = 22;

// libssh takes and returns UTF-8, while the program's text is GBK; these two helpers convert at
// every boundary.
std::string utf8(const Text &gbk)
{
    return gbkToUtf8(gbk);
}

Text gbk(const std::string &utf8)
{
    return utf8ToGbk(utf8);
}

// Waits for the session's socket (or a short while before it has one);
// false when `control` was cancelled or the deadline passed, with `result`
// saying which.
bool awaitSsh(ssh_session ssh, const RoundTripControl &control, Clock::time_point deadline,
              ConnectResult &result)
{
    // Cancellation is checked before the deadline, so a cancel is never reported as a timeout.
    if (control.cancelled()) {
        result.failure = ConnectFailure::Cancelled;
        result.reason = "连接已取消"_gbk;
        return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
        result.failure = ConnectFailure::Timeout;
        result.reason = "连接SSH主机超时"_gbk;
        return false;
    }
    // Wakes on the cancel descriptor or on SSH input. Before the session has a socket ssh_get_fd
    // is negative, so only the cancel descriptor is polled. Returning true after a plain poll
    // timeout simply lets the caller retry its call.
    pollfd fds[2] = {};
    fds[0].fd = control.cancelFd();
    fds[0].events = POLLIN;
    fds[1].fd = ssh_get_fd(ssh);
    fds[1].events = POLLIN;
    // libssh may also wait to write; a short wait keeps that moving.
    ::poll(fds, fds[1].fd >= 0 ? 2 : 1, int(std::min<long long>(left, 20)));
    return true;
}

// The library's own message goes into detail only when a session is passed.
void fail(ConnectResult &result, ConnectFailure failure, const Text &reason, ssh_session ssh = nullptr)
{
    result.failure = failure;
    result.reason = reason;
    if (ssh) result.detail = gbk(ssh_get_error(ssh));
}

// "host[:port]" (IPv6 in brackets) of the SSH host.
bool sshAddress(const Text &text, std::string &host, unsigned &port)
{
    const ServerAddress address = parseServerAddress(text);
    // An address that names a local socket, or has no host, is not an SSH host. With no port
    // given, 22 is used.
    if (address.host.empty() || !address.socket.empty()) return false;
    host = utf8(address.host);
    port = address.port ? address.port : kDefaultSshPort;
    return true;
}

// The line of known_hosts that holds another key of the server's key type
// for this host (or, failing that, any key for it); 0 when none is found.
int changedKeyLine(const std::string &file, const std::string &host, unsigned port, ssh_key serverKey)
{
    // known_hosts names a host on a non-default port as "[host]:port", e.g. "[h]:2222"; on port 22
    // it uses the bare host.
    const std::string name = port == kDefaultSshPort ? host : "[" + host + "]:" + std::to_string(port);
    std::ifstream in(file);
    std::string line;
    int number = 0;
    int anyLine = 0;
    // Line numbers count from 1. The first line holding a different key of the same type wins at
    // once; otherwise the first line with any differing key for the host is kept as a fallback.
    while (std::getline(in, line)) {
        ++number;
        ssh_knownhosts_entry *entry = nullptr;
        if (ssh_known_hosts_parse_line(name.c_str(), line.c_str(), &entry) != SSH_OK || !entry) continue;
        const bool sameType = entry->publickey && ssh_key_type(entry->publickey) == ssh_key_type(serverKey);
        const bool sameKey =
            entry->publickey && ssh_key_cmp(entry->publickey, serverKey, SSH_KEY_CMP_PUBLIC) == 0;
        ssh_knownhosts_entry_free(entry);
        if (sameType && !sameKey) return number;
        if (!sameKey && !anyLine) anyLine = number;
    }
    return anyLine;
}

Text fingerprintOf(ssh_key key)
{
    unsigned char *hash = nullptr;
    size_t length = 0;
    // Empty when no hash can be taken; otherwise the SHA-256 fingerprint text, with both library
    // buffers freed here.
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != 0) return {};
    char *text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    ssh_clean_pubkey_hash(&hash);
    Text fingerprint = text ? text : "";
    ssh_string_free_char(text);
    return fingerprint;
}

// Checks the server's key the way ssh does; adds an unknown key the user
// accepted by its fingerprint.
bool checkHostKey(ssh_session ssh, const ConnectOptions &options, const std::string &host, unsigned port,
                  ConnectResult &result)
{
    ssh_key serverKey = nullptr;
    if (ssh_get_server_publickey(ssh, &serverKey) != SSH_OK) {
        fail(result, ConnectFailure::SshFailed, "无法取得SSH主机的密钥"_gbk, ssh);
        return false;
    }
    const std::string file = utf8(knownHostsPath());
    bool ok = false;
    // Only an OK match, or an unknown key whose fingerprint the user accepted and which was
    // written to the file, leaves ok true. Every other case fills result.
    switch (ssh_session_is_known_server(ssh)) {
    case SSH_KNOWN_HOSTS_OK:
        ok = true;
        break;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER: {
        // A changed key is refused outright. The message points at the file and, when found, the
        // line to look at, and the new fingerprint is returned for display.
        const int line = changedKeyLine(file, host, port, serverKey);
        Text where = gbk(file);
        if (line > 0) where += " 第 "_gbk + std::to_string(line) + " 行"_gbk;
        fail(result, ConnectFailure::SshHostKeyChanged,
             "SSH主机的密钥与 "_gbk + where + " 记下的不同，可能有人冒充该主机，连接被拒绝"_gbk);
        result.fingerprint = fingerprintOf(serverKey);
        break;
    }
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND: {
        const Text fingerprint = fingerprintOf(serverKey);
        // An empty fingerprint never matches. On a match the key is appended to known_hosts, and a
        // failed write fails the connect.
        if (!fingerprint.empty() && fingerprint == options.acceptedHostKey) {
            ok = ssh_session_update_known_hosts(ssh) == SSH_OK;
            if (!ok) fail(result, ConnectFailure::SshFailed, "无法写入 "_gbk + gbk(file), ssh);
            break;
        }
        // The fingerprint and host name go back so the user can accept the key and connect again
        // with acceptedHostKey set.
        fail(result, ConnectFailure::SshHostKeyUnknown, "SSH主机的密钥未知"_gbk);
        result.fingerprint = fingerprint;
        result.sshHost = gbk(port == kDefaultSshPort ? host : "[" + host + "]:" + std::to_string(port));
        break;
    }
    case SSH_KNOWN_HOSTS_ERROR:
        fail(result, ConnectFailure::SshFailed, "无法检查SSH主机的密钥"_gbk, ssh);
        break;
    }
    // The server key is freed on every path through the switch.
    ssh_key_free(serverKey);
    return ok;
}

// Opens a forward on the session; SSH_AGAIN is waited out.
template <typename Call>
int untilDone(ssh_session ssh, const RoundTripControl &control, Clock::time_point deadline,
              ConnectResult &result, int again, Call call)
{
    // Repeats the same call while it answers `again`. When the wait fails it returns `again` with
    // result.failure set, so callers test result.failure before the return code.
    for (;;) {
        const int rc = call();
        if (rc != again) return rc;
        if (!awaitSsh(ssh, control, deadline, result)) return again;
    }
}

int openForward(ssh_channel channel, const ForwardTarget &target, unsigned localPort)
{
    if (!target.socket.empty())
        return ssh_channel_open_forward_unix(channel, utf8(target.socket).c_str(), "127.0.0.1",
                                             int(localPort));
    return ssh_channel_open_forward(channel, utf8(target.host).c_str(), int(target.port), "127.0.0.1",
                                    int(localPort));
}

Text targetText(const ForwardTarget &target)
{
    return target.socket.empty() ? target.host + ":" + std::to_string(target.port) : target.socket;
}

void configureSsh(ssh_session ssh, const ConnectOptions &options, const std::string &host, unsigned port,
                  unsigned timeoutSeconds)
{
    const std::string knownHosts = utf8(knownHostsPath());
    // libssh reads these options through pointers, so each value is held in a local of the type it
    // expects.
    const long timeout = long(timeoutSeconds);
    const int sshPort = int(port);
    const int processConfig = 0;
    ssh_options_set(ssh, SSH_OPTIONS_HOST, host.c_str());
    ssh_options_set(ssh, SSH_OPTIONS_PORT, &sshPort);
    if (!options.sshUser.empty()) ssh_options_set(ssh, SSH_OPTIONS_USER, utf8(options.sshUser).c_str());
    ssh_options_set(ssh, SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str());
    ssh_options_set(ssh, SSH_OPTIONS_TIMEOUT, &timeout);
    // Only what the settings say: no ~/.ssh/config to surprise the user.
    ssh_options_set(ssh, SSH_OPTIONS_PROCESS_CONFIG, &processConfig);
    const int quiet = SSH_LOG_NOLOG;
    ssh_options_set(ssh, SSH_OPTIONS_LOG_VERBOSITY, &quiet);
    // Non-blocking from here, so connect, authentication and forwarding return SSH_AGAIN and each
    // wait can check cancellation and the deadline.
    ssh_set_blocking(ssh, 0);
}

// Connects and checks the host's key; false with `result` saying why.
bool connectSsh(ssh_session ssh, const ConnectOptions &options, const std::string &host, unsigned port,
                const RoundTripControl &control, Clock::time_point deadline, ConnectResult &result)
{
    const int rc = untilDone(ssh, control, deadline, result, SSH_AGAIN, [&] { return ssh_connect(ssh); });
    // Checked before rc, because a cancel or timeout leaves rc at SSH_AGAIN.
    if (result.failure != ConnectFailure::None) return false;
    if (rc != SSH_OK) {
        fail(result, ConnectFailure::SshFailed, "无法连接SSH主机："_gbk + gbk(ssh_get_error(ssh)), ssh);
        return false;
    }
    return checkHostKey(ssh, options, host, port, result);
}

bool authenticate(ssh_session ssh, const ConnectOptions &options, const RoundTripControl &control,
                  Clock::time_point deadline, ConnectResult &result)
{
    ssh_key key = nullptr;
    // With a key file, sshPassword serves as the key's passphrase (none when empty); without one,
    // it is the login password.
    const std::string secret = utf8(options.sshPassword);
    if (!options.sshKeyFile.empty()) {
        if (ssh_pki_import_privkey_file(utf8(options.sshKeyFile).c_str(),
                                        secret.empty() ? nullptr : secret.c_str(), nullptr, nullptr,
                                        &key) != SSH_OK) {
            fail(result, ConnectFailure::SshAuthentication, "无法读取SSH私钥文件，或其口令不对"_gbk);
            return false;
        }
    }
    // The same method is retried on each SSH_AUTH_AGAIN: the key file first, then a password, else
    // the agent and default keys.
    const int rc = untilDone(ssh, control, deadline, result, SSH_AUTH_AGAIN, [&] {
        if (key) return ssh_userauth_publickey(ssh, nullptr, key);
        if (!secret.empty()) return ssh_userauth_password(ssh, nullptr, secret.c_str());
        // Neither: the agent and the default keys, as ssh tries them.
        return ssh_userauth_publickey_auto(ssh, nullptr, nullptr);
    });
    // The imported key is freed whether or not authentication succeeded.
    if (key) ssh_key_free(key);
    if (result.failure != ConnectFailure::None) return false;
    if (rc != SSH_AUTH_SUCCESS) {
        fail(result, ConnectFailure::SshAuthentication, "SSH主机不接受该用户名和密码（或私钥）"_gbk, ssh);
        return false;
    }
    return true;
}

// The local end: a loopback port of the system's choosing.
bool listenLocally(int &listenFd, unsigned &localPort, ConnectResult &result)
{
    // Binding to port 0 lets the system pick a free port; getsockname then reads back which one it
    // chose.
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof local;
    if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        ::listen(listenFd, 8) != 0 ||
        ::getsockname(listenFd, reinterpret_cast<sockaddr *>(&local), &length) != 0) {
        fail(result, ConnectFailure::SshFailed, "无法打开本机的转发端口"_gbk);
        // The socket is closed on any failure, leaving listenFd at -1 so the destructor skips it.
        if (listenFd >= 0) ::close(listenFd);
        listenFd = -1;
        return false;
    }
    localPort = ntohs(local.sin_port);
    return true;
}

// Opened now, so a refused forward is reported with the connect.
bool openFirstForward(ssh_session ssh, ssh_channel &first, const ForwardTarget &target, unsigned localPort,
                      const RoundTripControl &control, Clock::time_point deadline, ConnectResult &result)
{
    // On failure the channel stays in session.first, where the Session destructor frees it.
    first = ssh_channel_new(ssh);
    const int rc = untilDone(ssh, control, deadline, result, SSH_AGAIN,
                             [&] { return openForward(first, target, localPort); });
    if (result.failure != ConnectFailure::None) return false;
    if (rc != SSH_OK) {
        fail(result, ConnectFailure::SshForwardRefused,
             "SSH主机拒绝转发到 "_gbk + targetText(target) + "："_gbk + gbk(ssh_get_error(ssh)), ssh);
        return false;
    }
    return true;
}

} // namespace

Text knownHostsPath()
{
    std::string home;
    // HOME is used when set and non-empty; otherwise the home directory comes from the user's
    // passwd entry.
    if (const char *env = std::getenv("HOME"); env && *env) {
        home = env;
    } else if (const passwd *user = getpwuid(getuid())) {
        home = user->pw_dir ? user->pw_dir : "";
    }
    return gbk(home + "/.ssh/known_hosts");
}

std::unique_ptr<SshTunnel> SshTunnel::open(const ConnectOptions &options, const RoundTripControl &control,
                                           unsigned timeoutSeconds, ConnectResult &result)
{
    // libssh writes its warnings to stderr unless told otherwise; the layer
    // logs nothing.
    static const int initialised = (ssh_init(), ssh_set_log_level(SSH_LOG_NOLOG));
    (void)initialised;
    result = {};
    // One deadline covers connect, host-key check, authentication and the first forward together.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    std::string host;
    unsigned port = 0;
    if (!sshAddress(options.sshHost, host, port)) {
        fail(result, ConnectFailure::BadAddress, "SSH主机的地址无效"_gbk);
        return nullptr;
    }

    // The tunnel owns the session from here, so each early nullptr return releases everything
    // built so far.
    std::unique_ptr<SshTunnel> tunnel(new SshTunnel);
    tunnel->m_session = std::make_unique<Session>();
    Session &session = *tunnel->m_session;
    session.target = forwardTarget(options);
    session.ssh = ssh_new();
    if (!session.ssh) {
        fail(result, ConnectFailure::SshFailed, "Out of memory");
        return nullptr;
    }
    ssh_session ssh = session.ssh;
    configureSsh(ssh, options, host, port, timeoutSeconds);
    if (!connectSsh(ssh, options, host, port, control, deadline, result)) return nullptr;
    if (!authenticate(ssh, options, control, deadline, result)) return nullptr;
    if (!listenLocally(tunnel->m_listen, tunnel->m_port, result)) return nullptr;
    if (!openFirstForward(ssh, session.first, session.target, tunnel->m_port, control, deadline, result))
        return nullptr;
    // Created last, once every step has succeeded; the thread takes its stop signal from it.
    tunnel->m_stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The thread holds a raw pointer to the tunnel, which stays valid because the destructor joins
    // the thread before anything else is torn down.
    tunnel->m_thread = std::thread([t = tunnel.get()] { t->run(); });
    return tunnel;
}

SshTunnel::~SshTunnel()
{
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        // Writing any value makes the eventfd readable, which wakes run()'s poll and ends its
        // loop.
        const ssize_t written = ::write(m_stop, &one, sizeof one);
        (void)written;
        m_thread.join();
    }
    if (m_stop >= 0) ::close(m_stop);
    if (m_listen >= 0) ::close(m_listen);
}

namespace {

// One connection made to the local port and the channel that carries it.
struct Pipe {
    int fd = -1;
    ssh_channel channel = nullptr;
    // Holds at most one recv's worth; the client is not read again until the channel has taken all
    // of it.
    std::string toChannel; // read from the client, not yet taken by the channel
    // The client has closed or failed; an EOF has already been sent on the channel.
    bool clientDone = false;
};

void closePipe(Pipe &pipe)
{
    if (pipe.fd >= 0) {
        // Reset rather than closed in order: the client's next statement
        // then fails before it is sent, and the connection is reopened
        // rather than the statement lost.
        const linger reset = {1, 0};
        ::setsockopt(pipe.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(pipe.fd);
        pipe.fd = -1;
    }
    if (pipe.channel) {
        ssh_channel_close(pipe.channel);
        ssh_channel_free(pipe.channel);
        pipe.channel = nullptr;
    }
}

// Sends until everything is written. MSG_NOSIGNAL keeps a closed client from raising SIGPIPE, and
// EINTR is retried; zero or an error fails.
bool sendAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Moves what is waiting in both directions; false when the pipe is done.
bool pump(Pipe &pipe, bool clientReadable)
{
    char buffer[16384];
    // Reads from the client only when the previous data has been handed to the channel completely.
    if (clientReadable && pipe.toChannel.empty() && !pipe.clientDone) {
        const ssize_t n = ::recv(pipe.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            pipe.toChannel.assign(buffer, std::size_t(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            pipe.clientDone = true;
            ssh_channel_send_eof(pipe.channel);
        }
    }
    if (!pipe.toChannel.empty()) {
        // The channel may take only part; the rest stays queued for the next round.
        const int n = ssh_channel_write(pipe.channel, pipe.toChannel.data(), uint32_t(pipe.toChannel.size()));
        if (n == SSH_ERROR) return false;
        pipe.toChannel.erase(0, std::size_t(n));
    }
    // Drains everything the channel holds, because poll cannot see data libssh has already read
    // from its socket.
    for (;;) {
        const int n = ssh_channel_read_nonblocking(pipe.channel, buffer, sizeof buffer, 0);
        if (n > 0) {
            if (!sendAll(pipe.fd, buffer, std::size_t(n))) return false;
            continue;
        }
        if (n < 0) return false;
        break;
    }
    // Either end finishing ends the pipe, after this round's data has been moved.
    if (ssh_channel_is_eof(pipe.channel) || ssh_channel_is_closed(pipe.channel)) return false;
    return !pipe.clientDone;
}

// Takes a connection to the local port and gives it a channel: the first
// one while it is unused, else a new forward.
void acceptPipe(std::vector<Pipe> &pipes, int listenFd, SshTunnel::Session &session, unsigned localPort,
                const std::atomic<bool> &closed)
{
    const int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    Pipe pipe;
    pipe.fd = client;
    // The first channel, opened while the tunnel was set up, is handed to the first client and
    // then cleared.
    if (session.first) {
        pipe.channel = session.first;
        session.first = nullptr;
    } else if (!closed.load()) {
        // Blocking here holds the other connections only for
        // the forward's round trip.
        ssh_channel channel = ssh_channel_new(session.ssh);
        // Blocking only for this call makes the forward open without a retry loop; the session
        // goes back to non-blocking at once.
        ssh_set_blocking(session.ssh, 1);
        if (channel && openForward(channel, session.target, localPort) == SSH_OK) {
            pipe.channel = channel;
        } else if (channel) {
            ssh_channel_free(channel);
        }
        ssh_set_blocking(session.ssh, 0);
    }
    if (pipe.channel) {
        pipes.push_back(std::move(pipe));
    } else {
        ::close(client);
    }
}

// Pumps every pipe, dropping those that are done along with their poll entries.
void pumpPipes(std::vector<Pipe> &pipes, std::vector<pollfd> &fds)
{
    for (std::size_t i = 0; i < pipes.size();) {
        // Entry 3+i belongs to pipe i. A pipe accepted in this round has no entry yet, so it
        // counts as not readable.
        const bool readable = (fds.size() > 3 + i) && (fds[3 + i].revents & (POLLIN | POLLHUP | POLLERR));
        if (pump(pipes[i], readable)) {
            ++i;
            continue;
        }
        closePipe(pipes[i]);
        pipes.erase(pipes.begin() + std::ptrdiff_t(i));
        // The poll entry is removed with its pipe, so the later pipes keep their indexes matched
        // to their entries.
        fds.erase(fds.begin() + std::ptrdiff_t(3 + i));
    }
}

// The SSH host went away: every connection through it is lost.
void dropAll(std::vector<Pipe> &pipes, SshTunnel::Session &session)
{
    // Every pipe is closed, and the unused first channel is freed too, since its session has
    // ended.
    for (Pipe &pipe : pipes)
        closePipe(pipe);
    pipes.clear();
    if (session.first) {
        ssh_channel_free(session.first);
        session.first = nullptr;
    }
}

} // namespace

void SshTunnel::run()
{
    Session &session = *m_session;
    std::vector<Pipe> pipes;
    for (;;) {
        // Layout: 0 is the stop eventfd, 1 the listening socket, 2 the SSH socket (polled only
        // while any channel exists), and 3 onward one entry per pipe. A client is polled for input
        // only while its queue is empty.
        std::vector<pollfd> fds(3 + pipes.size());
        fds[0] = {m_stop, POLLIN, 0};
        fds[1] = {m_listen, POLLIN, 0};
        const bool hasChannels = session.first || !pipes.empty();
        fds[2] = {hasChannels ? ssh_get_fd(session.ssh) : -1, POLLIN, 0};
        for (std::size_t i = 0; i < pipes.size(); ++i)
            fds[3 + i] = {pipes[i].fd, short(pipes[i].toChannel.empty() ? POLLIN : 0), 0};
        // A timeout, since libssh may hold data it has read already.
        const int n = ::poll(fds.data(), fds.size(), 100);
        // Any poll failure other than an interrupted call ends the thread.
        if (n < 0 && errno != EINTR) break;
        if (fds[0].revents) break;

        if (fds[1].revents & POLLIN) acceptPipe(pipes, m_listen, session, m_port, m_closed);
        // Lets libssh process what arrives for the first channel while no client is using it yet.
        if (session.first) ssh_channel_poll(session.first, 0);

        pumpPipes(pipes, fds);
        // Once the SSH host has gone, m_closed makes later accepts close their clients instead of
        // opening forwards.
        if (!ssh_is_connected(session.ssh)) {
            m_closed.store(true);
            dropAll(pipes, session);
        }
    }
    // Reached on stop or a poll failure; every connection still open is closed.
    for (Pipe &pipe : pipes)
        closePipe(pipe);
}

} // namespace morvane
