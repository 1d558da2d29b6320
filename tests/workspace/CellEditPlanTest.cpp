// What a press on a cell composes and what "修改" then runs, decided without
// a window or a server: the template, the count that comes first, the update
// and the value the grid takes.
#include "db/Connection.h"
#include "text/Gbk.h"
#include "workspace/CellEdit.h"
#include "workspace/CellEditText.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

// The escaping the client library does on a GBK connection.
Text literal(const Text &value)
{
    // Every plan below uses this as its literal function; the expected texts show it quoting and
    // escaping a value, for example it's becomes 'it\'s'.
    return sqlValue(0, value);
}

// The table d.t and one row of it, as "select * from d.t" shows them.
struct Column {
    const char *name, *type, *collation;
    FieldKind kind;
    const char *value; // nullptr for NULL
};
// A column's position in this table is the field number that valueOf receives, and pressed() keeps
// the fields in this same order.
const Column kColumns[] = {
    {"id", "int(11)", "", FieldKind::Text, "7"},
    {"name", "varchar(20)", "utf8mb4_general_ci", FieldKind::Text, "it's"},
    {"amount", "decimal(5,1)", "", FieldKind::Text, "7.0"},
    {"flag", "bit(8)", "", FieldKind::Bit, "0x01"},
    {"raw", "varbinary(4)", "", FieldKind::Binary, "0x0A00"},
    {"geo", "point", "", FieldKind::Geometry, "POINT(1 2)"},
    {"my col", "varchar(5)", "latin1_bin", FieldKind::Text, "?"},
    {"gb", "char(2)", "gbk_chinese_ci", FieldKind::Text, "a?"},
    {"maybe", "int(11)", "", FieldKind::Text, nullptr},
    {"mark", "varchar(5)", "utf8mb4_general_ci", FieldKind::Text, "a?"},
};

// The state a press on the cell of `column` leaves, with the table's key
// `key`; `otherTable` makes the fields come from another table.
CellEditState pressed(const char *column, std::vector<Text> key, const Text &value = "old", bool utf8 = false,
                      const char *otherTable = nullptr)
{
    // Static, so the columns outlive each call; clearing it first means each press sees only
    // kColumns.
    static std::vector<OpenedColumn> columns;
    columns.clear();
    PressedCell cell;
    cell.table = "d.t";
    cell.database = "d";
    cell.tableName = "t";
    // Each column becomes both an opened column with its type and collation and a result field.
    // Only the field whose name equals `column` becomes the pressed field; with no match, such as
    // the 序 heading, cell.field stays below zero and the title becomes 序.
    for (const Column &c : kColumns) {
        OpenedColumn o;
        o.name = c.name;
        o.type = c.type;
        o.collation = c.collation;
        columns.push_back(o);
        // With otherTable set, every field reports that table as its source, while the pressed
        // cell still names d.t.
        cell.fields.push_back({c.name, c.name, otherTable ? otherTable : "t", "d", c.kind});
        if (std::string(c.name) == column) cell.field = int(cell.fields.size()) - 1;
    }
    cell.columns = &columns;
    cell.key = &key;
    cell.title = cell.field < 0 ? "序"_gbk : Text(column);
    // The connection charset flag; the last refusal check shows that with it set, a "?" in a
    // utf8mb4 key is accepted as the key's own character.
    cell.utf8 = utf8;
    // Gives the row's value by field number and reports NULL for a nullptr entry.
    cell.valueOf = [](int field, bool &null) {
        null = kColumns[field].value == nullptr;
        return Text(null ? "" : kColumns[field].value);
    };
    CellEditState edit;
    edit.prepared = true;
    edit.value = value;
    // The console form of the value is kept with the state, because planCellEdit later maps the
    // console text back to it.
    edit.console = consoleValue(value);
    // Fills edit.statement with the template, or edit.refusal when the cell cannot be edited.
    composeCellTemplate(edit, cell, literal);
    // Copying the statement as shown lets the plan treat an unchanged box as the composed
    // template.
    edit.shownStatement = edit.statement;
    return edit;
}

