#include "db/SqlScan.h"
#include "text/Text.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

// The pieces as kind[bytes], blanks left out: W word, L literal, N name,
// C comment, O other.
Text pieces(const Text &sql)
{
    static const char kLetter[] = {'_', 'L', 'N', 'C', 'W', 'O'};
    Text out;
    std::size_t expectedStart = 0;
    for (std::size_t i = 0; i < sql.size();) {
        const SqlPiece piece = sqlPieceAt(sql, i);
        EXPECT_EQ(piece.start, expectedStart) << "pieces leave a gap or overlap";
        EXPECT_GT(piece.end, piece.start);
        expectedStart = piece.end;
        i = piece.end;
        if (piece.kind == SqlPiece::Blank) continue;
        if (!out.empty()) out += ' ';
        out += kLetter[piece.kind];
        out += '[' + sql.substr(piece.start, piece.end - piece.start) + ']';
    }
    EXPECT_EQ(expectedStart, sql.size()) << "pieces run past the end";
    return out;
}

TEST(SqlScanTest, PiecesAsTheServerReadsThem)
{
    const struct {
        Text sql;
        Text expected;
    } cases[] = {
        {"select a1, $b_2 from t", "W[select] W[a1] O[,] W[$b_2] W[from] W[t]"},
        // Doubled quotes and backslashes inside literals.
        {"'a''b' \"c\"\"d\" 'e\\'f' x", "L['a''b'] L[\"c\"\"d\"] L['e\\'f'] W[x]"},
        {"'a\\\\' b", "L['a\\\\'] W[b]"},
        {"\"it's\" 'say \"hi\"'", "L[\"it's\"] L['say \"hi\"']"},
        // In a name a backslash is a byte like any other; a doubled backquote
        // stands for one.
        {"`a``b` `c\\` d", "N[`a``b`] N[`c\\`] W[d]"},
        {"`it's` x", "N[`it's`] W[x]"},
        // Comments run to the line's end or to "*/", and hide the quotes in them.
        {"a -- it's\nb", "W[a] C[-- it's] W[b]"},
        {"a --\tx\nb", "W[a] C[--\tx] W[b]"},
        {"a --x", "W[a] O[-] O[-] W[x]"},
        {"a --", "W[a] O[-] O[-]"},
        {"a # 'b\nc", "W[a] C[# 'b] W[c]"},
        {"a /* 'b` */ c", "W[a] C[/* 'b` */] W[c]"},
        {"a /*! 'b' */", "W[a] C[/*! 'b' */]"},
        {"a / * b", "W[a] O[/] O[*] W[b]"},
        // Quotes inside quotes of the other kind end nothing.
        {"'/* x' -- '\n", "L['/* x'] C[-- ']"},
        // Left open: to the end.
        {"'open", "L['open]"},
        {"`open", "N[`open]"},
        {"x /* open", "W[x] C[/* open]"},
        {"'ends in \\", "L['ends in \\]"},
        {"(a(b))", "O[(] W[a] O[(] W[b] O[)] O[)]"},
        // GBK characters whose second byte is a backslash or a backquote are
        // taken whole, inside literals, names and words alike.
        {"'\x81\x5c' x", "L['\x81\x5c'] W[x]"},
        {"'\xd5\x5c\x81\x60' x", "L['\xd5\x5c\x81\x60'] W[x]"},
        {"`\x81\x60` x", "N[`\x81\x60`] W[x]"},
        {"`\x81\x60``` x", "N[`\x81\x60```] W[x]"},
        {"\x81\x60\x81\x5c x", "W[\x81\x60\x81\x5c] W[x]"},
        {"\"\x81\x5c\" x", "L[\"\x81\x5c\"] W[x]"},
        // A quote is never a second byte: a lead byte before one stands alone.
        {"'\x81' x", "L['\x81'] W[x]"},
        {"\x81'a'", "W[\x81] L['a']"},
        {"a\x81", "W[a\x81]"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pieces(c.sql), c.expected) << c.sql;
}

} // namespace
} // namespace morvane
