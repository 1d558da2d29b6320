#include "text/Gbk.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <iconv.h>
#include <memory>
#include <vector>

namespace morvane {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// What decodeChar() gives for bytes that stand for no character.
constexpr char32_t kNoCharacter = 0xFFFFFFFF;
// In the double-byte table: the code stands for a character beyond the BMP.
constexpr char16_t kBeyondBmp = 0xD800;
// A four-byte code's number: ((b1 * 10 + b2) * 126 + b3) * 10 + b4, each
// byte counted from the bottom of its range. Codes from 0x90308130 on hold
// the characters beyond the BMP in order.
constexpr std::uint32_t kFirstBeyondBmp = 189000;
constexpr std::uint32_t kFourByteCount = 126 * 10 * 126 * 10;

// A run of BMP characters whose four-byte codes follow each other.
struct Run {
    std::uint32_t number; // the first character's code number
    char16_t first;       // the first character
    std::uint16_t length;
};

// Both directions as flat tables, filled once from the C library's converters.
// Double-byte codes are read as the server's gbk reads them (its mapping
// agrees code for code with the library's GBK, whose user-defined areas are
// unmapped in both; the single byte 0x80 is left invalid like the server
// does); the codes the server's gbk lacks, and every other character, as
// GB18030 has them.
struct Tables {
    // Index ((lead - 0x80) << 8) | trail for lead 0x81..0xFE; 0 = no character.
    std::array<char16_t, 0x8000> toUnicode{};
    // The double-byte codes of the server's gbk.
    std::bitset<0x8000> inGbk;
    // Double-byte code for each UTF-16 unit, below 0x80 a single byte; 0 = none.
    std::array<std::uint16_t, 0x10000> fromUnicode{};
    // The few double-byte codes of characters beyond the BMP.
    std::vector<std::pair<std::uint16_t, char32_t>> beyondBmp;
    // The BMP's four-byte codes, by character and by number (a few
    // characters have codes out of their order).
    std::vector<Run> runs;
    std::vector<Run> runsByNumber;

    Tables()
    {
        for (unsigned c = 0; c < 0x80; ++c)
            fromUnicode[c] = static_cast<std::uint16_t>(c);
        readDoubleByteCodes("GBK", true);
        readDoubleByteCodes("GB18030", false);
        readFourByteCodes();
        runsByNumber = runs;
        std::sort(runsByNumber.begin(), runsByNumber.end(),
                  [](const Run &a, const Run &b) { return a.number < b.number; });
    }

    static std::size_t index(unsigned lead, unsigned trail) { return ((lead - 0x80) << 8) | trail; }

