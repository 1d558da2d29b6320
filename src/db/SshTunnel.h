#pragma once
// An SSH tunnel to the server: a libssh session that forwards connections
// made to a local loopback port to the server's host and port as the SSH
// host sees them (direct-tcpip), on a thread of its own. It lives as long
// as the connection that uses it.
#include "db/ConnectOptions.h"
#include "db/ConnectResult.h"

#include <atomic>
#include <memory>
#include <thread>

namespace morvane {

class RoundTripControl;

class SshTunnel {
public:
    // Connects, checks the host key against ~/.ssh/known_hosts, logs in and
    // opens the first forward; nullptr with `result` saying why when any
    // step fails. Cancelling `control` gives up at once.
    static std::unique_ptr<SshTunnel> open(const ConnectOptions &options, const RoundTripControl &control,
                                           unsigned timeoutSeconds, ConnectResult &result);
    ~SshTunnel();
    SshTunnel(const SshTunnel &) = delete;
    SshTunnel &operator=(const SshTunnel &) = delete;

    unsigned localPort() const { return m_port; }
    // The SSH session ended: connections through the tunnel are lost.
    bool closed() const { return m_closed.load(); }

    struct Session;

private:
    SshTunnel() = default;
    void run();

    std::unique_ptr<Session> m_session;
    int m_listen = -1;
    int m_stop = -1;
    unsigned m_port = 0;
    std::atomic<bool> m_closed{false};
    std::thread m_thread;
};

// The known_hosts file ssh reads for the user: $HOME/.ssh/known_hosts.
Text knownHostsPath();

} // namespace morvane
