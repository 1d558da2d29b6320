/*
 * Turns raw field bytes into display text. hexText writes each byte as two upper-case hexadecimal
 * digits after "0x", optionally cut short at a limit. geometryText skips the 4-byte SRID and hands
 * the rest to WkbReader, which walks the well-known binary recursively and appends well-known text
 * to one string. All nested parts share one read position, and each geometry reads its own
 * byte-order byte first. The text is handed back only when the whole input was read without error,
 * so partial text never reaches the caller.
 */
#include "db/FieldText.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace morvane {

std::string hexText(std::string_view bytes, std::size_t limit)
{
    static const char digits[] = "0123456789ABCDEF";
    // The text is cut only when a limit is set and the bytes pass it: 10 bytes with limit 4 give
    // "0x", 8 digits and the two GBK bytes of the ellipsis.
    const bool cut = limit != 0 && bytes.size() > limit;
    const std::size_t n = cut ? limit : bytes.size();
    std::string out;
    // The reserve covers the prefix, two digits per byte and the two ellipsis bytes.
    out.reserve(2 + n * 2 + 2);
    out += "0x";
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The high nibble comes first, so the byte 0xA7 becomes "A7".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    if (cut) out += "\xA1\xAD"; // "…" in GBK
    return out;
}

namespace {

// Reads well-known binary, each part with its own byte order.
class WkbReader {
public:
    explicit WkbReader(std::string_view bytes) : m_bytes(bytes) {}
    bool atEnd() const { return m_at == m_bytes.size(); }

    // `named` is false for members of multi-line-strings and multi-polygons, which then appear as
    // a bare "(...)" group. The parentheses are appended even when the body fails, but
    // geometryText discards that output.
    bool geometry(std::string &out, bool named = true)
    {
        std::uint32_t type = 0;
        if (!order() || !u32(type)) return false;
        static const char *const kNames[] = {
            "",           "POINT",           "LINESTRING",   "POLYGON",
            "MULTIPOINT", "MULTILINESTRING", "MULTIPOLYGON", "GEOMETRYCOLLECTION"};
        // Type codes outside 1..7 reject the value, which also keeps the kNames index in range.
        if (type < 1 || type > 7) return false;
        if (named) out += kNames[type];
        out += '(';
        bool ok = true;
        switch (type) {
        case 1:
            ok = point(out);
            break;
        case 2:
            ok = points(out);
            break;
        case 3:
            ok = rings(out);
            break;
        default:
            ok = parts(out, type);
            break;
        }
        out += ')';
        return ok;
    }

private:
    bool order()
    {
        // Only 0 (big-endian) and 1 (little-endian) are accepted. m_little then governs every u32
        // and number read until the next order byte.
        if (m_at >= m_bytes.size() || static_cast<unsigned char>(m_bytes[m_at]) > 1) return false;
        m_little = m_bytes[m_at++] == 1;
        return true;
    }
    bool u32(std::uint32_t &v)
    {
        // Every read checks before it advances, so m_at never passes the size and the difference
        // is the number of bytes left.
        if (m_bytes.size() - m_at < 4) return false;
        std::memcpy(&v, m_bytes.data() + m_at, 4);
        m_at += 4;
        // The bytes are swapped only when the encoded order differs from the machine's.
        if (m_little != (std::endian::native == std::endian::little)) v = __builtin_bswap32(v);
        return true;
    }
    bool number(std::string &out)
    {
        if (m_bytes.size() - m_at < 8) return false;
        std::uint64_t bits;
        std::memcpy(&bits, m_bytes.data() + m_at, 8);
        m_at += 8;
        if (m_little != (std::endian::native == std::endian::little)) bits = __builtin_bswap64(bits);
        char buffer[32];
        // to_chars without a format gives the shortest text that reads back as the same double:
        // 1.0 prints "1" and 0.5 prints "0.5".
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::bit_cast<double>(bits)).ptr;
        out.append(buffer, end);
        return true;
    }
    bool point(std::string &out)
    {
        if (!number(out)) return false;
        out += ' ';
        return number(out);
    }
    // A count that the remaining bytes can hold at `size` bytes each.
    bool count(std::uint32_t &n, std::size_t size) { return u32(n) && n <= (m_bytes.size() - m_at) / size; }
    bool points(std::string &out)
    {
        std::uint32_t n = 0;
        // A point is two 8-byte doubles, so a count above the bytes left divided by 16 is rejected
        // before the loop. With 40 bytes left, at most 2 points pass.
        if (!count(n, 16)) return false;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (i) out += ',';
            if (!point(out)) return false;
        }
        return true;
    }
    bool rings(std::string &out)
    {
        std::uint32_t n = 0;
        // Each ring needs at least its own 4-byte point count.
        if (!count(n, 4)) return false;
        for (std::uint32_t i = 0; i < n; ++i) {
            out += i ? ",(" : "(";
            if (!points(out)) return false;
            out += ')';
        }
        return true;
    }
    // The members of a multi-geometry (unnamed, each in its parentheses
    // already) or of a collection (named).
    bool parts(std::string &out, std::uint32_t type)
    {
        std::uint32_t n = 0;
        // Each member needs at least an order byte and a type, which is 5 bytes. The depth limit
        // stops collections nested more than 32 deep.
        if (!count(n, 5) || ++m_depth > 32) return false;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (i) out += ',';
            // Multi-point members are read inline: their own order byte, a type that must be 1,
            // then the coordinates. This gives "MULTIPOINT(1 2,3 4)" with no inner names or
            // parentheses.
            if (type == 4) {
                std::uint32_t member = 0;
                if (!order() || !u32(member) || member != 1 || !point(out)) return false;
            } else if (!geometry(out, type == 7)) {
                return false;
            }
        }
        --m_depth;
        return true;
    }

    std::string_view m_bytes;
    std::size_t m_at = 0;
    bool m_little = true;
    int m_depth = 0;
};

} // namespace

bool geometryText(std::string_view bytes, std::string &text)
{
    // The value needs the 4 SRID bytes plus at least the 5-byte header of order byte and type.
    if (bytes.size() < 4 + 5) return false;
    WkbReader reader(bytes.substr(4));
    std::string out;
    // Leftover bytes after a complete geometry make the value invalid.
    if (!reader.geometry(out) || !reader.atEnd()) return false;
    text = std::move(out);
    return true;
}

} // namespace morvane