    // Every double-byte code that `charset` maps and the table lacks so far.
    void readDoubleByteCodes(const char *charset, bool gbk)
    {
        iconv_t cd = iconv_open("UTF-32LE", charset);
        if (cd == reinterpret_cast<iconv_t>(-1)) return;
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F || toUnicode[index(lead, trail)]) continue;
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                unsigned char out[8];
                char *inPtr = in;
                char *outPtr = reinterpret_cast<char *>(out);
                std::size_t inLeft = 2, outLeft = sizeof out;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
                    inLeft != 0 || sizeof out - outLeft != 4)
                    continue;
                const char32_t cp = out[0] | (out[1] << 8) | (out[2] << 16) | (char32_t(out[3]) << 24);
                const std::uint16_t code = static_cast<std::uint16_t>((lead << 8) | trail);
                if (cp < 0x80 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) continue;
                if (cp > 0xFFFF) {
                    toUnicode[index(lead, trail)] = kBeyondBmp;
                    beyondBmp.emplace_back(code, cp);
                } else {
                    toUnicode[index(lead, trail)] = static_cast<char16_t>(cp);
                    if (fromUnicode[cp] == 0) fromUnicode[cp] = code;
                }
                if (gbk) inGbk.set(index(lead, trail));
            }
        }
        iconv_close(cd);
    }

    // The GB18030 codes of the BMP characters that have no double-byte code,
    // all in one conversion.
    void readFourByteCodes()
    {
        std::vector<char32_t> missing;
        std::vector<char16_t> taken;
        for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp)
            if ((cp < 0xD800 || cp > 0xDFFF) && fromUnicode[cp] == 0) missing.push_back(cp);
        iconv_t cd = iconv_open("GB18030", "UTF-32LE");
        if (cd == reinterpret_cast<iconv_t>(-1)) return;
        std::vector<unsigned char> out(missing.size() * 4);
        std::size_t done = 0; // characters of `missing` converted or skipped
        std::size_t parsed = 0;
        char *outPtr = reinterpret_cast<char *>(out.data());
        std::size_t outLeft = out.size();
        while (done < missing.size()) {
            char *inPtr = reinterpret_cast<char *>(missing.data() + done);
            std::size_t inLeft = (missing.size() - done) * 4;
            const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
            const std::size_t converted = (missing.size() - done) - inLeft / 4;
            // Read the codes written for the characters converted.
            const unsigned char *p = out.data() + parsed;
            for (std::size_t k = 0; k < converted; ++k) {
                const char32_t cp = missing[done + k];
                if (p[1] >= 0x30 && p[1] <= 0x39) {
                    const std::uint32_t number = fourByteNumber(p);
                    if (!runs.empty() && runs.back().number + runs.back().length == number &&
                        runs.back().first + runs.back().length == cp)
                        ++runs.back().length;
                    else
                        runs.push_back(Run{number, static_cast<char16_t>(cp), 1});
                    p += 4;
                } else if (p[0] >= 0x80) {
                    if (!toUnicode[index(p[0], p[1])]) {
                        toUnicode[index(p[0], p[1])] = static_cast<char16_t>(cp);
                        fromUnicode[cp] = static_cast<std::uint16_t>((p[0] << 8) | p[1]);
                    } else {
                        taken.push_back(static_cast<char16_t>(cp));
                    }
                    p += 2;
                } else {
                    p += 1;
                }
            }
            parsed = static_cast<std::size_t>(p - out.data());
            done += converted;
            if (r == static_cast<std::size_t>(-1) && done < missing.size())
                taken.push_back(static_cast<char16_t>(missing[done++])); // no code for it
        }
        iconv_close(cd);
        giveFreeCodes(taken);
    }

    // A few private-use characters have no code in the library, or one that it
    // reads as another character (GB18030 moved them to four-byte codes that
    // the library does not know yet). They get the BMP's unused four-byte
    // codes, in order, so they too come back.
    void giveFreeCodes(const std::vector<char16_t> &characters)
    {
        std::vector<Run> used = runs;
        std::sort(used.begin(), used.end(), [](const Run &x, const Run &y) { return x.number < y.number; });
        std::uint32_t number = 0;
        std::size_t next = 0;
        for (const char16_t cp : characters) {
            while (next < used.size() && number >= used[next].number) {
                number = std::max(number, used[next].number + used[next].length);
                ++next;
            }
            // Past the BMP's codes, the unassigned ones below the first code
            // beyond the BMP.
            if (number >= kFirstBeyondBmp) break;
            runs.push_back(Run{number++, cp, 1});
        }
        std::sort(runs.begin(), runs.end(), [](const Run &x, const Run &y) { return x.first < y.first; });
    }

    static std::uint32_t fourByteNumber(const unsigned char *p)
    {
        return ((std::uint32_t(p[0] - 0x81) * 10 + (p[1] - 0x30)) * 126 + (p[2] - 0x81)) * 10 + (p[3] - 0x30);
    }
};

const Tables &tables()
{
    static const std::unique_ptr<Tables> instance = std::make_unique<Tables>();
    return *instance;
}

