/*
 * Turns the server box's text into a ServerAddress and maps TLS modes to and from the drop-down's
 * texts. parseServerAddress trims blanks and tabs, then reads a leading slash as a socket path, a
 * leading bracket as an IPv6 address with an optional port, and a single colon followed by a valid
 * port as host:port. isLocalSocket then judges the parsed address.
 */
#include "db/ConnectOptions.h"

#include "text/Gbk.h"

#include <array>

namespace morvane {

namespace {

// Every mode, so tlsModeFromText can find a text by asking tlsModeText for each one.
const std::array<TlsMode, 4> kModes = {TlsMode::Preferred, TlsMode::Required, TlsMode::Verified,
                                       TlsMode::Off};

Text trimmed(const Text &text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.substr(begin, end - begin);
}

// 1 to 65535 in decimal digits, else 0.
unsigned portNumber(const Text &text)
{
    // More than five digits can never be at most 65535, and checking the size first keeps `port`
    // from overflowing. "70000" parses to 70000 and returns 0; "0" also returns 0, which callers
    // read as no port.
    if (text.empty() || text.size() > 5) return 0;
    unsigned port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        port = port * 10 + unsigned(c - '0');
    }
    return port <= 65535 ? port : 0;
}

} // namespace

TlsMode tlsModeFromText(const Text &text)
{
    for (const TlsMode mode : kModes) {
        if (tlsModeText(mode) == text) return mode;
    }
    return TlsMode::Preferred;
}

Text tlsModeText(TlsMode mode)
{
    switch (mode) {
    case TlsMode::Required:
        return "必须"_gbk;
    case TlsMode::Verified:
        return "验证"_gbk;
    case TlsMode::Off:
        return "关闭"_gbk;
    case TlsMode::Preferred:
        break;
    }
    return "优先"_gbk;
}

ServerAddress parseServerAddress(const Text &server)
{
    const Text text = trimmed(server);
    ServerAddress address;
    if (text.empty()) return address;
    if (text[0] == '/') {
        address.socket = text;
        return address;
    }
    if (text[0] == '[') {
        const std::size_t close = text.find(']');
        if (close != Text::npos && close > 1) {
            const Text rest = text.substr(close + 1);
            // "[::1]:3306" gives close = 4, rest ":3306" and port 3306; "[::1]" leaves rest empty,
            // port 0 and tcp false. "[::1]:" or "[::1]x" falls through, and the whole text as
            // typed goes on as the host.
            const unsigned port = rest.size() > 1 && rest[0] == ':' ? portNumber(rest.substr(1)) : 0;
            if (rest.empty() || port) {
                address.host = text.substr(1, close - 1);
                address.port = port;
                address.tcp = port != 0;
                return address;
            }
        }
        address.host = server;
        return address;
    }
    const std::size_t colon = text.find(':');
    // Only exactly one colon splits: "db:3307" gives host "db" and port 3307, while "db:x" keeps
    // the whole text as the host.
    if (colon != Text::npos && text.find(':', colon + 1) == Text::npos) {
        if (const unsigned port = portNumber(text.substr(colon + 1))) {
            address.host = text.substr(0, colon);
            address.port = port;
            address.tcp = true;
            return address;
        }
        // Not a port: the library reports the name it cannot find.
        address.host = server;
        return address;
    }
    // A host name, or a bare IPv6 address (two colons or more).
    address.host = text;
    return address;
}

bool isLocalSocket(const ServerAddress &address)
{
    if (!address.socket.empty()) return true;
    // A host given with a port is TCP, so "localhost:3306" is not local.
    return !address.tcp && (address.host.empty() || address.host == "localhost");
}

} // namespace morvane
