// Reaching servers the way an administrator does: a port, IPv6 and socket
// paths in the server box, TLS in its four modes with real certificates, an
// SSH tunnel through a private sshd, accounts that cannot log in and why.
// The TLS server and sshd are started for this program only.
#include "app/CoreDumps.h"
#include "db/ClientSetup.h"
#include "db/Connection.h"
#include "db/ErrorText.h"
#include "db/SideConnection.h"
#include "db/SshTunnel.h"
#include "settings/ConnectFlow.h"
#include "settings/SettingsWindow.h"
#include "support/WindowFixture.h"
#include "ui/BusyWait.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace morvane::test {
namespace {

namespace fs = std::filesystem;

// Filled once by ReachServers::SetUp from the KEY=VALUE lines that reach-servers.sh prints, and
// read only through env(). The keys used below are TLS_PORT, TLS_SOCKET, SSH_PORT, SSH_USER,
// SSH_DIR and CERTS.
std::map<std::string, std::string> g_env;

// A missing key is recorded as a non-fatal failure of the running test, and the lookup returns an
// empty string. The test then goes on and fails on the bad address or path instead of stopping at
// this lookup.
std::string env(const std::string &key)
{
    auto it = g_env.find(key);
    if (it == g_env.end()) ADD_FAILURE() << "no " << key << " from reach-servers.sh";
    return it == g_env.end() ? std::string() : it->second;
}

// Runs the command through the shell and returns everything it wrote to stdout, read in 4096-byte
// chunks. The exit status is not looked at, and a failed popen gives an empty string. Callers that
// also want stderr append "2>&1" themselves, as flush and runClient do.
std::string run(const std::string &command)
{
    std::string out;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        // fread returns 0 at end of file or on error, and that ends the loop; each shorter read
        // appends only the n bytes it got.
        while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// Reads a whole file, including /proc entries such as stat and cmdline. A file that cannot be
// opened yields an empty string.
std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string &path, const std::string &text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

// Empty when MORVANE_SANDBOX_DIR is unset. The paths built from it then begin with "/", for
// example "/mysqld.sock".
std::string sandboxDir()
{
    const char *dir = std::getenv("MORVANE_SANDBOX_DIR");
    return dir ? dir : "";
}

// The sandbox's TCP port is the first whitespace-separated token of its port file; a missing file
// gives an empty string.
std::string sandboxPort()
{
    std::string port;
    std::ifstream(sandboxDir() + "/port") >> port;
    return port;
}

// Starts the servers before the first test and stops them after the last;
// HOME points into the run's folder, so ~/.ssh/known_hosts is the test's.
class ReachServers : public ::testing::Environment {
public:
    // Each output line is split at its first '=' and lines without one are skipped. If a key
    // appears twice, the later value wins.
    void SetUp() override
    {
        const std::string out =
            run(std::string(MORVANE_REACH_SERVERS) + " start " + MORVANE_REACH_DIR + " 2>&1");
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            const auto eq = line.find('=');
            if (eq != std::string::npos) g_env[line.substr(0, eq)] = line.substr(eq + 1);
        }
        // Both ports must be present, or none of the tunnel and TLS tests can run. The script's
        // whole output is shown so the cause of its failure can be read.
        ASSERT_TRUE(g_env.count("TLS_PORT") && g_env.count("SSH_PORT")) << "reach-servers.sh failed:\n"
                                                                        << out;
        // HOME is replaced by an emptied folder on every run, with overwrite set in setenv. The
        // known_hosts path therefore starts absent, and the host-key tests control its content
        // completely.
        const std::string home = std::string(MORVANE_REACH_DIR) + "/home";
        fs::remove_all(home);
        fs::create_directories(home);
        setenv("HOME", home.c_str(), 1);
    }
    // Stops both servers through the same script and folder that SetUp started them with.
    void TearDown() override { run(std::string(MORVANE_REACH_SERVERS) + " stop " + MORVANE_REACH_DIR); }
};
// Registered during static initialization, before main runs the tests; gtest takes ownership of
// the environment object.
const auto *const g_servers = ::testing::AddGlobalTestEnvironment(new ReachServers);

// knownHostsPath yields GBK text. It is turned into UTF-8 here so it can be used for file
// operations and compared with messages that are also UTF-8.
std::string knownHosts()
{
    return gbkToUtf8(knownHostsPath());
}

// The TLS server on IPv4 loopback. Its certificate passes verification under this address, while
// "localhost" with the same port fails the name check.
std::string tlsServer()
{
    return "127.0.0.1:" + env("TLS_PORT");
}

// Paths under the folder the script names CERTS: ca.pem, other-ca.pem, server.pem, expired.pem and
// served.pem, the file the TLS server loads.
std::string certificate(const char *name)
{
    return env("CERTS") + "/" + name;
}

// ConnectOptions holds GBK text, so the server and CA path are converted from UTF-8. User and
// password are stored as given; the ones used here are ASCII. With no arguments for it, TLS is
// Preferred.
ConnectOptions options(const std::string &server, const std::string &user, const std::string &password,
                       TlsMode tls = TlsMode::Preferred, const std::string &ca = {})
{
    ConnectOptions o;
    o.server = utf8ToGbk(server);
    o.user = user;
    o.password = password;
    o.tls = tls;
    o.caFile = utf8ToGbk(ca);
    return o;
}

// The tunnel's settings: the test's sshd, logged in with the plain key.
ConnectOptions tunnelled(const std::string &server, const std::string &user = "root")
{
    // The database password is left empty, and so is sshPassword, which means the SSH login uses
    // the key file alone. Tests that want a password or passphrase set it afterwards.
    ConnectOptions o = options(server, user, "");
    o.sshHost = "127.0.0.1:" + env("SSH_PORT");
    o.sshUser = env("SSH_USER");
    o.sshKeyFile = env("SSH_DIR") + "/user_key";
    return o;
}

// Copies the script's known_hosts over the test HOME's file, so the tunnel finds the sshd's host
// key already trusted.
void trustTheSshHost()
{
    writeFile(knownHosts(), readFile(env("SSH_DIR") + "/known_hosts"));
}

// The second line of a failure as the user reads it (UTF-8).
std::string reason()
{
    // Uses the translated reason when there is one, and otherwise the detail text of the last
    // connect attempt.
    const ConnectResult r = lastConnectResult();
    return gbkToUtf8(r.reason.empty() ? r.detail : r.reason);
}

// A refused statement returns "refused: " followed by the server's error, so an EXPECT_EQ on the
// value shows the cause instead of an empty string. Otherwise it returns field 0 of the stored
// result.
Text valueOf(int connection, const char *statement)
{
    Text value;
    if (!execute(connection, statement)) return "refused: " + serverErrorText(connection, false);
    const int rs = storeResult(connection);
    readField(rs, 0, value);
    freeResult(rs);
    return value;
}

// compare limits the comparison to prefix.size() characters from position 0. A text shorter than
// the prefix compares unequal, so it returns false.
bool startsWith(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Only an explicit, valid port makes an address TCP. A bare or bracketed IPv6 address keeps port
// 0, a leading '/' makes a socket path, and a malformed port keeps the whole text as host.
// Example: "db.example:70000" is above 65535, so it stays host "db.example:70000" with port 0 and
// tcp false.
TEST(ServerText, TakenApart)
{
    struct Case {
        const char *text;
        const char *host;
        unsigned port;
        const char *socket;
        bool tcp;
    } cases[] = {
        {"", "", 0, "", false},
        {"db.example", "db.example", 0, "", false},
        {"db.example:3307", "db.example", 3307, "", true},
        {" 127.0.0.1:13460 ", "127.0.0.1", 13460, "", true},
        {"localhost:3306", "localhost", 3306, "", true},
        {"[::1]:3307", "::1", 3307, "", true},
        {"[fe80::1%eth0]", "fe80::1%eth0", 0, "", false},
        {"::1", "::1", 0, "", false},
        {"2001:db8::7", "2001:db8::7", 0, "", false},
        {"/run/mysqld/mysqld.sock", "", 0, "/run/mysqld/mysqld.sock", false},
        // Not a port: handed over as typed, as before (a host list too).
        {"db.example:x", "db.example:x", 0, "", false},
        {"db.example:70000", "db.example:70000", 0, "", false},
        {"127.0.0.1:13460,", "127.0.0.1:13460,", 0, "", false},
        {"[::1]x", "[::1]x", 0, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const ServerAddress a = parseServerAddress(c.text);
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(a.socket, c.socket);
        EXPECT_EQ(a.tcp, c.tcp);
    }
    // Only the empty text and a bare "localhost" mean the local socket; adding a port, or giving a
    // numeric address, means TCP.
    EXPECT_TRUE(isLocalSocket(parseServerAddress("")));
    EXPECT_TRUE(isLocalSocket(parseServerAddress("localhost")));
    EXPECT_FALSE(isLocalSocket(parseServerAddress("localhost:3306")));
    EXPECT_FALSE(isLocalSocket(parseServerAddress("127.0.0.1")));

    // Each of the four TLS labels survives a round trip through tlsModeFromText and tlsModeText.
    // Empty or unknown text falls back to Preferred.
    for (const char *mode : {"优先", "必须", "验证", "关闭"})
        EXPECT_EQ(gbkToUtf8(tlsModeText(tlsModeFromText(utf8ToGbk(mode)))), mode);
    EXPECT_EQ(tlsModeFromText(""), TlsMode::Preferred);
    EXPECT_EQ(tlsModeFromText("x"), TlsMode::Preferred);
}

// The port each server reports for itself shows which of the two servers answered. Whether a
// cipher was negotiated shows whether TLS was used, including on the TLS server's socket.
TEST(ServerText, EachFormReachesItsServer)
{
    const std::string tlsPort = env("TLS_PORT");
    struct Case {
        std::string server, user, password;
        std::string port; // what the server says its port is
        bool tls;
    } cases[] = {
        {"127.0.0.1:" + sandboxPort(), "root", "", sandboxPort(), false},
        {"[::1]:" + tlsPort, "native", "native-pw", tlsPort, true},
        // A port means TCP, even to "localhost".
        {"localhost:" + tlsPort, "native", "native-pw", tlsPort, true},
        {sandboxDir() + "/mysqld.sock", "root", "", sandboxPort(), false},
        // The server offers TLS on its socket too, and "优先" takes it.
        {env("TLS_SOCKET"), "root", "", tlsPort, true},
    };
    // lastConnectResult describes the most recent connect call, so it is read right after the
    // connect of each case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.server);
        const int connection = connect(options(c.server, c.user, c.password));
        ASSERT_NE(connection, 0) << reason();
        EXPECT_EQ(valueOf(connection, "select @@port"), c.port);
        EXPECT_EQ(!lastConnectResult().cipher.empty(), c.tls);
    }
    // A bare IPv6 address, in brackets or not, takes the default port (the
    // sandbox's, which listens on ::1 too).
    for (const char *server : {"::1", "[::1]"}) {
        SCOPED_TRACE(server);
        const int connection = connect(options(server, "root", ""));
        ASSERT_NE(connection, 0) << reason();
        EXPECT_EQ(valueOf(connection, "select @@port"), sandboxPort());
        // A host starting with "::1:" in the processlist shows that the login really came over
        // IPv6, not over IPv4 loopback.
        EXPECT_EQ(valueOf(connection, "select left(host, 4) from information_schema.processlist "
                                      "where id = connection_id()"),
                  "::1:");
    }
}

// Preferred uses TLS when it is offered. Required insists on TLS but accepts any certificate, so
// wrongName passes. Verified checks both the CA and the host name. Off fails against the TLS
// server's accounts, and a socket is accepted in every mode.
TEST(Tls, EachModeAgainstEachServer)
{
    const std::string sandboxTcp = "127.0.0.1:" + sandboxPort();
    // The same TLS server reached by the name "localhost", which its certificate's name check
    // rejects under Verified.
    const std::string wrongName = "localhost:" + env("TLS_PORT");
    struct Case {
        std::string server, user, password;
        TlsMode mode;
        std::string ca;
        const char *reason; // nullptr: connects
        bool tls;
    } cases[] = {
        {tlsServer(), "native", "native-pw", TlsMode::Preferred, "", nullptr, true},
        {tlsServer(), "native", "native-pw", TlsMode::Required, "", nullptr, true},
        {tlsServer(), "native", "native-pw", TlsMode::Verified, certificate("ca.pem"), nullptr, true},
        {tlsServer(), "native", "native-pw", TlsMode::Verified, certificate("other-ca.pem"),
         "服务器证书被拒绝：服务器证书不是由所选CA证书签发的", false},
        {wrongName, "native", "native-pw", TlsMode::Verified, certificate("ca.pem"),
         "服务器证书被拒绝：服务器证书上的名称与所连主机名不符", false},
        {wrongName, "native", "native-pw", TlsMode::Required, "", nullptr, true},
        {tlsServer(), "native", "native-pw", TlsMode::Verified, certificate("no-such.pem"),
         "服务器证书被拒绝：无法读取CA证书文件", false},
        {tlsServer(), "native", "native-pw", TlsMode::Off, "",
         "用户名或密码错误（或服务器、该账户要求加密连接，而加密连接已关闭）", false},
        // The sandbox offers no TLS.
        {sandboxTcp, "root", "", TlsMode::Preferred, "", nullptr, false},
        {sandboxTcp, "root", "", TlsMode::Off, "", nullptr, false},
        {sandboxTcp, "root", "", TlsMode::Required, "", "服务器不支持加密连接", false},
        {sandboxTcp, "root", "", TlsMode::Verified, certificate("ca.pem"), "服务器不支持加密连接", false},
        // A socket is never refused for lacking TLS.
        {sandboxDir() + "/mysqld.sock", "root", "", TlsMode::Required, "", nullptr, false},
        {sandboxDir() + "/mysqld.sock", "root", "", TlsMode::Verified, certificate("other-ca.pem"), nullptr,
         false},
        {"", "root", "", TlsMode::Verified, "", nullptr, false},
    };
    for (const Case &c : cases) {
        // The trace names server, mode label and CA file, so a failing row can be found among the
        // fifteen cases.
        SCOPED_TRACE(c.server + " " + gbkToUtf8(tlsModeText(c.mode)) + " " + c.ca);
        const int connection = connect(options(c.server, c.user, c.password, c.mode, c.ca));
        if (c.reason) {
            EXPECT_EQ(connection, 0);
            EXPECT_EQ(reason(), c.reason) << gbkToUtf8(lastConnectResult().detail);
            continue;
        }
        ASSERT_NE(connection, 0) << reason();
        const std::string cipher = gbkToUtf8(lastConnectResult().cipher);
        EXPECT_EQ(!cipher.empty(), c.tls);
        // What the connection reports is what the server sees.
        if (c.tls)
            EXPECT_EQ(
                gbkToUtf8(valueOf(connection, "select variable_value from information_schema.session_status "
                                              "where variable_name = 'Ssl_cipher'")),
                cipher);
    }
}

// The server's certificate is swapped for an expired one for this test.
TEST(Tls, AnExpiredCertificateIsRefused)
{
    // Over the socket as root, "flush ssl" makes the TLS server load served.pem again. Empty
    // output, with stderr merged in, means the reload succeeded.
    const std::string flush = "mariadb --no-defaults -uroot -S " + env("TLS_SOCKET") + " -e 'flush ssl' 2>&1";
    // Puts the expired certificate in place of the served one before the reload.
    fs::copy_file(certificate("expired.pem"), certificate("served.pem"),
                  fs::copy_options::overwrite_existing);
    ASSERT_EQ(run(flush), "");
    EXPECT_EQ(connect(options(tlsServer(), "native", "native-pw", TlsMode::Verified, certificate("ca.pem"))),
              0);
    EXPECT_EQ(reason(), "服务器证书被拒绝：服务器证书已过期");
    // Unchecked, the same certificate still encrypts.
    EXPECT_NE(connect(options(tlsServer(), "native", "native-pw", TlsMode::Required)), 0) << reason();
    // Puts the valid certificate back and reloads it, so the tests that follow see a certificate
    // that verifies.
    fs::copy_file(certificate("server.pem"), certificate("served.pem"), fs::copy_options::overwrite_existing);
    ASSERT_EQ(run(flush), "");
    EXPECT_NE(connect(options(tlsServer(), "native", "native-pw", TlsMode::Verified, certificate("ca.pem"))),
              0)
        << reason();
}

TEST(Logins, EachAccountSaysWhy)
{
    // A port where nothing listens: one taken and given back at once.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // Binding to port 0 makes the kernel choose a free port, which getsockname reads back. Closing
    // the socket gives the port up, so nothing listens there for the NoServer case.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(probe);
    const std::string closedPort = std::to_string(ntohs(address.sin_port));

    struct Case {
        std::string server, user, password;
        const char *reason; // nullptr: logs in
        ConnectFailure failure;
    } cases[] = {
        {tlsServer(), "native", "native-pw", nullptr, ConnectFailure::None},
        {tlsServer(), "ed", "ed-pw", nullptr, ConnectFailure::None},
        {tlsServer(), "native", "wrong-pw", "用户名或密码错误", ConnectFailure::AccessDenied},
        {tlsServer(), "ed", "wrong-pw", "用户名或密码错误", ConnectFailure::AccessDenied},
        {tlsServer(), "locked", "locked-pw", "该账户已被锁定", ConnectFailure::AccountLocked},
        {tlsServer(), "expired", "old-pw", "密码已过期，须设置新密码", ConnectFailure::PasswordExpired},
        {"127.0.0.1:" + closedPort, "native", "native-pw", "该地址和端口上没有服务器应答",
         ConnectFailure::NoServer},
        {"no-such-host.invalid", "native", "native-pw", "找不到该服务器主机", ConnectFailure::NoServer},
        {"/nonexistent/mysqld.sock", "root", "", "该地址和端口上没有服务器应答", ConnectFailure::NoServer},
    };
    // The failure kind is checked for every row, including the logins that succeed and must report
    // None.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.server + " " + c.user);
        const int connection = connect(options(c.server, c.user, c.password));
        EXPECT_EQ(lastConnectResult().failure, c.failure) << reason();
        if (c.reason) {
            EXPECT_EQ(connection, 0);
            EXPECT_EQ(reason(), c.reason);
            // The password is in no text about the failure.
            if (!c.password.empty()) {
                EXPECT_EQ(reason().find(c.password), std::string::npos);
                EXPECT_EQ(gbkToUtf8(lastConnectResult().detail).find(c.password), std::string::npos);
            }
        } else {
            ASSERT_NE(connection, 0) << reason();
            // The accounts were created for any host, so current_user() reads as user@%.
            EXPECT_EQ(valueOf(connection, "select current_user()"), c.user + "@%");
        }
    }

    // Too many connections: the server's 10 are taken (root keeps the one
    // spare it has for administrators).
    MYSQL *root = mysql_init(nullptr);
    ASSERT_NE(mysql_real_connect(root, nullptr, "root", nullptr, nullptr, 0, env("TLS_SOCKET").c_str(), 0),
              nullptr)
        << mysql_error(root);
    // With the limit at 10, at most 20 "native" connections are tried before one is turned away.
    ASSERT_EQ(mysql_query(root, "set global max_connections = 10"), 0) << mysql_error(root);
    std::vector<MYSQL *> taken;
    // The loop breaks on the first refusal. The refused handle is the last one pushed, so
    // taken.back() holds its error number.
    for (int i = 0; i < 20; ++i) {
        MYSQL *m = mysql_init(nullptr);
        taken.push_back(m);
        if (!mysql_real_connect(m, nullptr, "native", "native-pw", nullptr, 0, env("TLS_SOCKET").c_str(), 0))
            break;
    }
    EXPECT_EQ(mysql_errno(taken.back()), 1040u);
    // The program's own connect is now refused for the same reason, and reports the server's
    // number unchanged in errorNumber.
    EXPECT_EQ(connect(options(tlsServer(), "native", "native-pw")), 0);
    EXPECT_EQ(reason(), "服务器的连接数已满");
    EXPECT_EQ(lastConnectResult().errorNumber, 1040u);
    // Closes every handle, the refused one as well, before root sets max_connections again.
    for (MYSQL *m : taken)
        mysql_close(m);
    mysql_query(root, "set global max_connections = 151");
    mysql_close(root);
}

// The numbers and texts of MySQL 8 servers, which cannot run here.
TEST(Logins, MysqlEightFailuresSayWhy)
{
    // Client error numbers and texts are fed straight into classifyClientError, with no server at
    // all. The reason is translated, the detail stays exactly the given text, and an unrecognised
    // number (the 2013 case) keeps the text as its reason.
    struct Case {
        unsigned number;
        const char *text;
        ConnectFailure failure;
        const char *reason;
    } cases[] = {
        {3159, "Connections using insecure transport are prohibited while --require_secure_transport=ON.",
         ConnectFailure::TlsRequired, "服务器要求加密连接"},
        {3118, "Access denied for user 'u'@'h'. Account is locked.", ConnectFailure::AccountLocked,
         "该账户已被锁定"},
        {1862,
         "Your password has expired. To log in you must change it using a client that supports expired "
         "passwords.",
         ConnectFailure::PasswordExpired, "密码已过期，须设置新密码"},
        {2061,
         "Authentication plugin 'caching_sha2_password' reported error: Authentication requires secure "
         "connection.",
         ConnectFailure::TlsRequired, "该账户的认证方式要求加密连接"},
        {2059, "Authentication plugin 'x' couldn't be loaded", ConnectFailure::AuthPlugin,
         "无法载入该账户的认证插件：Authentication plugin 'x' couldn't be loaded"},
        {2013, "Lost connection to server at 'handshake: reading initial communication packet'",
         ConnectFailure::Other,
         "Lost connection to server at 'handshake: reading initial communication packet'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        const ConnectResult r = classifyClientError(c.number, c.text, false);
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_EQ(gbkToUtf8(r.reason), c.reason);
        EXPECT_EQ(r.detail, c.text);
    }
}

// MySQL 8's logins: Connector/C's plugins for them load from where
// libmariadb3 keeps them. (No MySQL 8 server runs here to log in to.)
TEST(Logins, MysqlEightPluginsLoad)
{
    // mysql/client_plugin.h's value; that header cannot be included alone.
    constexpr int MYSQL_CLIENT_AUTHENTICATION_PLUGIN = 2;
    // mysql_client_find_plugin returns null when it cannot find or load the named authentication
    // plugin, and mysql_error then says why.
    for (const char *plugin : {"caching_sha2_password", "sha256_password", "client_ed25519"}) {
        SCOPED_TRACE(plugin);
        MYSQL *mysql = mysql_init(nullptr);
        EXPECT_NE(mysql_client_find_plugin(mysql, plugin, MYSQL_CLIENT_AUTHENTICATION_PLUGIN), nullptr)
            << mysql_error(mysql);
        mysql_close(mysql);
    }
}

// Each test gets a started main window. open() queues a script for the next modal dialog and then
// triggers Preferences, so the script runs inside the settings window while it is shown.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { f.start(); }
    void open(std::function<void(SettingsWindow &)> script)
    {
        // The dynamic_cast fails the test if the dialog that opens is not the settings window. An
        // ASSERT in this lambda ends only the lambda.
        f.dialogs.modalScripts.push_back([script](QDialog &dialog) {
            auto *w = dynamic_cast<SettingsWindow *>(&dialog);
            ASSERT_NE(w, nullptr);
            script(*w);
        });
        f.window->preferencesAction->trigger();
    }
    // The combo index is the TlsMode value cast to int, so the combo's order has to follow the
    // enum's order. Index 2, for example, is shown as "验证" and read back as TlsMode::Verified.
    static void fill(SettingsWindow &w, const ConnectOptions &o)
    {
        setText(w.serverBox, o.server);
        setText(w.userBox, o.user);
        setText(w.passwordBox, o.password);
        w.tlsCombo->setCurrentIndex(int(o.tls));
        setText(w.caBox, o.caFile);
        setText(w.sshHostBox, o.sshHost);
        setText(w.sshUserBox, o.sshUser);
        setText(w.sshPasswordBox, o.sshPassword);
        setText(w.sshKeyBox, o.sshKeyFile);
    }
    WindowFixture f;
};

TEST_F(WindowTest, SuccessNamesTheCipherAndSaveKeepsEveryKeyAsTyped)
{
    // fileAnswers are handed out in order: the first to the CA button's file dialog, the second to
    // the SSH key button's.
    f.dialogs.fileAnswers = {certificate("ca.pem"), env("SSH_DIR") + "/user_key"};
    open([&](SettingsWindow &w) {
        fill(w, options("[::1]:" + env("TLS_PORT"), "native", "native-pw"));
        QTest::mouseClick(w.caButton, Qt::LeftButton);
        EXPECT_EQ(gbkToUtf8(getText(w.caBox)), certificate("ca.pem"));
        // Index 2 selects "验证". The settings file then holds "验证", and readConnectOptions gives
        // TlsMode::Verified.
        w.tlsCombo->setCurrentIndex(2);
        QTest::mouseClick(w.testButton, Qt::LeftButton);
        ASSERT_EQ(f.dialogs.messages.size(), 1u);
        // The first check gives a readable failure if the cipher line is missing; the second ties
        // the shown name to the cipher the connection reported.
        EXPECT_TRUE(startsWith(f.dialogs.messages[0], "连接成功\n加密连接：TLS_")) << f.dialogs.messages[0];
        EXPECT_EQ(f.dialogs.messages[0], "连接成功\n加密连接：" + gbkToUtf8(lastConnectResult().cipher));

        // The SSH fields are changed only after the test connect and then saved. The checks below
        // show that each value is stored as typed, including an SSH host that is never contacted.
        QTest::mouseClick(w.sshKeyButton, Qt::LeftButton);
        setText(w.sshHostBox, "bastion.example:2222");
        setText(w.sshUserBox, "ops");
        setText(w.sshPasswordBox, "phrase");
        QTest::mouseClick(w.saveButton, Qt::LeftButton);
    });
    const char *section = "本地mysql配置";
    EXPECT_EQ(f.setting(section, "本地mysql服务器"), "[::1]:" + env("TLS_PORT"));
    EXPECT_EQ(f.setting(section, "加密连接"), "验证");
    EXPECT_EQ(f.setting(section, "CA证书"), certificate("ca.pem"));
    EXPECT_EQ(f.setting(section, "SSH主机"), "bastion.example:2222");
    EXPECT_EQ(f.setting(section, "SSH用户"), "ops");
    EXPECT_EQ(f.setting(section, "SSH密码"), "phrase");
    EXPECT_EQ(f.setting(section, "SSH私钥"), env("SSH_DIR") + "/user_key");
    // readConnectOptions reads the saved section back, which shows that the mode label and the key
    // path also parse as they were stored.
    const ConnectOptions read = readConnectOptions();
    EXPECT_EQ(read.tls, TlsMode::Verified);
    EXPECT_EQ(gbkToUtf8(read.sshKeyFile), env("SSH_DIR") + "/user_key");
}

// TLS and the tunnel open as stored, so that saving keeps them.
TEST(SettingsReach, TlsAndTunnelOpenAsStored)
{
    WindowFixture f;
    f.start();
    // The settings file is written after start(). The window only reads it when it opens, so the
    // fields show these stored values.
    f.writeIni("[本地mysql配置]\r\n本地mysql服务器=\r\n加密连接=验证\r\nCA证书=/etc/ca.pem\r\n"
               "SSH主机=bastion:2222\r\nSSH用户=ops\r\nSSH密码=phrase\r\nSSH私钥=/k\r\n");
    f.dialogs.modalScripts.push_back([&](QDialog &dialog) {
        auto &w = dynamic_cast<SettingsWindow &>(dialog);
        EXPECT_EQ(w.tlsCombo->currentText(), "验证");
        EXPECT_EQ(w.caBox->text(), "/etc/ca.pem");
        EXPECT_EQ(w.sshHostBox->text(), "bastion:2222");
        EXPECT_EQ(w.sshUserBox->text(), "ops");
        EXPECT_EQ(w.sshPasswordBox->text(), "phrase");
        EXPECT_EQ(w.sshKeyBox->text(), "/k");
        // Only the password is changed. The checks after the save show that the TLS and SSH keys,
        // which were never edited, are still stored.
        setText(w.passwordBox, "new-pw");
        QTest::mouseClick(w.saveButton, Qt::LeftButton);
    });
    f.window->preferencesAction->trigger();
    EXPECT_EQ(f.setting("本地mysql配置", "本地mysql密码"), "new-pw");
    EXPECT_EQ(f.setting("本地mysql配置", "加密连接"), "验证");
    EXPECT_EQ(f.setting("本地mysql配置", "SSH主机"), "bastion:2222");
    EXPECT_EQ(f.setting("本地mysql配置", "SSH私钥"), "/k");
}

TEST_F(WindowTest, AnExpiredPasswordIsSetAnewFromTheSettingsWindow)
{
    // A quote and a backslash: the new password goes out escaped.
    const std::string fresh = "n'e\\w-pw";
    // The input dialog's answer becomes the new password that the program sets once the test
    // connect reports it as expired.
    f.dialogs.inputAnswers = {fresh};
    open([&](SettingsWindow &w) {
        fill(w, options(tlsServer(), "expired", "old-pw"));
        QTest::mouseClick(w.testButton, Qt::LeftButton);
        // The new password ends up in the password box, so saving the settings would keep it.
        EXPECT_EQ(gbkToUtf8(getText(w.passwordBox)), fresh);
    });
    ASSERT_EQ(f.dialogs.messages.size(), 2u);
    EXPECT_EQ(f.dialogs.messages[0], "连接失败\n密码已过期，请在下面的输入框中设置新密码");
    EXPECT_TRUE(startsWith(f.dialogs.messages[1], "连接成功\n加密连接："));
    EXPECT_NE(appState().connection, 0);
    EXPECT_EQ(valueOf(appState().connection, "select 1"), "1");
    // A separate connect with the new password works, so the server's account really was changed.
    EXPECT_NE(connect(options(tlsServer(), "expired", fresh)), 0) << reason();
}

TEST(StartupReach, AnExpiredPasswordIsSetAnewAndKept)
{
    // The account expired2 is not the one the settings-window test changed, so this test does not
    // depend on the order the two run in.
    WindowFixture f("[本地mysql配置]\r\n本地mysql服务器=" + tlsServer() +
                    "\r\n本地mysql用户名=expired2\r\n本地mysql密码=old-pw\r\n");
    f.dialogs.inputAnswers = {"kept-pw"};
    f.start();
    EXPECT_EQ(f.dialogs.messages,
              std::vector<std::string>{"mysql连接失败\n密码已过期，请在下面的输入框中设置新密码"});
    // The connection made with the new password is used, so the settings window never opens; the
    // new password is written to the settings file.
    EXPECT_EQ(f.dialogs.modalCount, 0); // connected: no settings window
    EXPECT_NE(appState().connection, 0);
    EXPECT_EQ(f.setting("本地mysql配置", "本地mysql密码"), "kept-pw");
}

TEST(StartupReach, AFailureSaysWhyBeforeTheSettingsWindow)
{
    WindowFixture f("[本地mysql配置]\r\n本地mysql服务器=" + tlsServer() +
                    "\r\n本地mysql用户名=locked\r\n本地mysql密码=locked-pw\r\n");
    f.start();
    // The reason is shown first. modalCount of 1 counts the settings window that opens after the
    // failure.
    EXPECT_EQ(f.dialogs.messages, std::vector<std::string>{"mysql连接失败\n该账户已被锁定"});
    EXPECT_EQ(f.dialogs.modalCount, 1);
}

TEST(Tunnel, ConnectsThroughAKnownHost)
{
    trustTheSshHost();
    // Connects through sshd to the sandbox; the port the server reports shows the forward reached
    // it.
    const int connection = connect(tunnelled("127.0.0.1:" + sandboxPort()));
    ASSERT_NE(connection, 0) << reason();
    EXPECT_EQ(valueOf(connection, "select @@port"), sandboxPort());
    // The server sees the login come from the SSH host.
    EXPECT_EQ(valueOf(connection, "select substring_index(host, ':', 1) from information_schema.processlist "
                                  "where id = connection_id()"),
              "127.0.0.1");
    // A socket path on the SSH host is forwarded too, and the settings'
    // "localhost" means the SSH host's own server.
    ConnectOptions o = tunnelled(env("TLS_SOCKET"));
    EXPECT_NE(connect(o), 0) << reason();
    // "localhost" with a port is resolved on the SSH host, and TLS goes through the forward; the
    // non-empty cipher shows it was used.
    o = tunnelled("localhost:" + env("TLS_PORT"), "native");
    o.password = "native-pw";
    o.tls = TlsMode::Required;
    EXPECT_NE(connect(o), 0) << reason();
    EXPECT_FALSE(lastConnectResult().cipher.empty());

    // "验证" through the tunnel: the certificate must name the server box's
    // host, not the tunnel's local end.
    struct Case {
        std::string server;
        std::string ca;
        const char *reason; // nullptr: connects
    } cases[] = {
        {"127.0.0.1:" + env("TLS_PORT"), certificate("ca.pem"), nullptr},
        {"[::1]:" + env("TLS_PORT"), certificate("ca.pem"), nullptr},
        {"localhost:" + env("TLS_PORT"), certificate("ca.pem"),
         "服务器证书被拒绝：服务器证书上的名称与所连主机名不符"},
        {"[::1]:" + env("TLS_PORT"), certificate("other-ca.pem"),
         "服务器证书被拒绝：服务器证书不是由所选CA证书签发的"},
        {"[::1]:" + env("TLS_PORT"), "", "服务器证书被拒绝：服务器证书不是由所选CA证书签发的"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.server + " " + c.ca);
        o = tunnelled(c.server, "native");
        o.password = "native-pw";
        o.tls = TlsMode::Verified;
        o.caFile = c.ca;
        const int connection = connect(o);
        if (c.reason) {
            EXPECT_EQ(connection, 0);
            EXPECT_EQ(reason(), c.reason) << gbkToUtf8(lastConnectResult().detail);
        } else {
            EXPECT_NE(connection, 0) << reason();
        }
    }
}

TEST(Tunnel, HostKeysAreCheckedAsSshDoes)
{
    // ssh-keygen -l prints the bit count first and the fingerprint second, so the second token is
    // the "SHA256:" fingerprint.
    const std::string fingerprint = [] {
        std::istringstream line(run("ssh-keygen -l -E sha256 -f " + env("SSH_DIR") + "/host_key.pub"));
        std::string bits, fp;
        line >> bits >> fp;
        return fp;
    }();
    ASSERT_TRUE(startsWith(fingerprint, "SHA256:"));
    // A non-default port is written in known_hosts as "[host]:port", and this is the name the
    // program reports.
    const std::string hostName = "[127.0.0.1]:" + env("SSH_PORT");

    // Another key of the same type for this host, on line 2.
    writeFile(knownHosts(), "# kept by hand\n" + hostName + " " +
                                run("cut -d' ' -f1,2 " + env("SSH_DIR") + "/user_key.pub"));
    EXPECT_EQ(connect(tunnelled(sandboxDir() + "/mysqld.sock")), 0);
    EXPECT_EQ(lastConnectResult().failure, ConnectFailure::SshHostKeyChanged);
    EXPECT_EQ(reason(),
              "SSH主机的密钥与 " + knownHosts() + " 第 2 行 记下的不同，可能有人冒充该主机，连接被拒绝");

    // Unknown: the fingerprint comes back; accepted, the key is added.
    fs::remove(knownHosts());
    ConnectOptions o = tunnelled("127.0.0.1:" + sandboxPort());
    EXPECT_EQ(connect(o), 0);
    EXPECT_EQ(lastConnectResult().failure, ConnectFailure::SshHostKeyUnknown);
    EXPECT_EQ(gbkToUtf8(lastConnectResult().fingerprint), fingerprint);
    EXPECT_EQ(gbkToUtf8(lastConnectResult().sshHost), hostName);
    // A fingerprint that does not match is not accepted, and nothing is written.
    o.acceptedHostKey = "SHA256:not-this-one";
    EXPECT_EQ(connect(o), 0);
    EXPECT_FALSE(fs::exists(knownHosts()));
    // The matching fingerprint connects and adds the key. After that, a connect with no acceptance
    // works, because the host is now known.
    o.acceptedHostKey = fingerprint;
    EXPECT_NE(connect(o), 0) << reason();
    o.acceptedHostKey.clear();
    EXPECT_NE(connect(o), 0) << reason();
    // The first 60 characters of the host key's base64 field, the .pub's second field, must be
    // present in the new file.
    EXPECT_NE(
        readFile(knownHosts()).find(run("cut -d' ' -f2 " + env("SSH_DIR") + "/host_key.pub").substr(0, 60)),
        std::string::npos);
}

TEST_F(WindowTest, AnUnknownSshHostIsTrustedOnlyOnYes)
{
    fs::remove(knownHosts());
    // The answers are used in order. The first open is declined and fails, the second is accepted
    // and connects, and the third finds the key already stored, so it asks nothing.
    f.dialogs.yesNoAnswers = {false, true};
    const ConnectOptions o = tunnelled("127.0.0.1:" + sandboxPort());
    for (int i = 0; i < 3; ++i) {
        open([&](SettingsWindow &w) {
            fill(w, o);
            QTest::mouseClick(w.testButton, Qt::LeftButton);
        });
    }
    ASSERT_EQ(f.dialogs.questions.size(), 2u); // asked until the answer was yes, then known
    const std::string &question = f.dialogs.questions[0];
    EXPECT_TRUE(startsWith(question, "SSH主机 [127.0.0.1]:" + env("SSH_PORT") + " 的密钥不在 " +
                                         knownHosts() + " 中。\n它的指纹是 SHA256:"))
        << question;
    EXPECT_EQ(f.dialogs.messages,
              (std::vector<std::string>{"连接失败\nSSH主机的密钥未被接受", "连接成功", "连接成功"}));
    EXPECT_TRUE(fs::exists(knownHosts()));
}

TEST(Tunnel, LoginAndForwardFailuresSayWhy)
{
    trustTheSshHost();
    const std::string sandbox = "127.0.0.1:" + sandboxPort();
    ConnectOptions o = tunnelled(sandbox);
    // Without a key file, the SSH password alone is tried, and a wrong one is refused.
    o.sshKeyFile.clear();
    o.sshPassword = "not-the-password";
    EXPECT_EQ(connect(o), 0);
    EXPECT_EQ(reason(), "SSH主机不接受该用户名和密码（或私钥）");

    // A key with a passphrase, taken from the password box.
    o.sshKeyFile = env("SSH_DIR") + "/locked_key";
    o.sshPassword = "wrong-phrase";
    EXPECT_EQ(connect(o), 0);
    EXPECT_EQ(reason(), "无法读取SSH私钥文件，或其口令不对");
    o.sshPassword = "key-phrase";
    EXPECT_NE(connect(o), 0) << reason();

    // sshd accepts the login but cannot forward to port 1, and the reason names that target.
    o = tunnelled("127.0.0.1:1");
    EXPECT_EQ(connect(o), 0);
    EXPECT_EQ(lastConnectResult().failure, ConnectFailure::SshForwardRefused);
    EXPECT_TRUE(startsWith(reason(), "SSH主机拒绝转发到 127.0.0.1:1：")) << reason();

    o = tunnelled(sandbox);
    // Nothing answers on the SSH host's port, so the failure is at reaching SSH, not at the
    // forward.
    o.sshHost = "127.0.0.1:1";
    EXPECT_EQ(connect(o), 0);
    EXPECT_TRUE(startsWith(reason(), "无法连接SSH主机：")) << reason();
}

// Ends the SSH sessions sshd runs (its child processes), as a dropped
// network would.
void endSshSessions()
{
    // The pid file holds the listening sshd's pid. Its child processes are the per-login sessions,
    // and stopping them leaves sshd accepting new logins.
    const std::string sshd = readFile(env("SSH_DIR") + "/sshd.pid");
    const int parent = std::atoi(sshd.c_str());
    ASSERT_GT(parent, 0);
    for (const auto &entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Only numeric /proc entries are processes. Their stat begins with pid, command, state and
        // parent pid, in that order.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::istringstream stat(readFile(entry.path() / "stat"));
        std::string pid, comm, state;
        int ppid = 0;
        stat >> pid >> comm >> state >> ppid;
        if (ppid == parent) ::kill(std::stoi(pid), SIGTERM);
    }
}

TEST(Tunnel, ADroppedTunnelIsReopenedWithItsConnection)
{
    trustTheSshHost();
    // A tunnelled connection is opened and its server session id noted before the SSH sessions are
    // ended.
    const int connection = connect(tunnelled("127.0.0.1:" + sandboxPort()));
    ASSERT_NE(connection, 0) << reason();
    const Text before = valueOf(connection, "select connection_id()");
    endSshSessions();
    // The tunnel sees its session end and closes what ran through it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(valueOf(connection, "select 1"), "1");
    // The query works, and the session id differs from the one noted earlier, which shows a new
    // connection was opened.
    EXPECT_NE(valueOf(connection, "select connection_id()"), before);
}

TEST(Tunnel, CancelStopsATunnelBeingSetUp)
{
    // A port that accepts connections and never says a word.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 4), 0);
    ::getsockname(silent, reinterpret_cast<sockaddr *>(&address), &length);

    // A waiter that runs the work elsewhere and presses 取消 after 300 ms.
    setRoundTripWaiter([](const WaitInfo &info, const std::function<void()> &work) {
        std::thread worker(work);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        info.control->cancel();
        worker.join();
    });
    ConnectOptions o = tunnelled("127.0.0.1:" + sandboxPort());
    o.sshHost = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connect(o), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    // Runs once the timed connect has returned, before any check that could end the test early.
    installBusyWait();
    ::close(silent);
    EXPECT_EQ(lastConnectResult().failure, ConnectFailure::Cancelled);
    // Under 2 seconds shows that cancel stopped the wait on the silent host, rather than the
    // connect ending some other way.
    EXPECT_LT(took, std::chrono::seconds(2));
}

// The command-line tools (mariadb-dump for 保存为 SQL) get the same address,
// TLS and tunnel as the connection; tried with the mariadb client, which
// takes the same options.
TEST(Tunnel, ClientToolsReachTheSameServer)
{
    trustTheSshHost();
    // The password goes in MYSQL_PWD, not on the command line, and every option is single-quoted.
    // With -N, the output is "port<TAB>cipher", and the cipher is empty without TLS. A tunnel port
    // of 0 means no tunnel.
    const auto runClient = [](const ConnectOptions &o, unsigned tunnelPort) {
        std::string command = "MYSQL_PWD=" + gbkToUtf8(o.password) + " mariadb --no-defaults";
        for (const std::string &option : clientToolOptions(o, tunnelPort))
            command += " '" + option + "'";
        command +=
            " --user=" + gbkToUtf8(o.user) +
            " -N -e \"select @@port, ifnull(variable_value, '') from information_schema.session_status "
            "where variable_name = 'Ssl_cipher'\" 2>&1";
        return run(command);
    };
    // Verified with the right CA reaches the TLS server and negotiates a TLS cipher.
    EXPECT_TRUE(startsWith(
        runClient(options(tlsServer(), "native", "native-pw", TlsMode::Verified, certificate("ca.pem")), 0),
        env("TLS_PORT") + "\tTLS_"));
    // With the wrong CA, and with TLS off, the client tool reports the error numbers searched for
    // here.
    EXPECT_NE(
        runClient(options(tlsServer(), "native", "native-pw", TlsMode::Verified, certificate("other-ca.pem")),
                  0)
            .find("ERROR 2026"),
        std::string::npos);
    EXPECT_NE(runClient(options(tlsServer(), "native", "native-pw", TlsMode::Off), 0).find("ERROR 1045"),
              std::string::npos);
    // Over the sandbox socket there is no TLS, so the cipher column is empty.
    EXPECT_EQ(runClient(options(sandboxDir() + "/mysqld.sock", "root", ""), 0), sandboxPort() + "\t\n");

    // Through the connection's own tunnel.
    ConnectOptions o = tunnelled("127.0.0.1:" + sandboxPort());
    const int connection = connect(o);
    ASSERT_NE(connection, 0) << reason();
    Login login;
    // connectionLogin gives the options and the open tunnel behind a connection. The tool is
    // pointed at the tunnel's local port, so it reaches the same server.
    ASSERT_TRUE(connectionLogin(connection, login));
    ASSERT_TRUE(login.tunnel && login.options);
    EXPECT_EQ(runClient(*login.options, login.tunnel->localPort()), sandboxPort() + "\t\n");
    // So do the program's own side connections (process list, 取消's kill).
    SideConnection side(login);
    std::vector<SideRow> rows;
    ASSERT_TRUE(side.query("select @@port", &rows)) << gbkToUtf8(side.error());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].value_or(""), sandboxPort());

    // The expected options for a plain TCP address under Verified: host, port, TCP protocol, CA
    // file and the verify flag.
    const std::vector<std::string> expected = {"--host=db.example", "--port=3307", "--protocol=TCP",
                                               "--ssl-ca=/ca.pem", "--ssl-verify-server-cert"};
    EXPECT_EQ(clientToolOptions(options("db.example:3307", "u", "p", TlsMode::Verified, "/ca.pem"), 0),
              expected);
}

