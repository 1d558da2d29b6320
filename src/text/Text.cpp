/*
 * Byte-level operations on GB18030 text, with 1-based positions and -1 for "not found". Searching,
 * replacing and splitting move through the text by charLength and use matchLimit, so a match is
 * only tried at the start of a whole character and never ends in a cut-off lead byte. textBefore
 * and textBetween are built on findText, leftText and midText. Number conversions use the C locale
 * or std::to_chars, so the desktop's decimal separator has no effect.
 */
#include "text/Text.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace morvane {

namespace {

// Compares exactly n bytes; when case is ignored, each byte is folded with foldAscii one at a
// time.
bool sameBytes(const char *a, const char *b, std::size_t n, bool caseInsensitive)
{
    if (!caseInsensitive) return std::char_traits<char>::compare(a, b, n) == 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (foldAscii(static_cast<unsigned char>(a[i])) != foldAscii(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Where matches must end when the text is walked character by character from
// `from`: a lead byte left without the rest of its character at the very end
// is not a character and is never part of a match.
std::size_t matchLimit(const Text &text, std::size_t from)
{
    // Example: for "ab\x81", the walk reaches i=2, where charLength gives 1 for the last byte,
    // which is 0x80 or above, so matches must end by byte 2.
    std::size_t i = from;
    while (i < text.size()) {
        const std::size_t n = charLength(text, i);
        if (n == 1 && i + 1 == text.size() && static_cast<unsigned char>(text[i]) >= 0x80) return i;
        i += n;
    }
    return text.size();
}

std::size_t charWidth(const Text &text, std::size_t at)
{
    return charLength(text, at);
}

} // namespace

unsigned char foldAscii(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') ? byte + ('a' - 'A') : byte;
}

// The character boundaries come from `a` alone; this holds for `b` because equal bytes are
// required wherever `a` has a double-byte character.
bool sameAsciiFold(const Text &a, const Text &b)
{
    if (a.size() != b.size()) return false;
    // Only single-byte characters fold: the second byte of a double-byte
    // character may be a letter that names another character.
    for (std::size_t i = 0; i < a.size();) {
        const std::size_t n = charLength(a, i);
        if (n == 1
                ? foldAscii(static_cast<unsigned char>(a[i])) != foldAscii(static_cast<unsigned char>(b[i]))
                : a.compare(i, n, b, i, n) != 0)
            return false;
        i += n;
    }
    return true;
}

// Counts bytes, not characters: a double-byte character adds 2.
int textLength(const Text &text)
{
    return static_cast<int>(text.size());
}

Text leftText(const Text &text, int n)
{
    // substr clamps, so n past the end gives the whole text. A byte count can split a double-byte
    // character.
    if (n <= 0) return Text();
    return text.substr(0, static_cast<std::size_t>(n));
}

Text rightText(const Text &text, int n)
{
    if (n <= 0) return Text();
    std::size_t count = static_cast<std::size_t>(n);
    if (count >= text.size()) return text;
    return text.substr(text.size() - count);
}

Text midText(const Text &text, int start, int n)
{
    // A start past the last byte gives an empty text; an n running past the end is clamped by
    // substr.
    if (start < 1 || static_cast<std::size_t>(start) > text.size() || n <= 0) return Text();
    return text.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(n));
}

int findText(const Text &text, const Text &sub, int start, bool caseInsensitive)
{
    // Example: in "a\xB0\xA1b", searching for "\xA1b" tests byte 0 and then byte 1, which has
    // width 2, then byte 3. Byte 2 is never tested, so the result is -1. An empty sub matches at
    // the first position tested.
    std::size_t p = start < 1 ? 0 : static_cast<std::size_t>(start) - 1;
    if (p >= text.size()) return -1;
    const std::size_t limit = matchLimit(text, p);
    const std::size_t m = sub.size();
    while (p < limit) {
        // The rest of the text before the limit is shorter than sub, so no later position can
        // match either.
        if (limit - p < m) return -1;
        if (sameBytes(text.data() + p, sub.data(), m, caseInsensitive)) return static_cast<int>(p) + 1;
        p += charWidth(text, p);
    }
    return -1;
}

// The replacement text is never searched again. Once count replacements are made, the rest is
// copied unchanged.
Text replaceText(const Text &text, const Text &sub, const Text &replacement, int count)
{
    if (text.empty() || sub.empty() || count == 0) return text;
    const std::size_t limit = matchLimit(text, 0);
    const std::size_t m = sub.size();
    Text result;
    result.reserve(text.size());
    std::size_t p = 0;
    int done = 0;
    while (p < text.size()) {
        if (limit >= p + m && text.compare(p, m, sub) == 0) {
            result += replacement;
            p += m;
            if (count > 0 && ++done == count) break;
        } else {
            std::size_t width = charWidth(text, p);
            result.append(text, p, width);
            p += width;
        }
    }
    result.append(text, p, Text::npos);
    return result;
}

// Example with delimiter ",": "a,,b" gives "a", "", "b", and ",a" gives "", "a". "a," gives only
// "a", because a delimiter at the very end adds no empty piece.
std::vector<Text> splitText(const Text &text, const Text &delimiter)
{
    std::vector<Text> pieces;
    if (text.empty()) return pieces;
    // An empty delimiter would match everywhere without moving on.
    if (delimiter.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    const std::size_t limit = matchLimit(text, 0);
    const std::size_t m = delimiter.size();
    std::size_t pieceStart = 0;
    std::size_t p = 0;
    while (p < text.size()) {
        if (limit >= p + m && text.compare(p, m, delimiter) == 0) {
            pieces.push_back(text.substr(pieceStart, p - pieceStart));
            p += m;
            pieceStart = p;
        } else {
            p += charWidth(text, p);
        }
    }
    if (pieceStart < text.size()) pieces.push_back(text.substr(pieceStart));
    return pieces;
}

double toNumber(const Text &text)
{
    // Full-width forms read as their ASCII equivalents; the first character
    // that is neither ASCII nor full-width ends the number anyway.
    std::string ascii;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            ascii += static_cast<char>(byte);
            ++i;
            continue;
        }
        if (charLength(text, i) != 2) break;
        unsigned char second = static_cast<unsigned char>(text[i + 1]);
        // Full-width forms sit at A3 A1..FE, and the second byte minus 0x80 is the ASCII byte. For
        // example, A3 B1 becomes 0x31, which is '1'. A1 A1 becomes a space.
        if (byte == 0xA3 && second >= 0xA1 && second <= 0xFE)
            ascii += static_cast<char>(second - 0x80);
        else if (byte == 0xA1 && second == 0xA1)
            ascii += ' ';
        else
            break;
        i += 2;
    }

    std::size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < ascii.size() && isSpace(ascii[i]))
        ++i;
    const std::size_t begin = i;
    if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) ++i;
    std::size_t digits = 0;
    // Fraction digits count as well, so ".5" is a number while "+." and "abc" give 0.
    while (i < ascii.size() && isDigit(ascii[i]))
        ++i, ++digits;
    if (i < ascii.size() && ascii[i] == '.') {
        ++i;
        while (i < ascii.size() && isDigit(ascii[i]))
            ++i, ++digits;
    }
    if (digits == 0) return 0;
    std::size_t end = i;
    // The exponent is used only when a digit follows it: "1e" and "1e+" both read as 1.
    if (i < ascii.size() && (ascii[i] == 'e' || ascii[i] == 'E')) {
        ++i;
        if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) ++i;
        if (i < ascii.size() && isDigit(ascii[i])) {
            while (i < ascii.size() && isDigit(ascii[i]))
                ++i;
            end = i;
        }
    }
    // The prefix is already checked, so strtod only converts it; the C
    // locale keeps '.' the decimal point whatever the desktop's locale is.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    std::string number = ascii.substr(begin, end - begin);
    return strtod_l(number.c_str(), nullptr, cLocale);
}

