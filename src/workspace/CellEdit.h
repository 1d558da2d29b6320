#pragma once
#include "mainwindow/AppState.h"
#include "text/Text.h"

#include <cstdint>
#include <functional>

namespace morvane {

class MainWindow;

// Left press on the grid: copy the cell into the console, write the update
// template and remember the cell.
void prepareCellEdit(MainWindow &window, int x, int y);
// "修改": run the template with the console's text as the new value.
void applyCellEdit(MainWindow &window);

// A value as it stands between single quotes on the connection.
using LiteralOf = std::function<Text(const Text &)>;

// What the structure list says of the column that holds the row's id.
struct IdColumn {
    bool known = false; // the structure list describes it
    bool numeric = false;
    bool unique = false; // the table's one-column primary key, or a unique key
};

// The update template for the cell in the column titled `columnTitle` of
// the row whose id is edit.id, in `table` as it stands in statements: fills
// edit's statement, valueAt, where and uniqueRow.
void composeCellTemplate(CellEditState &edit, const Text &table, const Text &columnTitle, const IdColumn &id,
                         const LiteralOf &literalOf);

// What "修改" does, decided before anything runs.
struct CellEditPlan {
    Text refusal;          // shown instead, and nothing runs
    Text value;            // the cell's new bytes
    Text count;            // "select count(*) …" of the rows, run first unless empty
    Text update;           // the statement with the value in it
    bool composed = false; // the template as composed: the rows with the same id take the value too
};
// The plan for the console's text `console` and the template box's text
// `templateBox`, after the press that prepared `edit`.
CellEditPlan planCellEdit(const CellEditState &edit, const Text &console, const Text &templateBox,
                          const LiteralOf &literalOf);

} // namespace morvane
