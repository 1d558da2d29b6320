/*
 * Connects the main window's buttons, tree, lists, combo box and menu actions to free functions
 * that each take the window, so the handlers reach every control through it rather than through
 * state of their own. Each connection uses the window as its context object, so Qt drops it when
 * the window is destroyed. connectHandlers adds connections without checking for earlier ones: a
 * second call would make every handler run twice per signal.
 */
#include "app/Handlers.h"

#include "console/SqlConsole.h"
#include "mainwindow/MainWindow.h"
#include "schema/SchemaTree.h"
#include "schema/TreeCommands.h"
#include "settings/SettingsWindow.h"
#include "tools/Export.h"
#include "tools/ProcessList.h"
#include "ui/Dialogs.h"
#include "ui/ListView.h"
#include "ui/TreeView.h"
#include "workspace/CellEdit.h"
#include "workspace/ColumnEditor.h"
#include "workspace/DataGrid.h"
#include "workspace/TableView.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>

namespace morvane {

namespace {

// 设置 / 首选项. Wired here, not in schema/: the settings window rebuilds the
// schema tree, so schema must not know settings.
void preferencesCommand(MainWindow &window)
{
    openModal<SettingsWindow>(window);
}

} // namespace

void connectHandlers(MainWindow &window)
{
    // Wraps a handler that takes only the window; the lambda ignores whatever arguments the signal
    // carries, so any signal fits, whether clicked(bool), triggered(bool) or activated(int).
    auto on = [&window](auto *sender, auto signal, void (*handler)(MainWindow &)) {
        QObject::connect(sender, signal, &window, [&window, handler] { handler(window); });
    };
    on(window.schemaTree, &TreeView::treeDoubleClicked, onSchemaTreeDoubleClicked);
    on(window.schemaTree, &TreeView::rightPressed, showTreeMenu);
    on(window.runSqlButton, &QPushButton::clicked, runSqlConsole);
    on(window.stripBackquotesButton, &QPushButton::clicked, stripBackquotes);
    on(window.queryButton, &QPushButton::clicked, runQueryButton);
    on(window.saveWidthsButton, &QPushButton::clicked, saveColumnWidths);
    on(window.updateButton, &QPushButton::clicked, applyCellEdit);
    on(window.addColumnButton, &QPushButton::clicked, addColumn);
    on(window.modifyColumnButton, &QPushButton::clicked, modifyColumn);
    // activated is emitted only when the user picks an entry, even the one already shown, and not
    // when code changes the current index.
    on(window.typeCombo, &QComboBox::activated, onTypeLinePicked);
    on(window.structureList, &ListView::doubleClickedAt, onStructureListDoubleClicked);
    // The header click and the left press carry a column or a position that the handler needs, so
    // they are connected without the wrapper, which would drop them.
    QObject::connect(window.dataGrid, &ListView::headerClicked, &window,
                     [&window](int column) { sortByColumn(window, column); });
    QObject::connect(window.dataGrid, &ListView::leftPressed, &window,
                     [&window](int x, int y) { prepareCellEdit(window, x, y); });

    on(window.preferencesAction, &QAction::triggered, preferencesCommand);
    on(window.processListAction, &QAction::triggered, showProcessList);
    on(window.exportAction, &QAction::triggered, exportResult);
    on(window.dumpTableAction, &QAction::triggered, dumpTable);
    prepareDumpItem(window);
    on(window.newDatabaseAction, &QAction::triggered, newDatabaseCommand);
    on(window.newTableInDatabaseAction, &QAction::triggered, newTableInDatabaseCommand);
    on(window.dropDatabaseAction, &QAction::triggered, dropDatabaseCommand);
    on(window.newTableAction, &QAction::triggered, newTableCommand);
    on(window.dropTableAction, &QAction::triggered, dropTableCommand);
    on(window.truncateTableAction, &QAction::triggered, truncateTableCommand);
}

} // namespace morvane
