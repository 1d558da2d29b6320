#pragma once
// How a connection object is set up for a ConnectOptions: where it connects
// (host, port or socket, or the local end of a tunnel) and its TLS options.
#include "db/ConnectOptions.h"

#include <mysql.h>

#include <string>
#include <vector>

namespace morvane {

struct ClientTarget {
    Text host;
    bool hasHost = false; // false: the library's default server
    unsigned port = 0;
    Text socket;
    bool hasSocket = false;
    // The connection runs over the local socket, where TLS is not asked for.
    bool localSocket = false;
    // "必须": a connection without TLS is given up after the handshake.
    bool requireTls = false;
    // TLS was turned off on purpose.
    bool tlsOff = false;
    // "验证" through a tunnel: the library checks the chain, and the name
    // the certificate must hold is checked here once the handshake is done.
    Text certificateName;
};

// Sets the protocol and TLS options on `mysql`; `tunnelPort` is the local
// end of an SSH tunnel, 0 for none.
ClientTarget setUpClient(MYSQL *mysql, const ConnectOptions &options, unsigned tunnelPort);

// How a command-line client of the same library (mariadb-dump) reaches
// the same server, TLS included: its options, UTF-8, the password and the
// user excepted.
std::vector<std::string> clientToolOptions(const ConnectOptions &options, unsigned tunnelPort);

// The connection's TLS certificate names `host` (a DNS name or an IP
// address).
bool certificateNames(MYSQL *mysql, const Text &host);

// Where the server box's address leads when seen from the SSH host.
struct ForwardTarget {
    Text host; // empty with a socket path
    unsigned port = 0;
    Text socket;
};
ForwardTarget forwardTarget(const ConnectOptions &options);

} // namespace morvane
