#pragma once
// The one program-wide record, touched only on the GUI thread.
#include "mainwindow/ConsoleValue.h"
#include "text/Text.h"

#include <cstddef>
#include <vector>

namespace morvane {

// One column of the opened table as the server describes it.
struct OpenedColumn {
    Text name;
    Text type;      // "int(10) unsigned", "varchar(20)", "bit(8)"
    Text collation; // empty for columns without characters
    bool nullable = false;
    bool hasDefault = false; // false: no default at all (SQL NULL in the answer)
    Text defaultValue;       // as an expression: 'text', NULL, 0, current_timestamp()
    Text shownDefault;       // as the structure list shows it
    Text extra;              // auto_increment, on update …, VIRTUAL GENERATED
    Text comment;
    Text check;               // its own CHECK condition, without "check"
    bool uniqueAlone = false; // a unique index (the primary key included) of this column alone
};

// One column of the row's key in the condition of a prepared edit.
struct KeyValue {
    Text column;  // as it stands in statements
    Text literal; // the pressed row's value, typed as the column reads it
};

// What the last press on the grid prepared for "修改".
struct CellEditState {
    bool prepared = false;
    Text refusal;            // why "修改" cannot run the composed template
    Text statement;          // the template as composed, exact bytes
    Text shownStatement;     // the same as the template box hands it back
    std::size_t valueAt = 0; // offset of the quoted placeholder's opening quote in `statement`
    bool bitValue = false;   // the column is BIT: the value goes in as a number or bits
    Text table;              // the table as it stands in statements
    Text column;             // the edited column as it stands in statements
    Text where;              // the condition that names the pressed row
    std::vector<KeyValue> key;
    Text value; // the pressed cell's bytes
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
    // Its columns, and the columns of the key that names one row (the
    // primary key, else a unique key of NOT NULL columns; empty when none).
    std::vector<OpenedColumn> openedColumns;
    std::vector<Text> openedKey;
    CellEditState cellEdit;
};

AppState &appState();
// Back to the zero-filled record of a fresh start (tests).
void resetAppState();

} // namespace morvane
