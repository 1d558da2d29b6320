#pragma once
// Everything a connection is opened with: where the server is (host, port or
// socket, as typed in one box), the login, TLS and an optional SSH tunnel.
#include "text/Text.h"

namespace morvane {

enum class TlsMode {
    Preferred, // "优先": TLS whenever the server offers it, certificate unchecked
    Required,  // "必须": TLS or no connection
    Verified,  // "验证": TLS with the certificate checked against a CA and the host name
    Off,       // "关闭"
};

// The drop-down's texts, in list order; an unknown or empty text reads as
// the default "优先".
TlsMode tlsModeFromText(const Text &text);
Text tlsModeText(TlsMode mode);

// The server box's text taken apart. Accepted: "host", "host:port",
// "[IPv6 address]:port", "[IPv6 address]", a bare IPv6 address and an
// absolute socket path; anything else goes to the client library as typed
// (the empty text included: its default server).
struct ServerAddress {
    Text host;         // empty: the library's default
    unsigned port = 0; // 0: the library's default
    Text socket;       // an absolute path, or empty
    // The text named a port: TCP even for "localhost", which the library
    // would otherwise take as its socket.
    bool tcp = false;
};
ServerAddress parseServerAddress(const Text &server);
// A connection that runs over the local socket (no host, "localhost"
// without a port, a socket path) needs no TLS.
bool isLocalSocket(const ServerAddress &address);

struct ConnectOptions {
    Text server;
    Text user;
    Text password;
    // The server compares a password as bytes: those it hashed when the
    // password was set (in the character set of the session that set it)
    // with those the client sends, converting neither. It goes out as the
    // connection will speak: UTF-8, or GBK with 连接字符集 gbk.
    bool passwordUtf8 = true;
    TlsMode tls = TlsMode::Preferred;
    Text caFile; // "验证": the CA's certificate file; empty: the system's CAs
    // The tunnel: no tunnel while sshHost is empty.
    Text sshHost; // host[:port]
    Text sshUser;
    Text sshPassword; // the password, or the key file's passphrase
    Text sshKeyFile;
    // A host key not yet in known_hosts that the user accepted, by its
    // SHA256 fingerprint: it is added to the file when the server shows it.
    Text acceptedHostKey;
};

} // namespace morvane
