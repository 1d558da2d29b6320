#pragma once
// The one program-wide record, touched only on the GUI thread.
#include "mainwindow/ConsoleValue.h"
#include "text/Text.h"

#include <cstddef>

namespace morvane {

// What the last press on the grid prepared for "修改".
struct CellEditState {
    bool prepared = false;
    Text statement;          // the template as composed, exact bytes
    Text shownStatement;     // the same as the template box hands it back
    std::size_t valueAt = 0; // offset of the placeholder in `statement`
    Text table;              // the table as it stands in statements
    Text where;              // the condition that names the pressed row
    bool uniqueRow = false;  // `where` can match one row at most
    int idColumn = 1;        // the grid column holding the id
    Text id;                 // its text in the pressed row
    Text value;              // the pressed cell's bytes
    ConsoleValue console;
    bool replaced = false; // the server sent "?" for characters gbk lacks
};

struct AppState {
    int connection = 0;
    int designTargetItem = 0;
    Text designTargetDatabase;
    int clickedCellRow = 0;
    int clickedCellColumn = 0;
    // The table opened last, as the two names it was opened with (both empty
    // before the first one); statements are built from these, never from
    // the "db.table" caption.
    Text openedDatabase;
    Text openedTable;
    CellEditState cellEdit;
};

AppState &appState();
// Back to the zero-filled record of a fresh start (tests).
void resetAppState();

} // namespace morvane
