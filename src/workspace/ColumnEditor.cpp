/*
 * Builds the ALTER TABLE statements that add or modify a column from the structure tab's boxes,
 * shows each statement in the SQL console and runs whatever the console then holds. The type combo
 * is filled from a fixed catalogue, and picking one of its lines sets the type box and a matching
 * default. Double-clicking the structure list loads a column into the boxes. Modify then re-reads
 * the opened table's columns and keeps every server-reported attribute that the boxes cannot show.
 * If the statement would drop such an attribute, it asks before running.
 */
#include "workspace/ColumnEditor.h"

#include "console/SqlConsole.h"
#include "db/Connection.h"
#include "mainwindow/AppState.h"
#include "mainwindow/MainWindow.h"
#include "text/Gbk.h"
#include "ui/Dialogs.h"
#include "ui/ListView.h"
#include "ui/Widgets.h"
#include "workspace/TableView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstring>

namespace morvane {

namespace {

// Steps 1 to 5, shared by add and modify.
Text columnDefinition(MainWindow &window, const char *verb)
{
    // The verb is spliced between the table name and the column name, so it carries its own
    // spaces, as in " add ". The type box's text goes in unquoted.
    Text s = "alter table " + openedTableName(window) + verb + sqlNameOrEmpty(getText(window.columnNameBox)) +
             " " + getText(window.columnTypeBox);
    if (isChecked(window.unsignedCheck)) s += " unsigned";
    // The default box's text is pasted in as SQL, not quoted, so the box must already hold a
    // literal such as '' or 0. This is why loading a column or picking a type line writes one
    // there.
    s += " not null default " + getText(window.defaultBox);
    if (isChecked(window.uniqueCheck)) s += " UNIQUE";
    // Only the comment is escaped for the connection and wrapped in quotes; the name, type and
    // default go in as typed.
    s += " comment '" + sqlValue(appState().connection, getText(window.commentBox)) + "'";
    return s;
}

ColumnBoxes readBoxes(MainWindow &window)
{
    ColumnBoxes b;
    b.name = getText(window.columnNameBox);
    b.type = getText(window.columnTypeBox);
    b.defaultText = getText(window.defaultBox);
    b.comment = getText(window.commentBox);
    b.unsignedTicked = isChecked(window.unsignedCheck);
    b.uniqueTicked = isChecked(window.uniqueCheck);
    return b;
}

// A substring test, so "unsigned" is found in "int(10) unsigned". A result of -1 means absent.
bool holdsWord(const Text &text, const char *word)
{
    return findText(text, word, 1, true) != -1;
}

// Types whose values are characters, with a character set and collation.
bool isCharacterType(const Text &type)
{
    // Each entry must start the type, ignoring ASCII case, and be followed by the end, '(' or a
    // space. So "varchar(20)" and "char" match, but "chars" does not.
    static const char *const kTypes[] = {"char",          "varchar",  "tinytext", "text",
                                         "mediumtext",    "longtext", "enum",     "set",
                                         "national char", "nchar",    "nvarchar", "character"};
    for (const char *t : kTypes) {
        const std::size_t n = std::strlen(t);
        if (type.size() >= n && sameAsciiFold(type.substr(0, n), t) &&
            (type.size() == n || type[n] == '(' || type[n] == ' '))
            return true;
    }
    return false;
}

// Matching ignores ASCII case and the first match wins. Null when the name box names no column of
// the opened table, which makes composeModifyColumn build the statement as for a new column.
const OpenedColumn *openedColumn(const Text &name)
{
    for (const OpenedColumn &c : appState().openedColumns)
        if (sameAsciiFold(c.name, name)) return &c;
    return nullptr;
}

} // namespace

Text loadedDefaultText(const Text &shownDefault)
{
    return shownDefault.empty() ? Text("''") : shownDefault;
}

Text composeModifyColumn(const Text &table, const ColumnBoxes &boxes, const OpenedColumn *column,
                         const Text &commentLiteral, std::vector<Text> &losses)
{
    // Cleared first, so the caller sees only what this statement drops.
    losses.clear();
    Text s = "alter table " + table + " modify " + sqlNameOrEmpty(boxes.name) + " " + boxes.type;
    // For an existing column whose type text already says "unsigned", the tick adds nothing, so
    // the word is not written twice. Without a column, a tick always appends it.
    const bool hasUnsigned = holdsWord(boxes.type, "unsigned");
    if (boxes.unsignedTicked && !(column && hasUnsigned)) s += " unsigned";
    if (!column) {
        s += " not null default " + boxes.defaultText;
        if (boxes.uniqueTicked) s += " UNIQUE";
        return s + " comment '" + commentLiteral + "'";
    }
    // Whatever the boxes do not show stays as the server reports it.
    if (!column->collation.empty()) {
        // A collation only applies to character types. If the type was changed to, say, int(10),
        // the server's collation cannot be kept and is reported as a loss.
        if (isCharacterType(boxes.type))
            s += " collate " + column->collation;
        else
            losses.push_back("字符集和排序规则 "_gbk + column->collation);
    }
    // The server's type was unsigned, but neither the type text nor the tick keeps it.
    if (holdsWord(column->type, "unsigned") && !hasUnsigned && !boxes.unsignedTicked)
        losses.push_back("unsigned");
    // Nullability always comes from the server, since the boxes have no control for it.
    s += column->nullable ? " null" : " not null";
    // Example: the server shows an empty default, so the box loaded ''. If it still holds '', the
    // server's own defaultValue is written when hasDefault is set; typing 5 writes " default 5".
    if (boxes.defaultText != loadedDefaultText(column->shownDefault))
        s += " default " + boxes.defaultText;
    else if (column->hasDefault)
        s += " default " + column->defaultValue;
    // findText's result is 1-based, hence the minus one. For extra "DEFAULT_GENERATED on update
    // CURRENT_TIMESTAMP" it returns 19, and substr(18) carries "on update CURRENT_TIMESTAMP".
    const int onUpdate = findText(column->extra, "on update ", 1, true);
    if (onUpdate != -1) s += " " + column->extra.substr(std::size_t(onUpdate - 1));
    if (holdsWord(column->extra, "auto_increment")) s += " auto_increment";
    // The generation expression is not re-emitted, so the column would stop being generated.
    if (holdsWord(column->extra, "virtual generated") || holdsWord(column->extra, "stored generated"))
        losses.push_back("生成列的表达式"_gbk);
    // A second unique index on the same column would only slow writes down.
    if (boxes.uniqueTicked && !column->uniqueAlone) s += " UNIQUE";
    s += " comment '" + commentLiteral + "'";
    // The grammar has a column's CHECK last.
    if (!column->check.empty()) s += " check (" + column->check + ")";
    return s;
}

const Text &columnTypeList()
{
    static const Text list = utf8ToGbk("TINYINT(10)-----整数型 范围：0-255\r\n"
                                       "SMALLINT(10)----整数型 范围：0-65535\r\n"
                                       "MEDIUMINT(10)---整数型 范围：0-16777215\r\n"
                                       "INT(10)---------整数型 范围：0-4294967295\r\n"
                                       "BIGINT(10)------整数型 范围：0-18446744073709551615\r\n"
                                       "\r\n"
                                       "CHAR(m)---------文本型 范围：0-255字节\r\n"
                                       "VARCHAR(m)------文本型 范围：0-65535 字节\r\n"
                                       "TEXT------------文本型 范围：0-65535字节\r\n"
                                       "MEDIUMTEXT------文本型 范围：0-16777215字节\r\n"
                                       "LONGTEXT--------文本型 范围：0-4294967295字节\r\n"
                                       "\r\n"
                                       "DECIMAL(M,D)----小数型 m代表总位数 D代表小数点后面的位数");
    return list;
}

void fillTypeCombo(QComboBox *combo)
{
    // The two blank lines become combo items too.
    for (const Text &line : splitText(columnTypeList(), "\r\n"))
        comboAddItem(combo, line);
}

Text typeOfTypeLine(const Text &line)
{
    return textBefore(line, "-");
}

Text defaultForTypeLine(const Text &line)
{
    // Lines containing "数" get 0; that is the five integer lines and the DECIMAL line. The text
    // lines and the blank lines get ''.
    return findText(line, "数"_gbk) != -1 ? "0" : "''";
}

Text buildAddColumnStatement(MainWindow &window)
{
    // Adds the column after the one chosen in the combo. The statement is also placed in the
    // console, which is what addColumn runs.
    const Text s =
        columnDefinition(window, " add ") + "  after " + sqlNameOrEmpty(comboText(window.afterColumnCombo));
    setText(window.sqlConsole, s);
    return s;
}

Text buildModifyColumnStatement(MainWindow &window)
{
    // Re-read so the comparison uses the server's current definition, not the one seen when the
    // column was loaded.
    refreshOpenedColumns();
    std::vector<Text> losses;
    const ColumnBoxes boxes = readBoxes(window);
    // Same composition as modifyColumn, but the losses are dropped: this only shows the statement.
    const Text s = composeModifyColumn(openedTableName(window), boxes, openedColumn(boxes.name),
                                       sqlValue(appState().connection, boxes.comment), losses);
    setText(window.sqlConsole, s);
    return s;
}

void addColumn(MainWindow &window)
{
    // runSqlConsole runs the console's text, so the statement must be placed there first.
    buildAddColumnStatement(window);
    runSqlConsole(window);
}

void modifyColumn(MainWindow &window)
{
    refreshOpenedColumns();
    std::vector<Text> losses;
    const ColumnBoxes boxes = readBoxes(window);
    const Text s = composeModifyColumn(openedTableName(window), boxes, openedColumn(boxes.name),
                                       sqlValue(appState().connection, boxes.comment), losses);
    setText(window.sqlConsole, s);
    // Losses are joined with "、" into one question. Answering no leaves the statement in the
    // console unrun.
    if (!losses.empty()) {
        Text lost;
        for (const Text &l : losses)
            lost += (lost.empty() ? "" : "、"_gbk) + l;
        if (!askYesNo("这样修改会去掉这一列的"_gbk + lost + "，确定吗？"_gbk)) return;
    }
    runSqlConsole(window);
}

void onTypeLinePicked(MainWindow &window)
{
    const Text line = comboText(window.typeCombo);
    setText(window.defaultBox, defaultForTypeLine(line));
    setText(window.columnTypeBox, typeOfTypeLine(line));
}

void onStructureListDoubleClicked(MainWindow &window)
{
    // List column 1 goes to the name box, 2 to the type box, 6 to the comment box and 4 to the
    // default box; the unsigned tick is left as it was.
    const ListView &list = *window.structureList;
    const int row = list.listCurrentRow();
    setText(window.columnNameBox, list.listCell(row, 1));
    setText(window.columnTypeBox, list.listCell(row, 2));
    setText(window.commentBox, list.listCell(row, 6));
    const Text defaultValue = list.listCell(row, 4);
    setText(window.defaultBox, loadedDefaultText(defaultValue));
    // Unique is ticked only when column 3 reads exactly "UNI", and cleared otherwise.
    setChecked(window.uniqueCheck, list.listCell(row, 3) == "UNI" ? 1 : 0);
}

} // namespace morvane