char32_t decodeFourByte(const unsigned char *p)
{
    const Tables &t = tables();
    const std::uint32_t number = Tables::fourByteNumber(p);
    if (number >= kFirstBeyondBmp) {
        const char32_t cp = 0x10000 + (number - kFirstBeyondBmp);
        if (cp > 0x10FFFF) return kNoCharacter;
        // A character with a double-byte code has no four-byte one.
        for (const auto &[code, beyond] : t.beyondBmp)
            if (beyond == cp) return kNoCharacter;
        return cp;
    }
    auto it = std::upper_bound(t.runsByNumber.begin(), t.runsByNumber.end(), number,
                               [](std::uint32_t n, const Run &run) { return n < run.number; });
    if (it == t.runsByNumber.begin()) return kNoCharacter;
    --it;
    if (number - it->number >= it->length) return kNoCharacter;
    return it->first + (number - it->number);
}

// The character at p, and its length in `length`; kNoCharacter for bytes
// that stand for none.
char32_t decodeChar(const unsigned char *p, const unsigned char *end, std::size_t &length)
{
    length = charLengthAt(p, end);
    if (length == 4) return decodeFourByte(p);
    if (length == 1) return *p < 0x80 ? *p : kNoCharacter;
    const Tables &t = tables();
    const std::size_t at = Tables::index(p[0], p[1]);
    const char16_t unit = t.toUnicode[at];
    if (unit == 0) return kNoCharacter;
    if (unit != kBeyondBmp) return unit;
    const std::uint16_t code = static_cast<std::uint16_t>((p[0] << 8) | p[1]);
    for (const auto &[c, cp] : t.beyondBmp)
        if (c == code) return cp;
    return kNoCharacter;
}

void appendFourByte(Text &out, std::uint32_t number)
{
    char bytes[4];
    bytes[3] = static_cast<char>(0x30 + number % 10);
    number /= 10;
    bytes[2] = static_cast<char>(0x81 + number % 126);
    number /= 126;
    bytes[1] = static_cast<char>(0x30 + number % 10);
    bytes[0] = static_cast<char>(0x81 + number / 10);
    out.append(bytes, 4);
}

// The program's code for one character (a zero stays a zero byte).
void appendChar(Text &out, char32_t cp)
{
    const Tables &t = tables();
    if (cp < 0x80) {
        out += static_cast<char>(cp);
        return;
    }
    if (cp <= 0xFFFF) {
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            out += '?';
            return;
        }
        if (const std::uint16_t code = t.fromUnicode[cp]) {
            out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
            return;
        }
        auto it = std::upper_bound(t.runs.begin(), t.runs.end(), cp,
                                   [](char32_t c, const Run &run) { return c < run.first; });
        if (it != t.runs.begin() && cp - (--it)->first < it->length) {
            appendFourByte(out, it->number + (cp - it->first));
            return;
        }
        out += '?';
        return;
    }
    for (const auto &[code, beyond] : t.beyondBmp) {
        if (beyond == cp) {
            out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
            return;
        }
    }
    const std::uint32_t number = kFirstBeyondBmp + (cp - 0x10000);
    if (number >= kFourByteCount) {
        out += '?';
        return;
    }
    appendFourByte(out, number);
}

// Decodes into UTF-16 units at `out`, which holds at least bytes.size()
// units; returns how many were written.
std::size_t decode(std::string_view bytes, char16_t *out)
{
    const auto &table = tables().toUnicode;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    char16_t *start = out;
    while (p < end) {
        const unsigned char byte = *p;
        if (byte < 0x80) {
            *out++ = byte;
            ++p;
            continue;
        }
        // The common case first: a double-byte character in the table.
        if (p + 1 < end && isGbkLead(byte) && isGbkTrail(p[1])) {
            const char16_t unit = table[Tables::index(byte, p[1])];
            if (unit && unit != kBeyondBmp) {
                *out++ = unit;
                p += 2;
                continue;
            }
        }
        std::size_t length = 1;
        char32_t cp = decodeChar(p, end, length);
        p += length;
        if (cp == kNoCharacter) cp = kReplacement;
        if (cp > 0xFFFF) {
            *out++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            *out++ = static_cast<char16_t>(cp);
        }
    }
    return static_cast<std::size_t>(out - start);
}

