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

Text softwareSection();       // 软件设置
SettingKey hiddenDatabases(); // 软件设置 / 隐藏库: "a|b|"
SettingKey gridFontSize();    // 软件设置 / 字体大小: "10" to "15"

Text columnWidthsSection(); // 列宽配置
// 列宽配置 / <db.table>: the grid's column widths, "50|96|120".
SettingKey columnWidths(const Text &qualifiedTableName);

} // namespace settingKeys

} // namespace morvane
