#include "config/Settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

// The file follows the Windows profile format so that a configuration can be
// moved between systems and edited by hand:
// - "[section]" lines open sections, "key=value" lines are entries, lines
//   that begin with ';' are comments; blanks around names and values are not
//   part of them, and a value wrapped in a pair of '"' or '\'' reads without
//   them. So the writer wraps a value in '"' when reading would otherwise
//   change it, and every value reads back as written.
// - Section and key names match ignoring the case of ASCII characters only;
//   the second byte of a GBK character is never folded, so two different
//   Chinese names never match each other.
// - The first section and the first key that match are the ones read and
//   written.
// - A line ends at CRLF, LF or a lone CR, as the Windows functions read it;
//   a rewrite keeps each line's own ending, lines it adds get the file's
//   first one, and a new file gets CRLF, as the Windows functions write it.
// - A section name ends at the first ']' that is a character of its own, not
//   the second byte of a GBK character (乚 is 0x81 0x5D).
// - Only a regular file of sane size is read: a FIFO, a device or a runaway
//   file in its place reads as absent and is never overwritten. Nor is a
//   link in its place or in that of its folder, nor another user's file.
// - A rewrite changes only the entry's line (or adds one), keeping comments,
//   blank lines and everything else byte for byte, and replaces the file
//   through a temporary file and a rename so it is never left half written.

namespace morvane {

namespace {

constexpr std::size_t kValueLimit = 10239; // the readers' fixed buffer, less its zero
// Far above any file the program writes; a larger one is not a profile.
constexpr off_t kFileLimit = 16 << 20;
const char kConfigName[] = "配置.ini"; // UTF-8, as Linux names are

std::mutex g_runDirectoryMutex;
std::string g_runDirectory;
bool g_runDirectorySet = false;

std::string programDirectory()
{
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    std::string path(buffer, static_cast<std::size_t>(n));
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string skipLeadingControls(const std::string &text)
{
    std::size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= 0x20)
        ++i;
    return text.substr(i);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string trimBlanks(const std::string &text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool isDirectory(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool pathExists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string userConfigDirectory()
{
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/morvane";
    std::string home;
    if (const char *env = std::getenv("HOME"); env && env[0])
        home = env;
    else if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    else
        home = "/tmp";
    return home + "/.config/morvane";
}

// mkdir -p; new directories are the user's own, since the file in them
// holds the password.
bool makeDirectories(const std::string &path)
{
    if (path.empty() || isDirectory(path)) return true;
    std::size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeDirectories(path.substr(0, slash))) return false;
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return isDirectory(path);
    return false;
}

// Reads the regular file open at `fd`, of at most kFileLimit bytes, and
// owned by `owner` unless that is -1. The size is checked again while
// reading, since the file may grow.
bool readOpenFile(int fd, std::string &contents, uid_t owner = static_cast<uid_t>(-1))
{
    contents.clear();
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kFileLimit &&
              (owner == static_cast<uid_t>(-1) || st.st_uid == owner);
    char buffer[65536];
    while (ok) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            contents.append(buffer, static_cast<std::size_t>(n));
            ok = contents.size() <= static_cast<std::size_t>(kFileLimit);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            ok = false;
        }
    }
    if (!ok) contents.clear();
    return ok;
}

// Opening does not block (a FIFO without a writer would).
bool readWholeFile(const std::string &path, std::string &contents)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = readOpenFile(fd, contents);
    close(fd);
    return ok;
}

bool writeAll(int fd, const std::string &data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// One line of the file, and the line ending it had ("" for a last line
// without one).
struct Line {
    std::string text;
    enum Kind { Other, Section, Entry } kind = Other;
    std::string name; // section name or key, blanks trimmed
    std::string end;
};

// The first ']' from `from` that is a character of its own; npos when there
// is none.
std::size_t findClosingBracket(const std::string &text, std::size_t from)
{
    for (std::size_t i = from; i < text.size(); i += charLength(text, i)) {
        if (text[i] == ']') return i;
    }
    return std::string::npos;
}

std::vector<Line> parseLines(const std::string &contents)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < contents.size()) {
        std::size_t end = contents.find_first_of("\r\n", start);
        if (end == std::string::npos) end = contents.size();
        std::size_t next = end;
        if (next < contents.size() && contents[next] == '\r') ++next;
        if (next < contents.size() && contents[next] == '\n') ++next;
        Line line;
        line.text = contents.substr(start, end - start);
        line.end = contents.substr(end, next - end);
        std::string trimmed = trimBlanks(line.text);
        if (!trimmed.empty() && trimmed[0] == '[') {
            std::size_t close = findClosingBracket(trimmed, 1);
            line.kind = Line::Section;
            line.name =
                trimBlanks(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        } else if (!trimmed.empty() && trimmed[0] != ';') {
            std::size_t equals = trimmed.find('=');
            if (equals != std::string::npos) {
                line.kind = Line::Entry;
                line.name = trimBlanks(trimmed.substr(0, equals));
            }
        }
        lines.push_back(std::move(line));
        start = next;
    }
    return lines;
}

// The lines [begin, end) of the first section named `section`; begin is the
// section's header line. Returns false when there is no such section.
bool findSection(const std::vector<Line> &lines, const std::string &section, std::size_t &begin,
                 std::size_t &end)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Line::Section || !sameAsciiFold(lines[i].name, section)) continue;
        begin = i;
        end = i + 1;
        while (end < lines.size() && lines[end].kind != Line::Section)
            ++end;
        return true;
    }
    return false;
}

