/*
 * Exports the grid's result to a CSV or Excel file, and has mariadb-dump or mysqldump save the
 * opened table as SQL. For the export, the file dialog's answer goes through chooseFormat, and
 * gridExportTable wraps the grid as an ExportTable. exportTable then runs under runLocalWork,
 * which shows progress from a shared row counter and offers 取消. For the dump, dumpTable checks for
 * the tool, an opened table and a login. runDump then starts the tool on a worker thread, and a
 * finished dump is renamed from a .part-dump file to the chosen name.
 */
#include "tools/Export.h"

#include "db/ClientSetup.h"
#include "db/Connection.h"
#include "db/SshTunnel.h"
#include "mainwindow/AppState.h"
#include "mainwindow/MainWindow.h"
#include "text/Gbk.h"
#include "ui/BusyWait.h"
#include "ui/Dialogs.h"
#include "ui/ListModel.h"
#include "ui/ListView.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

namespace morvane {

namespace {

// The order matters: chooseFormat takes list index 1 as Excel and any other index as CSV.
const QStringList kExportTypes = {QStringLiteral("CSV 文件 (*.csv)"),
                                  QStringLiteral("Excel 工作簿 (*.xlsx)")};

// A name the user typed with either suffix wins over the type chosen in the
// list; without one, the type's suffix is added.
ExportFormat chooseFormat(QString &path, int type)
{
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) return ExportFormat::Xlsx;
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) return ExportFormat::Csv;
    // For example, "report.XLSX" stays as typed and is written as Excel, while "report" with type
    // 1 becomes "report.xlsx".
    const ExportFormat format = type == 1 ? ExportFormat::Xlsx : ExportFormat::Csv;
    path += format == ExportFormat::Xlsx ? QLatin1String(".xlsx") : QLatin1String(".csv");
    return format;
}

// Names the file after the opened table in the home directory, e.g. table orders with ".csv" gives
// ~/orders.csv; with no table opened it uses 结果.
QString proposedPath(const QString &suffix)
{
    const Text &table = appState().openedTable;
    const QString name = table.empty() ? QStringLiteral("结果") : fromGbk(table);
    return QDir::home().filePath(name + suffix);
}

Text gbkPath(const QString &path)
{
    return toGbk(QDir::toNativeSeparators(path));
}

} // namespace

