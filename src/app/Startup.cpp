#include "app/Startup.h"

#include "app/Handlers.h"
#include "config/Settings.h"
#include "db/Connection.h"
#include "mainwindow/AppState.h"
#include "mainwindow/MainWindow.h"
#include "schema/SchemaTree.h"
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

    const Text server = readSetting(settingKeys::server());
    const Text user = readSetting(settingKeys::user());
    const Text password = readSetting(settingKeys::password());
    AppState &state = appState();
    const Text charset = readSetting(settingKeys::connectionCharset());
    state.connection = connect(server, user, password, charset);
    setNames(state.connection, charset);
    if (state.connection == 0) {
        messageBox("mysql连接失败"_gbk);
        // Goes on with whatever connection the settings window leaves.
        openModal<SettingsWindow>(window);
    }

    const Text hiddenDatabases = readSetting(settingKeys::hiddenDatabases());
    setGridFontSize(window, readSetting(settingKeys::gridFontSize()));
    populateSchemaTree(window, hiddenDatabases);
    fillTypeCombo(window.typeCombo);
}

} // namespace morvane