TEST(CellEditPlan, ComposedTemplates)
{
    const struct {
        const char *how;
        const char *column;
        std::vector<Text> key;
        // readBack is the where clause that reads the edited row again. When a key column is
        // itself edited, it uses the new value, as the compositeKey case shows.
        const char *console, *statement, *update, *readBack;
    } cases[] = {
        {"numericKey",
         "name",
         {"id"},
         "O'Brien",
         "update d.t set name='[编辑框内容]' where id=7",
         "update d.t set name='O\\'Brien' where id=7",
         "id=7"},
        {"textKeyQuoted",
         "id",
         {"name"},
         "8",
         "update d.t set id='[编辑框内容]' where name='it\\'s'",
         "update d.t set id='8' where name='it\\'s'",
         "name='it\\'s'"},
        {"decimalKeyBare",
         "name",
         {"amount"},
         "x",
         "update d.t set name='[编辑框内容]' where amount=7.0",
         "update d.t set name='x' where amount=7.0",
         "amount=7.0"},
        // Every column of a composite key; an edited key column is read back
        // by its new value.
        {"compositeKey",
         "name",
         {"id", "name"},
         "new",
         "update d.t set name='[编辑框内容]' where id=7 and name='it\\'s'",
         "update d.t set name='new' where id=7 and name='it\\'s'",
         "id=7 and name='new'"},
        {"bytesKeyInHex",
         "id",
         {"raw"},
         "1",
         "update d.t set id='[编辑框内容]' where raw=x'0A00'",
         "update d.t set id='1' where raw=x'0A00'",
         "raw=x'0A00'"},
        {"bitAsNumber",
         "flag",
         {"id"},
         "1",
         "update d.t set flag='[编辑框内容]' where id=7",
         "update d.t set flag=1 where id=7",
         "id=7"},
        {"bitAsBits",
         "flag",
         {"id"},
         "b'101'",
         "update d.t set flag='[编辑框内容]' where id=7",
         "update d.t set flag=b'101' where id=7",
         "id=7"},
        {"bitAsHex",
         "flag",
         {"id"},
         "0xFF",
         "update d.t set flag='[编辑框内容]' where id=7",
         "update d.t set flag=0xFF where id=7",
         "id=7"},
        {"nameThatNeedsQuoting",
         "my col",
         {"id"},
         "[编辑框内容]",
         "update d.t set `my col`='[编辑框内容]' where id=7",
         "update d.t set `my col`='[编辑框内容]' where id=7",
         "id=7"},
        // A "?" in a column within GBK is a "?".
        {"questionMarkInGbkKey",
         "id",
         {"gb"},
         "1",
         "update d.t set id='[编辑框内容]' where gb='a?'",
         "update d.t set id='1' where gb='a?'",
         "gb='a?'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        const CellEditState edit = pressed(c.column, c.key);
        EXPECT_EQ(gbkToUtf8(edit.refusal), "");
        EXPECT_EQ(gbkToUtf8(edit.statement), c.statement);
        // The box holds the composed template unchanged, so the plan substitutes the console value
        // into it.
        const CellEditPlan plan = planCellEdit(edit, utf8ToGbk(c.console), edit.statement, literal);
        EXPECT_EQ(gbkToUtf8(plan.refusal), "");
        EXPECT_TRUE(plan.composed);
        EXPECT_EQ(gbkToUtf8(plan.value), c.console);
        // No count query comes before a composed update; TemplatesEditedByHand shows a count for
        // hand-edited templates.
        EXPECT_EQ(plan.count, "");
        EXPECT_EQ(gbkToUtf8(plan.update), c.update);
        EXPECT_EQ(gbkToUtf8(plan.readBackWhere), c.readBack);
    }
}

TEST(CellEditPlan, CellsThatNoKeyNamesAreRefused)
{
    const struct {
        const char *how;
        const char *column;
        std::vector<Text> key;
        bool utf8;
        const char *otherTable;
        const char *console, *refusal;
    } cases[] = {
        {"noKey",
         "name",
         {},
         false,
         nullptr,
         "x",
         "表 d.t 没有主键，也没有各列都不为空的唯一键，无法只修改这一行"},
        {"keyNotInTheResult",
         "name",
         {"absent"},
         false,
         nullptr,
         "x",
         "查询结果里没有键列 absent，无法确定要修改的是哪一行"},
        {"keyIsNull",
         "name",
         {"maybe"},
         false,
         nullptr,
         "x",
         "这一行的键列 maybe 是NULL，无法确定要修改的是哪一行"},
        {"keyLostCharacters",
         "name",
         {"mark"},
         false,
         nullptr,
         "x",
         "这一行的键列 mark "
         "里有服务器换成了“?”的字符（连接字符集装不下它们），它可能指向另一行，不能在这里修改"},
        {"rowNumberColumn", "序", {"id"}, false, nullptr, "x", "这一列不是表 d.t 的字段，不能在这里修改"},
        {"anotherTablesColumn", "name", {"id"}, false, "u", "x", "这一列不是表 d.t 的字段，不能在这里修改"},
        {"bytes",
         "raw",
         {"id"},
         false,
         nullptr,
         "0x0B",
         "这一列是二进制数据，显示的是它的十六进制，不能在这里修改"},
        {"geometry",
         "geo",
         {"id"},
         false,
         nullptr,
         "POINT(0 0)",
         "这一列是几何数据，显示的是它的文字形式，不能在这里修改"},
        {"bitThatIsNoNumber",
         "flag",
         {"id"},
         false,
         nullptr,
         "abc",
         "BIT列的值要写成十进制数字、0x十六进制或b'二进制'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        const CellEditState edit = pressed(c.column, c.key, "old", c.utf8, c.otherTable);
        const CellEditPlan plan = planCellEdit(edit, utf8ToGbk(c.console), edit.statement, literal);
        EXPECT_EQ(gbkToUtf8(plan.refusal), c.refusal);
        // A refused plan carries no update at all.
        EXPECT_EQ(plan.update, "");
    }
    // Over utf8mb4 the "?" is the key's own character.
    const CellEditState edit = pressed("name", {"mark"}, "old", true);
    EXPECT_EQ(gbkToUtf8(edit.statement), "update d.t set name='[编辑框内容]' where mark='a?'");
}

TEST(CellEditPlan, TemplatesEditedByHand)
{
    const struct {
        const char *how, *box, *count, *update;
    } cases[] = {
        {"everyWholePlaceholder", "update d.t set a='[编辑框内容]', b = '[编辑框内容]' where k>1",
         "select count(*) from d.t where k>1", "update d.t set a='v\\'', b = 'v\\'' where k>1"},
        {"notInNamesLiteralsOrComments",
         "update `[编辑框内容]` set a='[编辑框内容]' /* '[编辑框内容]' */ where b='x[编辑框内容]'",
         "select count(*) from `[编辑框内容]` where b='x[编辑框内容]'",
         "update `[编辑框内容]` set a='v\\'' /* '[编辑框内容]' */ where b='x[编辑框内容]'"},
        {"noCondition", "UPDATE low_priority t SET a='[编辑框内容]'", "select count(*) from t",
         "UPDATE low_priority t SET a='v\\''"},
        {"notAnUpdate", "delete from t where a='[编辑框内容]'", "", "delete from t where a='v\\''"},
        {"noPlaceholder", "update t set a=1 where b=2", "select count(*) from t where b=2",
         "update t set a=1 where b=2"},
    };
    // Without a press (a default CellEditState) or with one, a box that differs from the shown
    // template gives the same plan: not composed, and the console text used as the value.
    for (const bool prepared : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.how) + (prepared ? " after a press" : " without one"));
            const CellEditState edit = prepared ? pressed("name", {"id"}, "v'") : CellEditState{};
            const CellEditPlan plan = planCellEdit(edit, "v'", utf8ToGbk(c.box), literal);
            EXPECT_EQ(plan.refusal, "");
            EXPECT_FALSE(plan.composed);
            EXPECT_EQ(plan.value, "v'");
            // The count reuses the update's table and where clause, drops the where when there is
            // none, and is empty for a statement that is not an update.
            EXPECT_EQ(gbkToUtf8(plan.count), c.count);
            // Only a whole quoted placeholder is replaced; the same text inside backticks, a
            // comment or a longer literal stays as it is.
            EXPECT_EQ(gbkToUtf8(plan.update), c.update);
        }
    }
}

