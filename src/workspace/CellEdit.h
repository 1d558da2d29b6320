#pragma once
#include "db/ResultTable.h"
#include "mainwindow/AppState.h"
#include "text/Text.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace morvane {

class MainWindow;

// Left press on the grid: copy the cell into the console, write the update
// template and remember the cell.
void prepareCellEdit(MainWindow &window, int x, int y);
// "修改": run the template with the console's text as the new value.
void applyCellEdit(MainWindow &window);

// A value as it stands between single quotes on the connection.
using LiteralOf = std::function<Text(const Text &)>;

// What a press knows of the pressed row, without the grid.
struct PressedCell {
    Text table;    // the opened table as it stands in statements
    Text database; // the opened table's two names, as the answer's fields name them
    Text tableName;
    const std::vector<OpenedColumn> *columns = nullptr;
    const std::vector<Text> *key = nullptr;
    std::vector<ResultField> fields; // the grid's answer
    int field = -1;                  // the pressed cell's field; -1 for none (column "序")
    Text title;                      // the pressed column's title
    // The shown text of a field of the pressed row (hexadecimal for bytes),
    // and whether it is NULL.
    std::function<Text(int field, bool &null)> valueOf;
    bool utf8 = false; // the connection speaks utf8mb4: no character comes back as "?"
};

// The update template for the pressed cell: fills edit's statement,
// valueAt, table, column, where and key, or refusal when the cell cannot
// be changed by its row's key.
void composeCellTemplate(CellEditState &edit, const PressedCell &cell, const LiteralOf &literalOf);

// What "修改" does, decided before anything runs.
struct CellEditPlan {
    Text refusal;          // shown instead, and nothing runs
    Text value;            // the cell's new bytes
    Text count;            // "select count(*) …" of the rows, run first unless empty
    Text update;           // the statement with the value in it
    bool composed = false; // the template as composed
    Text readBackWhere;    // the condition that names the pressed row once the update ran
};
// The plan for the console's text `console` and the template box's text
// `templateBox`, after the press that prepared `edit`.
CellEditPlan planCellEdit(const CellEditState &edit, const Text &console, const Text &templateBox,
                          const LiteralOf &literalOf);

// A value typed for a BIT column as the statement takes it: decimal digits
// as they are, 0x… and b'…' when well formed; empty when it is none of them.
Text bitLiteral(const Text &value);
// A key value that holds "?" from a column with characters beyond GBK may
// have lost them on a GBK connection: it may name another row.
bool mayHaveLostCharacters(const Text &value, const Text &collation, bool utf8);
// "select a, b from t where …": the row read back after an edit.
Text readBackStatement(const Text &table, const std::vector<Text> &columns, const Text &where);

} // namespace morvane
