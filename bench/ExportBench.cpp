// The export benchmark: a 1 000 000-row result in the real main window's
// grid written by 导出… to CSV or to an Excel workbook, the save dialog
// answered, with the program's waiter installed (the writing on a worker
// thread, the GUI thread in an event loop behind the busy box). Prints
// "name value" lines for bench/export.sh.
#include "app/Startup.h"
#include "config/Settings.h"
#include "mainwindow/AppState.h"
#include "mainwindow/MainWindow.h"
#include "text/Gbk.h"
#include "ui/BusyWait.h"
#include "ui/Dialogs.h"
#include "ui/ListView.h"
#include "workspace/DataGrid.h"
#include "workspace/TableView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <string>

namespace {

void put(const char *name, double value)
{
    std::printf("%s %.3f\n", name, value);
}

// Answers the save dialog with the path given; every message is printed.
class BenchDialogs : public morvane::DialogSeam {
public:
    QString path;
    void messageBox(const morvane::Text &text) override
    {
        std::fprintf(stderr, "%s\n", morvane::gbkToUtf8(text).c_str());
    }
    bool inputBox(morvane::Text &) override { return false; }
    bool askYesNo(const morvane::Text &) override { return false; }
    void runModal(QDialog &) override {}
    bool chooseFile(morvane::Text &) override { return false; }
    bool saveFile(const QString &, const QStringList &, QString &chosen, int &type) override
    {
        chosen = path;
        type = 0;
        return true;
    }
};

// The longest interval between the ticks of a 10 ms timer on the GUI thread.
class Probe {
public:
    Probe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void begin()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start(10);
    }
    double endMs()
    {
        tick();
        m_timer.stop();
        return double(m_longest) / 1e6;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s csv|xlsx DB TABLE OUTPUT\n", argv[0]);
        return 2;
    }
    const std::string format = argv[1], db = argv[2], table = argv[3];
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    morvane::installBusyWait();
    BenchDialogs dialogs;
    dialogs.path = QString::fromLocal8Bit(argv[4]);
    morvane::setDialogSeam(&dialogs);

    QTemporaryDir dir;
    morvane::setRunDirectory(dir.path().toStdString());
    QDir(dir.path()).mkpath("data");
    {
        QFile ini(QString::fromStdString(morvane::configPath()));
        if (!ini.open(QIODevice::WriteOnly)) return 1;
        // gbk, as the reference reads the table.
        ini.write(morvane::utf8ToGbk("[本地mysql配置]\r\n本地mysql服务器=\r\n本地mysql用户名=root\r\n"
                                     "本地mysql密码=\r\n连接字符集=gbk\r\n")
                      .c_str());
    }
    morvane::MainWindow window;
    morvane::runStartup(window);
    if (morvane::appState().connection == 0) {
        std::fprintf(stderr, "no connection to the server\n");
        return 1;
    }
    window.resize(1200, 800);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;

    // The table's columns, then its whole result in the grid.
    morvane::openTable(window, db, table);
    QElapsedTimer timer;
    timer.start();
    morvane::runGridQuery(window, "select * from " + db + "." + table);
    put((format + "_fetch_ms").c_str(), timer.nsecsElapsed() / 1e6);
    put((format + "_rows").c_str(), window.dataGrid->listRowCount());

    Probe probe;
    probe.begin();
    timer.start();
    window.exportAction->trigger();
    put((format + "_ms").c_str(), timer.nsecsElapsed() / 1e6);
    put((format + "_gap_ms").c_str(), probe.endMs());
    put((format + "_bytes").c_str(), double(QFileInfo(dialogs.path).size()));
    morvane::setDialogSeam(nullptr);
    return QFileInfo(dialogs.path).size() > 0 ? 0 : 1;
}