// Nothing the connects say goes to stdout or stderr, and no process holds a
// password on its command line.
TEST(Secrets, StayOutOfOutputAndTheProcessList)
{
    trustTheSshHost();
    const std::string secrets[] = {"native-pw", "wrong-pw", "ssh-secret-pw", "key-phrase"};
    // mkstemp replaces the X's with a unique name and opens the file; the file descriptor is kept
    // for the redirect.
    char path[] = "/tmp/morvane-outXXXXXX";
    const int capture = mkstemp(path);
    ASSERT_GE(capture, 0);
    // Buffered output is flushed before the descriptors move, so earlier text does not end up in
    // the capture.
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = dup(1), savedErr = dup(2);
    // Descriptors 1 and 2 now point at the file, which also catches libraries that write to them
    // directly rather than through stdio.
    dup2(capture, 1);
    dup2(capture, 2);

    std::vector<int> open;
    open.push_back(
        connect(options(tlsServer(), "native", "native-pw", TlsMode::Verified, certificate("ca.pem"))));
    connect(options(tlsServer(), "native", "wrong-pw"));
    ConnectOptions o = tunnelled("127.0.0.1:" + sandboxPort());
    o.sshKeyFile.clear();
    o.sshPassword = "ssh-secret-pw";
    connect(o);
    o.sshKeyFile = env("SSH_DIR") + "/locked_key";
    o.sshPassword = "key-phrase";
    open.push_back(connect(o));
    std::string commandLines;
    // Every /proc entry is read while the tunnelled connections are still open. Entries that are
    // not processes read as empty, and NUL-separated arguments become spaces so a password can be
    // found in them.
    for (const auto &entry : fs::directory_iterator("/proc")) {
        std::string cmdline = readFile(entry.path() / "cmdline");
        for (char &c : cmdline)
            if (c == '\0') c = ' ';
        commandLines += cmdline + "\n";
    }

    // Flushing again before the descriptors are restored sends output still in the buffers to the
    // capture, not to the terminal.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    ::close(savedOut);
    ::close(savedErr);
    const std::string output = readFile(path);
    ::close(capture);
    ::unlink(path);
    for (const int connection : open)
        EXPECT_NE(connection, 0);
    // libssh says nothing either (Qt's offscreen platform may).
    EXPECT_EQ(output.find("ssh"), std::string::npos) << output;
    for (const std::string &secret : secrets) {
        EXPECT_EQ(output.find(secret), std::string::npos) << secret << " in:\n" << output;
        EXPECT_EQ(commandLines.find(secret), std::string::npos) << secret;
    }
}

// What the program does at its start, so no core file holds a password.
TEST(Secrets, NoCoreFile)
{
    // keepOutOfCoreFiles reports success. Afterwards both core-size limits are 0, and the process
    // is marked not dumpable.
    EXPECT_TRUE(keepOutOfCoreFiles());
    rlimit limit = {};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &limit), 0);
    EXPECT_EQ(limit.rlim_cur, 0u);
    // With the hard limit at 0, an unprivileged process cannot raise the soft limit again.
    EXPECT_EQ(limit.rlim_max, 0u);
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
}

} // namespace
} // namespace morvane::test