Text toText(int number)
{
    return std::to_string(number);
}

Text toText(double number)
{
    // "%.13g" without the locale's say in the decimal point.
    char buffer[64];
    // General format with 13 significant digits. For example, 1.0/3 gives "0.3333333333333" and
    // 0.5 gives "0.5".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 13);
    return Text(buffer, result.ptr);
}

Text textBefore(const Text &text, const Text &marker)
{
    // A marker found at position 1 also gives an empty text, since leftText(text, 0) is empty.
    int p = findText(text, marker);
    if (p == -1) return Text();
    return leftText(text, p - 1);
}

Text trimMarker(const Text &text, const Text &marker)
{
    // Removes at most one byte from each end, and only when the marker is exactly that byte. For
    // example, "'abc'" with "'" gives "abc", while a two-byte marker never matches.
    Text result = text;
    // An empty marker equals the empty text's first byte: nothing to drop.
    if (!result.empty() && leftText(result, 1) == marker) result.erase(0, 1);
    if (!result.empty() && rightText(result, 1) == marker) result.pop_back();
    return result;
}

Text textBetween(const Text &text, const Text &startMarker, const Text &endMarker, bool caseInsensitive)
{
    static const Text quoteWord = "#\xD2\xFD\xBA\xC5"; // "#引号" in GBK
    // Example: for x="a" with both markers "#引号", the start is found at 3, so q=4. The end search
    // then finds the quote at 5, and midText(text, 4, 1) gives "a".
    const Text start = replaceText(startMarker, quoteWord, "\"");
    const Text end = replaceText(endMarker, quoteWord, "\"");
    int p = findText(text, start, 1, caseInsensitive);
    if (p == -1) return Text();
    int q = p + textLength(start);
    int e = findText(text, end, q, caseInsensitive);
    if (e == -1) return Text();
    return midText(text, q, e - q);
}

int truncateToInt(double number)
{
    // NaN gives 0. Infinities and values beyond the range, such as 2147483647.5, are caught by the
    // comparisons below before the cast.
    if (std::isnan(number)) return 0;
    if (number >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (number <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(number);
}

} // namespace morvane
