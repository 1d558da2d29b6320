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
    return sqlValue(0, value);
}

// The state a press on the cell of column `column` in the row whose id is
// `id` leaves, for a cell holding `value`.
CellEditState pressed(const char *column, const char *id, IdColumn idColumn, const Text &value = "old")
{
    CellEditState edit;
    edit.prepared = true;
    edit.value = value;
    edit.console = consoleValue(value);
    edit.id = utf8ToGbk(id);
    composeCellTemplate(edit, "d.t", utf8ToGbk(column), idColumn, literal);
    edit.shownStatement = edit.statement;
    return edit;
}

constexpr IdColumn kUniqueNumber{true, true, true};
constexpr IdColumn kUniqueText{true, false, true};
constexpr IdColumn kNumber{true, true, false};
constexpr IdColumn kUnknown{false, false, false};

TEST(CellEditPlan, ComposedTemplates)
{
    const struct {
        const char *how;
        const char *column, *id;
        IdColumn idColumn;
        const char *console, *statement, *count, *update;
    } cases[] = {
        {"uniqueNumericId", "name", "7", kUniqueNumber, "O'Brien",
         "update d.t set name='[编辑框内容]' where id=7", "", "update d.t set name='O\\'Brien' where id=7"},
        {"idNotUnique", "name", "7", kNumber, "x", "update d.t set name='[编辑框内容]' where id=7",
         "select count(*) from d.t where id=7", "update d.t set name='x' where id=7"},
        // A text id matches itself only: '007', not 7.
        {"numberInATextColumn", "name", "007", kUniqueText, "x",
         "update d.t set name='[编辑框内容]' where id='007'", "", "update d.t set name='x' where id='007'"},
        {"idColumnNotDescribed", "name", "7", kUnknown, "x", "update d.t set name='[编辑框内容]' where id=7",
         "select count(*) from d.t where id=7", "update d.t set name='x' where id=7"},
        // Quoted in a numeric column, the server converts it: not one row for sure.
        {"textInANumericColumn", "name", "7a", kUniqueNumber, "x",
         "update d.t set name='[编辑框内容]' where id='7a'", "select count(*) from d.t where id='7a'",
         "update d.t set name='x' where id='7a'"},
        {"idQuoteEscaped", "name", "it's", kUniqueText, "x",
         "update d.t set name='[编辑框内容]' where id='it\\'s'", "",
         "update d.t set name='x' where id='it\\'s'"},
        // No row or NULL: left for the server to refuse.
        {"emptyId", "name", "", kUniqueNumber, "x", "update d.t set name='[编辑框内容]' where id=", "",
         "update d.t set name='x' where id="},
        {"columnThatNeedsQuoting", "my col", "1", kUniqueNumber, "[编辑框内容]",
         "update d.t set `my col`='[编辑框内容]' where id=1", "",
         "update d.t set `my col`='[编辑框内容]' where id=1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        const CellEditState edit = pressed(c.column, c.id, c.idColumn);
        EXPECT_EQ(gbkToUtf8(edit.statement), c.statement);
        const CellEditPlan plan = planCellEdit(edit, utf8ToGbk(c.console), edit.statement, literal);
        EXPECT_EQ(plan.refusal, "");
        EXPECT_TRUE(plan.composed);
        EXPECT_EQ(gbkToUtf8(plan.value), c.console);
        EXPECT_EQ(gbkToUtf8(plan.count), c.count);
        EXPECT_EQ(gbkToUtf8(plan.update), c.update);
    }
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
    for (const bool prepared : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.how) + (prepared ? " after a press" : " without one"));
            const CellEditState edit = prepared ? pressed("a", "1", kUniqueNumber, "v'") : CellEditState{};
            const CellEditPlan plan = planCellEdit(edit, "v'", utf8ToGbk(c.box), literal);
            EXPECT_EQ(plan.refusal, "");
            EXPECT_FALSE(plan.composed);
            EXPECT_EQ(plan.value, "v'");
            EXPECT_EQ(gbkToUtf8(plan.count), c.count);
            EXPECT_EQ(gbkToUtf8(plan.update), c.update);
        }
    }
}

TEST(CellEditPlan, ValueComesBackFromTheConsole)
{
    // Lines that end in a lone "\n" show with "\r\n" and keep their own ends.
    const CellEditState edit = pressed("a", "1", kUniqueNumber, "x\ny\n");
    EXPECT_EQ(edit.console.shown, "x\r\ny\r\n");
    const CellEditPlan same = planCellEdit(edit, edit.console.shown, edit.statement, literal);
    EXPECT_EQ(same.value, "x\ny\n");
    const CellEditPlan edited = planCellEdit(edit, "x\r\nz\r\nw", edit.statement, literal);
    EXPECT_EQ(edited.value, "x\nz\nw");
    EXPECT_EQ(edited.update, "update d.t set a='x\\nz\\nw' where id=1");
}

TEST(CellEditPlan, ValuesTheConsoleCannotHoldAreRefused)
{
    const struct {
        const char *how;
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
        const CellEditState edit = pressed("a", "1", kUniqueNumber, c.value);
        const CellEditPlan plan = planCellEdit(edit, edit.console.shown, edit.statement, literal);
        EXPECT_EQ(gbkToUtf8(plan.refusal), c.refusal);
        EXPECT_EQ(plan.update, "");
        EXPECT_EQ(plan.count, "");
    }
}

} // namespace
} // namespace morvane
