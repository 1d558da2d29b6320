#pragma once
// The configuration file: an INI file in the GBK code page, read and written
// at the moment a value is needed, never cached.
#include "config/SettingKeys.h"
#include "text/Text.h"

#include <string>
#include <utility>
#include <vector>

namespace morvane {

// The directory of the program file (UTF-8 path, no trailing separator).
std::string runDirectory();
void setRunDirectory(const std::string &path);

// <runDirectory>/data/配置.ini, or, when the program's own directory cannot
// hold data/ or lies in the system's directories (/usr, /bin, /sbin),
// $XDG_CONFIG_HOME/morvane/配置.ini (else ~/.config/morvane/).
std::string configPath();
// True for /usr, /bin, /sbin and every directory below them.
bool isSystemDirectory(const std::string &directory);

Text readSetting(const Text &section, const Text &key);
Text readSetting(const SettingKey &key);
// Creates the data directory (owner only) as needed and replaces the file
// atomically with one that only its owner can read; false when the value
// could not be stored, or could not be read back (a line break in a name or
// the value, a key holding "="), and when a link or another user's file
// stands in the file's place, or a link in its folder's.
bool writeSetting(const Text &section, const Text &key, const Text &value);
bool writeSetting(const SettingKey &key, const Text &value);
// Several entries in one replacement of the file, each set as writeSetting
// would, in order: a crash leaves either all of them stored or none. False,
// and nothing written, when any of them could not be stored.
bool writeSettings(const std::vector<std::pair<SettingKey, Text>> &values);

// For tests: called after each step of a replacement of the file ("created",
// "written", "renamed"), so that a crash can be injected between them.
void setReplaceStepHook(void (*hook)(const char *step));

} // namespace morvane
