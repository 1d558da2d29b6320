#include "workspace/TableView.h"

#include "db/Connection.h"
#include "db/RecordSet.h"
#include "mainwindow/AppState.h"
#include "mainwindow/MainWindow.h"
#include "text/Gbk.h"
#include "ui/ListView.h"
#include "ui/Widgets.h"
#include "workspace/DataGrid.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace morvane {

Text openedTableName(const MainWindow &window)
{
    const AppState &state = appState();
    // Either name may hold a full stop, so the caption cannot be split again.
    if (state.openedDatabase.empty() && state.openedTable.empty())
        return sqlNameOrEmpty(getText(window.tableLabel));
    return sqlQualifiedName(state.openedDatabase, state.openedTable);
}

OpenTablePlan planOpenTable(const Text &database, const Text &table)
{
    // The label and the widths key keep the plain name; statements get
    // names quoted where they need it.
    const Text name = sqlQualifiedName(database, table);
    OpenTablePlan plan;
    plan.caption = database + "." + table;
    plan.columnsQuery = "show full columns from " + name;
    plan.gridQuery = "select * from " + name + " limit 100";
    plan.createQuery = "show create table " + name;
    return plan;
}

GridColumns gridColumnsFor(const std::vector<TableColumn> &columns)
{
    GridColumns grid{{"序"_gbk}, {50}};
    for (const TableColumn &column : columns) {
        grid.titles.push_back(column.field);
        grid.widths.push_back(textLength(column.field) * 12);
    }
    return grid;
}

namespace {

std::vector<TableColumn> readColumns(int connection, const Text &statement)
{
    static const char *const kShown[] = {"Type", "Key", "Default", "Extra", "Comment"};
    execute(connection, statement);
    const RecordSet rs = RecordSet::store(connection);
    const std::uint64_t count = rowCount(rs.handle());
    std::vector<TableColumn> columns;
    for (std::uint64_t i = 0; i < count; ++i) {
        TableColumn column;
        readField(rs.handle(), "Field", column.field);
        for (std::size_t k = 0; k < column.shown.size(); ++k)
            readField(rs.handle(), kShown[k], column.shown[k]);
        columns.push_back(std::move(column));
        nextRow(rs.handle());
    }
    return columns;
}

// The structure list, the column editor's after-column list and the grid's
// columns.
void showColumns(MainWindow &window, const std::vector<TableColumn> &columns)
{
    ListView &list = *window.structureList;
    for (const TableColumn &column : columns) {
        const int r = list.listAppendRow();
        list.listSetCell(r, 0, toText(r + 1));
        list.listSetCell(r, 1, column.field);
        for (std::size_t k = 0; k < column.shown.size(); ++k)
            list.listSetCell(r, int(k) + 2, column.shown[k]);
        comboAddItem(window.afterColumnCombo, column.field);
    }
    const GridColumns grid = gridColumnsFor(columns);
    window.dataGrid->listSetColumns(grid.titles, grid.widths);
}

Text readCreateStatement(int connection, const Text &statement)
{
    execute(connection, statement);
    const RecordSet rs = RecordSet::store(connection);
    Text create;
    readField(rs.handle(), "Create Table", create);
    return create;
}

} // namespace

void openTable(MainWindow &window, const Text &database, const Text &table)
{
    const OpenTablePlan plan = planOpenTable(database, table);
    const int connection = appState().connection;

    appState().openedDatabase = database;
    appState().openedTable = table;
    setText(window.tableLabel, plan.caption);
    setText(window.queryBox, plan.gridQuery);
    window.structureList->listClearRows();
    comboClear(window.afterColumnCombo);

    showColumns(window, readColumns(connection, plan.columnsQuery));
    restoreColumnWidths(window, plan.caption);
    runGridQuery(window, getText(window.queryBox));
    setText(window.createStatementBox,
            formatCreateStatement(readCreateStatement(connection, plan.createQuery)));
}

Text formatCreateStatement(const Text &statement)
{
    Text s = replaceText(statement, "(", "(\r\n", 1);
    s = replaceText(s, ") ENGINE", "\r\n) ENGINE", 1);
    // A Qt edit box breaks the line at the server's own line feed as well, so
    // "\r\n" beside it would show as a blank line, and reading the box back
    // gives "\r\n" for each. One "\r\n" per line shows each definition on
    // one line and reads back as it was written.
    s = replaceText(s, "\r\n\n", "\r\n");
    s = replaceText(s, "\n\r\n", "\r\n");
    s = replaceText(s, "\r\n", "\n");
    return replaceText(s, "\n", "\r\n");
}

void stripBackquotes(MainWindow &window)
{
    setText(window.createStatementBox, replaceText(getText(window.createStatementBox), "`", ""));
}

} // namespace morvane
