#pragma once
// The grid's pop-up menu on a right press: set a cell to NULL, delete the
// row, copy, copy as INSERT statements, export.
#include "db/ResultTable.h"
#include "workspace/CellEdit.h"

#include <optional>
#include <vector>

namespace morvane {

class MainWindow;

// What an item of the menu sends, decided before anything runs.
struct RowActionPlan {
    Text refusal;       // shown instead, and nothing runs
    Text statement;     // the update or delete
    Text readBackWhere; // the condition that names the row afterwards
    Text column;        // the changed column as it stands in statements
};
// "设为 NULL": the pressed cell's column set to NULL in the row its key names.
RowActionPlan planSetNull(const PressedCell &cell, const LiteralOf &literalOf);
// "删除此行": the row its key names deleted.
RowActionPlan planDeleteRow(const PressedCell &cell, const LiteralOf &literalOf);

// Rows of cells as tab-separated lines (NULL as an empty cell).
Text tabSeparatedText(const std::vector<std::vector<Text>> &rows);
// One "insert into … (…) values (…);" line per row; a value is its literal as
// it stands in a statement, none for NULL.
Text insertStatementsText(const Text &table, const std::vector<Text> &columns,
                          const std::vector<std::vector<std::optional<Text>>> &rows);

// One line of "插入新行": a column as it stands in statements, the typed
// value, and whether NULL is ticked.
struct InsertValue {
    Text column;
    Text value;
    bool null = false;
};
// The insert of one row; a column with an empty box and NULL unticked is
// left to the server (its default, or the next auto-increment value).
Text insertRowStatement(const Text &table, const std::vector<InsertValue> &values,
                        const LiteralOf &literalOf);
// The condition that names the inserted row by the key `key` (columns as
// they stand in statements): a key column takes its typed value, the
// auto-increment column `autoColumn` the id the server gave, `lastId`;
// empty when a key column has neither.
Text insertedRowWhere(const std::vector<Text> &key, const std::vector<InsertValue> &values,
                      const Text &autoColumn, const Text &lastId, const LiteralOf &literalOf);

void showGridMenu(MainWindow &window, int x, int y);
void insertNewRow(MainWindow &window);
void setPressedCellNull(MainWindow &window, int row, int column);
void deletePressedRow(MainWindow &window, int row, int column);
void copySelectedRows(MainWindow &window);
void copySelectedRowsAsInsert(MainWindow &window);

} // namespace morvane
