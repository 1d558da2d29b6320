#include "workspace/CellEdit.h"

#include "db/Connection.h"
#include "db/ErrorText.h"
#include "db/RecordSet.h"
#include "mainwindow/AppState.h"
#include "mainwindow/MainWindow.h"
#include "text/Gbk.h"
#include "ui/Dialogs.h"
#include "ui/ListModel.h"
#include "ui/ListView.h"
#include "ui/Widgets.h"
#include "workspace/CellEditText.h"
#include "workspace/TableView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdint>

namespace morvane {

namespace {

// The grid column that holds the row's id: the one titled id, else the
// table's first column.
int idColumn(const ListView &grid)
{
    for (int c = 1; c < grid.listColumnCount(); ++c)
        if (sameAsciiFold(grid.listColumnTitle(c), "id")) return c;
    return 1;
}

// What the structure list says about the column titled `title`: its Type,
// and its Key ("PRI" names every column of a primary key, "UNI" only a
// one-column unique key).
IdColumn describeIdColumn(const ListView &structure, const Text &title)
{
    IdColumn id;
    int primaryParts = 0;
    Text key;
    for (int r = 0; r < structure.listRowCount(); ++r) {
        if (structure.listCell(r, 3) == "PRI") ++primaryParts;
        if (!id.known && sameAsciiFold(structure.listCell(r, 1), title)) {
            id.known = true;
            id.numeric = isNumericColumnType(structure.listCell(r, 2));
            key = structure.listCell(r, 3);
        }
    }
    id.unique = id.known && ((key == "PRI" && primaryParts == 1) || key == "UNI");
    return id;
}

const Text &refusedValueText()
{
    static const Text text =
        "这个单元格的内容含有编辑框无法原样保存的字节（不是GBK文字，或含有零字节），不能在这里修改"_gbk;
    return text;
}

const Text &replacedValueText()
{
    static const Text text =
        "这个单元格的内容里有服务器换成了“?”的字符（连接字符集gbk装不下它们），不能在这里修改；"
        "请在设置的mysql设置里把连接字符集改为自动或utf8mb4"_gbk;
    return text;
}

// Over a gbk connection the server sends "?" for every character that gbk
// lacks, so a value that holds "?" and comes from a column whose character
// set has more than gbk may have lost characters: written back, it would
// store the "?". The server says which character set the column has; a
// column it does not describe (a query edited by hand) is taken as it is.
bool mayHoldReplacedCharacters(int connection, const Text &column, const Text &value)
{
    if (value.find('?') == Text::npos || speaksUtf8(connection) || connection == 0) return false;
    const AppState &state = appState();
    const Text statement = "select character_set_name from information_schema.columns where table_schema='" +
                           sqlValue(connection, state.openedDatabase) + "' and table_name='" +
                           sqlValue(connection, state.openedTable) + "' and column_name='" +
                           sqlValue(connection, column) + "'";
    if (!execute(connection, statement)) return false;
    const RecordSet rows = RecordSet::store(connection);
    Text charset;
    readField(rows.handle(), 0, charset);
    // Binary columns (no character set) come as they are.
    for (const char *within : {"", "gbk", "gb2312", "ascii"})
        if (sameAsciiFold(charset, within)) return false;
    return true;
}

const Text &cutValueText()
{
    static const Text text = "这个单元格的内容超过1MB，编辑框里只有它的开头部分，不能在这里修改"_gbk;
    return text;
}

// The press is still being handled by the grid: the message comes after it.
void messageAfterPress(MainWindow &window, const Text &text)
{
    QMetaObject::invokeMethod(
        &window, [text] { messageBox(text); }, Qt::QueuedConnection);
}

// The rows the count statement finds; -1 when the server refused it (its
// error is shown).
std::int64_t countRows(int connection, const Text &statement)
{
    if (!execute(connection, statement)) {
        messageBox(serverErrorText(connection));
        return -1;
    }
    const RecordSet rows = RecordSet::store(connection);
    Text count;
    readField(rows.handle(), 0, count);
    return std::int64_t(toNumber(count));
}

Text rowCountText(std::int64_t n)
{
    return toText(int(std::min<std::int64_t>(n, INT32_MAX)));
}

// Counts the rows first and asks before more than one is changed; false
// when the update is not to run. `confirmed` gets the count the user agreed to.
bool confirmRowCount(int connection, const Text &countStatement, std::int64_t &confirmed)
{
    const std::int64_t rows = countRows(connection, countStatement);
    if (rows < 0) return false;
    if (rows == 0) {
        messageBox("没有找到要修改的行"_gbk);
        return false;
    }
    if (rows != 1) {
        if (!askYesNo("将修改"_gbk + rowCountText(rows) + "行，确定吗？"_gbk)) return false;
        confirmed = rows;
    }
    return true;
}

// Runs the update; the rows it matched, or 0 when there is nothing more to
// do (refused, lost on its way or no row found: said; not an update:
// nothing to say).
std::int64_t runUpdate(int connection, const Text &statement)
{
    if (!execute(connection, statement)) {
        messageBox(lastOutcomeUnknown(connection) ? unknownOutcomeText() : serverErrorText(connection));
        return 0;
    }
    const std::int64_t matched = rowsMatched(connection);
    // A template edited into a query must not leave its rows pending on the
    // shared connection, where they would answer the next statement.
    discardResult(connection);
    if (matched == 0) messageBox("没有找到要修改的行"_gbk);
    return std::max<std::int64_t>(matched, 0);
}

// The pressed cell shows the stored value; with the composed template,
// every row of the same id too when more than one was changed.
void patchGrid(ListView &grid, const CellEditState &edit, const CellEditPlan &plan, std::int64_t matched)
{
    const int row = appState().clickedCellRow;
    const int column = appState().clickedCellColumn;
    grid.listSetCell(row, column, plan.value);
    if (matched > 1 && plan.composed) {
        for (int r = 0; r < grid.listRowCount(); ++r)
            if (r != row && grid.listCell(r, edit.idColumn) == edit.id)
                grid.listSetCell(r, column, plan.value);
    }
}

} // namespace

void prepareCellEdit(MainWindow &window, int x, int y)
{
    ListView &grid = *window.dataGrid;
    int row = -1;
    int column = -1;
    grid.listCellAt(x, y, row, column);
    const int connection = appState().connection;

    CellEditState edit;
    edit.prepared = true;
    edit.value = grid.listCell(row, column);
    edit.console = consoleValue(edit.value);
    // The grid gives a cell's bytes up to a zero byte; the rest cannot come
    // back through the console either.
    if (grid.listModel()->cellHoldsZero(row, column)) edit.console.faithful = false;
    // Over gbk what gbk lacks goes out as "?": bytes of a binary value that
    // read as such characters cannot come back either.
    if (!speaksUtf8(connection) && withinGbk(edit.value) != edit.value) edit.console.faithful = false;
    setText(window.sqlConsole, edit.console.shown);

    edit.idColumn = idColumn(grid);
    edit.id = grid.listCell(row, edit.idColumn);
    const IdColumn id = describeIdColumn(*window.structureList, grid.listColumnTitle(edit.idColumn));
    composeCellTemplate(edit, openedTableName(window), grid.listColumnTitle(column), id,
                        [connection](const Text &v) { return sqlValue(connection, v); });
    setText(window.updateTemplateBox, edit.statement);
    edit.shownStatement = getText(window.updateTemplateBox);

    edit.replaced = row >= 0 && column > 0 &&
                    mayHoldReplacedCharacters(connection, grid.listColumnTitle(column), edit.value);

    appState().clickedCellRow = row;
    appState().clickedCellColumn = column;
    const bool refused = !edit.console.faithful && !edit.console.cut;
    const bool replaced = edit.replaced && !refused;
    appState().cellEdit = std::move(edit);
    if (refused) messageAfterPress(window, refusedValueText());
    if (replaced) messageAfterPress(window, replacedValueText());
}

void composeCellTemplate(CellEditState &edit, const Text &table, const Text &columnTitle, const IdColumn &id,
                         const LiteralOf &literalOf)
{
    // A number compares bare with a numeric column; anything else is quoted,
    // so a text id matches itself only ('7' not '007' or '7.0'). An empty id
    // (no row, or NULL) stays empty and the server refuses the statement.
    Text literal = edit.id;
    const bool bare = edit.id.empty() || (isPlainNumber(edit.id) && (id.numeric || !id.known));
    if (!bare) literal = "'" + literalOf(edit.id) + "'";
    edit.uniqueRow = id.unique && (bare || !id.numeric);
    edit.table = table;
    edit.where = "id=" + literal;
    const Text head = "update " + edit.table + " set " + sqlNameOrEmpty(columnTitle) + "='";
    edit.valueAt = head.size();
    edit.statement = head + cellValuePlaceholder() + "' where " + edit.where;
}

CellEditPlan planCellEdit(const CellEditState &edit, const Text &console, const Text &templateBox,
                          const LiteralOf &literalOf)
{
    CellEditPlan plan;
    if (edit.prepared && edit.console.cut) {
        plan.refusal = cutValueText();
        return plan;
    }
    if (edit.prepared && !edit.console.faithful) {
        plan.refusal = refusedValueText();
        return plan;
    }
    if (edit.prepared && edit.replaced) {
        plan.refusal = replacedValueText();
        return plan;
    }
    plan.value = edit.prepared ? valueFromConsole(edit.value, edit.console, console) : console;
    const Text literal = literalOf(plan.value);

    // The composed template takes the value at the one place it was written
    // for. A template edited by hand takes it wherever a placeholder stands
    // as a whole quoted value ('[编辑框内容]'), never inside a name, another
    // literal or a comment; and since its condition is the user's, the rows
    // it names are counted first.
    plan.composed = edit.prepared && templateBox == edit.shownStatement;
    Text table;
    Text where;
    bool count = false;
    if (plan.composed) {
        const std::size_t length = cellValuePlaceholder().size();
        plan.update =
            edit.statement.substr(0, edit.valueAt) + literal + edit.statement.substr(edit.valueAt + length);
        table = edit.table;
        where = edit.where;
        count = !edit.uniqueRow;
    } else {
        plan.update = fillPlaceholders(templateBox, valuePlaceholders(templateBox), literal);
        count = updateTarget(plan.update, table, where);
    }
    if (count) plan.count = "select count(*) from " + table + (where.empty() ? Text() : " where " + where);
    return plan;
}

void applyCellEdit(MainWindow &window)
{
    const int connection = appState().connection;
    CellEditState &edit = appState().cellEdit;
    const Text console = getText(window.sqlConsole);
    const CellEditPlan plan = planCellEdit(edit, console, getText(window.updateTemplateBox),
                                           [connection](const Text &v) { return sqlValue(connection, v); });
    if (!plan.refusal.empty()) {
        messageBox(plan.refusal);
        return;
    }
    std::int64_t confirmed = -1;
    if (!plan.count.empty() && !confirmRowCount(connection, plan.count, confirmed)) return;
    const std::int64_t matched = runUpdate(connection, plan.update);
    if (matched == 0) return;

    patchGrid(*window.dataGrid, edit, plan, matched);
    // The console now stands for the stored value, so a second click stores
    // the same value again.
    if (edit.prepared) {
        edit.value = plan.value;
        edit.console = consoleValue(plan.value);
        if (edit.console.shown != console) setText(window.sqlConsole, edit.console.shown);
    }
    if (matched > 1 && matched != confirmed)
        messageBox("注意：修改了"_gbk + rowCountText(matched) + "行"_gbk);
}

} // namespace morvane
