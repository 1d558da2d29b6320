#pragma once

namespace morvane {

class MainWindow;

// Runs the console's whole text as one statement and appends the outcome.
void runSqlConsole(MainWindow &window);
// The same, telling whether the server took the statement.
bool runSqlConsoleChecked(MainWindow &window);

} // namespace morvane
