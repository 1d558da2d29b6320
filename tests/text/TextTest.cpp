// The text operations at their edges, and the conversions (checked code for
// code against the server's own gbk character set).
#include "text/Text.h"
#include "support/TestServer.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <QString>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace morvane;

namespace {

// GBK characters whose second byte is an ASCII character.
const Text kSecondA = "\x81\x41";         // second byte 'A'
const Text kSecondBackslash = "\x95\x5C"; // second byte 0x5C
const Text kSecondBackquote = "\x95\x60"; // second byte 0x60
const Text kSecondBar = "\x95\x7C";       // second byte '|'
// Four-byte characters: their second and fourth bytes are digits.
const Text kGrin = "\x94\x39\xFC\x36";   // U+1F600
const Text kHangul = "\x83\x36\x84\x33"; // U+D55C

// Writes printable ASCII as it is and every other byte, backslash included, as \xHH, so a failure
// message shows GBK bytes unambiguously; e.g. kSecondBackslash comes out as "\x95\x5C", because
// both bytes are escaped.
std::string shown(const Text &text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buffer[8];
            // "\xHH" takes five chars with its terminator, so eight is enough for any byte.
            std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
            out += buffer;
        }
    }
    return "\"" + out + "\"";
}

// start and expected are 1-based byte positions, and -1 means no match; e.g. "limit" in "select *
// from a.b limit 100" begins at byte 19.
struct FindCase {
    Text text;
    Text sub;
    int start;
    bool caseInsensitive;
    int expected;
};

TEST(TextOperations, FindText)
{
    // The walk goes character by character, so a byte that is the second byte of a double-byte
    // character is never a match start. In kSecondA + "A", byte 2 is skipped and the appended 'A'
    // at 3 is found. A start of 0 or below counts as 1, and a start past the end gives -1. In
    // "a\xB0\xA1\xB0\xA1", starting at 2 or 4 lands on a lead byte and matches there.
    const FindCase cases[] = {
        {"select * from a.b limit 100", "LIMIT", 1, true, 19},
        {"select * from a.b limit 100", "LIMIT", 1, false, -1},
        {"select * from a.b limit 100", "limit", 1, false, 19},
        // a match never begins on a second byte
        {kSecondA, "A", 1, false, -1},
        {kSecondA + "A", "A", 1, false, 3},
        {kSecondA, "a", 1, true, -1},
        {kSecondBackslash, "\\", 1, false, -1},
        {kSecondBackslash + "\\", "\\", 1, false, 3},
        {kSecondBackquote + "`", "`", 1, false, 3},
        {"x" + kSecondBackquote, "`", 1, false, -1},
        // case folding reaches the second byte of a double-byte character
        {"\x81\x61", kSecondA, 1, true, 1},
        {"\x81\x61", kSecondA, 1, false, -1},
        // start position
        {"abc", "a", 0, false, 1},
        {"abc", "a", -7, false, 1},
        {"abc", "c", 3, false, 3},
        {"abc", "a", 4, false, -1},
        {"abc", "a", 100, false, -1},
        {"abcabc", "abc", 2, false, 4},
        {"ab", "abc", 1, false, -1},
        {"", "a", 1, false, -1},
        // a lead byte without its second byte is never part of a match
        {"ab\x81", "\x81", 1, false, -1},
        {"ab\x81", "b\x81", 1, false, -1},
        {"\xB0\xA1\xB0\xA1", "\xA1\xB0", 1, false, -1},
        {"a\xB0\xA1\xB0\xA1", "\xB0\xA1", 2, false, 2},
        {"a\xB0\xA1\xB0\xA1", "\xB0\xA1", 4, false, 4},
        // a four-byte character is stepped over as one
        {kGrin, "9", 1, false, -1},
        {kGrin, "6", 1, false, -1},
        {kGrin + "6", "6", 1, false, 5},
        {kGrin + "6", "6", 2, false, 4}, // a start inside a character walks from there
        {kHangul + kGrin, kGrin, 1, false, 5},
        {kHangul + kGrin, "\x84\x33\x94\x39", 1, false, -1},
        {"\x81\x30"
         "a" +
             kGrin,
         "0", 1, false, 2},                               // 0x81 0x30 alone is no character
        {"a" + kGrin.substr(0, 3), "\xFC", 1, false, -1}, // cut short at the end
    };
    // SCOPED_TRACE labels each failure with the case's text, pattern and start, since the loop
    // itself gives no case number.
    for (const FindCase &c : cases) {
        SCOPED_TRACE(shown(c.text) + " / " + shown(c.sub) + " from " + std::to_string(c.start));
        EXPECT_EQ(findText(c.text, c.sub, c.start, c.caseInsensitive), c.expected);
    }
    EXPECT_EQ(findText("abc", "b"), 2); // defaults: from 1, case-sensitive
}