ExportTable gridExportTable(const ListModel &grid)
{
    ExportTable table;
    // Column 0 is the row number the grid adds; columns past the result's
    // fields show nothing and are left out.
    int columns = grid.columnCount() - 1;
    // A numbered table with no columns leaves the grid's own count. Otherwise, for example, 6 grid
    // columns over 4 fields give min(5, 4) = 4, so c runs 1..4.
    if (grid.numberedTable().columnCount() > 0)
        columns = std::min(columns, grid.numberedTable().columnCount());
    for (int c = 1; c <= columns; ++c) {
        table.titles.push_back(grid.columnTitle(c));
        table.types.push_back(grid.columnType(c));
    }
    table.rows = std::size_t(grid.rowCount());
    // The lambda holds the grid by reference, so the table is only good while the grid lives and
    // is unchanged. Export columns count from 0, hence the +1 past the row number column.
    table.cell = [&grid](std::size_t row, int column, std::string &scratch) -> std::string_view {
        const std::string_view bytes = grid.storedView(int(row), column + 1, scratch);
        if (!grid.cellIsUtf8(int(row), column + 1)) return bytes;
        // ASCII reads the same either way.
        if (std::all_of(bytes.begin(), bytes.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            return bytes;
        // The writers take cells as GBK, so non-ASCII UTF-8 is converted into scratch. The
        // returned view then points into scratch and lasts only until the next call that uses the
        // same scratch.
        scratch = utf8ToGbk(bytes);
        return scratch;
    };
    return table;
}

void exportResult(MainWindow &window)
{
    const ListModel &grid = *window.dataGrid->listModel();
    QString path = proposedPath(QStringLiteral(".csv"));
    int type = 0;
    if (!saveFile(QStringLiteral("导出"), kExportTypes, path, type)) return;
    const ExportFormat format = chooseFormat(path, type);

    const ExportTable table = gridExportTable(grid);
    LocalWork job;
    job.what = QStringLiteral("导出到 ") + QFileInfo(path).fileName();
    job.total = table.rows;
    // The exporter stores the rows written so far here, and with job.total it drives the progress
    // shown.
    auto done = std::make_shared<std::atomic<std::uint64_t>>(0);
    job.done = done;
    job.control = std::make_shared<RoundTripControl>();
    ExportOutcome outcome;
    // encodeName gives the file name in the system's local 8-bit encoding for the C file calls.
    const std::string file = QFile::encodeName(path).toStdString();
    // The grid is not touched meanwhile: the wait lets no input through.
    runLocalWork(job, [&] { outcome = exportTable(table, format, file, *job.control, *done); });

    // Cancelling needs no message: the exporter's part file is removed without replacing the
    // chosen name.
    if (outcome.cancelled) return;
    if (!outcome.ok) {
        messageBox("导出失败："_gbk + outcome.error);
        return;
    }
    Text report = "已导出 "_gbk + Text(std::to_string(table.rows)) + " 行到 "_gbk + gbkPath(path);
    // More than one sheet only happens in a workbook whose rows outrun one sheet.
    if (outcome.sheets > 1) report += "（分 "_gbk + toText(outcome.sheets) + " 个工作表）"_gbk;
    if (outcome.cutCells > 0)
        report += "\r\n有 "_gbk + Text(std::to_string(outcome.cutCells)) +
                  " 个单元格超过 Excel 单元格的 32767 个字符，只写入了开头部分"_gbk;
    messageBox(report);
}

QString dumpProgram()
{
    // mariadb-dump is tried first, so it wins when both are installed.
    for (const char *name : {"mariadb-dump", "mysqldump"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty()) return found;
    }
    return {};
}

void prepareDumpItem(MainWindow &window)
{
    // Checked each time this is called, so a tool installed later shows on the next call.
    const bool found = !dumpProgram().isEmpty();
    window.dumpTableAction->setEnabled(found);
    window.dumpTableAction->setText(
        found ? QStringLiteral("保存为 SQL…")
              : QStringLiteral("保存为 SQL…（需要 mariadb-dump 或 mysqldump，未安装）"));
}

namespace {

// The tool reads no option file, as the program does not either; it finds
// the server as the program does (the client library's socket and port
// variables pass on in the environment). The password is not among these.
QStringList dumpArguments(const Login &login, const Text &database, const Text &table, const QString &file)
{
    // --single-transaction dumps from one consistent snapshot instead of locking the table.
    QStringList arguments{QStringLiteral("--no-defaults"), QStringLiteral("--single-transaction")};
    // The server box's host, port or socket, TLS and the tunnel's local end.
    ConnectOptions plain;
    // Used only when the login has no options of its own, so that at least its server is passed
    // on.
    plain.server = login.server;
    // The tunnel's local port is passed when there is a tunnel, else 0.
    for (const std::string &option : clientToolOptions(login.options ? *login.options : plain,
                                                       login.tunnel ? login.tunnel->localPort() : 0))
        arguments << QString::fromStdString(option);
    if (!login.user.empty()) arguments << QStringLiteral("--user=") + fromGbk(login.user);
    // "--" ends the options, so a database or table name beginning with '-' is still read as a
    // name.
    arguments << QStringLiteral("--result-file=") + file << QStringLiteral("--") << fromGbk(database)
              << fromGbk(table);
    return arguments;
}

enum class DumpEnd { Done, Failed, Cancelled };

// Runs the tool on a worker thread behind the busy box; 取消 kills it.
DumpEnd runDump(const QString &what, const QString &program, const QStringList &arguments,
                const QProcessEnvironment &environment, QString &errors)
{
    LocalWork job;
    job.what = what;
    job.done = std::make_shared<std::atomic<std::uint64_t>>(0);
    job.control = std::make_shared<RoundTripControl>();
    // Stays Failed when the tool cannot start or exits with anything but a normal exit code 0.
    DumpEnd end = DumpEnd::Failed;
    runLocalWork(job, [&] {
        QProcess dump;
        dump.setProcessEnvironment(environment);
        dump.start(program, arguments);
        if (!dump.waitForStarted(10000)) {
            errors = dump.errorString();
            return;
        }
        // Polls every 100 ms so that 取消 is noticed quickly while the tool runs.
        while (!dump.waitForFinished(100)) {
            if (job.control->cancelled()) {
                dump.kill();
                // Waits up to 5 s for the killed tool, so it has ended before its part file is
                // removed.
                dump.waitForFinished(5000);
                end = DumpEnd::Cancelled;
                return;
            }
        }
        // Read even on success, but only shown when the dump failed.
        errors = QString::fromLocal8Bit(dump.readAllStandardError()).trimmed();
        if (dump.exitStatus() == QProcess::NormalExit && dump.exitCode() == 0) end = DumpEnd::Done;
    });
    return end;
}

} // namespace

void dumpTable(MainWindow &)
{
    const AppState &state = appState();
    const QString program = dumpProgram();
    Login login;
    if (program.isEmpty()) {
        messageBox("没有找到 mariadb-dump 或 mysqldump：请安装 mariadb-client"_gbk);
        return;
    }
    if (state.openedTable.empty()) {
        messageBox("请先打开一个表"_gbk);
        return;
    }
    if (!connectionLogin(state.connection, login)) {
        messageBox("没有连接到服务器"_gbk);
        return;
    }
    QString path = proposedPath(QStringLiteral(".sql"));
    int type = 0;
    if (!saveFile(QStringLiteral("保存为 SQL"), {QStringLiteral("SQL 文件 (*.sql)")}, path, type)) return;
    if (!path.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive)) path += QLatin1String(".sql");

    // The tool writes beside the target, so an existing file of that name stays untouched until
    // the dump is complete.
    const QString part = path + QStringLiteral(".part-dump");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only set when there is a password; the tool reads it from MYSQL_PWD in its environment.
    if (!login.password.empty()) environment.insert(QStringLiteral("MYSQL_PWD"), fromGbk(login.password));
    QString errors;
    const DumpEnd end =
        runDump(QStringLiteral("保存为 SQL：") + QFileInfo(path).fileName(), program,
                dumpArguments(login, state.openedDatabase, state.openedTable, part), environment, errors);
    if (end != DumpEnd::Done) {
        QFile::remove(part);
        // Cancelling removes the part file silently; only a failure shows the tool's error output.
        if (end == DumpEnd::Failed) messageBox("保存失败："_gbk + toGbk(errors));
        return;
    }
    // The finished dump is moved over the chosen name in one step.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(part);
        messageBox("保存失败：无法写入 "_gbk + gbkPath(path));
        return;
    }
    messageBox("已保存到 "_gbk + gbkPath(path));
}

} // namespace morvane