std::size_t findEntry(const std::vector<Line> &lines, std::size_t begin, std::size_t end,
                      const std::string &key)
{
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (lines[i].kind == Line::Entry && sameAsciiFold(lines[i].name, key)) return i;
    }
    return std::string::npos;
}

std::string entryValue(const std::string &lineText)
{
    std::string value = trimBlanks(lineText.substr(lineText.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// The value as the entry holds it. The reader drops blanks around a value and
// one pair of quotes around the rest; a value it would change so is written
// inside a pair of double quotes, which the reader takes off again. Any
// other value is written exactly as passed, as it always was.
std::string storedValue(const std::string &value)
{
    const bool blankAtAnEnd = !value.empty() && (isBlank(value.front()) || isBlank(value.back()));
    const bool quoted =
        value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    return blankAtAnEnd || quoted ? '"' + value + '"' : value;
}

// One entry to store, its names as the file will hold them.
struct Assignment {
    std::string section, key, value;
};

// False when the names or the value could not be read back as themselves.
bool makeAssignment(const SettingKey &name, const Text &value, Assignment &assignment)
{
    const std::string section = trimBlanks(skipLeadingControls(name.section));
    const std::string key = trimBlanks(skipLeadingControls(name.key));
    if (section.empty() || key.empty()) return false;
    // A line break would split the entry and turn the rest of the value into
    // lines of their own.
    if (value.find_first_of("\r\n") != std::string::npos) return false;
    // So would one in a name; and a name the reader would take for something
    // else (another key, a comment, a section) could never be read back.
    if (section.find_first_of("\r\n") != std::string::npos ||
        findClosingBracket(section + "]", 0) != section.size() ||
        key.find_first_of("\r\n=") != std::string::npos || key[0] == ';' || key[0] == '[')
        return false;
    assignment = {section, key, storedValue(value)};
    return true;
}

// The file's contents, or none when there is no file yet. False when what
// stands in its place is not the user's own regular file: a link (planted to
// have the password written where its planter can read it, or to overwrite
// someone's file), another user's file, a FIFO or a folder. Such a file is
// never replaced.
bool readOwnFile(int dirFd, const std::string &name, std::string &contents)
{
    contents.clear();
    int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    bool ok = readOpenFile(fd, contents, geteuid());
    close(fd);
    return ok;
}

// The ending of the file's first line that has one; CRLF for a new file, as
// the Windows functions write it.
std::string lineEnding(const std::vector<Line> &lines)
{
    for (const Line &line : lines) {
        if (!line.end.empty()) return line.end;
    }
    return "\r\n";
}

// Replaces the entry, or adds it to its section or, with a new section, to
// the end of the file.
void setEntry(std::vector<Line> &lines, const Assignment &assignment, const std::string &eol)
{
    const std::string &key = assignment.key;
    std::size_t begin = 0, end = 0;
    if (!findSection(lines, assignment.section, begin, end)) {
        lines.push_back({"[" + assignment.section + "]", Line::Section, assignment.section, eol});
        lines.push_back({key + "=" + assignment.value, Line::Entry, key, eol});
    } else if (std::size_t entry = findEntry(lines, begin, end, key); entry != std::string::npos) {
        // The key keeps the spelling it has in the file.
        lines[entry].text = lines[entry].name + "=" + assignment.value;
    } else {
        // After the section's last entry (or its header), so blank lines and
        // comments that lead to the next section stay in front of it.
        std::size_t at = begin + 1;
        for (std::size_t i = begin + 1; i < end; ++i) {
            if (lines[i].kind == Line::Entry) at = i + 1;
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
                     Line{key + "=" + assignment.value, Line::Entry, key, eol});
    }
}

// A last line without an ending gets one: the file ends with a line break,
// as the Windows functions leave it.
std::string joinLines(const std::vector<Line> &lines, const std::string &eol)
{
    std::string output;
    for (const Line &line : lines)
        output += line.text + (line.end.empty() ? eol : line.end);
    return output;
}

void (*g_replaceStepHook)(const char *step) = nullptr;

void replaceStepDone(const char *step)
{
    if (g_replaceStepHook) g_replaceStepHook(step);
}

// A new file beside `name`, readable by the user alone from the moment it
// exists: it is about to hold the password.
int createTemporary(int dirFd, const std::string &name, std::string &temp)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = name + ".";
        for (int i = 0; i < 8; ++i)
            temp += kLetters[random() % (sizeof kLetters - 1)];
        int fd = openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Writes `contents` to a temporary file beside `name`, flushes it to disk and
// renames it over `name`, so the file is never left half written, and every
// write leaves it private whatever mode it had. The rename replaces the
// folder's entry, whatever it has become meanwhile; nothing is written
// through it.
bool replaceFile(int dirFd, const std::string &name, const std::string &contents)
{
    std::string temp;
    int fd = createTemporary(dirFd, name, temp);
    if (fd < 0) return false;
    replaceStepDone("created");
    bool ok = writeAll(fd, contents) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok) replaceStepDone("written");
    if (!ok || renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0) {
        unlinkat(dirFd, temp.c_str(), 0);
        return false;
    }
    replaceStepDone("renamed");
    fsync(dirFd);
    return true;
}

} // namespace

std::string runDirectory()
{
    std::lock_guard<std::mutex> lock(g_runDirectoryMutex);
    if (!g_runDirectorySet) {
        g_runDirectory = programDirectory();
        g_runDirectorySet = true;
    }
    return g_runDirectory;
}

void setRunDirectory(const std::string &path)
{
    std::lock_guard<std::mutex> lock(g_runDirectoryMutex);
    g_runDirectory = path;
    while (g_runDirectory.size() > 1 && g_runDirectory.back() == '/')
        g_runDirectory.pop_back();
    g_runDirectorySet = true;
}

bool isSystemDirectory(const std::string &directory)
{
    for (const char *prefix : {"/usr", "/bin", "/sbin"}) {
        const std::size_t n = std::strlen(prefix);
        if (directory.compare(0, n, prefix) == 0 && (directory.size() == n || directory[n] == '/'))
            return true;
    }
    return false;
}

// The program's own data/ is used when it exists as a directory, or when it
// is missing and the program's directory is writable, so that a write can
// create it. A program installed in the system's directories (/usr and
// /usr/local included) never keeps its settings beside itself, even when run
// by root, who could write there. Otherwise the user's configuration
// directory is used. Reads and writes decide alike, so a value is always read
// back from where it was written.
std::string configPath()
{
    std::string base = skipLeadingControls(runDirectory());
    std::string data = (base == "/" ? std::string() : base) + "/data";
    if (!isSystemDirectory(base) && (isDirectory(data) || (!pathExists(data) && isDirectory(base) &&
                                                           access(base.c_str(), W_OK | X_OK) == 0)))
        return data + "/" + kConfigName;
    return userConfigDirectory() + "/" + kConfigName;
}

Text readSetting(const Text &section, const Text &key)
{
    std::string path = skipLeadingControls(configPath());
    std::string sectionName = trimBlanks(skipLeadingControls(section));
    std::string keyName = trimBlanks(skipLeadingControls(key));
    if (path.empty() || sectionName.empty() || keyName.empty()) return Text();
    std::string contents;
    if (!readWholeFile(path, contents)) return Text();
    std::vector<Line> lines = parseLines(contents);
    std::size_t begin = 0, end = 0;
    if (!findSection(lines, sectionName, begin, end)) return Text();
    std::size_t entry = findEntry(lines, begin, end, keyName);
    if (entry == std::string::npos) return Text();
    std::string value = entryValue(lines[entry].text);
    if (value.size() > kValueLimit) value.resize(kValueLimit);
    return value;
}

Text readSetting(const SettingKey &key)
{
    return readSetting(key.section, key.key);
}

bool writeSetting(const SettingKey &key, const Text &value)
{
    return writeSetting(key.section, key.key, value);
}

void setReplaceStepHook(void (*hook)(const char *step))
{
    g_replaceStepHook = hook;
}

bool writeSetting(const Text &section, const Text &key, const Text &value)
{
    return writeSettings({{SettingKey{section, key}, value}});
}

bool writeSettings(const std::vector<std::pair<SettingKey, Text>> &values)
{
    std::vector<Assignment> assignments;
    for (const auto &[key, value] : values) {
        assignments.emplace_back();
        if (!makeAssignment(key, value, assignments.back())) return false;
    }
    const std::string path = skipLeadingControls(configPath());
    const std::size_t slash = path.find_last_of('/');
    const std::string directory =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.empty() || !makeDirectories(directory)) return false;
    // Neither the folder nor the file is ever taken through a link in its
    // place.
    int dirFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) return false;
    std::string contents;
    bool ok = readOwnFile(dirFd, name, contents);
    if (ok) {
        std::vector<Line> lines = parseLines(contents);
        const std::string eol = lineEnding(lines);
        for (const Assignment &assignment : assignments)
            setEntry(lines, assignment, eol);
        ok = replaceFile(dirFd, name, joinLines(lines, eol));
    }
    close(dirFd);
    return ok;
}

} // namespace morvane
