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

void showGridMenu(MainWindow &window, int x, int y);
void setPressedCellNull(MainWindow &window, int row, int column);
void deletePressedRow(MainWindow &window, int row, int column);
void copySelectedRows(MainWindow &window);
void copySelectedRowsAsInsert(MainWindow &window);

} // namespace morvane
