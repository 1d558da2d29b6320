/*
 * Builds every section and key name of the configuration file from GBK literals; each key calls
 * its section's function, so a section name is spelled in one place and every key of it lands in
 * the same section.
 */
#include "config/SettingKeys.h"

#include "text/Gbk.h"

namespace morvane::settingKeys {

Text connectionSection()
{
    return "本地mysql配置"_gbk;
}

SettingKey server()
{
    return {connectionSection(), "本地mysql服务器"_gbk};
}

SettingKey user()
{
    return {connectionSection(), "本地mysql用户名"_gbk};
}

SettingKey password()
{
    return {connectionSection(), "本地mysql密码"_gbk};
}

SettingKey connectionCharset()
{
    return {connectionSection(), "连接字符集"_gbk};
}

SettingKey tlsMode()
{
    return {connectionSection(), "加密连接"_gbk};
}

SettingKey caFile()
{
    return {connectionSection(), "CA证书"_gbk};
}

SettingKey sshHost()
{
    return {connectionSection(), "SSH主机"_gbk};
}

SettingKey sshUser()
{
    return {connectionSection(), "SSH用户"_gbk};
}

SettingKey sshPassword()
{
    return {connectionSection(), "SSH密码"_gbk};
}

SettingKey sshKeyFile()
{
    return {connectionSection(), "SSH私钥"_gbk};
}

Text softwareSection()
{
    return "软件设置"_gbk;
}

SettingKey hiddenDatabases()
{
    return {softwareSection(), "隐藏库"_gbk};
}

SettingKey gridFontSize()
{
    return {softwareSection(), "字体大小"_gbk};
}

Text columnWidthsSection()
{
    return "列宽配置"_gbk;
}

// The table's name is the key as passed, one entry per table; writeSetting refuses a name holding
// a line break or '=', or starting with ';' or '['.
SettingKey columnWidths(const Text &qualifiedTableName)
{
    return {columnWidthsSection(), qualifiedTableName};
}

} // namespace morvane::settingKeys
