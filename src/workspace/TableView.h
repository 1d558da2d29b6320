#pragma once
// Opening a table: the structure list, the grid's columns and first rows,
// and the reformatted create statement.
#include "text/Text.h"

#include <array>
#include <vector>

namespace morvane {

class MainWindow;

// What opening a table shows and runs, in this order: the columns query,
// the grid query, the create statement query.
struct OpenTablePlan {
    Text caption;      // "database.table" as given: the label, and the key of the saved widths
    Text columnsQuery; // "show full columns from …"
    Text gridQuery;    // "select * from … limit 100", written into the query box
    Text createQuery;  // "show create table …"
};
OpenTablePlan planOpenTable(const Text &database, const Text &table);

// One row of "show full columns": the name, then Type, Key, Default, Extra
// and Comment as the structure list shows them.
struct TableColumn {
    Text field;
    std::array<Text, 5> shown;
};
// The grid's column titles and widths for the table's columns: "序" first.
struct GridColumns {
    std::vector<Text> titles;
    std::vector<int> widths;
};
GridColumns gridColumnsFor(const std::vector<TableColumn> &columns);

void openTable(MainWindow &window, const Text &database, const Text &table);
void stripBackquotes(MainWindow &window);
// The create statement as shown: one definition per line.
Text formatCreateStatement(const Text &statement);
// The opened table as it stands in statements, from the two names it was
// opened with; before any table was opened, the label's caption as one name.
Text openedTableName(const MainWindow &window);

} // namespace morvane
