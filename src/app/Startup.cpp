#include "app/Startup.h"

#include "app/Handlers.h"
#include "config/Settings.h"
#include "db/Connection.h"
#include "mainwindow/AppState.h"
#include "mainwindow/MainWindow.h"
#include "schema/SchemaTree.h"
#include "settings/ConnectFlow.h"
#include "settings/SettingsWindow.h"
#include "text/Gbk.h"
#include "ui/Dialogs.h"
#include "ui/TabControl.h"
#include "workspace/ColumnEditor.h"
#include "workspace/DataGrid.h"

namespace morvane {

void runStartup(MainWindow &window)
{
    // The controls answer from the start: the settings window opened below
    // already acts on the tree and the grid.
    connectHandlers(window);
    window.workspaceTabs->selectTab(2);

    AppState &state = appState();
    // A failure is shown as "mysql连接失败" with its cause.
    const ConnectOutcome outcome = connectAsking(readConnectOptions(), "mysql连接失败"_gbk);
    state.connection = outcome.connection;
    // The old password no longer opens the server: the new one is kept
    // where the old one came from.
    if (outcome.passwordChanged) writeSetting(settingKeys::password(), outcome.newPassword);
    setNames(state.connection, readSetting(settingKeys::connectionCharset()));
    if (state.connection == 0) {
        // Goes on with whatever connection the settings window leaves.
        openModal<SettingsWindow>(window);
    }

    const Text hiddenDatabases = readSetting(settingKeys::hiddenDatabases());
    setGridFontSize(window, readSetting(settingKeys::gridFontSize()));
    populateSchemaTree(window, hiddenDatabases);
    fillTypeCombo(window.typeCombo);
}

} // namespace morvane
