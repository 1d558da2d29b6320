#include "workspace/TableView.h"

#include "db/Connection.h"
#include "db/ErrorText.h"
#include "db/RecordSet.h"
#include "mainwindow/AppState.h"
#include "mainwindow/MainWindow.h"
#include "text/Gbk.h"
#include "ui/Dialogs.h"
#include "ui/ListView.h"
#include "ui/Widgets.h"
#include "workspace/DataGrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace morvane {

Text openedTableName(const MainWindow &window)
{
    const AppState &state = appState();
    // Either name may hold a full stop, so the caption cannot be split again.
    if (state.openedDatabase.empty() && state.openedTable.empty())
        return sqlNameOrEmpty(getText(window.tableLabel));
    return sqlQualifiedName(state.openedDatabase, state.openedTable);
}

OpenTablePlan planOpenTable(const Text &database, const Text &table, int connection)
{
    // The label and the widths key keep the plain name; statements get
    // names quoted where they need it.
    const Text name = sqlQualifiedName(database, table);
    OpenTablePlan plan;
    plan.caption = database + "." + table;
    plan.columnsQuery = "show full columns from " + name;
    plan.gridQuery = "select * from " + name + " limit 100";
    plan.keysQuery = "show keys from " + name;
    const Text schema =
        "'" + sqlValue(connection, database) + "' and table_name='" + sqlValue(connection, table) + "'";
    plan.defaultsQuery = "select column_name, column_default, column_default is null from "
                         "information_schema.columns where table_schema=" +
                         schema;
    plan.checksQuery = "select constraint_name, check_clause from information_schema.check_constraints where "
                       "level='Column' and constraint_schema=" +
                       schema;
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

const Text &initialUpdateTemplate()
{
    static const Text text = "update 表名 set 字段名='[编辑框内容]' where id="_gbk;
    return text;
}

std::vector<Text> chooseRowKey(const std::vector<KeyPart> &keys, const std::vector<TableColumn> &columns)
{
    auto notNull = [&](const Text &name) {
        for (const TableColumn &c : columns)
            if (sameAsciiFold(c.field, name)) return !c.nullable;
        return false;
    };
    // The parts of one index come together, in their order.
    std::vector<Text> best;
    bool bestPrimary = false;
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t end = i;
        bool usable = keys[i].unique;
        std::vector<Text> parts;
        for (; end < keys.size() && keys[end].index == keys[i].index; ++end) {
            parts.push_back(keys[end].column);
            usable = usable && notNull(keys[end].column);
        }
        const bool primary = keys[i].index == "PRIMARY";
        if (usable && (best.empty() || (primary && !bestPrimary))) {
            best = std::move(parts);
            bestPrimary = primary;
        }
        i = end;
    }
    return best;
}

std::vector<OpenedColumn> describeColumns(const std::vector<TableColumn> &columns,
                                          const std::vector<KeyPart> &keys)
{
    std::vector<OpenedColumn> out;
    for (const TableColumn &c : columns) {
        OpenedColumn o;
        o.name = c.field;
        o.type = c.shown[0];
        o.collation = c.collation;
        o.nullable = c.nullable;
        o.hasDefault = !c.defaultIsNull;
        o.defaultValue = c.defaultExpression;
        o.shownDefault = c.shown[2];
        o.extra = c.shown[3];
        o.comment = c.shown[4];
        o.check = c.check;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const bool alone = (i == 0 || keys[i - 1].index != keys[i].index) &&
                               (i + 1 == keys.size() || keys[i + 1].index != keys[i].index);
            if (keys[i].unique && alone && sameAsciiFold(keys[i].column, c.field)) o.uniqueAlone = true;
        }
        out.push_back(std::move(o));
    }
    return out;
}

