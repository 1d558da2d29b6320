/*
 * Builds a dialog for designing a new table. Its first tab collects one list row per column,
 * starting from a preset id row. Its second tab shows the create table statement, which is rebuilt
 * from the list rows each time that tab is entered. Running the statement uses the connection held
 * in appState. On success it adds the table under appState's design target item in the main
 * window's schema tree; on failure it reveals the server's error text.
 */
#include "designer/NewTableWindow.h"

#include "db/Connection.h"
#include "db/ErrorText.h"
#include "mainwindow/AppState.h"
#include "mainwindow/MainWindow.h"
#include "text/Gbk.h"
#include "ui/Dialogs.h"
#include "ui/FormBuilder.h"
#include "ui/ListView.h"
#include "ui/TabControl.h"
#include "ui/TreeView.h"
#include "ui/Widgets.h"
#include "workspace/ColumnEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace morvane {

namespace {

// Cells per design row, one per entry of kColumns; designRows reads exactly this many from each
// row.
constexpr int kCellCount = 8;

const ControlSpec kDesign[] = {
    {ControlKind::TabControl, "高级选择夹1", "", -1, {2, 4, 662, 508}, "表|sql"},
    {ControlKind::Label, "标签1", "高级选择夹1", 0, {16, 32, 56, 24}, "表名称："},
    {ControlKind::LineEdit, "编辑框2", "高级选择夹1", 0, {80, 33, 184, 24}, "表名称"},
    {ControlKind::ListView, "超级列表框1", "高级选择夹1", 0, {6, 68, 648, 304}, ""},
    {ControlKind::Label, "标签3", "高级选择夹1", 0, {22, 379, 73, 99}, "字段名：\n\n\n类型：\n\n\n注释："},
    {ControlKind::LineEdit, "编辑框3", "高级选择夹1", 0, {103, 377, 108, 24}, ""},
    {ControlKind::LineEdit, "编辑框6", "高级选择夹1", 0, {102, 409, 108, 24}, ""},
    {ControlKind::ComboBox, "组合框1", "高级选择夹1", 0, {214, 410, 432, 24}, ""},
    {ControlKind::TextEdit, "编辑框5", "高级选择夹1", 0, {102, 444, 376, 56}, ""},
    {ControlKind::CheckBox, "选择框3", "高级选择夹1", 0, {229, 378, 62, 26}, "唯一"},
    {ControlKind::CheckBox, "选择框1", "高级选择夹1", 0, {294, 380, 56, 24}, "不为负"},
    {ControlKind::Label, "标签2", "高级选择夹1", 0, {412, 380, 48, 24}, "默认值："},
    {ControlKind::LineEdit, "编辑框4", "高级选择夹1", 0, {468, 379, 48, 24}, ""},
    {ControlKind::Button, "按钮1", "高级选择夹1", 0, {487, 445, 96, 47}, "添加"},
    {ControlKind::TextEdit, "编辑框1", "高级选择夹1", 1, {8, 32, 638, 300}, ""},
    {ControlKind::Button, "按钮2", "高级选择夹1", 1, {462, 340, 160, 32}, "执行"},
    {ControlKind::TextEdit, "编辑框7", "高级选择夹1", 1, {8, 392, 646, 108}, ""},
};

// Column order fixes the cell indexes used everywhere below: 0 name, 1 type, 2 unsigned, 3 auto
// increment, 4 primary key, 5 unique, 6 default, 7 comment.
const ListColumnSpec kColumns[kCellCount] = {{"字段", 100}, {"数据类型", 100}, {"无符号", 60}, {"自增", 50},
                                             {"主键", 50},  {"唯一", 50},      {"默认", 50},   {"注释", 100}};

} // namespace

Text buildCreateTableStatement(int connection, const Text &database, const Text &table,
                               const std::vector<std::vector<Text>> &rows)
{
    // Missing cells read as empty, so a row shorter than eight cells builds without indexing past
    // its end.
    auto cell = [](const std::vector<Text> &row, std::size_t k) { return k < row.size() ? row[k] : Text(); };
    Text s = "create table " + sqlQualifiedName(database, table) + "(\r\n";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<Text> &row = rows[r];
        // The "----" marker becomes the four-space indent only at the end, when replaceText swaps
        // every occurrence in the finished text.
        s += "----" + sqlNameOrEmpty(cell(row, 0)) + " ";
        // Cells 1 to 5 go in as they stand, each followed by a space, so an empty cell leaves an
        // extra space.
        for (std::size_t k = 1; k <= 5; ++k)
            s += cell(row, k) + " ";
        // A non-empty default is pasted unquoted after NOT NULL default, so a text default needs
        // its own quotes in the cell; an empty default adds neither clause.
        if (!cell(row, 6).empty()) s += "NOT NULL default " + cell(row, 6) + " ";
        // Every column gets a comment clause, even an empty one, with the text passed through
        // sqlValue for this connection.
        s += "comment '" + sqlValue(connection, cell(row, 7)) + "'";
        // Commas separate rows but none follows the last; with no rows at all the parentheses
        // enclose only a line break.
        if (r + 1 < rows.size()) s += ",";
        s += "\r\n";
    }
    s += ") ENGINE=MyISAM DEFAULT CHARSET=utf8";
    return replaceText(s, "----", "    ");
}

