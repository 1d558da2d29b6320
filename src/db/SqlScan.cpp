/*
 * Reads the one lexical piece of SQL text that starts at a given byte, telling apart blanks,
 * quoted literals, backquoted names, comments, words and single other bytes. Callers walk a whole
 * statement by calling it again at each piece's end.
 */
#include "db/SqlScan.h"

#include "text/Gbk.h"

#include <algorithm>

namespace morvane {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Every byte of 0x80 and up counts, so a double-byte character starts or continues a word.
bool isWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c >= 0x80;
}

// "-- " opens a comment only with a blank after the two dashes.
bool isDashComment(std::string_view s, std::size_t i)
{
    // A third byte is required, so "--" at the very end of the text is not a comment.
    return s[i] == '-' && i + 2 < s.size() && s[i + 1] == '-' &&
           (s[i + 2] == ' ' || s[i + 2] == '\t' || s[i + 2] == '\n' || s[i + 2] == '\r');
}

// One past the quote that closes the literal or name opened at `at`.
std::size_t quotedEnd(std::string_view s, std::size_t at)
{
    const char quote = s[at];
    std::size_t j = at + 1;
    while (j < s.size()) {
        // A multi-byte character is skipped whole, so its second byte can neither escape nor close
        // the quote.
        if (const std::size_t n = charLength(s, j); n > 1) {
            j += n;
        } else if (quote != '`' && s[j] == '\\') {
            // In a quoted literal a backslash takes the next byte with it; backquoted names have
            // no escape.
            j += 2;
        } else if (s[j] == quote) {
            if (j + 1 < s.size() && s[j + 1] == quote) {
                j += 2;
            } else {
                break;
            }
        } else {
            ++j;
        }
    }
    // Clamped to the text's size, so an unclosed piece, or a backslash as the last byte, ends at
    // the end of the text.
    return std::min(j + 1, s.size());
}

} // namespace

SqlPiece sqlPieceAt(std::string_view s, std::size_t at)
{
    const char c = s[at];
    if (isBlank(c)) return {SqlPiece::Blank, at, at + 1};
    if (c == '\'' || c == '"') return {SqlPiece::Literal, at, quotedEnd(s, at)};
    if (c == '`') return {SqlPiece::Name, at, quotedEnd(s, at)};
    if (c == '#' || isDashComment(s, at)) {
        const std::size_t lineEnd = s.find('\n', at);
        return {SqlPiece::Comment, at, lineEnd == std::string_view::npos ? s.size() : lineEnd};
    }
    if (c == '/' && at + 1 < s.size() && s[at + 1] == '*') {
        const std::size_t close = s.find("*/", at + 2);
        return {SqlPiece::Comment, at, close == std::string_view::npos ? s.size() : close + 2};
    }
    if (isWordByte(static_cast<unsigned char>(c))) {
        std::size_t j = at;
        // Steps by whole characters, which can step past the end when the text ends inside a
        // character; the end is clamped for that case.
        while (j < s.size() && isWordByte(static_cast<unsigned char>(s[j])))
            j += charLength(s, j);
        return {SqlPiece::Word, at, std::min(j, s.size())};
    }
    return {SqlPiece::Other, at, at + 1};
}

} // namespace morvane
