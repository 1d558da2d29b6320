// What the grid's pop-up menu sends, decided without a window or a server:
// the NULL update, the delete, and the copied texts.
#include "db/Connection.h"
#include "text/Gbk.h"
#include "workspace/GridMenu.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

// The table d.t and one row of it: id 7, name "it's", note NULL, raw bytes.
struct Field {
    const char *name;
    bool nullable;
    FieldKind kind;
    const char *value; // nullptr for NULL
};
// A field's position here is the number that valueOf receives.
const Field kFields[] = {
    {"id", false, FieldKind::Text, "7"},
    {"name", false, FieldKind::Text, "it's"},
    {"note", true, FieldKind::Text, nullptr},
    {"raw", true, FieldKind::Binary, "0x0A00"},
};

// Builds a pressed cell on row 7 of d.t and asks for the delete plan when remove is set, otherwise
// for the set-NULL plan.
RowActionPlan plan(bool remove, const char *column, std::vector<Text> key, const char *table = "t")
{
    // Local columns are enough here because the plan is computed before the function returns.
    std::vector<OpenedColumn> columns;
    PressedCell cell;
    cell.table = "d.t";
    cell.database = "d";
    cell.tableName = "t";
    for (const Field &f : kFields) {
        OpenedColumn o;
        o.name = f.name;
        // id is an int, so its key literal is bare (id=7); name is text, so it is quoted
        // ('it\'s').
        o.type = f.kind == FieldKind::Binary   ? "varbinary(4)"
                 : std::string(f.name) == "id" ? "int(11)"
                                               : "text";
        // The nullable flag is what turns a set-NULL on name into a refusal.
        o.nullable = f.nullable;
        columns.push_back(o);
        // Passing "u" makes every field come from another table, which the plans refuse.
        cell.fields.push_back({f.name, f.name, table, "d", f.kind});
        if (std::string(f.name) == column) cell.field = int(cell.fields.size()) - 1;
    }
    cell.columns = &columns;
    cell.key = &key;
    cell.title = cell.field < 0 ? "序"_gbk : Text(column);
    cell.valueOf = [](int field, bool &null) {
        null = kFields[field].value == nullptr;
        return Text(null ? "" : kFields[field].value);
    };
    const LiteralOf literal = [](const Text &v) { return sqlValue(0, v); };
    return remove ? planDeleteRow(cell, literal) : planSetNull(cell, literal);
}

TEST(GridMenuPlan, NullAndDelete)
{
    const struct {
        const char *how;
        bool remove;
        const char *column;
        std::vector<Text> key;
        const char *table;
        // An empty statement marks a refused case; deletes also expect an empty read-back clause.
        const char *statement; // empty: refused
        const char *readBack;
    } cases[] = {
        {"a nullable column", false, "note", {"id"}, "t", "update d.t set note=NULL where id=7", "id=7"},
        {"bytes may become NULL", false, "raw", {"id"}, "t", "update d.t set raw=NULL where id=7", "id=7"},
        {"a text key is quoted",
         false,
         "note",
         {"name"},
         "t",
         "update d.t set note=NULL where name='it\\'s'",
         "name='it\\'s'"},
        {"a key of two columns",
         false,
         "raw",
         {"id", "name"},
         "t",
         "update d.t set raw=NULL where id=7 and name='it\\'s'",
         "id=7 and name='it\\'s'"},
        {"NOT NULL is refused, not zeroed", false, "name", {"id"}, "t", "", ""},
        {"no key names the row", false, "note", {}, "t", "", ""},
        {"a NULL key names no row", false, "raw", {"note"}, "t", "", ""},
        {"序 is no column", false, "序", {"id"}, "t", "", ""},
        {"another table's field", false, "note", {"id"}, "u", "", ""},
        {"delete by the key", true, "name", {"id"}, "t", "delete from d.t where id=7", ""},
        {"delete from 序 as well",
         true,
         "序",
         {"id", "name"},
         "t",
         "delete from d.t where id=7 and name='it\\'s'",
         ""},
        {"delete without a key", true, "note", {}, "t", "", ""},
        {"delete with a NULL key", true, "note", {"note"}, "t", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        const RowActionPlan p = plan(c.remove, c.column, c.key, c.table);
        EXPECT_EQ(p.statement, c.statement);
        EXPECT_EQ(p.readBackWhere, c.readBack);
        // A refusal is present exactly when no statement is expected; it is printed in UTF-8 when
        // the check fails.
        EXPECT_EQ(p.refusal.empty(), *c.statement != 0) << gbkToUtf8(p.refusal);
    }
}

TEST(GridMenuPlan, CopiedTexts)
{
    // Cells are joined by tabs and each row ends in "\r\n", so an empty last cell leaves a
    // trailing tab; no rows give an empty text.
    EXPECT_EQ(tabSeparatedText({{"1", "a b", ""}, {"2", "x", "y"}}), "1\ta b\t\r\n2\tx\ty\r\n");
    EXPECT_EQ(tabSeparatedText({}), "");
    // Names and values go in as given, already quoted or as literals; std::nullopt becomes NULL.
    EXPECT_EQ(insertStatementsText("d.t", {"id", "`my col`"},
                                   {{Text("'1'"), std::nullopt}, {Text("x'0A'"), Text("'b'")}}),
              "insert into d.t (id, `my col`) values ('1', NULL);\r\n"
              "insert into d.t (id, `my col`) values (x'0A', 'b');\r\n");
}

TEST(GridMenuPlan, InsertedRow)
{
    const LiteralOf literal = [](const Text &v) { return sqlValue(0, v); };
    // Each entry is a name, a value and a NULL flag. id has an empty value and is not NULL, so it
    // is left out of the insert, while note goes in as NULL.
    const std::vector<InsertValue> values = {{"id", "", false}, {"name", "it's", false}, {"note", "", true}};
    EXPECT_EQ(insertRowStatement("d.t", values, literal),
              "insert into d.t (name, note) values ('it\\'s', NULL)");
    // With every column left out, the insert still names no columns and no values.
    EXPECT_EQ(insertRowStatement("d.t", {{"id", "", false}}, literal), "insert into d.t () values ()");
    const struct {
        std::vector<Text> key;
        // A key column takes its value from the inserted values; the auto column with an empty
        // value takes lastId instead. With no auto column and lastId 0, or with a NULL key, no
        // clause is produced.
        const char *autoColumn, *lastId, *where;
    } cases[] = {
        {{"id"}, "id", "12", "id=12"},
        {{"name"}, "id", "12", "name='it\\'s'"},
        {{"id", "name"}, "id", "12", "id=12 and name='it\\'s'"},
        {{"id"}, "", "0", ""},      // no value and no auto-increment: not read back
        {{"note"}, "id", "12", ""}, // NULL names no row
    };
    for (const auto &c : cases)
        EXPECT_EQ(insertedRowWhere(c.key, values, c.autoColumn, c.lastId, literal), c.where) << c.where;
}

} // namespace
} // namespace morvane