NewTableWindow::NewTableWindow(MainWindow &main) : m_main(main)
{
    // No caption: Qt shows the program's name in place of an empty title,
    // so the title is a space.
    setWindowTitle(QStringLiteral(" "));
    // The design size is the outer size, frame included.
    keepOuterSize(this, QSize(679, 543));
    const auto controls = buildForm(this, kDesign);
    tabs = formControl<TabControl>(controls, "高级选择夹1");
    tableNameBox = formControl<QLineEdit>(controls, "编辑框2");
    designList = formControl<ListView>(controls, "超级列表框1");
    fieldNameBox = formControl<QLineEdit>(controls, "编辑框3");
    typeBox = formControl<QLineEdit>(controls, "编辑框6");
    typeCombo = formControl<QComboBox>(controls, "组合框1");
    commentBox = formControl<QPlainTextEdit>(controls, "编辑框5");
    uniqueCheck = formControl<QCheckBox>(controls, "选择框3");
    unsignedCheck = formControl<QCheckBox>(controls, "选择框1");
    defaultBox = formControl<QLineEdit>(controls, "编辑框4");
    addButton = formControl<QPushButton>(controls, "按钮1");
    statementBox = formControl<QPlainTextEdit>(controls, "编辑框1");
    runButton = formControl<QPushButton>(controls, "按钮2");
    errorBox = formControl<QPlainTextEdit>(controls, "编辑框7");

    appendDesignColumns(designList, kColumns);
    errorBox->setVisible(false);
    tabs->selectTab(0);

    fillTypeCombo(typeCombo);
    // No line is selected at first, so the type and default boxes stay empty until the user picks
    // one.
    typeCombo->setCurrentIndex(-1);
    // The first row is a preset auto-increment primary key named id; its cells 5 to 7 are not set
    // here.
    const int preset = designList->listAppendRow();
    const Text presetCells[] = {"id", "int(20)", "unsigned", "auto_increment", "PRIMARY KEY"};
    for (int k = 0; k < 5; ++k)
        designList->listSetCell(preset, k, presetCells[k]);

    connect(typeCombo, &QComboBox::activated, this, [this] { onTypeLinePicked(); });
    connect(addButton, &QPushButton::clicked, this, [this] { addColumnRow(); });
    // Entering the statement tab rebuilds the text, replacing any edits made there earlier.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1) buildCreateTableStatement();
    });
    connect(runButton, &QPushButton::clicked, this, [this] { runCreateTable(); });
}

NewTableWindow::~NewTableWindow() = default;

void NewTableWindow::onTypeLinePicked()
{
    // The picked line fills both the type box and the default box, and either can still be edited
    // before adding.
    const Text line = comboText(typeCombo);
    setText(typeBox, typeOfTypeLine(line));
    setText(defaultBox, defaultForTypeLine(line));
}

void NewTableWindow::addColumnRow()
{
    // Appends a row from the boxes as they stand, with no checks and without clearing them; cells
    // 3 and 4 are never set here, so only the preset row carries auto increment or primary key.
    const int r = designList->listAppendRow();
    designList->listSetCell(r, 0, getText(fieldNameBox));
    designList->listSetCell(r, 1, getText(typeBox));
    if (isChecked(unsignedCheck) == 1) designList->listSetCell(r, 2, "unsigned");
    if (isChecked(uniqueCheck) == 1) designList->listSetCell(r, 5, "unique");
    designList->listSetCell(r, 6, getText(defaultBox));
    designList->listSetCell(r, 7, getText(commentBox));
}

std::vector<std::vector<Text>> NewTableWindow::designRows() const
{
    const int n = designList->listRowCount();
    std::vector<std::vector<Text>> rows(n);
    for (int r = 0; r < n; ++r) {
        rows[r].reserve(kCellCount);
        for (int k = 0; k < kCellCount; ++k)
            rows[r].push_back(designList->listCell(r, k));
    }
    return rows;
}

void NewTableWindow::buildCreateTableStatement()
{
    const AppState &state = appState();
    // The target database comes from appState when the tab is entered; runCreateTable reads the
    // connection again at run time.
    setText(statementBox, morvane::buildCreateTableStatement(state.connection, state.designTargetDatabase,
                                                             getText(tableNameBox), designRows()));
}

void NewTableWindow::runCreateTable()
{
    const int connection = appState().connection;
    if (execute(connection, getText(statementBox))) {
        // An edited box may hold a query; leave no rows pending on the
        // shared connection.
        discardResult(connection);
        // The tree item takes its name from the table name box, not from the statement that ran.
        m_main.schemaTree->treeAddItem(appState().designTargetItem, getText(tableNameBox), 1, 1, 0);
        messageBox("创建成功！"_gbk);
        return;
    }
    // An unknown outcome gets its own message instead of a plain failure; either way the server's
    // error text is shown, and the box stays visible afterwards.
    messageBox(lastOutcomeUnknown(connection) ? unknownOutcomeText() : "创建失败"_gbk);
    errorBox->setVisible(true);
    setText(errorBox, serverErrorText(connection));
}

} // namespace morvane
