#pragma once
// 导出… and 保存为 SQL…: the grid's whole result to a CSV file or an Excel
// workbook, and the opened table's definition and rows to an SQL file
// written by the server's dump tool.
#include "tools/ResultExport.h"

#include <QString>

namespace morvane {

class MainWindow;
class ListModel;

// Every row of the grid's result as it shows it (edits included), the row
// number column left out.
ExportTable gridExportTable(const ListModel &grid);
// Asks for the file (its type chooses the format) and writes the grid's
// result with progress and 取消.
void exportResult(MainWindow &window);

// The dump tool found on PATH ("mariadb-dump", else "mysqldump"), empty when
// there is none.
QString dumpProgram();
// Names the 保存为 SQL… item after what is missing, when it is.
void prepareDumpItem(MainWindow &window);
// Asks for the file and has the dump tool write the opened table into it,
// with the program's login (the password in its environment, never on its
// command line).
void dumpTable(MainWindow &window);

} // namespace morvane