// count is how many replacements to make, counting from the left: -1 means every one and 0 means
// none.
struct ReplaceCase {
    Text text;
    Text sub;
    Text replacement;
    int count;
    Text expected;
};

TEST(TextOperations, ReplaceText)
{
    // Matches are taken left to right without overlap, so "aa" in "aaa" gives "ba". An empty
    // pattern replaces nothing. In the last case, the 0x33 that ends kHangul belongs to that
    // character, so only the two lone "3"s go.
    const ReplaceCase cases[] = {
        {"a(b(c", "(", "(\r\n", 1, "a(\r\nb(c"},
        {"a(b(c", "(", "(\r\n", -1, "a(\r\nb(\r\nc"},
        {"aaa", "aa", "b", -1, "ba"},
        {"ab", "a", "aa", -1, "aab"}, // a replacement is not searched again
        {"`db`.`t`", "`", "", -1, "db.t"},
        {kSecondBackquote + "`", "`", "", -1, kSecondBackquote},
        {kSecondA + "A", "A", "b", -1, kSecondA + "b"},
        {kSecondBackslash + "\\", "\\", "/", -1, kSecondBackslash + "/"},
        {"abc", "", "x", -1, "abc"},
        {"", "a", "x", -1, ""},
        {"abc", "abcd", "x", -1, "abc"},
        {"abab", "ab", "x", 0, "abab"},
        {"ababab", "ab", "x", 2, "xxab"},
        {"a\x81", "\x81", "x", -1, "a\x81"},
        {"name=#\xD2\xFD\xBA\xC5", "#\xD2\xFD\xBA\xC5", "\"", -1, "name=\""},
        {kGrin + "9" + kGrin, "9", "x", -1, kGrin + "x" + kGrin},
        {kHangul + kHangul, kHangul, "", 1, kHangul},
        {"3" + kHangul + "3", "3", "", -1, kHangul},
    };
    for (const ReplaceCase &c : cases) {
        SCOPED_TRACE(shown(c.text) + " / " + shown(c.sub) + " count " + std::to_string(c.count));
        // Both sides go through shown() so a mismatch prints readable bytes rather than raw GBK.
        EXPECT_EQ(shown(replaceText(c.text, c.sub, c.replacement, c.count)), shown(c.expected));
    }
    EXPECT_EQ(replaceText("a.a", ".", "_"), "a_a"); // default: every occurrence
}

// A case holds the text, the delimiter and the pieces expected, in order.
struct SplitCase {
    Text text;
    Text delimiter;
    std::vector<Text> expected;
};

TEST(TextOperations, SplitText)
{
    // A leading delimiter gives an empty first piece, but a trailing one adds no empty last piece.
    // So "|" gives one empty piece, "||" gives two, and "" gives none. Delimiter bytes inside a
    // multi-byte character do not split it; the '6' inside kGrin is left alone.
    const SplitCase cases[] = {
        {"50|96|120", "|", {"50", "96", "120"}},
        {"a||b|", "|", {"a", "", "b"}},
        {"|a", "|", {"", "a"}},
        {"", "|", {}},
        {"|", "|", {""}},
        {"||", "|", {"", ""}},
        {"a\r\n\r\nb", "\r\n", {"a", "", "b"}},
        {"a\r\nb\r\n", "\r\n", {"a", "b"}},
        {"abc", "|", {"abc"}},
        {kSecondBar + "|x", "|", {kSecondBar, "x"}},
        {"a" + kSecondBackslash + "\\b", "\\", {"a" + kSecondBackslash, "b"}},
        {"a::b", "::", {"a", "b"}},
        {"abc", "", {"abc"}}, // an empty delimiter splits nothing (and never hangs)
        {"a|\x81", "|", {"a", "\x81"}},
        {kGrin + "6" + kHangul, "6", {kGrin, kHangul}},
        {kHangul + "3", "3", {kHangul}},
        {"1" + kGrin + "1", kGrin, {"1", "1"}},
    };
    for (const SplitCase &c : cases) {
        SCOPED_TRACE(shown(c.text) + " / " + shown(c.delimiter));
        // Pieces and expectations are both turned into shown() strings so that a differing vector
        // prints readable bytes.
        std::vector<Text> pieces = splitText(c.text, c.delimiter);
        std::vector<std::string> got, want;
        for (const Text &p : pieces)
            got.push_back(shown(p));
        for (const Text &p : c.expected)
            want.push_back(shown(p));
        EXPECT_EQ(got, want);
    }
}

