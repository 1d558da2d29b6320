/*
 * Provides the data grid's context menu and the actions behind it: set a cell to NULL, delete a
 * row, insert a row through a dialog, copy selected rows as tab-separated text or as INSERT
 * statements, and export. Row-changing actions are split into planners and executors. The planners
 * build SQL, or a refusal text, from a PressedCell and a literal-escaping function without
 * touching the server. The executors run that SQL on appState's connection and bring the grid in
 * line by re-reading the one cell, re-running the query, or appending the inserted row. Copies
 * read the shown cells as UTF-8 and put them on the system clipboard.
 */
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
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

namespace morvane {

namespace {

// The opened table's column that the pressed cell shows; null when the
// cell shows none of them ("序", an expression, another table).
const OpenedColumn *pressedColumn(const PressedCell &cell)
{
    // The field index must be in range and the opened columns must be known.
    if (cell.field < 0 || std::size_t(cell.field) >= cell.fields.size() || !cell.columns) return nullptr;
    const ResultField &field = cell.fields[std::size_t(cell.field)];
    // An expression has no source column, and a joined table or other database differs here;
    // either way the cell cannot be written back to the opened table.
    if (field.column.empty() || field.table != cell.tableName || field.database != cell.database)
        return nullptr;
    for (const OpenedColumn &c : *cell.columns)
        if (sameAsciiFold(c.name, field.column)) return &c;
    return nullptr;
}

// Captures the connection number now, so every literal is escaped for the connection the statement
// will run on.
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
    // The selection model returns rows in selection order; sorting copies them top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A cell as shown (UTF-8, so characters beyond GBK stay), NULL as none.
std::optional<Text> shownCell(const ListModel &model, int row, int column)
{
    if (model.cellIsNull(row, column)) return std::nullopt;
    // Reads the displayed text, so a copy matches what the grid shows.
    return Text(model.data(model.index(row, column)).toString().toUtf8().toStdString());
}

// A UTF-8 value between quotes, as the server reads it by default.
Text quotedUtf8(const Text &value)
{
    // Doubles each quote and backslash: it's becomes 'it''s' and a\b becomes 'a\\b'.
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
        // A plan with a refusal has no statement; callers show the refusal and stop.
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
    // rowCondition fills where; a non-empty return is itself the refusal.
    plan.refusal = rowCondition(cell, literalOf, where);
    if (!plan.refusal.empty()) return plan;
    plan.column = sqlName(target->name);
    plan.statement = "update " + cell.table + " set " + plan.column + "=NULL where " + where;
    // Kept so the executor can re-read the same row after the update.
    plan.readBackWhere = where;
    return plan;
}

RowActionPlan planDeleteRow(const PressedCell &cell, const LiteralOf &literalOf)
{
    RowActionPlan plan;
    Text where;
    plan.refusal = rowCondition(cell, literalOf, where);
    if (!plan.refusal.empty()) return plan;
    // No column check here: the whole row goes, so any cell of it can be pressed.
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
    // The column list is built once and shared by every row's statement.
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

Text insertRowStatement(const Text &table, const std::vector<InsertValue> &values, const LiteralOf &literalOf)
{
    Text names;
    Text list;
    for (const InsertValue &v : values) {
        // An empty value without the NULL tick is left out, so the server's default applies.
        // Example: a="1", b="", c NULL gives "insert into T (a, c) values ('1', NULL)".
        if (!v.null && v.value.empty()) continue;
        names += (names.empty() ? "" : ", ") + v.column;
        list += (list.empty() ? "" : ", ") + (v.null ? Text("NULL") : "'" + literalOf(v.value) + "'");
    }
    return "insert into " + table + " (" + names + ") values (" + list + ")";
}

Text insertedRowWhere(const std::vector<Text> &key, const std::vector<InsertValue> &values,
                      const Text &autoColumn, const Text &lastId, const LiteralOf &literalOf)
{
    // Every key part needs a literal: the typed value, or else the last insert id for the
    // auto-increment column when it is neither "0" nor empty. Example: key id, id left blank,
    // lastId "42" gives "id=42". Any part without a literal makes the result empty, meaning the
    // row cannot be found.
    Text where;
    for (const Text &part : key) {
        Text literal;
        for (const InsertValue &v : values)
            if (sameAsciiFold(v.column, part) && !v.null && !v.value.empty())
                literal = "'" + literalOf(v.value) + "'";
        if (literal.empty() && sameAsciiFold(part, autoColumn) && lastId != "0" && !lastId.empty())
            literal = lastId;
        if (literal.empty()) return {};
        where += (where.empty() ? "" : " and ") + part + "=" + literal;
    }
    return where;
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
    // Read before discarding the result, since the next execute needs a clear connection. Zero
    // means the condition found no row.
    const std::int64_t matched = rowsMatched(connection);
    discardResult(connection);
    if (matched == 0) {
        messageBox("没有找到要修改的行"_gbk);
        return;
    }
    // The cell as the server now stores it.
    ListModel &model = *window.dataGrid->listModel();
    ResultTable stored;
    // The cell shows the stored value only when exactly one row comes back. Otherwise it is shown
    // as NULL, which the update asked for.
    if (execute(connection, readBackStatement(cell.table, {plan.column}, plan.readBackWhere)) &&
        fetchResultTable(connection, stored) && stored.rowCount() == 1)
        model.setCellValue(row, column, Text(stored.cell(0, 0)), stored.isNull(0, 0), stored.utf8());
    else
        model.setCellValue(row, column, {}, true);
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
    // Up to four cells after the row number, column 0, identify the row in the question.
    for (int c = 1; c < std::min(grid.listColumnCount(), 5); ++c)
        shown += (c > 1 ? "  " : "") + grid.listCell(row, c);
    if (!askYesNo("删除这一行吗？\r\n"_gbk + shown)) return;
    if (!execute(connection, plan.statement)) {
        messageBox(serverErrorText(connection));
        return;
    }
    Text deleted;
    // If this query fails, deleted stays empty and no message is shown.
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
        // Column 0 is the row number and is skipped; NULL copies as an empty cell.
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
        // The field's source column is used when it has one; expressions fall back to the title.
        // The name is converted to UTF-8 to match the cells.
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

namespace {

// "插入新行": one line per column of the opened table.
class InsertRowWindow : public QDialog {
public:
    // One row per opened column: name, type, value box and NULL tick.
    explicit InsertRowWindow(MainWindow &window) : QDialog(&window), m_window(window)
    {
        setObjectName("insertRowWindow");
        setWindowTitle(QString::fromUtf8("插入新行"));
        auto *grid = new QGridLayout(this);
        int line = 0;
        for (const OpenedColumn &c : appState().openedColumns) {
            grid->addWidget(new QLabel(fromGbk(c.name)), line, 0);
            grid->addWidget(new QLabel(fromGbk(c.type)), line, 1);
            auto *box = new QLineEdit;
            auto *null = new QCheckBox(QStringLiteral("NULL"));
            // A generated column takes no value; NULL only where the column allows it.
            const bool generated = findText(c.extra, "GENERATED", 1, true) != -1;
            // A generated column gets both controls disabled. The NULL tick is enabled only where
            // the column allows NULL.
            box->setEnabled(!generated);
            null->setEnabled(!generated && c.nullable);
            // A ticked NULL disables the box, and insert() reads a disabled box as empty.
            QObject::connect(null, &QCheckBox::toggled, box, [box](bool on) { box->setEnabled(!on); });
            grid->addWidget(box, line, 2);
            grid->addWidget(null, line, 3);
            m_lines.push_back(
                {sqlName(c.name), box, null, findText(c.extra, "auto_increment", 1, true) != -1});
            ++line;
        }
        auto *ok = new QPushButton(QString::fromUtf8("确定"));
        auto *cancel = new QPushButton(QString::fromUtf8("取消"));
        ok->setDefault(true);
        grid->addWidget(ok, line, 2);
        grid->addWidget(cancel, line, 3);
        QObject::connect(ok, &QPushButton::clicked, this, [this] { insert(); });
        QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }

private:
    struct Line {
        Text column;
        QLineEdit *box;
        QCheckBox *null;
        bool autoIncrement;
    };

    void insert()
    {
        const int connection = appState().connection;
        std::vector<InsertValue> values;
        Text autoColumn;
        for (const Line &l : m_lines) {
            values.push_back(
                {l.column, l.box->isEnabled() ? toGbk(l.box->text()) : Text(), l.null->isChecked()});
            // With several auto-increment columns, the last one wins.
            if (l.autoIncrement) autoColumn = l.column;
        }
        const Text table = openedTableName(m_window);
        // The window stays open when the server refuses the row.
        if (!execute(connection, insertRowStatement(table, values, connectionLiteral()))) {
            messageBox(serverErrorText(connection));
            return;
        }
        Text lastId;
        // Read whether or not a column is auto-increment; insertedRowWhere uses it only for
        // autoColumn.
        if (execute(connection, "select last_insert_id()")) {
            const RecordSet rs = RecordSet::store(connection);
            readField(rs.handle(), 0, lastId);
        }
        std::vector<Text> key;
        for (const Text &part : appState().openedKey)
            key.push_back(sqlName(part));
        const Text where = insertedRowWhere(key, values, autoColumn, lastId, connectionLiteral());
        showInsertedRow(table, where);
        accept();
    }

    // The new row as the server stored it, at the grid's end.
    void showInsertedRow(const Text &table, const Text &where)
    {
        const int connection = appState().connection;
        ListView &grid = *m_window.dataGrid;
        // Without a usable condition, a failed query or other than one matching row, nothing is
        // appended. The dialog still closes because the insert itself succeeded.
        if (where.empty() || !execute(connection, "select * from " + table + " where " + where)) return;
        const RecordSet rs = RecordSet::store(connection);
        if (rowCount(rs.handle()) != 1) return;
        const int row = grid.listAppendRow();
        // Column 0 numbers rows from 1.
        grid.listSetCell(row, 0, toText(row + 1));
        for (int c = 1; c < grid.listColumnCount(); ++c) {
            Text cell;
            // Fields are read by the grid's column titles; a title the answer lacks leaves its
            // cell empty.
            if (readField(rs.handle(), grid.listColumnTitle(c), cell)) grid.listSetCell(row, c, cell);
        }
    }

    MainWindow &m_window;
    std::vector<Line> m_lines;
};

} // namespace

void insertNewRow(MainWindow &window)
{
    // No dialog opens while no table's columns are known.
    if (appState().openedColumns.empty()) return;
    openModal<InsertRowWindow>(window);
}

void showGridMenu(MainWindow &window, int x, int y)
{
    ListView &grid = *window.dataGrid;
    int row = -1;
    int column = -1;
    grid.listCellAt(x, y, row, column);
    // A press outside any row opens no menu.
    if (row < 0) return;
    auto *menu = new QMenu(&window);
    menu->setObjectName("gridMenu");
    // The menu deletes itself when closed, so a new one can be made on every press.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto item = [&](const char *text, auto handler) {
        // The window is the connection's context, so no handler runs after the window is gone.
        QObject::connect(menu->addAction(QString::fromUtf8(text)), &QAction::triggered, &window, handler);
    };
    MainWindow *w = &window;
    // Row and column are captured by value, so the action works on the cell pressed when the menu
    // opened.
    item("设为 NULL", [w, row, column] { setPressedCellNull(*w, row, column); });
    item("删除此行", [w, row, column] { deletePressedRow(*w, row, column); });
    item("插入新行", [w] { insertNewRow(*w); });
    menu->addSeparator();
    item("复制", [w] { copySelectedRows(*w); });
    item("复制为 INSERT 语句", [w] { copySelectedRowsAsInsert(*w); });
    menu->addSeparator();
    item("导出…", [w] { exportResult(*w); });
    menu->popup(grid.viewport()->mapToGlobal(QPoint(x, y)));
}

} // namespace morvane
