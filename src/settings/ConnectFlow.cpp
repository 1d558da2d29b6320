/*
 * Reads the stored connection entries into ConnectOptions and connects with them in a loop of at
 * most three attempts. Between attempts the user may trust an SSH host key seen for the first
 * time, or set a new password when the old one has expired. Each of these answers is asked for
 * once. Any other failure shows failureLine with its cause and ends the loop, and every failure
 * returns connection 0.
 */
#include "settings/ConnectFlow.h"

#include "config/Settings.h"
#include "db/Connection.h"
#include "db/SshTunnel.h"
#include "text/Gbk.h"
#include "ui/Dialogs.h"

namespace morvane {

ConnectOptions readConnectOptions()
{
    ConnectOptions options;
    options.server = readSetting(settingKeys::server());
    options.user = readSetting(settingKeys::user());
    options.password = readSetting(settingKeys::password());
    // Only a stored character set of exactly "gbk" sends the password as GBK; "自动", "utf8mb4" and
    // an empty entry all give UTF-8.
    options.passwordUtf8 = readSetting(settingKeys::connectionCharset()) != "gbk";
    options.tls = tlsModeFromText(readSetting(settingKeys::tlsMode()));
    options.caFile = readSetting(settingKeys::caFile());
    options.sshHost = readSetting(settingKeys::sshHost());
    options.sshUser = readSetting(settingKeys::sshUser());
    options.sshPassword = readSetting(settingKeys::sshPassword());
    options.sshKeyFile = readSetting(settingKeys::sshKeyFile());
    return options;
}

// Taken by value: an accepted key and a new password change only this copy, which the next attempt
// uses.
ConnectOutcome connectAsking(ConnectOptions options, const Text &failureLine)
{
    ConnectOutcome outcome;
    // Each answer the user gives is asked for once: an accepted host key,
    // then a new password, then the connection itself.
    for (int attempt = 0; attempt < 3; ++attempt) {
        outcome.connection = connect(options);
        const ConnectResult result = lastConnectResult();
        if (outcome.connection) {
            outcome.cipher = result.cipher;
            return outcome;
        }
        // Asked only while no key has been accepted, so a second unknown-key failure falls through
        // to the plain message below.
        if (result.failure == ConnectFailure::SshHostKeyUnknown && !result.fingerprint.empty() &&
            options.acceptedHostKey.empty()) {
            const Text question = "SSH主机 "_gbk + result.sshHost + " 的密钥不在 "_gbk + knownHostsPath() +
                                  " 中。\n它的指纹是 "_gbk + result.fingerprint +
                                  "\n信任这台主机并记下它的密钥吗？"_gbk;
            if (askYesNo(question)) {
                options.acceptedHostKey = result.fingerprint;
                continue;
            }
            messageBox(failureLine + "\n"_gbk + "SSH主机的密钥未被接受"_gbk);
            return outcome;
        }
        if (result.failure == ConnectFailure::PasswordExpired && !outcome.passwordChanged) {
            messageBox(failureLine + "\n"_gbk + "密码已过期，请在下面的输入框中设置新密码"_gbk);
            Text fresh;
            // Cancelling, or leaving the box empty, ends with no connection and no further
            // message.
            if (!inputBox(fresh) || fresh.empty()) return outcome;
            if (!changeExpiredPassword(options, fresh)) {
                messageBox(failureLine + "\n"_gbk + "新密码未被接受："_gbk + lastConnectResult().reason);
                return outcome;
            }
            options.password = fresh;
            outcome.passwordChanged = true;
            outcome.newPassword = fresh;
            continue;
        }
        const Text reason = result.reason.empty() ? result.detail : result.reason;
        messageBox(reason.empty() ? failureLine : failureLine + "\n" + reason);
        return outcome;
    }
    return outcome;
}

} // namespace morvane
