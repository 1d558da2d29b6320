#pragma once
// What came of the last connect attempt: why it failed, in words the user
// reads under "连接失败", or how the connection it opened is secured.
#include "text/Text.h"

namespace morvane {

enum class ConnectFailure {
    None,
    Other, // the library's text says why
    Cancelled,
    Timeout,
    BadAddress,
    NoServer,
    AccessDenied,
    TlsRequired,    // the server or the account wants TLS that was turned off
    TlsUnsupported, // "必须" or "验证", but the server offers no TLS
    CertificateRefused,
    PasswordExpired,
    AccountLocked,
    TooManyConnections,
    AuthPlugin,
    SshHostKeyUnknown, // fingerprint holds the key's SHA256 fingerprint
    SshHostKeyChanged,
    SshAuthentication,
    SshForwardRefused,
    SshFailed,
};

struct ConnectResult {
    ConnectFailure failure = ConnectFailure::None;
    unsigned errorNumber = 0; // the server's or library's error number, 0 if none
    Text detail;              // the library's, server's or libssh's own text
    Text reason;              // the cause in one line, in Chinese where known
    Text fingerprint;         // SshHostKeyUnknown: "SHA256:..."
    Text sshHost;             // SshHostKeyUnknown: the host as known_hosts names it
    Text cipher;              // success: the TLS cipher in use, empty without TLS
};

// The reason for a failure the client library reported with `errorNumber`
// and `text`; `tlsOff` says the connection was made without TLS on purpose.
ConnectResult classifyClientError(unsigned errorNumber, const Text &text, bool tlsOff);

} // namespace morvane
