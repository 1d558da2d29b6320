#include "db/ClientSetup.h"

#include "text/Gbk.h"

// The library is built with TLS: its connection keeps OpenSSL's SSL object.
#define HAVE_TLS
#include <ma_pvio.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace morvane {

namespace {

constexpr unsigned kDefaultPort = 3306;

void setFlag(MYSQL *mysql, mysql_option option, bool on)
{
    const my_bool value = on ? 1 : 0;
    mysql_options(mysql, option, &value);
}

} // namespace

ForwardTarget forwardTarget(const ConnectOptions &options)
{
    const ServerAddress address = parseServerAddress(options.server);
    ForwardTarget target;
    if (!address.socket.empty()) {
        target.socket = address.socket;
        return target;
    }
    // The SSH host resolves the name; "localhost" there is a TCP address,
    // since a forward cannot reach the library's default socket.
    target.host = address.host.empty() ? Text("localhost") : address.host;
    target.port = address.port ? address.port : kDefaultPort;
    return target;
}

ClientTarget setUpClient(MYSQL *mysql, const ConnectOptions &options, unsigned tunnelPort)
{
    const ServerAddress address = parseServerAddress(options.server);
    ClientTarget target;
    if (tunnelPort) {
        target.host = "127.0.0.1";
        target.hasHost = true;
        target.port = tunnelPort;
        // A forwarded socket path is as safe as the SSH session that carries it.
        target.localSocket = !address.socket.empty();
    } else {
        target.host = address.host;
        target.hasHost = !address.host.empty();
        target.port = address.port;
        target.socket = address.socket;
        target.hasSocket = !address.socket.empty();
        target.localSocket = isLocalSocket(address);
    }
    if (address.tcp || tunnelPort) {
        unsigned protocol = MYSQL_PROTOCOL_TCP;
        mysql_options(mysql, MYSQL_OPT_PROTOCOL, &protocol);
    }

    target.tlsOff = options.tls == TlsMode::Off;
    if (target.tlsOff) return target;
    // TLS whenever the server offers it (the library goes on without it
    // when the server has none).
    setFlag(mysql, MYSQL_OPT_SSL_ENFORCE, true);
    if (target.localSocket) return target;
    if (options.tls == TlsMode::Required) target.requireTls = true;
    if (options.tls == TlsMode::Verified) {
        // With a CA file the library checks the chain itself, and refuses a
        // server without TLS once it is asked to check the name.
        if (!options.caFile.empty()) {
            const std::string ca = gbkToUtf8(options.caFile);
            mysql_options(mysql, MYSQL_OPT_SSL_CA, ca.c_str());
        }
        // Through a tunnel the library would match the name against the
        // tunnel's 127.0.0.1: unless that is the name, the library checks
        // the chain only (given a CA, the system's without one) and the
        // name is checked after the handshake.
        const bool libraryChecksName = !tunnelPort || address.host == "127.0.0.1";
        setFlag(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, libraryChecksName);
        if (!libraryChecksName) {
            target.certificateName = address.host.empty() ? Text("localhost") : address.host;
            if (options.caFile.empty()) mysql_options(mysql, MYSQL_OPT_SSL_CAPATH, "/etc/ssl/certs");
        }
        target.requireTls = true;
    }
    return target;
}

std::vector<std::string> clientToolOptions(const ConnectOptions &options, unsigned tunnelPort)
{
    const ServerAddress address = parseServerAddress(options.server);
    std::vector<std::string> out;
    if (tunnelPort) {
        out = {"--host=127.0.0.1", "--port=" + std::to_string(tunnelPort), "--protocol=TCP"};
    } else {
        if (!address.host.empty()) out.push_back("--host=" + gbkToUtf8(address.host));
        if (address.port) out.push_back("--port=" + std::to_string(address.port));
        if (!address.socket.empty()) out.push_back("--socket=" + gbkToUtf8(address.socket));
        if (address.tcp) out.push_back("--protocol=TCP");
    }
    const bool local = tunnelPort ? !address.socket.empty() : isLocalSocket(address);
    switch (options.tls) {
    case TlsMode::Off:
        out.push_back("--skip-ssl");
        break;
    case TlsMode::Verified:
        if (!local) {
            if (!options.caFile.empty()) out.push_back("--ssl-ca=" + gbkToUtf8(options.caFile));
            // Through a tunnel the tool could only match 127.0.0.1; the CA
            // alone is checked there, as for the program's own connection.
            if (!tunnelPort || address.host == "127.0.0.1")
                out.push_back("--ssl-verify-server-cert");
            else if (options.caFile.empty())
                out.push_back("--ssl-capath=/etc/ssl/certs");
            break;
        }
        [[fallthrough]];
    case TlsMode::Preferred:
    case TlsMode::Required:
        out.push_back("--ssl");
        break;
    }
    return out;
}

bool certificateNames(MYSQL *mysql, const Text &host)
{
    const MARIADB_PVIO *pvio = mysql->net.pvio;
    if (!pvio || !pvio->ctls || !pvio->ctls->ssl) return false;
    X509 *certificate = SSL_get1_peer_certificate(static_cast<SSL *>(pvio->ctls->ssl));
    if (!certificate) return false;
    const std::string name = gbkToUtf8(host);
    const bool named = X509_check_host(certificate, name.data(), name.size(), 0, nullptr) == 1 ||
                       X509_check_ip_asc(certificate, name.c_str(), 0) == 1;
    X509_free(certificate);
    return named;
}

} // namespace morvane
