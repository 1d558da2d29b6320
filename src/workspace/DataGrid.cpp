#include "workspace/DataGrid.h"

#include "config/Settings.h"
#include "db/Connection.h"
#include "db/ResultTable.h"
#include "mainwindow/AppState.h"
#include "mainwindow/MainWindow.h"
#include "text/Gbk.h"
#include "ui/Dialogs.h"
#include "ui/ListModel.h"
#include "ui/ListView.h"
#include "ui/Widgets.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <algorithm>

namespace morvane {

bool titlesForResult(const std::vector<Text> &gridTitles, const std::vector<ResultField> &fields,
                     std::vector<Text> &titles, std::vector<int> &widths)
{
    if (fields.empty()) return false;
    bool same = gridTitles.size() == fields.size() + 1;
    for (std::size_t j = 0; same && j < fields.size(); ++j)
        same = gridTitles[j + 1] == fields[j].name;
    if (same) return false;
    titles = {"序"_gbk};
    widths = {50};
    for (const ResultField &field : fields) {
        titles.push_back(field.name);
        widths.push_back(textLength(field.name) * 12);
    }
    return true;
}

void runGridQuery(MainWindow &window, const Text &statement)
{
    ListView &grid = *window.dataGrid;
    // The rows move: a prepared edit no longer names the cell it was made on.
    appState().cellEdit.prepared = false;
    // The old rows go first, so a big answer never sits in memory twice.
    grid.listClearRows();
    const int connection = appState().connection;
    execute(connection, statement);
    // The rows go into one compact block and show as they arrive; column 0
    // shows the row number, column j field j - 1. A statement without rows,
    // or one whose rows fail to arrive, leaves the grid empty.
    const bool filled = grid.listFetchNumberedRows(
        [connection](ResultTable &rows) { return fetchResultTable(connection, rows); });
    if (!filled && fetchRanOutOfMemory(connection)) messageBox("结果太大，内存不足，无法显示"_gbk);
    // A statement that selects other columns than the table's gets the
    // answer's own titles, so no value stands under another column's name.
    std::vector<Text> gridTitles;
    for (int c = 0; c < grid.listColumnCount(); ++c)
        gridTitles.push_back(grid.listColumnTitle(c));
    std::vector<Text> titles;
    std::vector<int> widths;
    if (titlesForResult(gridTitles, grid.listModel()->numberedTable().fields(), titles, widths))
        grid.listSetNumberedColumns(titles, widths);
}

void runQueryButton(MainWindow &window)
{
    runGridQuery(window, getText(window.queryBox));
}

Text sortedStatement(const Text &statement, const Text &title)
{
    const Text column = sqlName(title);
    Text oldText;
    Text newText;
    if (findText(statement, "ORDER BY", 1, true) == -1) {
        oldText = "limit";
        newText = "ORDER BY " + column + " desc limit";
    } else {
        oldText = "ORDER BY" + textBetween(statement, "ORDER BY", "limit", true) + "limit";
        const bool ascending = findText(statement, " ASC", 1, true) != -1;
        newText = "ORDER BY " + column + (ascending ? " desc limit" : " ASC limit");
    }
    return replaceText(statement, oldText, newText);
}

void sortByColumn(MainWindow &window, int column)
{
    const Text statement = getText(window.queryBox);
    setText(window.queryBox, sortedStatement(statement, window.dataGrid->listColumnTitle(column)));
    runGridQuery(window, getText(window.queryBox));
}

Text columnWidthsText(const ListView &list)
{
    Text text;
    for (int k = 0; k < list.listColumnCount(); ++k)
        text += toText(list.listColumnWidth(k)) + "|";
    return trimMarker(text, "|");
}

void saveColumnWidths(MainWindow &window)
{
    writeSetting(settingKeys::columnWidths(getText(window.tableLabel)), columnWidthsText(*window.dataGrid));
}

void restoreColumnWidths(MainWindow &window, const Text &key)
{
    const std::vector<Text> pieces = splitText(readSetting(settingKeys::columnWidths(key)), "|");
    for (std::size_t i = 0; i < pieces.size(); ++i)
        window.dataGrid->listSetColumnWidth(int(i), truncateToInt(toNumber(pieces[i])));
}

void setGridFontSize(MainWindow &window, const Text &sizeText)
{
    window.dataGrid->listSetFontSize(std::max(truncateToInt(toNumber(sizeText)), 0));
}

} // namespace morvane