// Unlike findText, these count raw bytes and ignore character edges. midText takes a 1-based
// start, and a start of 0 gives "" rather than being read as 1. Counts of zero or below give "".
TEST(TextOperations, CuttingCountsRawBytes)
{
    struct Case {
        Text got;
        Text expected;
    } cases[] = {
        {leftText("ab", 5), "ab"},
        {leftText("ab", 1), "a"},
        {leftText("ab", 0), ""},
        {leftText("ab", -3), ""},
        {rightText("ab", 0), ""},
        {rightText("ab", 1), "b"},
        {rightText("ab", 5), "ab"},
        {rightText("ab", -1), ""},
        {midText("abc", 4, 1), ""},
        {midText("abc", 2, 5), "bc"},
        {midText("abc", 2, 1), "b"},
        {midText("abc", 3, 1), "c"},
        {midText("abc", 0, 2), ""},
        {midText("abc", 1, 0), ""},
        {midText("", 1, 1), ""},
        // a double-byte character may be cut in two
        {leftText("\xB0\xA1x", 1), "\xB0"},
        {rightText("x\xB0\xA1", 1), "\xA1"},
        {midText("\xB0\xA1\xB0\xA1", 2, 2), "\xA1\xB0"},
        // and so may a four-byte one
        {leftText(kGrin, 2), "\x94\x39"},
        {midText("a" + kGrin + "b", 2, 4), kGrin},
        {midText("a" + kGrin + "b", 6, 1), "b"},
        {rightText(kGrin + kHangul, 4), kHangul},
    };
    // Cases carry no text of their own, so the index is traced instead.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_EQ(shown(cases[i].got), shown(cases[i].expected));
    }
    // textLength counts bytes, not characters: the one four-byte character kGrin has length 4.
    EXPECT_EQ(textLength(""), 0);
    EXPECT_EQ(textLength("\xB0\xA1x"), 3);
    EXPECT_EQ(textLength(kGrin), 4);
}

// Leading whitespace is skipped and the longest number at the front is read; whatever follows is
// ignored ("12px" gives 12, "1,5" gives 1). An exponent with no digits is dropped ("1e" gives 1).
// Hex, "inf", "nan" and a doubled sign give 0. Full-width digits, sign and point count like their
// ASCII forms.
TEST(TextOperations, ToNumber)
{
    struct Case {
        Text text;
        double expected;
    } cases[] = {
        {"12", 12},
        {" 12", 12},
        {"\t\r\n\v\f12", 12},
        {"12px", 12},
        {"12.5", 12.5},
        {"", 0},
        {"px12", 0},
        {"\xA3\xB1\xA3\xB2", 12},                   // full-width 12
        {"\xA3\xAD\xA3\xB3\xA3\xAE\xA3\xB5", -3.5}, // full-width -3.5
        {"\xA1\xA1\xA3\xB7", 7},                    // ideographic space, full-width 7
        {"\xB0\xA1"
         "7",
         0}, // a Chinese character is not a number
        {"-3.5e2x", -350},
        {"+.5", 0.5},
        {"5.", 5},
        {".", 0},
        {"-", 0},
        {"1e", 1},
        {"1e+", 1},
        {"2E3", 2000},
        {"0x1A", 0},
        {"inf", 0},
        {"nan", 0},
        {"+-1", 0},
        {"007", 7},
        {"1,5", 1},
    };
    // EXPECT_DOUBLE_EQ allows a few units of rounding, so "12.5" and "-3.5e2x" compare without
    // exact-bit worries.
    for (const Case &c : cases) {
        SCOPED_TRACE(shown(c.text));
        EXPECT_DOUBLE_EQ(toNumber(c.text), c.expected);
    }
    // Overflow gives infinity rather than 0 or the largest double.
    EXPECT_TRUE(std::isinf(toNumber("1e999")));
}

