#pragma once
// Opening a table: the structure list, the grid's columns and first rows,
// and the reformatted create statement.
#include "mainwindow/AppState.h"
#include "text/Text.h"

#include <array>
#include <vector>

namespace morvane {

class MainWindow;

// What opening a table shows and runs, in this order: the columns query,
// the grid query, the create statement query.
struct OpenTablePlan {
    Text caption;       // "database.table" as given: the label, and the key of the saved widths
    Text columnsQuery;  // "show full columns from …"
    Text gridQuery;     // "select * from … limit 100", written into the query box
    Text keysQuery;     // "show keys from …": the key that names a row
    Text defaultsQuery; // the columns' defaults as SQL, from information_schema
    Text checksQuery;   // the columns' own CHECK conditions (MariaDB)
    Text createQuery;   // "show create table …"
};
// Values are escaped as `connection` escapes them (0: without a connection).
OpenTablePlan planOpenTable(const Text &database, const Text &table, int connection = 0);

// One row of "show full columns": the name, then Type, Key, Default, Extra
// and Comment as the structure list shows them.
struct TableColumn {
    Text field;
    std::array<Text, 5> shown;
    Text collation;
    bool nullable = false;
    bool defaultIsNull = true; // no default at all
    Text defaultExpression;    // the default as the server writes it in SQL
    Text check;                // the column's own CHECK condition (a JSON column's json_valid)
};
// One row of "show keys": a column of an index.
struct KeyPart {
    Text index;
    bool unique = false;
    Text column;
};
// The columns that name one row: the primary key's, else those of the
// first unique key whose columns are all NOT NULL; none when there is no
// such key (a unique key over a nullable column holds any number of NULLs).
std::vector<Text> chooseRowKey(const std::vector<KeyPart> &keys, const std::vector<TableColumn> &columns);
// The columns as later handlers need them.
std::vector<OpenedColumn> describeColumns(const std::vector<TableColumn> &columns,
                                          const std::vector<KeyPart> &keys);
// The design-time text of the update template box.
const Text &initialUpdateTemplate();
// The grid's column titles and widths for the table's columns: "序" first.
struct GridColumns {
    std::vector<Text> titles;
    std::vector<int> widths;
};
GridColumns gridColumnsFor(const std::vector<TableColumn> &columns);

void openTable(MainWindow &window, const Text &database, const Text &table);
// Reads the opened table's columns and key again, as the server now
// describes them (after the column editor changed them).
void refreshOpenedColumns();
void stripBackquotes(MainWindow &window);
// The create statement as shown: one definition per line.
Text formatCreateStatement(const Text &statement);
// The opened table as it stands in statements, from the two names it was
// opened with; before any table was opened, the label's caption as one name.
Text openedTableName(const MainWindow &window);

} // namespace morvane
