/*
 * Turns a connect failure reported by the client library into a ConnectFailure and a one-line
 * reason. classifyClientError first looks for a server error number embedded after "cannot be
 * verified: " and classifies that number instead. Otherwise reasonByNumber tries the number, with
 * its own switch for cases that depend on the text or the TLS setting and the fixedReason table
 * for the rest. reasonByText then tries known phrasings, and if nothing matches, the library's own
 * text becomes the reason.
 */
#include "db/ConnectResult.h"

#include "text/Gbk.h"

#include <cstdlib>
#include <errmsg.h>
#include <mysqld_error.h>

namespace morvane {

namespace {

// Error numbers the MariaDB headers lack: MySQL's own.
constexpr unsigned kMysqlAccountLocked = 3118;
constexpr unsigned kMysqlSecureTransportRequired = 3159;

bool has(const Text &text, const char *phrase)
{
    return text.find(phrase) != Text::npos;
}

// Why OpenSSL (through the client library) refused the server's certificate.
Text certificateReason(const Text &text)
{
    // The checks run in order and the first match wins, so the missing-TLS phrase is tested before
    // the broader ones. An unmatched text returns empty, which reasonByNumber shows as the
    // library's own text after its prefix.
    if (has(text, "SSL is required, but the server does not support it")) return "服务器不支持加密连接"_gbk;
    if (has(text, "has expired")) return "服务器证书已过期"_gbk;
    if (has(text, "not yet valid")) return "服务器证书尚未生效"_gbk;
    if (has(text, "Validation of SSL server certificate failed") || has(text, "hostname mismatch") ||
        has(text, "Invalid (empty) hostname"))
        return "服务器证书上的名称与所连主机名不符"_gbk;
    if (has(text, "self-signed") || has(text, "self signed") || has(text, "unable to get local issuer") ||
        has(text, "unable to verify the first certificate") || has(text, "unable to get issuer"))
        return "服务器证书不是由所选CA证书签发的"_gbk;
    if (has(text, "revoked")) return "服务器证书已被吊销"_gbk;
    if (has(text, "No such file") || has(text, "system lib") || has(text, "PEM") ||
        has(text, "Error while reading file") || has(text, "Error opening file"))
        return "无法读取CA证书文件"_gbk;
    return {};
}

// The errors whose reason is fixed, by number.
bool fixedReason(unsigned errorNumber, ConnectResult &result)
{
    struct Known {
        unsigned number;
        ConnectFailure failure;
        Text reason;
    };
    // Built once and searched linearly; the first entry with the number wins, and several numbers
    // share one failure and reason.
    static const Known known[] = {
        {CR_CONNECTION_ERROR, ConnectFailure::NoServer, "该地址和端口上没有服务器应答"_gbk},
        {CR_CONN_HOST_ERROR, ConnectFailure::NoServer, "该地址和端口上没有服务器应答"_gbk},
        {CR_UNKNOWN_HOST, ConnectFailure::NoServer, "找不到该服务器主机"_gbk},
        {kMysqlSecureTransportRequired, ConnectFailure::TlsRequired, "服务器要求加密连接"_gbk},
        {ER_MUST_CHANGE_PASSWORD, ConnectFailure::PasswordExpired, "密码已过期，须设置新密码"_gbk},
        {ER_MUST_CHANGE_PASSWORD_LOGIN, ConnectFailure::PasswordExpired, "密码已过期，须设置新密码"_gbk},
        {ER_ACCOUNT_HAS_BEEN_LOCKED, ConnectFailure::AccountLocked, "该账户已被锁定"_gbk},
        {kMysqlAccountLocked, ConnectFailure::AccountLocked, "该账户已被锁定"_gbk},
        {ER_CON_COUNT_ERROR, ConnectFailure::TooManyConnections, "服务器的连接数已满"_gbk},
    };
    for (const Known &entry : known) {
        if (entry.number != errorNumber) continue;
        result.failure = entry.failure;
        result.reason = entry.reason;
        return true;
    }
    return false;
}

// The errors whose reason depends on the text or the TLS setting.
bool reasonByNumber(unsigned errorNumber, const Text &text, bool tlsOff, ConnectResult &result)
{
    switch (errorNumber) {
    case ER_ACCESS_DENIED_ERROR:
    case ER_ACCESS_DENIED_NO_PASSWORD_ERROR:
        result.failure = ConnectFailure::AccessDenied;
        // MariaDB refuses a login without TLS to a server or account that
        // wants TLS with this same error.
        result.reason = tlsOff ? "用户名或密码错误（或服务器、该账户要求加密连接，而加密连接已关闭）"_gbk
                               : "用户名或密码错误"_gbk;
        return true;
    case CR_AUTH_PLUGIN_CANNOT_LOAD:
        result.failure = ConnectFailure::AuthPlugin;
        result.reason = "无法载入该账户的认证插件："_gbk + text;
        return true;
    case CR_SSL_CONNECTION_ERROR: {
        const Text reason = certificateReason(text);
        // With TlsUnsupported the reason is certificateReason's text alone, without a prefix. "SSL
        // is required, but the server does not support it" ends as TlsUnsupported with
        // "服务器不支持加密连接". Any other text is a CertificateRefused, and an unmatched one is shown as
        // "加密连接失败：" followed by the text.
        result.failure = has(text, "does not support it") ? ConnectFailure::TlsUnsupported
                                                          : ConnectFailure::CertificateRefused;
        result.reason = reason.empty() ? "加密连接失败："_gbk + text : "服务器证书被拒绝："_gbk + reason;
        if (result.failure == ConnectFailure::TlsUnsupported) result.reason = reason;
        return true;
    }
    default:
        return fixedReason(errorNumber, result);
    }
}

// Servers that word "TLS is required" their own way.
bool reasonByText(const Text &text, ConnectResult &result)
{
    if (has(text, "secure transport") || has(text, "insecure transport")) {
        result.failure = ConnectFailure::TlsRequired;
        result.reason = "服务器要求加密连接"_gbk;
        return true;
    }
    if (has(text, "requires secure connection")) {
        result.failure = ConnectFailure::TlsRequired;
        result.reason = "该账户的认证方式要求加密连接"_gbk;
        return true;
    }
    return false;
}

} // namespace

ConnectResult classifyClientError(unsigned errorNumber, const Text &text, bool tlsOff)
{
    // An error the server sent before TLS was set up: the library passes it
    // on under its own number, and the server's after this phrase.
    static const char unverified[] = "cannot be verified: ";
    if (const std::size_t at = text.find(unverified); at != Text::npos) {
        // sizeof counts the terminating zero, so this points just past the phrase. strtoul reads
        // the digits there: "... cannot be verified: 1045 ..." yields 1045, which is then
        // classified as access denied.
        const std::size_t number = at + sizeof unverified - 1;
        const unsigned serverNumber = unsigned(std::strtoul(text.c_str() + number, nullptr, 10));
        // The recursive call finds the same phrase again, but by then the number equals its
        // errorNumber, so it classifies instead of recursing. A 0 (no digits) keeps the library's
        // own number.
        if (serverNumber && serverNumber != errorNumber) {
            ConnectResult result = classifyClientError(serverNumber, text, tlsOff);
            result.errorNumber = serverNumber;
            return result;
        }
    }
    ConnectResult result;
    result.errorNumber = errorNumber;
    result.detail = text;
    result.failure = ConnectFailure::Other;
    // The number is tried before the text; a matched number never reaches the phrase checks.
    if (reasonByNumber(errorNumber, text, tlsOff, result) || reasonByText(text, result)) return result;
    // Nothing matched: the failure stays Other and the library's text is the reason.
    result.reason = text;
    return result;
}

} // namespace morvane
