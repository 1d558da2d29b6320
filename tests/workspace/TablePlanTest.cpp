// What opening a table, filling the grid and changing a column decide from
// what the server says, without a window or a server: the key that names a
// row, the grid's titles, the column editor's modify statement, and how
// values that are not text read and are typed.
#include "db/FieldText.h"
#include "text/Gbk.h"
#include "workspace/CellEdit.h"
#include "workspace/ColumnEditor.h"
#include "workspace/DataGrid.h"
#include "workspace/TableView.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

// Builds a TableColumn with only its name and nullability set, the two things these key checks
// read; every other field keeps its default.
TableColumn column(const char *name, bool nullable)
{
    TableColumn c;
    c.field = name;
    c.nullable = nullable;
    return c;
}

TEST(RowKey, PrimaryElseAUniqueKeyOfNotNullColumns)
{
    // Only n allows NULL, so any unique key that touches n cannot name a row.
    const std::vector<TableColumn> columns = {column("a", false), column("b", false), column("n", true),
                                              column("c", false)};
    // Each KeyPart reads as index name, unique flag and one column; a key of several columns is
    // written as consecutive parts sharing a name, as PRIMARY on a and b shows.
    const struct {
        const char *how;
        std::vector<KeyPart> keys;
        std::vector<Text> expected;
    } cases[] = {
        {"none", {}, {}},
        {"primaryAfterUnique",
         {{"u", true, "c"}, {"PRIMARY", true, "a"}, {"PRIMARY", true, "b"}},
         {"a", "b"}},
        {"uniqueNotNull", {{"m", false, "a"}, {"u", true, "c"}}, {"c"}},
        {"uniqueWithANullableColumn", {{"u", true, "a"}, {"u", true, "n"}}, {}},
        {"firstUsableUnique", {{"u1", true, "n"}, {"u2", true, "b"}, {"u2", true, "c"}}, {"b", "c"}},
        {"notUnique", {{"m", false, "a"}}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        // The expected lists trace the rule. PRIMARY wins even when listed after a usable unique
        // key. Otherwise the first unique key whose columns are all NOT NULL is taken, in the
        // order given. A non-unique index such as m never counts, and no usable key gives an empty
        // list.
        EXPECT_EQ(chooseRowKey(c.keys, columns), c.expected);
    }
    // describeColumns gets the same table with PRIMARY(a, b) and unique u(c); the flags are read
    // back by column position, 0 for a and 3 for c.
    const std::vector<OpenedColumn> described =
        describeColumns(columns, {{"PRIMARY", true, "a"}, {"PRIMARY", true, "b"}, {"u", true, "c"}});
    EXPECT_FALSE(described[0].uniqueAlone); // part of a two-column key
    EXPECT_TRUE(described[3].uniqueAlone);
}

// titlesForResult returns true and fills titles and widths only when the answer's columns differ
// from the table's; false leaves the grid's own titles in place.
TEST(GridTitles, FollowTheAnswerWhenItsColumnsDiffer)
{
    const std::vector<Text> table = {"序"_gbk, "id", "name", "note"};
    std::vector<Text> titles;
    std::vector<int> widths;
    // Each fake field carries its name as both of its first two strings, converted to GBK like
    // server text; the remaining fields are fixed.
    auto fields = [](std::vector<const char *> names) {
        std::vector<ResultField> out;
        for (const char *n : names)
            out.push_back({utf8ToGbk(n), utf8ToGbk(n), "t", "d", FieldKind::Text});
        return out;
    };
    EXPECT_FALSE(titlesForResult(table, fields({"id", "name", "note"}), titles, widths));
    EXPECT_FALSE(titlesForResult(table, {}, titles, widths)); // no answer: the table's titles stay
    // Widths traced: 序 keeps 50, then 12 pixels per GBK byte, so "id" is 2 bytes and 24, and "备注"
    // is 4 bytes and 48.
    ASSERT_TRUE(titlesForResult(table, fields({"id", "备注"}), titles, widths));
    EXPECT_EQ(titles, (std::vector<Text>{"序"_gbk, "id", "备注"_gbk}));
    EXPECT_EQ(widths, (std::vector<int>{50, 24, 48}));
    // The same three names in another order still count as different, so titles are matched by
    // position.
    EXPECT_TRUE(titlesForResult(table, fields({"note", "name", "id"}), titles, widths));
}

// A null def means the column has no default at all; otherwise the same text serves as both the
// stored and the shown default.
OpenedColumn opened(const char *name, const char *type, const char *collation, bool nullable, const char *def,
                    const char *extra, bool uniqueAlone = false)
{
    OpenedColumn c;
    c.name = name;
    c.type = type;
    c.collation = collation;
    c.nullable = nullable;
    c.hasDefault = def != nullptr;
    c.defaultValue = def ? def : "";
    c.shownDefault = def ? def : "";
    c.extra = extra;
    c.uniqueAlone = uniqueAlone;
    return c;
}

TEST(ModifyColumn, KeepsWhatTheBoxesDoNotChange)
{
    const struct {
        const char *how;
        OpenedColumn column;
        ColumnBoxes boxes;
        // statement is the expected modify clause in UTF-8; losses is what that statement drops
        // from the column, joined, and empty when nothing is lost.
        const char *statement, *losses;
    } cases[] = {
        {"onUpdateKept",
         opened("ts", "timestamp", "", false, "current_timestamp()", "on update current_timestamp()"),
         {"ts", "timestamp", "current_timestamp()", "", false, false},
         "alter table d.t modify ts timestamp not null default current_timestamp() on update "
         "current_timestamp() "
         "comment ''",
         ""},
        {"autoIncrementAndUnsignedKept",
         opened("id", "int(10) unsigned", "", false, nullptr, "auto_increment", true),
         {"id", "int(10) unsigned", "''", "", true, false},
         "alter table d.t modify id int(10) unsigned not null auto_increment comment ''",
         ""},
        {"collationAndNullKept",
         opened("c", "varchar(10)", "latin1_bin", true, "NULL", ""),
         {"c", "varchar(10)", "NULL", "注", false, false},
         "alter table d.t modify c varchar(10) collate latin1_bin null default NULL comment '注'",
         ""},
        {"noSecondUniqueIndex",
         opened("u", "varchar(10)", "utf8mb4_general_ci", false, "'x'", "", true),
         {"u", "varchar(20)", "'y'", "", false, true},
         "alter table d.t modify u varchar(20) collate utf8mb4_general_ci not null default 'y' comment ''",
         ""},
        {"uniqueAdded",
         opened("v", "int(11)", "", true, "NULL", ""),
         {"v", "int(11)", "NULL", "", false, true},
         "alter table d.t modify v int(11) null default NULL UNIQUE comment ''",
         ""},
        {"noDefaultStaysNone",
         opened("w", "int(11)", "", false, nullptr, ""),
         {"w", "int(11)", "''", "", false, false},
         "alter table d.t modify w int(11) not null comment ''",
         ""},
        {"typeChangedLosesCollationAndUnsigned",
         opened("x", "varchar(5)", "latin1_bin", false, "'1'", ""),
         {"x", "int(11)", "'1'", "", false, false},
         "alter table d.t modify x int(11) not null default '1' comment ''",
         "字符集和排序规则 latin1_bin"},
        {"unsignedDropped",
         opened("y", "int(10) unsigned", "", false, "0", ""),
         {"y", "int(10)", "0", "", false, false},
         "alter table d.t modify y int(10) not null default 0 comment ''",
         "unsigned"},
        {"checkKept",
         [] {
             // opened() takes no check constraint, so this case sets one on a copy built inside a
             // lambda.
             OpenedColumn j = opened("j", "longtext", "utf8mb4_bin", true, "NULL", "");
             j.check = "json_valid(`j`)";
             return j;
         }(),
         {"j", "longtext", "NULL", "", false, false},
         "alter table d.t modify j longtext collate utf8mb4_bin null default NULL comment '' "
         "check (json_valid(`j`))",
         ""},
        {"generatedExpression",
         opened("g", "int(11)", "", true, nullptr, "VIRTUAL GENERATED"),
         {"g", "int(11)", "''", "", false, false},
         "alter table d.t modify g int(11) null comment ''",
         "生成列的表达式"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        std::vector<Text> losses;
        // The comment box text goes in as GBK, and the composed statement is turned back into
        // UTF-8 to compare with the literals.
        EXPECT_EQ(
            gbkToUtf8(composeModifyColumn("d.t", c.boxes, &c.column, utf8ToGbk(c.boxes.comment), losses)),
            c.statement);
        // Losses are joined with no separator; every case here expects at most one.
        Text joined;
        for (const Text &l : losses)
            joined += l;
        EXPECT_EQ(gbkToUtf8(joined), c.losses);
    }
    // A column the table does not have: the boxes alone, as for a new one.
    std::vector<Text> losses;
    // With no opened column, nothing is kept: the two true flags alone add unsigned and UNIQUE
    // around the boxes' type and default.
    EXPECT_EQ(composeModifyColumn("d.t", {"c", "INT(10)", "0", "", true, true}, nullptr, "", losses),
              "alter table d.t modify c INT(10) unsigned not null default 0 UNIQUE comment ''");
}

TEST(FieldText, BytesBitsAndGeometry)
{
    // hexText writes 0x and two upper-case digits per byte; an empty input gives 0x alone.
    EXPECT_EQ(hexText(Text("\x89PNG", 4)), "0x89504E47");
    EXPECT_EQ(hexText(""), "0x");
    // The second argument caps the bytes shown: two bytes of "abc" are written and an ellipsis
    // marks the cut. The ellipsis is GBK text, so the result is compared after conversion.
    EXPECT_EQ(gbkToUtf8(hexText("abc", 2)), "0x6162…");
    const struct {
        const char *wkbHex, *text;
    } cases[] = {
        {"000000000101000000000000000000F03F0000000000000040", "POINT(1 2)"},
        {"00000000010200000002000000000000000000000000000000000000000000000000000000000000000000F83F",
         "LINESTRING(0 0,0 1.5)"},
        {"000000000103000000010000000400000000000000000000000000000000000000000000000000F03F00000000000000000"
         "00000000000F03F000000000000F03F00000000000000000000000000000000",
         "POLYGON((0 0,1 0,1 1,0 0))"},
        {"000000000107000000020000000101000000000000000000F03F00000000000000400104000000020000000101000000000"
         "000000000E03F00000000000008C00101000000408CB5781DAF15440000000000000000",
         "GEOMETRYCOLLECTION(POINT(1 2),MULTIPOINT(0.5 -3,1e+20 0))"},
    };
    for (const auto &c : cases) {
        std::string bytes;
        // Each pair of hex digits becomes one byte, parsed in base 16.
        for (std::size_t i = 0; c.wkbHex[i]; i += 2)
            bytes += char(std::stoi(std::string(c.wkbHex + i, 2), nullptr, 16));
        std::string text;
        ASSERT_TRUE(geometryText(bytes, text)) << c.text;
        EXPECT_EQ(text, c.text);
    }
    std::string text;
    // Two bytes are too few for geometryText, which reports false rather than producing text.
    EXPECT_FALSE(geometryText("\x01\x02", text));
    EXPECT_FALSE(geometryText(std::string("\0\0\0\0\x01\x01\0\0\0\0", 10), text)); // a point cut short

    const struct {
        // bitLiteral hands back a decimal integer, a 0x hexadecimal or a b'…' binary literal
        // unchanged. It returns an empty string for anything else: a fraction, a bare 0x, bad hex
        // digits, a 2 inside b'…' or plain letters.
        const char *typed, *literal;
    } bits[] = {{"1", "1"},  {"255", "255"}, {"0x0F", "0x0F"}, {"b'101'", "b'101'"}, {"b''", "b''"}, {"", ""},
                {"1.5", ""}, {"0x", ""},     {"0xZZ", ""},     {"b'102'", ""},       {"abc", ""}};
    for (const auto &b : bits)
        EXPECT_EQ(bitLiteral(b.typed), b.literal) << b.typed;
}

} // namespace
} // namespace morvane
