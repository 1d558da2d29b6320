/*
 * Converts cell values to and from the console's text and reads the statements in the update
 * template box. consoleValue lays a value out for the console, with line ends as \r\n, long lines
 * wrapped and oversized values cut, and records in `added` each run of bytes the display inserted.
 * valueFromConsole later subtracts those runs to map the user's edit back onto the original bytes.
 * Statements are read through sqlPieceAt as tokens without blanks and comments, each carrying its
 * parenthesis depth, so valuePlaceholders and updateTarget see only what the server reads.
 * fillPlaceholders expects the ascending offsets that valuePlaceholders returns.
 */
#include "workspace/CellEditText.h"

#include "db/SqlScan.h"
#include "text/Gbk.h"

#include <algorithm>

namespace morvane {

namespace {

// starts[i] is true where a character of `text` begins; starts[size] too.
std::vector<bool> charStarts(const Text &text)
{
    // Stepping by charLength marks only lead bytes: for "a" followed by a two-byte character,
    // starts is true at 0, 1 and 3 and false at 2.
    std::vector<bool> starts(text.size() + 1, false);
    for (std::size_t i = 0; i < text.size(); i += charLength(text, i))
        starts[i] = true;
    starts[text.size()] = true;
    return starts;
}

bool sameWord(const Text &text, std::size_t start, std::size_t end, const char *word)
{
    return sameAsciiFold(text.substr(start, end - start), word);
}

// A piece of a statement that the server reads, with the parentheses open
// around it.
struct Token {
    SqlPiece::Kind kind; // Word, Literal, Name or Other
    std::size_t start;   // first byte, the opening quote for literals and names
    std::size_t end;     // one past the last byte
    // The number of parentheses open around the piece; a "(" and its matching ")" both carry the
    // depth outside them.
    int depth;
};

// The statement's pieces without comments and blanks.
std::vector<Token> tokens(const Text &s)
{
    std::vector<Token> out;
    int depth = 0;
    for (std::size_t i = 0; i < s.size();) {
        const SqlPiece piece = sqlPieceAt(s, i);
        i = piece.end;
        if (piece.kind == SqlPiece::Blank || piece.kind == SqlPiece::Comment) continue;
        // Decrementing before the push and incrementing after it gives a ")" the same depth as its
        // "("; a stray ")" at depth 0 leaves the depth at 0.
        if (piece.kind == SqlPiece::Other && s[piece.start] == ')' && depth > 0) --depth;
        out.push_back({piece.kind, piece.start, piece.end, depth});
        if (piece.kind == SqlPiece::Other && s[piece.start] == '(') ++depth;
    }
    return out;
}

// How much of a value longer than the console shows: up to the first
// character that would end past the limit.
std::size_t shownBytes(const Text &value)
{
    std::size_t size = 0;
    // Stops before the first character that would pass the limit, so the cut never splits a
    // character; since the value is longer than the limit, the loop ends inside it.
    for (std::size_t n; size + (n = charLength(value, size)) <= kConsoleValueLimit;)
        size += n;
    return size;
}

Text trimmed(const Text &text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == Text::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

const Text &cellValuePlaceholder()
{
    static const Text placeholder = "[编辑框内容]"_gbk;
    return placeholder;
}

ConsoleValue consoleValue(const Text &value)
{
    ConsoleValue cv;
    cv.cut = value.size() > kConsoleValueLimit;
    const std::string_view v(value.data(), cv.cut ? shownBytes(value) : value.size());
    Text &shown = cv.shown;
    shown.reserve(v.size() + v.size() / kConsoleLineChars * 2 + 64);
    bool lone = false;
    bool paired = false;
    bool loneReturn = false;
    int lineChars = 0;
    for (std::size_t i = 0; i < v.size();) {
        // A \r\n pair is copied as it is and adds no bytes.
        if (v[i] == '\r' && i + 1 < v.size() && v[i + 1] == '\n') {
            shown += "\r\n";
            i += 2;
            lineChars = 0;
            paired = true;
            continue;
        }
        if (v[i] == '\n') {
            // A lone \n is shown as \r\n: the \r is one added byte, recorded at its offset in
            // shown.
            cv.added.emplace_back(shown.size(), 1);
            shown += "\r\n";
            ++i;
            lineChars = 0;
            lone = true;
            continue;
        }
        if (v[i] == '\r') loneReturn = true;
        // A wrap of two added bytes goes in before the next character, so a line of exactly
        // kConsoleLineChars characters followed by a line end is not wrapped.
        if (lineChars == kConsoleLineChars) {
            cv.added.emplace_back(shown.size(), 2);
            shown += "\r\n";
            lineChars = 0;
        }
        const std::size_t n = charLength(v, i);
        shown.append(v, i, n);
        i += n;
        ++lineChars;
    }
    // True only when the value used lone \n throughout, so edited \r\n can be turned back into \n.
    cv.lineFeeds = lone && !paired;
    // Bytes the console cannot hold come back otherwise: a zero byte ends the
    // text, an invalid GBK sequence turns into "?", a lone "\r" and a mix of
    // line ends into "\r\n".
    cv.faithful =
        !cv.cut && v.find('\0') == Text::npos && !loneReturn && !(lone && paired) && toGbk(fromGbk(v)) == v;
    if (cv.cut) shown += "\r\n……（内容超过1MB，以下部分没有显示）"_gbk;
    return cv;
}

Text valueFromConsole(const Text &value, const ConsoleValue &cv, const Text &now)
{
    const Text &shown = cv.shown;
    // Untouched text returns the original bytes, including any the console could not show
    // faithfully.
    if (now == shown) return value;
    const std::size_t ns = shown.size();
    const std::size_t nn = now.size();
    // The unchanged start and end, whole characters only; the part between
    // is what the user edited.
    std::size_t p = 0;
    while (p < ns) {
        const std::size_t n = charLength(shown, p);
        if (p + n > nn || shown.compare(p, n, now, p, n) != 0) break;
        p += n;
    }
    // The suffix is matched byte by byte and bounded so it never overlaps the prefix; it is then
    // shortened until it starts on a character boundary in both texts.
    std::size_t s = 0;
    while (s < ns - p && s < nn - p && shown[ns - 1 - s] == now[nn - 1 - s])
        ++s;
    const std::vector<bool> shownStarts = charStarts(shown);
    const std::vector<bool> nowStarts = charStarts(now);
    while (s > 0 && !(shownStarts[ns - s] && nowStarts[nn - s]))
        --s;
    // Neither end may cut into bytes the display added.
    std::size_t q = ns - s;
    // Widens the edited range to cover whole added runs. Example: value "ab\ncd" is shown as
    // "ab\r\ncd" with added {(2,1)}; typing x over c gives "ab\r\nxd", so p=4, s=1 and q=5, and
    // neither falls inside [2,3).
    for (const auto &[at, length] : cv.added) {
        if (at < p && p < at + length) p = at;
        if (at < q && q < at + length) q = at + length;
    }
    s = ns - q;
    if (p > q || p > nn - s) return now; // cannot happen: both ends are common text
    // Maps a shown offset to the value's offset by subtracting every added run that ends at or
    // before it. In the example, 4 maps to 3 and 5 maps to 4, so the result is "ab\n"+"x"+"d".
    auto valueOffset = [&](std::size_t x) {
        std::size_t offset = x;
        for (const auto &[at, length] : cv.added)
            if (at + length <= x) offset -= length;
        return offset;
    };
    Text edited = now.substr(p, nn - s - p);
    if (cv.lineFeeds) edited = replaceText(edited, "\r\n", "\n");
    return value.substr(0, valueOffset(p)) + edited + value.substr(valueOffset(q));
}

std::vector<std::size_t> valuePlaceholders(const Text &statement)
{
    std::vector<std::size_t> at;
    const Text &placeholder = cellValuePlaceholder();
    for (const Token &t : tokens(statement)) {
        // Only a single-quoted literal that is exactly the placeholder counts; names and comments
        // are other piece kinds, and longer literals fail the length test. Each offset points just
        // past the opening quote.
        if (t.kind == SqlPiece::Literal && statement[t.start] == '\'' &&
            t.end - t.start == placeholder.size() + 2 && statement[t.end - 1] == '\'' &&
            statement.compare(t.start + 1, placeholder.size(), placeholder) == 0)
            at.push_back(t.start + 1);
    }
    return at;
}

Text fillPlaceholders(const Text &statement, const std::vector<std::size_t> &at, const Text &replacement)
{
    const std::size_t length = cellValuePlaceholder().size();
    Text out;
    out.reserve(statement.size() + at.size() * replacement.size());
    std::size_t from = 0;
    for (const std::size_t offset : at) {
        // Only the placeholder's own bytes are replaced and its quotes stay, so replacement must
        // be the escaped body of a literal.
        out.append(statement, from, offset - from);
        out += replacement;
        from = offset + length;
    }
    out.append(statement, from, Text::npos);
    return out;
}

bool updateTarget(const Text &statement, Text &table, Text &where)
{
    const std::vector<Token> t = tokens(statement);
    std::size_t i = 0;
    if (t.empty() || t[0].kind != SqlPiece::Word || !sameWord(statement, t[0].start, t[0].end, "update"))
        return false;
    ++i;
    // Modifiers between update and the table name are skipped and do not become part of the table
    // text.
    while (i < t.size() && t[i].kind == SqlPiece::Word &&
           (sameWord(statement, t[i].start, t[i].end, "low_priority") ||
            sameWord(statement, t[i].start, t[i].end, "ignore")))
        ++i;
    const std::size_t tableStart = i < t.size() ? t[i].start : statement.size();
    std::size_t set = i;
    // Only a top-level set ends the table text, so a set inside parentheses does not.
    while (set < t.size() && !(t[set].kind == SqlPiece::Word && t[set].depth == 0 &&
                               sameWord(statement, t[set].start, t[set].end, "set")))
        ++set;
    if (set == t.size()) return false;
    table = trimmed(statement.substr(tableStart, t[set].start - tableStart));
    where.clear();
    for (std::size_t k = set + 1; k < t.size(); ++k) {
        if (t[k].kind == SqlPiece::Word && t[k].depth == 0 &&
            sameWord(statement, t[k].start, t[k].end, "where")) {
            where = trimmed(statement.substr(t[k].end));
            break;
        }
    }
    return true;
}

bool isNumericColumnType(const Text &type)
{
    // Only the leading letters are compared: "int(11) unsigned" is read as "int", and "INTEGER"
    // matches regardless of case.
    std::size_t end = 0;
    while (end < type.size() &&
           ((type[end] >= 'a' && type[end] <= 'z') || (type[end] >= 'A' && type[end] <= 'Z')))
        ++end;
    static const char *const kNumeric[] = {"tinyint", "smallint", "mediumint", "int",     "integer",
                                           "bigint",  "decimal",  "dec",       "numeric", "fixed",
                                           "float",   "double",   "real",      "bool",    "boolean"};
    for (const char *name : kNumeric)
        if (sameWord(type, 0, end, name)) return true;
    return false;
}

bool isPlainNumber(const Text &text)
{
    // Accepts an optional sign, digits with an optional fraction and at least one digit in all,
    // and an exponent only when it has digits. For example, "-.5" and "1." pass, while "." and
    // "1e" do not, and no other character may follow.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        std::size_t exponent = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == text.size();
}

} // namespace morvane