// Integers print in full, INT_MIN included, with no sign or digit lost.
TEST(TextOperations, ToText)
{
    EXPECT_EQ(toText(-5), "-5");
    EXPECT_EQ(toText(0), "0");
    EXPECT_EQ(toText(100), "100");
    EXPECT_EQ(toText(INT_MIN), "-2147483648");
    // The expected strings fit printf's %.13g form. 1234567890123 has 13 digits and prints
    // plainly, while 1e13 needs a 14th and turns into exponent form. 0.0001 stays plain but
    // 0.00001 does not, and 1/3 keeps 13 significant threes.
    struct Case {
        double number;
        Text expected;
    } cases[] = {
        {1.0, "1"},
        {-2.0, "-2"},
        {0.0, "0"},
        {100.0, "100"},
        {1234567890123.0, "1234567890123"},
        {1e13, "1e+13"},
        {0.5, "0.5"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1.0 / 3, "0.3333333333333"},
        {2.5e-7, "2.5e-07"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(toText(c.number), c.expected);
    }
}

// textBefore gives "" both when the marker is missing and when it is the first byte. trimMarker
// takes off at most one marker at the front and one at the back, so "50||" keeps a bar and a lone
// "|" is emptied. textBetween gives "" when the end marker is missing or appears only before the
// start marker.
TEST(TextOperations, Compositions)
{
    const Text quote = "#\xD2\xFD\xBA\xC5"; // #引号
    struct Case {
        Text got;
        Text expected;
    } cases[] = {
        {textBefore("INT(10)-----", "-"), "INT(10)"},
        {textBefore("INT(10)", "-"), ""},
        {textBefore("-abc", "-"), ""},
        {textBefore(kSecondBar + "|x", "|"), kSecondBar},
        {trimMarker("50|96|", "|"), "50|96"},
        {trimMarker("|50|", "|"), "50"},
        {trimMarker("50||", "|"), "50|"},
        {trimMarker("|", "|"), ""},
        {trimMarker("||", "|"), ""},
        {trimMarker("|||", "|"), "|"},
        {trimMarker("", "|"), ""},
        {trimMarker("|a|", "||"), "|a|"},
        {trimMarker("", ""), ""}, // the empty marker "equals" the empty text's first byte
        {trimMarker("a", ""), "a"},
        {textBetween("select * from db.t ORDER BY name desc limit 100", "ORDER BY", "limit", true),
         " name desc "},
        {textBetween("select * from db.t order by name desc LIMIT 100", "ORDER BY", "limit", true),
         " name desc "},
        {textBetween("select * from db.t order by name desc limit 100", "ORDER BY", "limit", false), ""},
        {textBetween("select * from db.t ORDER BY name desc", "ORDER BY", "limit", true), ""},
        {textBetween("limit 1 ORDER BY x", "ORDER BY", "limit", true), ""},
        {textBetween("ab", "a", "b", false), ""},
        {textBetween("COMMENT 'x' name=\"v\" more", "name=" + quote, quote, false), "v"},
        {textBetween(kSecondA + "AxB", "A", "B", false), "x"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        EXPECT_EQ(shown(cases[i].got), shown(cases[i].expected));
    }
}

// Truncation goes toward zero, values past the int range saturate at INT_MAX or INT_MIN, and NaN
// gives 0.
TEST(TextOperations, TruncateToInt)
{
    EXPECT_EQ(truncateToInt(2.9), 2);
    EXPECT_EQ(truncateToInt(-2.9), -2);
    EXPECT_EQ(truncateToInt(0.0), 0);
    EXPECT_EQ(truncateToInt(1e20), INT_MAX);
    EXPECT_EQ(truncateToInt(-1e20), INT_MIN);
    EXPECT_EQ(truncateToInt(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(truncateToInt(toNumber("14.9")), 14);
}

// Only single-byte characters are folded. The second byte of a double-byte character is compared
// as it is, so "\x81\x41" and "\x81\x61" differ, while the 'X' after kGrin still folds to 'x'.
TEST(TextOperations, SameAsciiFoldFoldsOnlySingleByteCharacters)
{
    const struct {
        Text a, b;
        bool same;
    } cases[] = {
        {"Id", "iD", true},
        {"", "", true},
        {"\x81\x41", "\x81\x61", false}, // second bytes 'A' and 'a': two characters
        {kSecondA + "Key", "\x81\x41kEY", true},
        {kGrin + "X", kGrin + "x", true},
        {kGrin, kHangul, false},
        {"ab", "abc", false},
        {"\x81", "\x81", true}, // a lone lead byte at the end
    };
    for (const auto &c : cases)
        EXPECT_EQ(sameAsciiFold(c.a, c.b), c.same) << shown(c.a) << " " << shown(c.b);
}

// ---- GBK conversions ----

TEST(GbkConversion, KnownTexts)
{
    // The _gbk suffix turns the UTF-8 text of the literal into GBK bytes, so expectations can be
    // written readably.
    EXPECT_EQ("配置.ini"_gbk, "\xC5\xE4\xD6\xC3.ini");
    EXPECT_EQ("#引号"_gbk, "#\xD2\xFD\xBA\xC5");
    EXPECT_EQ(fromGbk("\xC5\xE4\xD6\xC3"), QString::fromUtf8("配置"));
    EXPECT_EQ(toGbk(QString::fromUtf8("信息：abc")), "信息：abc"_gbk);
    EXPECT_EQ(gbkToUtf8("\xC5\xE4\xD6\xC3 x"), "配置 x");
    EXPECT_EQ(utf8ToGbk("é　"), "\xA8\xA6\xA1\xA1");
    // second bytes that are ASCII characters stay part of their character
    EXPECT_EQ(fromGbk(kSecondBackslash + kSecondBackquote + kSecondA).size(), 3);
    EXPECT_EQ(toGbk(fromGbk(kSecondBackslash + kSecondBackquote + kSecondA)),
              kSecondBackslash + kSecondBackquote + kSecondA);
    // a zero byte is carried through, not an end
    EXPECT_EQ(fromGbk(std::string_view("a\0b", 3)), QString::fromUtf16(u"a\0b", 3));
    // An empty input gives a null QString, which EXPECT_EQ requires to equal QString().
    EXPECT_EQ(fromGbk(""), QString());
    EXPECT_EQ(toGbk(QString()), "");
}

// Characters beyond GBK keep a code of their own (GB18030's) and come back
// exactly from every direction.
TEST(GbkConversion, EveryCharacterHasACode)
{
    // Each case is checked in four directions: UTF-8 to code, QString to code, code to QString,
    // and code to UTF-8.
    struct Case {
        std::string utf8;
        Text code;
    } cases[] = {
        {"😀", "\x94\x39\xFC\x36"},
        {"👍🏻", "\x94\x39\xD1\x31\x94\x39\xC8\x39"},
        {"𠮷野家", Text("\x95\x34\xB2\x35") + "野家"_gbk},
        {"䶮", "\xFE\x9F"},
        {"𪚥", "\x98\x35\xEE\x37"},
        {"한국어", "\x83\x36\x84\x33\x82\x37\xF4\x30\x83\x32\xEB\x35"},
        {"ｶﾀｶﾅ", "\x84\x31\x97\x38\x84\x31\x98\x38\x84\x31\x97\x38\x84\x31\x99\x33"},
        {"€©™", "\xA2\xE3\x81\x30\x84\x38\x81\x36\xBE\x34"},
        {"é", "\xA8\xA6"},
        {"👨‍👩‍👧",
         "\x94\x39\xD3\x38\x81\x36\xA4\x39\x94\x39\xD3\x39\x81\x36\xA4\x39\x94\x39\xD3\x37"},
        {"\U0010FFFF", "\xE3\x32\x9A\x35"},
        {"\xEF\xBF\xBD", "\x84\x31\xA4\x37"}, // U+FFFD itself
        {"\xEE\x80\x80", "\xAA\xA1"},         // U+E000, GB18030's user-defined area
        {"ABC 中文 😀 end", "ABC 中文 "_gbk + "\x94\x39\xFC\x36" + " end"},
    };
    // SCOPED_TRACE names the character whose direction failed.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.utf8);
        const QString q = QString::fromUtf8(c.utf8);
        EXPECT_EQ(shown(utf8ToGbk(c.utf8)), shown(c.code));
        EXPECT_EQ(shown(toGbk(q)), shown(c.code));
        EXPECT_EQ(fromGbk(c.code), q);
        EXPECT_EQ(gbkToUtf8(c.code), c.utf8);
    }
    // A high surrogate with no partner cannot be encoded and becomes '?'.
    EXPECT_EQ(toGbk(QString(QChar(0xD800)) + "x"), "?x"); // a stray surrogate
    // bad UTF-8 turns into 0x80, which no edit box gives back
    EXPECT_EQ(shown(utf8ToGbk("\xE4\xB8")), shown("\x80\x80"));
    EXPECT_EQ(shown(utf8ToGbk("\xC0\x80x")), shown("\x80\x80x"));
    EXPECT_EQ(shown(utf8ToGbk("\xED\xA0\x80")), shown("\x80\x80\x80"));
    EXPECT_EQ(shown(utf8ToGbk("\xFFz")), shown("\x80z"));
    // 0x80 decodes to U+FFFD, which encodes to its own four-byte code (the U+FFFD case above), so
    // the byte cannot come back.
    EXPECT_NE(toGbk(fromGbk("\x80")), "\x80");
}

// Every code the server's gbk lacks becomes '?'. That covers the four-byte codes and also some
// two-byte ones: the € of the case before has a two-byte code and still turns into '?', and so
// does 䶮.
TEST(GbkConversion, WithinGbkLeavesWhatTheServerWouldReplace)
{
    struct Case {
        std::string utf8;
        Text expected;
    } cases[] = {
        {"a😀b", "a?b"},
        {"北京😀한", "北京??"_gbk},
        {"€100 ©2024 䶮", "?100 ?2024 ?"},
        {"é 中文 \\", "é 中文 \\"_gbk},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(shown(withinGbk(utf8ToGbk(c.utf8))), shown(c.expected));
    }
    // bytes that stand for no character pass as they are
    for (const Text &bytes :
         {Text("\x80"), Text("a\x81"), Text("\x85\x30\x81\x30"), kSecondBackslash + kSecondA})
        EXPECT_EQ(shown(withinGbk(bytes)), shown(bytes));
}

// Each undecodable unit becomes one U+FFFD. An ASCII byte after a lead byte that it cannot follow
// is not swallowed, and stays a character of its own.
TEST(GbkConversion, InvalidBytesBecomeReplacementCharacter)
{
    const QChar bad(0xFFFD);
    struct Case {
        Text gbk;
        QString expected;
    } cases[] = {
        {"\x80", QString(bad)}, // neither gbk nor GB18030 has 0x80
        {"\xFF", QString(bad)},
        {"a\x81", "a" + QString(bad)},    // truncated
        {"\x81\x30", QString(bad) + "0"}, // not a second byte: the ASCII byte survives
        {"\x81\x7F", QString(bad) + "\x7F"},
        {"\x81\x30\x81", QString(bad) + "0" + QString(bad)}, // a four-byte code cut short
        {"\x81\x30\x20\x30", QString(bad) + "0 0"},          // no third byte
        {"\x85\x30\x81\x30", QString(bad)},                  // an unassigned code
        {"\xE3\x32\x9A\x36", QString(bad)},                  // past U+10FFFF
        {"\xFE\x39\xFE\x39x", QString(bad) + "x"},           // the last code of all
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(shown(c.gbk));
        EXPECT_EQ(fromGbk(c.gbk), c.expected);
        // The UTF-8 path must agree with the QString path, U+FFFD included.
        EXPECT_EQ(gbkToUtf8(c.gbk), c.expected.toUtf8().toStdString());
    }
}

// Every double-byte code: the server's gbk decodes it to the same character
// (or refuses it), and every character comes back to the same two bytes.
TEST(GbkConversion, AgreesWithServerOnEveryDoubleByteCode)
{
    // A scratch database is needed only as a place to name the seq_ tables that the query reads
    // rows from.
    test::ScratchDatabase db("gbk");
    MYSQL *mysql = test::admin();
    // unhex(hex(seq)) turns each number into its two bytes, which the server reads as gbk and
    // converts to utf8mb4. hex() carries the result back as plain ASCII.
    const std::string query = "select seq, hex(convert(cast(unhex(hex(seq)) as char character set gbk) "
                              "using utf8mb4)) from " +
                              db.name() +
                              ".seq_33088_to_65278 where (seq & 255) >= 64 and "
                              "(seq & 255) not in (127, 255)";
    ASSERT_EQ(mysql_query(mysql, query.c_str()), 0) << mysql_error(mysql);
    MYSQL_RES *result = mysql_store_result(mysql);
    ASSERT_NE(result, nullptr) << mysql_error(mysql);
    int mapped = 0, checked = 0, mismatches = 0;
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        // The row number is the code: its high byte is the first byte and its low byte the second.
        unsigned code = static_cast<unsigned>(std::stoul(row[0]));
        Text bytes{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        QByteArray serverUtf8 = QByteArray::fromHex(row[1]);
        QString ours = fromGbk(bytes);
        ++checked;
        // The server sends a lone "?" for a code it cannot decode.
        bool serverRefuses = serverUtf8 == "?";
        // Codes the server's gbk lacks are GB18030's own characters, which
        // a gbk connection gets as "?".
        if (serverRefuses ? withinGbk(bytes) != "?" : ours != QString::fromUtf8(serverUtf8)) {
            // All mismatches are counted but only the first ten are reported, which keeps the
            // output short when a whole table row is off.
            if (++mismatches <= 10)
                ADD_FAILURE() << "code " << std::hex << code << ": server " << row[1] << ", ours "
                              << ours.toUtf8().toHex().toStdString();
            continue;
        }
        if (!serverRefuses) {
            ++mapped;
            EXPECT_EQ(toGbk(ours), bytes) << std::hex << code;
            EXPECT_EQ(withinGbk(bytes), bytes) << std::hex << code;
        }
        // Every code, decoded by the server or not, must survive a trip through UTF-8.
        EXPECT_EQ(utf8ToGbk(gbkToUtf8(bytes)), bytes) << std::hex << code;
    }
    mysql_free_result(result);
    // The filter keeps second bytes 64 to 254 except 127, which is 190 values for each of 126
    // first bytes.
    EXPECT_EQ(checked, 126 * 190);
    EXPECT_EQ(mismatches, 0);
    // A floor on mapped codes catches a query that quietly returns nearly all refusals, which
    // would pass the checks above.
    EXPECT_GT(mapped, 21000);
}

// Every UTF-16 character of the BMP comes back from its code, which a gbk
// connection sends as what the server makes of the character in gbk.
TEST(GbkConversion, AgreesWithServerOnEveryBmpCharacter)
{
    test::ScratchDatabase db("gbk");
    MYSQL *mysql = test::admin();
    // The surrogate code units are skipped, since alone they are no characters.
    const std::string query = "select seq, hex(convert(char(seq using utf16) using gbk)) from " + db.name() +
                              ".seq_1_to_65535 where seq < 55296 or seq > 57343";
    ASSERT_EQ(mysql_query(mysql, query.c_str()), 0) << mysql_error(mysql);
    MYSQL_RES *result = mysql_store_result(mysql);
    ASSERT_NE(result, nullptr) << mysql_error(mysql);
    int mismatches = 0;
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        char16_t unit = static_cast<char16_t>(std::stoul(row[0]));
        QByteArray expected = QByteArray::fromHex(row[1]);
        Text ours = toGbk(QString(QChar(unit)));
        // The server's gbk bytes must equal withinGbk of our code, and our code must decode back
        // to the same unit.
        if ((withinGbk(ours) != expected.toStdString() || fromGbk(ours) != QString(QChar(unit))) &&
            ++mismatches <= 10)
            ADD_FAILURE() << "U+" << std::hex << unsigned(unit) << ": server " << row[1];
    }
    mysql_free_result(result);
    EXPECT_EQ(mismatches, 0);
}

} // namespace
