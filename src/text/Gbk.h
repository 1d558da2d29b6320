#pragma once
// The program's text is GB18030: every GBK character keeps its two bytes, and
// every other character has a code of its own (a four-byte one for most), so
// any text a server holds survives the way through the program. Conversions
// to and from Qt's UTF-16 strings and UTF-8 are lossless both ways; the grid
// converts every cell it paints, so GBK goes through flat tables.
#include "text/Text.h"

#include <QString>
#include <string_view>

namespace morvane {

// Invalid or truncated sequences become U+FFFD; a zero byte ends nothing.
QString fromGbk(std::string_view bytes);
// Every character has a code; only a lone half of a surrogate pair becomes "?".
Text toGbk(const QString &text);
// Invalid UTF-8 becomes the byte 0x80 (one per bad byte), which is no
// character of the program's text: such a text never comes back unchanged
// from an edit box, so a value read that way is never written back.
Text utf8ToGbk(std::string_view utf8);
// Invalid sequences become U+FFFD.
std::string gbkToUtf8(std::string_view gbk);
// The text as the server's gbk can hold it: each character beyond GBK
// becomes "?", as the server itself would store it.
Text withinGbk(std::string_view text);

// "信息："_gbk: a GBK text from a UTF-8 source literal.
inline Text operator""_gbk(const char *utf8, std::size_t size)
{
    return utf8ToGbk(std::string_view(utf8, size));
}

} // namespace morvane