namespace {

// False when the server refused the statement (the table is gone, or a view
// lost its base table).
bool readColumns(int connection, const Text &statement, std::vector<TableColumn> &columns)
{
    static const char *const kShown[] = {"Type", "Key", "Default", "Extra", "Comment"};
    if (!execute(connection, statement)) return false;
    const RecordSet rs = RecordSet::store(connection);
    const std::uint64_t count = rowCount(rs.handle());
    for (std::uint64_t i = 0; i < count; ++i) {
        TableColumn column;
        readField(rs.handle(), "Field", column.field);
        for (std::size_t k = 0; k < column.shown.size(); ++k)
            readField(rs.handle(), kShown[k], column.shown[k]);
        readField(rs.handle(), "Collation", column.collation);
        Text null;
        readField(rs.handle(), "Null", null);
        column.nullable = null == "YES";
        columns.push_back(std::move(column));
        nextRow(rs.handle());
    }
    return true;
}

// The defaults as the server writes them in SQL (MariaDB quotes a text,
// writes a NULL default as NULL and no default at all as an SQL NULL),
// where "show full columns" gives the bare value.
void readDefaults(int connection, const Text &statement, std::vector<TableColumn> &columns)
{
    if (!execute(connection, statement)) return;
    const RecordSet rs = RecordSet::store(connection);
    const std::uint64_t count = rowCount(rs.handle());
    for (std::uint64_t i = 0; i < count; ++i) {
        Text name, expression, none;
        readField(rs.handle(), 0, name);
        readField(rs.handle(), 1, expression);
        readField(rs.handle(), 2, none);
        for (TableColumn &c : columns)
            if (sameAsciiFold(c.field, name)) {
                c.defaultExpression = expression;
                c.defaultIsNull = none == "1";
            }
        nextRow(rs.handle());
    }
}

// A column's own CHECK (MariaDB keeps it with the column, under the
// column's name), which a "modify" without it would drop. Servers without
// such checks refuse the statement and there are none.
void readChecks(int connection, const Text &statement, std::vector<TableColumn> &columns)
{
    if (!execute(connection, statement)) return;
    const RecordSet rs = RecordSet::store(connection);
    const std::uint64_t count = rowCount(rs.handle());
    for (std::uint64_t i = 0; i < count; ++i) {
        Text name, clause;
        readField(rs.handle(), 0, name);
        readField(rs.handle(), 1, clause);
        for (TableColumn &c : columns)
            if (sameAsciiFold(c.field, name)) c.check = clause;
        nextRow(rs.handle());
    }
}

std::vector<KeyPart> readKeys(int connection, const Text &statement)
{
    std::vector<KeyPart> keys;
    if (!execute(connection, statement)) return keys;
    const RecordSet rs = RecordSet::store(connection);
    const std::uint64_t count = rowCount(rs.handle());
    for (std::uint64_t i = 0; i < count; ++i) {
        KeyPart part;
        Text nonUnique;
        readField(rs.handle(), "Key_name", part.index);
        readField(rs.handle(), "Non_unique", nonUnique);
        readField(rs.handle(), "Column_name", part.column);
        part.unique = nonUnique == "0";
        // An expression part (no column) cannot name the row by its values.
        if (part.column.empty()) part.unique = false;
        keys.push_back(std::move(part));
        nextRow(rs.handle());
    }
    return keys;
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

// The create statement as shown: a table's with one definition per line, a
// view's as the server wrote it (its first parenthesis is in its query).
Text readCreateStatement(int connection, const Text &statement)
{
    execute(connection, statement);
    const RecordSet rs = RecordSet::store(connection);
    Text create;
    if (readField(rs.handle(), "Create Table", create)) return formatCreateStatement(create);
    readField(rs.handle(), "Create View", create);
    return replaceText(create, "\n", "\r\n");
}

} // namespace

void refreshOpenedColumns()
{
    AppState &state = appState();
    if (state.openedDatabase.empty() && state.openedTable.empty()) return;
    const OpenTablePlan plan = planOpenTable(state.openedDatabase, state.openedTable, state.connection);
    std::vector<TableColumn> columns;
    if (!readColumns(state.connection, plan.columnsQuery, columns)) return;
    readDefaults(state.connection, plan.defaultsQuery, columns);
    readChecks(state.connection, plan.checksQuery, columns);
    const std::vector<KeyPart> keys = readKeys(state.connection, plan.keysQuery);
    state.openedColumns = describeColumns(columns, keys);
    state.openedKey = chooseRowKey(keys, columns);
}

void openTable(MainWindow &window, const Text &database, const Text &table)
{
    const int connection = appState().connection;
    const OpenTablePlan plan = planOpenTable(database, table, connection);

    // A table that cannot be described (dropped meanwhile, a view whose base
    // table is gone) is not opened: the message says why, and the workspace
    // keeps the table it shows.
    std::vector<TableColumn> columns;
    if (!readColumns(connection, plan.columnsQuery, columns)) {
        messageBox(plan.caption + " 无法打开："_gbk + serverErrorText(connection));
        return;
    }
    readDefaults(connection, plan.defaultsQuery, columns);
    readChecks(connection, plan.checksQuery, columns);
    const std::vector<KeyPart> keys = readKeys(connection, plan.keysQuery);

    AppState &state = appState();
    state.openedDatabase = database;
    state.openedTable = table;
    state.openedColumns = describeColumns(columns, keys);
    state.openedKey = chooseRowKey(keys, columns);
    // The prepared edit belonged to the table shown before.
    state.cellEdit = CellEditState{};
    state.clickedCellRow = -1;
    state.clickedCellColumn = -1;
    setText(window.updateTemplateBox, initialUpdateTemplate());
    setText(window.tableLabel, plan.caption);
    setText(window.queryBox, plan.gridQuery);
    window.structureList->listClearRows();
    comboClear(window.afterColumnCombo);

    showColumns(window, columns);
    window.dataGrid->scrollToTop();
    window.dataGrid->horizontalScrollBar()->setValue(0);
    restoreColumnWidths(window, plan.caption);
    runGridQuery(window, getText(window.queryBox));
    setText(window.createStatementBox, readCreateStatement(connection, plan.createQuery));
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
