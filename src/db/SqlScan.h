#pragma once
// SQL text cut into pieces as the server's lexer reads it: quoted literals,
// backquoted names, comments, words and single other bytes. Everything that
// looks into a statement (for words, for placeholders) walks these pieces,
// so a quote, comment or keyword inside another piece is never taken for
// one of its own.
#include <cstddef>
#include <string_view>

namespace morvane {

struct SqlPiece {
    enum Kind {
        Blank,   // one blank byte
        Literal, // '…' or "…", quotes included
        Name,    // `…`, backquotes included
        Comment, // "# …" or "-- …" up to the line's end, or "/* … */"
        Word,    // letters, digits, _, $ and double-byte characters
        Other,   // any other single byte
    };
    Kind kind;
    std::size_t start; // first byte
    std::size_t end;   // one past the last byte
};

// The piece that starts at `at` (below sql.size()). Inside a literal a
// backslash takes the next byte with it; a doubled quote or backquote stands
// for itself. A double-byte character is always taken whole, so a second
// byte that is a backslash or a backquote ends nothing. A literal, name or
// "/*" comment left open runs to the end.
SqlPiece sqlPieceAt(std::string_view sql, std::size_t at);

} // namespace morvane
