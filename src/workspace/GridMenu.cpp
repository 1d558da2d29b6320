#include "workspace/GridMenu.h"

#include "db/Connection.h"
#include "db/ErrorText.h"
#include "db/RecordSet.h"
#include "mainwindow/AppState.h"
#include "mainwindow/MainWindow.h"
#include "text/Gbk.h"
#include "tools/Export.h"
#include "ui/Dialogs.h"
#include "ui/ListModel.h"
#include "ui/ListView.h"
#include "ui/Widgets.h"
#include "workspace/DataGrid.h"
#include "workspace/TableView.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPlainTextEdit>
#include <algorithm>

namespace morvane {

namespace {

// The opened table's column that the pressed cell shows; null when the
// cell shows none of them ("序", an expression, another table).
const OpenedColumn *pressedColumn(const PressedCell &cell)
{
    if (cell.field < 0 || std::size_t(cell.field) >= cell.fields.size() || !cell.columns) return nullptr;
    const ResultField &field = cell.fields[std::size_t(cell.field)];
    if (field.column.empty() || field.table != cell.tableName || field.database != cell.database)
        return nullptr;
    for (const OpenedColumn &c : *cell.columns)
        if (sameAsciiFold(c.name, field.column)) return &c;
    return nullptr;
}

LiteralOf connectionLiteral()
{
    const int connection = appState().connection;
    return [connection](const Text &v) { return sqlValue(connection, v); };
}

// The rows the grid has selected, in order.
std::vector<int> selectedRows(const ListView &grid)
{
    std::vector<int> rows;
    for (const QModelIndex &index : grid.selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A cell as shown (UTF-8, so characters beyond GBK stay), NULL as none.
std::optional<Text> shownCell(const ListModel &model, int row, int column)
{
    if (model.cellIsNull(row, column)) return std::nullopt;
    return Text(model.data(model.index(row, column)).toString().toUtf8().toStdString());
}

// A UTF-8 value between quotes, as the server reads it by default.
Text quotedUtf8(const Text &value)
{
    Text out = "'";
    for (const char ch : value) {
        if (ch == '\'' || ch == '\\') out += ch;
        out += ch;
    }
    return out + "'";
}

void toClipboard(const Text &utf8)
{
    QGuiApplication::clipboard()->setText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

} // namespace

RowActionPlan planSetNull(const PressedCell &cell, const LiteralOf &literalOf)
{
    RowActionPlan plan;
    const OpenedColumn *target = pressedColumn(cell);
    if (!target) {
        plan.refusal = "这一列不是表 "_gbk + cell.table + " 的字段，不能在这里修改"_gbk;
        return plan;
    }
    // A NOT NULL column would take its type's zero in a lax sql_mode and
    // the edit would be reported as done.
    if (!target->nullable) {
        plan.refusal = "列 "_gbk + sqlName(target->name) + " 不允许为NULL"_gbk;
        return plan;
    }
    Text where;
    plan.refusal = rowCondition(cell, literalOf, where);
    if (!plan.refusal.empty()) return plan;
    plan.column = sqlName(target->name);
    plan.statement = "update " + cell.table + " set " + plan.column + "=NULL where " + where;
    plan.readBackWhere = where;
    return plan;
}

RowActionPlan planDeleteRow(const PressedCell &cell, const LiteralOf &literalOf)
{
    RowActionPlan plan;
    Text where;
    plan.refusal = rowCondition(cell, literalOf, where);
    if (!plan.refusal.empty()) return plan;
    plan.statement = "delete from " + cell.table + " where " + where;
    return plan;
}

Text tabSeparatedText(const std::vector<std::vector<Text>> &rows)
{
    Text out;
    for (const std::vector<Text> &row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i)
            out += (i ? "\t" : "") + row[i];
        out += "\r\n";
    }
    return out;
}

Text insertStatementsText(const Text &table, const std::vector<Text> &columns,
                          const std::vector<std::vector<std::optional<Text>>> &rows)
{
    Text names;
    for (const Text &c : columns)
        names += (names.empty() ? "" : ", ") + c;
    Text out;
    for (const auto &row : rows) {
        Text values;
        for (std::size_t i = 0; i < row.size(); ++i)
            values += (i ? ", " : "") + (row[i] ? *row[i] : Text("NULL"));
        out += "insert into " + table + " (" + names + ") values (" + values + ");\r\n";
    }
    return out;
}

void setPressedCellNull(MainWindow &window, int row, int column)
{
    const int connection = appState().connection;
    const PressedCell cell = pressedCellAt(window, row, column);
    const RowActionPlan plan = planSetNull(cell, connectionLiteral());
    if (!plan.refusal.empty()) {
        messageBox(plan.refusal);
        return;
    }
    if (!execute(connection, plan.statement)) {
        messageBox(serverErrorText(connection));
        return;
    }
    const std::int64_t matched = rowsMatched(connection);
    discardResult(connection);
    if (matched == 0) {
        messageBox("没有找到要修改的行"_gbk);
        return;
    }
    // The cell as the server now stores it.
    ListModel &model = *window.dataGrid->listModel();
    ResultTable stored;
    if (execute(connection, readBackStatement(cell.table, {plan.column}, plan.readBackWhere)) &&
        fetchResultTable(connection, stored) && stored.rowCount() == 1)
        model.setCellValue(row, column, Text(stored.cell(0, 0)), stored.isNull(0, 0), stored.utf8());
    else
        model.setCellValue(row, column, {}, true);
    // A prepared edit of this row holds the value from before.
    if (appState().clickedCellRow == row) appState().cellEdit.prepared = false;
}

void deletePressedRow(MainWindow &window, int row, int column)
{
    const int connection = appState().connection;
    const PressedCell cell = pressedCellAt(window, row, column);
    const RowActionPlan plan = planDeleteRow(cell, connectionLiteral());
    if (!plan.refusal.empty()) {
        messageBox(plan.refusal);
        return;
    }
    const ListView &grid = *window.dataGrid;
    Text shown;
    for (int c = 1; c < std::min(grid.listColumnCount(), 5); ++c)
        shown += (c > 1 ? "  " : "") + grid.listCell(row, c);
    if (!askYesNo("删除这一行吗？\r\n"_gbk + shown)) return;
    if (!execute(connection, plan.statement)) {
        messageBox(serverErrorText(connection));
        return;
    }
    Text deleted;
    if (execute(connection, "select row_count()")) {
        const RecordSet rs = RecordSet::store(connection);
        readField(rs.handle(), 0, deleted);
    }
    if (deleted == "0") messageBox("没有找到要删除的行"_gbk);
    // The grid shows the rows as they now are.
    runGridQuery(window, getText(window.queryBox));
}

void copySelectedRows(MainWindow &window)
{
    const ListView &grid = *window.dataGrid;
    const ListModel &model = *grid.listModel();
    std::vector<std::vector<Text>> rows;
    for (const int r : selectedRows(grid)) {
        std::vector<Text> cells;
        for (int c = 1; c < grid.listColumnCount(); ++c)
            cells.push_back(shownCell(model, r, c).value_or(Text()));
        rows.push_back(std::move(cells));
    }
    toClipboard(tabSeparatedText(rows));
}

void copySelectedRowsAsInsert(MainWindow &window)
{
    const ListView &grid = *window.dataGrid;
    const ListModel &model = *grid.listModel();
    std::vector<Text> columns;
    for (int c = 1; c < grid.listColumnCount(); ++c) {
        const ResultField *field = model.columnField(c);
        const Text name = field && !field->column.empty() ? field->column : grid.listColumnTitle(c);
        columns.push_back(gbkToUtf8(sqlName(name)));
    }
    std::vector<std::vector<std::optional<Text>>> rows;
    for (const int r : selectedRows(grid)) {
        std::vector<std::optional<Text>> values;
        for (int c = 1; c < grid.listColumnCount(); ++c) {
            std::optional<Text> v = shownCell(model, r, c);
            const FieldKind kind = model.cellKind(r, c);
            // Bytes show as hexadecimal "0x…": they go back as that literal.
            if (v && (kind == FieldKind::Binary || kind == FieldKind::Bit))
                v = "x'" + v->substr(std::min<std::size_t>(2, v->size())) + "'";
            else if (v)
                v = quotedUtf8(*v);
            values.push_back(std::move(v));
        }
        rows.push_back(std::move(values));
    }
    toClipboard(insertStatementsText(gbkToUtf8(openedTableName(window)), columns, rows));
}

void showGridMenu(MainWindow &window, int x, int y)
{
    ListView &grid = *window.dataGrid;
    int row = -1;
    int column = -1;
    grid.listCellAt(x, y, row, column);
    if (row < 0) return;
    auto *menu = new QMenu(&window);
    menu->setObjectName("gridMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto item = [&](const char *text, auto handler) {
        QObject::connect(menu->addAction(QString::fromUtf8(text)), &QAction::triggered, &window, handler);
    };
    MainWindow *w = &window;
    item("设为 NULL", [w, row, column] { setPressedCellNull(*w, row, column); });
    item("删除此行", [w, row, column] { deletePressedRow(*w, row, column); });
    menu->addSeparator();
    item("复制", [w] { copySelectedRows(*w); });
    item("复制为 INSERT 语句", [w] { copySelectedRowsAsInsert(*w); });
    menu->addSeparator();
    item("导出…", [w] { exportResult(*w); });
    menu->popup(grid.viewport()->mapToGlobal(QPoint(x, y)));
}

} // namespace morvane
