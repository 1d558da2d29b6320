#pragma once
// Every section and key of the configuration file, in one place. The names
// are the file's own, in GBK as they are written.
#include "text/Text.h"

namespace morvane {

struct SettingKey {
    Text section;
    Text key;
};

namespace settingKeys {

Text connectionSection(); // 本地mysql配置
SettingKey server();      // 本地mysql配置 / 本地mysql服务器
SettingKey user();        // 本地mysql配置 / 本地mysql用户名
SettingKey password();    // 本地mysql配置 / 本地mysql密码
// 本地mysql配置 / 连接字符集: "自动" (or none: utf8mb4 when the server has
// it, else gbk), "utf8mb4", "gbk".
SettingKey connectionCharset();
SettingKey tlsMode();     // 本地mysql配置 / 加密连接: "优先", "必须", "验证" or "关闭"
SettingKey caFile();      // 本地mysql配置 / CA证书: the CA's certificate file for "验证"
SettingKey sshHost();     // 本地mysql配置 / SSH主机: host[:port], empty for no tunnel
SettingKey sshUser();     // 本地mysql配置 / SSH用户
SettingKey sshPassword(); // 本地mysql配置 / SSH密码: the password, or the key's passphrase
SettingKey sshKeyFile();  // 本地mysql配置 / SSH私钥: a private key file

Text softwareSection();       // 软件设置
SettingKey hiddenDatabases(); // 软件设置 / 隐藏库: "a|b|"
SettingKey gridFontSize();    // 软件设置 / 字体大小: "10" to "15"

Text columnWidthsSection(); // 列宽配置
// 列宽配置 / <db.table>: the grid's column widths, "50|96|120".
SettingKey columnWidths(const Text &qualifiedTableName);

} // namespace settingKeys

} // namespace morvane