void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Bytes below 0x80 from p on, copied as they are.
const unsigned char *copyAscii(std::string &out, const unsigned char *p, const unsigned char *end)
{
    const unsigned char *run = p;
    while (p < end && *p < 0x80)
        ++p;
    out.append(reinterpret_cast<const char *>(run), static_cast<std::size_t>(p - run));
    return p;
}

} // namespace

QString fromGbk(std::string_view bytes)
{
    QString result(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    std::size_t n = decode(bytes, reinterpret_cast<char16_t *>(result.data()));
    result.truncate(static_cast<qsizetype>(n));
    return result;
}

Text toGbk(const QString &text)
{
    const auto &table = tables().fromUnicode;
    Text result;
    result.reserve(static_cast<std::size_t>(text.size()) * 2);
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    const char16_t *end = p + text.size();
    while (p < end) {
        char16_t unit = *p++;
        if (unit < 0x80) {
            result += static_cast<char>(unit);
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            if (unit <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
                appendChar(result, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (*p++ - 0xDC00));
            } else {
                result += '?'; // a stray half of a pair stands for no character
            }
            continue;
        }
        if (const std::uint16_t code = table[unit]) {
            result += static_cast<char>(code >> 8);
            result += static_cast<char>(code & 0xFF);
        } else {
            appendChar(result, unit);
        }
    }
    return result;
}

Text utf8ToGbk(std::string_view utf8)
{
    Text result;
    result.reserve(utf8.size());
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *end = p + utf8.size();
    while (p < end) {
        p = copyAscii(result, p, end);
        if (p == end) break;
        const unsigned char byte = *p;
        int extra = byte >= 0xF0 && byte <= 0xF4   ? 3
                    : byte >= 0xE0 && byte <= 0xEF ? 2
                    : byte >= 0xC2 && byte <= 0xDF ? 1
                                                   : -1;
        char32_t cp = extra == 3 ? byte & 0x07 : extra == 2 ? byte & 0x0F : byte & 0x1F;
        bool valid = extra > 0 && end - p > extra;
        for (int i = 1; valid && i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (valid && ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                      (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))))
            valid = false;
        if (!valid) {
            result += '\x80';
            ++p;
            continue;
        }
        appendChar(result, cp);
        p += extra + 1;
    }
    return result;
}

std::string gbkToUtf8(std::string_view gbk)
{
    std::string result;
    result.reserve(gbk.size() + gbk.size() / 2);
    const auto *p = reinterpret_cast<const unsigned char *>(gbk.data());
    const auto *end = p + gbk.size();
    while (p < end) {
        p = copyAscii(result, p, end);
        if (p == end) break;
        std::size_t length = 1;
        const char32_t cp = decodeChar(p, end, length);
        appendUtf8(result, cp == kNoCharacter ? kReplacement : cp);
        p += length;
    }
    return result;
}

Text withinGbk(std::string_view text)
{
    const Tables &t = tables();
    Text result;
    result.reserve(text.size());
    const auto *begin = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = begin + text.size();
    for (const unsigned char *p = begin; p < end;) {
        const std::size_t length = charLengthAt(p, end);
        // Only characters go: bytes that stand for none pass as they are.
        std::size_t ignored = 0;
        const bool beyond = length == 4 ? decodeChar(p, end, ignored) != kNoCharacter
                                        : length == 2 && !t.inGbk.test(Tables::index(p[0], p[1])) &&
                                              t.toUnicode[Tables::index(p[0], p[1])] != 0;
        if (beyond)
            result += '?';
        else
            result.append(reinterpret_cast<const char *>(p), length);
        p += length;
    }
    return result;
}

} // namespace morvane
