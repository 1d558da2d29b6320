#pragma once
// Byte-string text in GB18030 (GBK, and four-byte codes for the characters
// GBK lacks), and the operations every handler builds its statements,
// settings and captions with. Lengths and positions count bytes; positions
// are 1-based and "not found" is -1.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

using Text = std::string;

// A lead byte of a GBK double-byte character, and a byte that may follow
// one, as the server's gbk reads them.
inline bool isGbkLead(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}
inline bool isGbkTrail(unsigned char c)
{
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFE);
}
inline bool isFourByteSecond(unsigned char c)
{
    return c >= 0x30 && c <= 0x39;
}
// The length of the character at p (before end): 4 for a four-byte code
// (lead, digit, lead, digit), 2 for a double-byte one, else 1. The one rule
// every operation on texts steps by.
inline std::size_t charLengthAt(const unsigned char *p, const unsigned char *end)
{
    if (end - p < 2 || !isGbkLead(p[0])) return 1;
    if (isGbkTrail(p[1])) return 2;
    return end - p >= 4 && isFourByteSecond(p[1]) && isGbkLead(p[2]) && isFourByteSecond(p[3]) ? 4 : 1;
}
inline std::size_t charLength(std::string_view text, std::size_t i)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    return charLengthAt(p + i, p + text.size());
}

int textLength(const Text &text);
Text leftText(const Text &text, int n);
Text rightText(const Text &text, int n);
Text midText(const Text &text, int start, int n);
// First match at or after `start`, stepping over whole characters.
int findText(const Text &text, const Text &sub, int start = 1, bool caseInsensitive = false);
// count < 0 replaces every occurrence.
Text replaceText(const Text &text, const Text &sub, const Text &replacement, int count = -1);
std::vector<Text> splitText(const Text &text, const Text &delimiter);
double toNumber(const Text &text);
Text toText(int number);
Text toText(double number);
Text textBefore(const Text &text, const Text &marker);
Text trimMarker(const Text &text, const Text &marker);
Text textBetween(const Text &text, const Text &startMarker, const Text &endMarker, bool caseInsensitive);

// The byte with an ASCII capital made small; every other byte as it is.
// The only case fold: no comparison depends on the C locale.
unsigned char foldAscii(unsigned char byte);
// Equal but for the case of ASCII letters.
bool sameAsciiFold(const Text &a, const Text &b);

// A number handed to an integer parameter loses its fraction (toward zero),
// saturating at the ends of the int range.
int truncateToInt(double number);

} // namespace morvane
