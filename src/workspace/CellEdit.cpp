#include "workspace/CellEdit.h"

#include "db/Connection.h"
#include "db/ErrorText.h"
#include "db/RecordSet.h"
#include "db/ResultTable.h"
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
#include <cstring>

namespace morvane {

namespace {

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

// The pressed row as the server now stores it, read back by its key, in
// every column of the grid that shows a column of the table; when the row
// cannot be read back, the pressed cell shows the value as it was sent.
void readBackRow(MainWindow &window, const CellEditState &edit, const CellEditPlan &plan)
{
    ListView &grid = *window.dataGrid;
    ListModel &model = *grid.listModel();
    const int row = appState().clickedCellRow;
    const AppState &state = appState();
    std::vector<Text> columns;
    std::vector<int> shownIn;
    for (int c = 1; c < grid.listColumnCount(); ++c) {
        const ResultField *field = model.columnField(c);
        if (field && !field->column.empty() && field->table == state.openedTable &&
            field->database == state.openedDatabase) {
            columns.push_back(sqlName(field->column));
            shownIn.push_back(c);
        }
    }
    const int connection = state.connection;
    ResultTable stored;
    if (!columns.empty() && !plan.readBackWhere.empty() &&
        execute(connection, readBackStatement(edit.table, columns, plan.readBackWhere)) &&
        fetchResultTable(connection, stored) && stored.rowCount() == 1) {
        for (std::size_t i = 0; i < shownIn.size(); ++i)
            model.setCellValue(row, shownIn[i], Text(stored.cell(0, int(i))), stored.isNull(0, int(i)),
                               stored.utf8());
        return;
    }
    if (plan.composed) grid.listSetCell(row, appState().clickedCellColumn, plan.value);
}

const OpenedColumn *findColumn(const std::vector<OpenedColumn> &columns, const Text &name)
{
    for (const OpenedColumn &c : columns)
        if (sameAsciiFold(c.name, name)) return &c;
    return nullptr;
}

bool isBitType(const Text &type)
{
    return sameAsciiFold(type.substr(0, 3), "bit") && (type.size() == 3 || type[3] == '(');
}

// A key value as its column compares: bytes as a hexadecimal literal, a
// number bare in a numeric column, anything else quoted.
Text keyLiteral(const Text &shown, FieldKind kind, const OpenedColumn &column, const LiteralOf &literalOf)
{
    if (kind == FieldKind::Binary || kind == FieldKind::Bit) return "x'" + shown.substr(2) + "'";
    if (isNumericColumnType(column.type) && isPlainNumber(shown)) return shown;
    return "'" + literalOf(shown) + "'";
}

Text refusalFor(const char *before, const Text &name, const char *after)
{
    return utf8ToGbk(before) + name + utf8ToGbk(after);
}

// Every column of the key, with the pressed row's value typed as its
// column reads it; the reason when the row cannot be named so.
Text rowKey(const PressedCell &cell, const std::vector<OpenedColumn> &columns, const std::vector<Text> &key,
            const LiteralOf &literalOf, std::vector<KeyValue> &values)
{
    for (const Text &part : key) {
        int at = -1;
        for (std::size_t i = 0; i < cell.fields.size() && at < 0; ++i) {
            const ResultField &f = cell.fields[i];
            if (sameAsciiFold(f.column, part) && f.table == cell.tableName && f.database == cell.database)
                at = int(i);
        }
        const OpenedColumn *keyColumn = findColumn(columns, part);
        if (at < 0 || !keyColumn)
            return refusalFor("查询结果里没有键列 ", sqlName(part), "，无法确定要修改的是哪一行");
        bool null = false;
        const Text shown = cell.valueOf ? cell.valueOf(at, null) : Text();
        if (null) return refusalFor("这一行的键列 ", sqlName(part), " 是NULL，无法确定要修改的是哪一行");
        const FieldKind kind = cell.fields[std::size_t(at)].kind;
        if (kind == FieldKind::Text && mayHaveLostCharacters(shown, keyColumn->collation, cell.utf8))
            return refusalFor("这一行的键列 ", sqlName(part),
                              " 里有服务器换成了“?”的字符（连接字符集装不下它们），"
                              "它可能指向另一行，不能在这里修改");
        values.push_back({sqlName(keyColumn->name), keyLiteral(shown, kind, *keyColumn, literalOf)});
    }
    return {};
}

} // namespace

PressedCell pressedCellAt(MainWindow &window, int row, int column)
{
    const ListView &grid = *window.dataGrid;
    const ListModel &model = *grid.listModel();
    const AppState &state = appState();
    PressedCell cell;
    cell.table = openedTableName(window);
    cell.database = state.openedDatabase;
    cell.tableName = state.openedTable;
    cell.columns = &state.openedColumns;
    cell.key = &state.openedKey;
    cell.fields = model.numberedTable().fields();
    cell.title = grid.listColumnTitle(column);
    cell.field = row >= 0 && column > 0 && model.columnField(column) ? column - 1 : -1;
    cell.utf8 = speaksUtf8(state.connection);
    cell.valueOf = [&model, row](int field, bool &null) {
        null = model.cellIsNull(row, field + 1);
        return model.cell(row, field + 1);
    };
    return cell;
}

Text rowCondition(const PressedCell &cell, const LiteralOf &literalOf, Text &where)
{
    where.clear();
    const std::vector<Text> noKey;
    const std::vector<Text> &key = cell.key ? *cell.key : noKey;
    if (key.empty())
        return refusalFor("表 ", cell.table, " 没有主键，也没有各列都不为空的唯一键，无法只修改这一行");
    const std::vector<OpenedColumn> noColumns;
    std::vector<KeyValue> values;
    const Text refusal = rowKey(cell, cell.columns ? *cell.columns : noColumns, key, literalOf, values);
    if (!refusal.empty()) return refusal;
    for (const KeyValue &part : values)
        where += (where.empty() ? "" : " and ") + part.column + "=" + part.literal;
    return {};
}

void prepareCellEdit(MainWindow &window, int x, int y)
{
    ListView &grid = *window.dataGrid;
    const ListModel &model = *grid.listModel();
    int row = -1;
    int column = -1;
    grid.listCellAt(x, y, row, column);
    const int connection = appState().connection;

    CellEditState edit;
    edit.prepared = true;
    edit.value = grid.listCell(row, column);
    edit.console = consoleValue(edit.value);
    // The grid gives a text cell's bytes up to a zero byte; the rest cannot
    // come back through the console either.
    if (model.cellKind(row, column) == FieldKind::Text && model.cellHoldsZero(row, column))
        edit.console.faithful = false;
    // Over gbk what gbk lacks goes out as "?": bytes of a binary value that
    // read as such characters cannot come back either.
    if (!speaksUtf8(connection) && withinGbk(edit.value) != edit.value) edit.console.faithful = false;
    setText(window.sqlConsole, edit.console.shown);

    const PressedCell cell = pressedCellAt(window, row, column);
    composeCellTemplate(edit, cell, [connection](const Text &v) { return sqlValue(connection, v); });
    setText(window.updateTemplateBox, edit.statement);
    edit.shownStatement = getText(window.updateTemplateBox);

    appState().clickedCellRow = row;
    appState().clickedCellColumn = column;
    const bool refused = !edit.console.faithful && !edit.console.cut;
    const bool replaced = edit.replaced && !refused;
    appState().cellEdit = std::move(edit);
    if (refused) messageAfterPress(window, refusedValueText());
    if (replaced) messageAfterPress(window, replacedValueText());
}

void composeCellTemplate(CellEditState &edit, const PressedCell &cell, const LiteralOf &literalOf)
{
    static const std::vector<OpenedColumn> noColumns;
    static const std::vector<Text> noKey;
    const std::vector<OpenedColumn> &columns = cell.columns ? *cell.columns : noColumns;
    const std::vector<Text> &key = cell.key ? *cell.key : noKey;
    edit.table = cell.table;
    edit.refusal.clear();
    edit.key.clear();
    edit.bitValue = false;

    // The column the value came from, by the answer's own description.
    const ResultField *field = cell.field >= 0 && std::size_t(cell.field) < cell.fields.size()
                                   ? &cell.fields[std::size_t(cell.field)]
                                   : nullptr;
    const OpenedColumn *target = nullptr;
    if (field && !field->column.empty() && field->table == cell.tableName && field->database == cell.database)
        target = findColumn(columns, field->column);
    edit.column = sqlNameOrEmpty(target ? target->name : cell.title);
    if (!target)
        edit.refusal = refusalFor("这一列不是表 ", cell.table, " 的字段，不能在这里修改");
    else if (field->kind == FieldKind::Binary)
        edit.refusal = utf8ToGbk("这一列是二进制数据，显示的是它的十六进制，不能在这里修改");
    else if (field->kind == FieldKind::Geometry)
        edit.refusal = utf8ToGbk("这一列是几何数据，显示的是它的文字形式，不能在这里修改");
    else if (key.empty())
        edit.refusal =
            refusalFor("表 ", cell.table, " 没有主键，也没有各列都不为空的唯一键，无法只修改这一行");
    edit.bitValue = target && isBitType(target->type);
    // Over gbk the server sends "?" for every character that gbk lacks: a
    // value with "?" from a column whose character set has more than gbk may
    // have lost characters, and written back it would store the "?".
    edit.replaced = target && field->kind == FieldKind::Text &&
                    mayHaveLostCharacters(edit.value, target->collation, cell.utf8);

    if (edit.refusal.empty()) edit.refusal = rowKey(cell, columns, key, literalOf, edit.key);
    Text where;
    for (const KeyValue &part : edit.key)
        where += (where.empty() ? "" : " and ") + part.column + "=" + part.literal;
    if (!edit.refusal.empty()) edit.key.clear();
    edit.where = edit.refusal.empty() ? where : Text();
    const Text head = "update " + edit.table + " set " + edit.column + "=";
    edit.valueAt = head.size();
    edit.statement = head + "'" + cellValuePlaceholder() + "' where " + edit.where;
}

Text bitLiteral(const Text &value)
{
    auto all = [](const Text &t, std::size_t from, std::size_t to, const char *set) {
        if (from >= to) return false;
        for (std::size_t i = from; i < to; ++i)
            if (!std::strchr(set, t[i]) || t[i] == 0) return false;
        return true;
    };
    if (all(value, 0, value.size(), "0123456789")) return value;
    if (value.size() > 2 && (value.compare(0, 2, "0x") == 0 || value.compare(0, 2, "0X") == 0) &&
        all(value, 2, value.size(), "0123456789abcdefABCDEF"))
        return value;
    if (value.size() >= 3 && (value[0] == 'b' || value[0] == 'B') && value[1] == '\'' &&
        value.back() == '\'' && (value.size() == 3 || all(value, 2, value.size() - 1, "01")))
        return value;
    return {};
}

bool mayHaveLostCharacters(const Text &value, const Text &collation, bool utf8)
{
    if (utf8 || value.find('?') == Text::npos) return false;
    const Text charset = collation.substr(0, collation.find('_'));
    // Character sets within GBK, and columns of bytes, come as they are.
    for (const char *within : {"", "gbk", "gb2312", "ascii", "binary"})
        if (sameAsciiFold(charset, within)) return false;
    return true;
}

Text readBackStatement(const Text &table, const std::vector<Text> &columns, const Text &where)
{
    Text list;
    for (const Text &c : columns)
        list += (list.empty() ? "" : ", ") + c;
    return "select " + list + " from " + table + " where " + where;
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
    plan.composed = edit.prepared && templateBox == edit.shownStatement;
    if (plan.composed && !edit.refusal.empty()) {
        plan.refusal = edit.refusal;
        return plan;
    }
    plan.value = edit.prepared ? valueFromConsole(edit.value, edit.console, console) : console;

    // The composed template takes the value at the one place it was written
    // for, typed as its column reads it, and names one row by its key. A
    // template edited by hand takes it wherever a placeholder stands as a
    // whole quoted value ('[编辑框内容]'), never inside a name, another
    // literal or a comment; and since its condition is the user's, the rows
    // it names are counted first.
    if (plan.composed) {
        Text literal = "'" + literalOf(plan.value) + "'";
        if (edit.bitValue) {
            literal = bitLiteral(plan.value);
            if (literal.empty()) {
                plan.refusal = utf8ToGbk("BIT列的值要写成十进制数字、0x十六进制或b'二进制'");
                return plan;
            }
        }
        const std::size_t length = cellValuePlaceholder().size() + 2;
        plan.update =
            edit.statement.substr(0, edit.valueAt) + literal + edit.statement.substr(edit.valueAt + length);
        // The row keeps its key unless the edit changed a column of it.
        for (const KeyValue &part : edit.key)
            plan.readBackWhere += (plan.readBackWhere.empty() ? "" : " and ") + part.column + "=" +
                                  (sameAsciiFold(part.column, edit.column) ? literal : part.literal);
        return plan;
    }
    plan.update = fillPlaceholders(templateBox, valuePlaceholders(templateBox), literalOf(plan.value));
    Text table;
    Text where;
    if (updateTarget(plan.update, table, where))
        plan.count = "select count(*) from " + table + (where.empty() ? Text() : " where " + where);
    // Pressed on this grid: the pressed row is read back by its key as it was.
    if (edit.prepared && edit.refusal.empty()) plan.readBackWhere = edit.where;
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

    if (edit.prepared) readBackRow(window, edit, plan);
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
