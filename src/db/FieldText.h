#pragma once
// How a field that is not text reads on screen: bytes in hexadecimal, a
// geometry in its well-known text form.
#include <cstddef>
#include <string>
#include <string_view>

namespace morvane {

// "0x" and two upper-case hexadecimal digits per byte; past `limit` bytes
// the rest is left out and the text ends in "…" (GBK), 0 for no limit.
std::string hexText(std::string_view bytes, std::size_t limit = 0);
// A geometry as the server stores it (a 4-byte SRID, then well-known binary)
// in well-known text: "POINT(1 2)", "POLYGON((0 0,1 0,1 1,0 0))". False when
// the bytes are no such value.
bool geometryText(std::string_view bytes, std::string &text);

} // namespace morvane