TEST(CellEditPlan, ValueComesBackFromTheConsole)
{
    // Lines that end in a lone "\n" show with "\r\n" and keep their own ends.
    const CellEditState edit = pressed("name", {"id"}, "x\ny\n");
    // consoleValue turns each lone "\n" into "\r\n" for the box.
    EXPECT_EQ(edit.console.shown, "x\r\ny\r\n");
    const CellEditPlan same = planCellEdit(edit, edit.console.shown, edit.statement, literal);
    // Console text that is unchanged maps back to the original value exactly.
    EXPECT_EQ(same.value, "x\ny\n");
    const CellEditPlan edited = planCellEdit(edit, "x\r\nz\r\nw", edit.statement, literal);
    // An edited console maps "\r\n" back to "\n", and the literal then writes the line breaks as
    // \n escapes.
    EXPECT_EQ(edited.value, "x\nz\nw");
    EXPECT_EQ(edited.update, "update d.t set name='x\\nz\\nw' where id=7");
}

TEST(CellEditPlan, ValuesTheConsoleCannotHoldAreRefused)
{
    const struct {
        const char *how;
        // Text rather than const char*, so the first case can keep its zero byte by being built
        // with an explicit length of 3.
        Text value;
        const char *refusal;
    } cases[] = {
        {"zeroByte", Text("a\0b", 3),
         "这个单元格的内容含有编辑框无法原样保存的字节（不是GBK文字，或含有零字节），不能在这里修改"},
        {"invalidGbk", "a\x81",
         "这个单元格的内容含有编辑框无法原样保存的字节（不是GBK文字，或含有零字节），不能在这里修改"},
        {"overOneMegabyte", Text(kConsoleValueLimit + 1, 'x'),
         "这个单元格的内容超过1MB，编辑框里只有它的开头部分，不能在这里修改"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        const CellEditState edit = pressed("name", {"id"}, c.value);
        // The console text is passed back unchanged, yet the plan is still refused because of the
        // value itself.
        const CellEditPlan plan = planCellEdit(edit, edit.console.shown, edit.statement, literal);
        EXPECT_EQ(gbkToUtf8(plan.refusal), c.refusal);
        EXPECT_EQ(plan.update, "");
        EXPECT_EQ(plan.count, "");
    }
}

} // namespace
} // namespace morvane
