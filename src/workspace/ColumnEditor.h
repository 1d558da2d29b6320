#pragma once
// The column type catalogue and the column editor of the structure tab.
#include "mainwindow/AppState.h"
#include "text/Text.h"

#include <vector>

class QComboBox;

namespace morvane {

class MainWindow;

// 13 lines joined by "\r\n", the 6th and 12th empty.
const Text &columnTypeList();
void fillTypeCombo(QComboBox *combo);
Text typeOfTypeLine(const Text &line);
Text defaultForTypeLine(const Text &line);

// What the column editor's boxes hold.
struct ColumnBoxes {
    Text name;
    Text type;
    Text defaultText;
    Text comment;
    bool unsignedTicked = false;
    bool uniqueTicked = false;
};
// What a double-click on the structure list puts into the default box.
Text loadedDefaultText(const Text &shownDefault);
// "alter table T modify …" for a column the table has, from its definition
// as the server reports it, changed only where the boxes differ from what
// loading the column put there; with `column` null, the boxes alone as for
// a new column. `losses` names what the statement would drop.
Text composeModifyColumn(const Text &table, const ColumnBoxes &boxes, const OpenedColumn *column,
                         const Text &commentLiteral, std::vector<Text> &losses);

Text buildAddColumnStatement(MainWindow &window);
Text buildModifyColumnStatement(MainWindow &window);
void addColumn(MainWindow &window);    // 按钮4 "插入"
void modifyColumn(MainWindow &window); // 按钮7 "修改"
void onTypeLinePicked(MainWindow &window);
void onStructureListDoubleClicked(MainWindow &window);

} // namespace morvane
