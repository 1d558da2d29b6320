// Waiting on the server: the window stays alive while a statement runs, a
// box shows what runs after a moment, 取消 ends the statement on the server
// or gives up a connect attempt, and nothing else can start meanwhile.
#include "support/BusyBox.h"
#include "support/WindowFixture.h"

#include "db/Connection.h"
#include "db/ResultTable.h"
#include "designer/NewTableWindow.h"
#include "mainwindow/AppState.h"
#include "schema/SchemaTree.h"
#include "ui/BusyWait.h"
#include "ui/ListView.h"
#include "ui/Widgets.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace morvane::test {
namespace {

void clickCancel(QWidget *box)
{
    auto *cancel = box->findChild<QPushButton *>(QStringLiteral("busyCancel"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
    QTest::mouseClick(cancel, Qt::LeftButton);
}

const std::string kUnknownOutcome =
    "\r\n\r\n执行结果未知：语句已发给服务器，之后连接断开了。"
    "服务器可能已经执行了它，也可能仍会执行它；再次执行之前，请先检查它是否已经生效。\r\n";

int runningCount(const std::string &statement)
{
    return std::stoi(adminQueryValue("select count(*) from information_schema.processlist where info = '" +
                                     statement + "'"));
}

// The value of `query` once it is `expected`, or after 2 s: a resumed
// server carries out what it had taken in its own time.
std::string eventually(const std::string &query, const std::string &expected)
{
    std::string value = adminQueryValue(query);
    for (int i = 0; i < 100 && value != expected; ++i) {
        QTest::qWait(20);
        value = adminQueryValue(query);
    }
    return value;
}

// The server's id of the program's connection, asked over it.
std::string connectionId()
{
    const int connection = appState().connection;
    if (!execute(connection, "select connection_id()")) return {};
    const int rows = storeResult(connection);
    Text id;
    readField(rows, 0, id);
    freeResult(rows);
    return id;
}

class BusyWaitTest : public ConsoleTestBase {
protected:
    // Runs `check` once after `ms` milliseconds, inside whatever wait is
    // going on; never after the test (its captures are gone by then).
    void after(int ms, std::function<void()> check) { QTimer::singleShot(ms, &m_testLife, std::move(check)); }
    // Clicks 取消 after `ms` and notes when.
    void cancelAfter(int ms, QElapsedTimer &sinceCancel)
    {
        after(ms, [&sinceCancel] {
            QWidget *box = findBusyBox();
            ASSERT_NE(box, nullptr);
            sinceCancel.start();
            clickCancel(box);
        });
    }

private:
    QObject m_testLife;
};

TEST_F(BusyWaitTest, BoxShowsWhatRunsAndTheHandlerSeesTheResultAfterwards)
{
    const std::string statement = "select sleep(2)";
    type(statement);
    QString shownWhat;
    bool sawBox = false;
    bool stillTyped = false;
    after(500, [&] {
        QWidget *box = findBusyBox();
        sawBox = box != nullptr;
        if (box) {
            shownWhat = box->findChild<QLabel *>(QStringLiteral("busyWhat"))->text();
            EXPECT_TRUE(box->isModal());
        }
        // The handler has not gone on yet.
        stillTyped = consoleText() == statement;
    });
    run();
    EXPECT_TRUE(sawBox);
    EXPECT_EQ(shownWhat.toStdString(), statement);
    EXPECT_TRUE(stillTyped);
    EXPECT_EQ(consoleText(), statement + "\r\n\r\n执行成功！\r\n");
    EXPECT_EQ(findBusyBox(), nullptr);
}

TEST_F(BusyWaitTest, InputDuringTheWaitIsDropped)
{
    const std::string statement = "select sleep(1.5)";
    type(statement);
    // Before the box appears and while it shows: another 执行sql, typing and
    // closing the window all come to nothing.
    for (int ms : {100, 600}) {
        after(ms, [&] {
            run();
            QTest::keyClicks(f.window->sqlConsole, QStringLiteral("x"));
            f.window->close();
        });
    }
    run();
    EXPECT_EQ(consoleText(), statement + "\r\n\r\n执行成功！\r\n");
    EXPECT_TRUE(f.window->isVisible());
    EXPECT_TRUE(f.dialogs.messages.empty());
}

TEST_F(BusyWaitTest, CancelEndsTheStatementOnTheServerAndTheConnectionStaysUsable)
{
    const std::string statement = "select sleep(10)";
    const std::string idBefore = connectionId();
    ASSERT_FALSE(idBefore.empty());
    type(statement);
    QElapsedTimer sinceCancel;
    after(500, [&] {
        QWidget *box = findBusyBox();
        ASSERT_NE(box, nullptr);
        sinceCancel.start();
        clickCancel(box);
    });
    run();
    ASSERT_TRUE(sinceCancel.isValid()) << consoleText();
    EXPECT_LT(sinceCancel.elapsed(), 1500);
    // The server answers the interrupted statement before its thread clears
    // the statement from the process list: it must be gone within 1 s of 取消.
    while (runningCount(statement) != 0 && sinceCancel.elapsed() < 1000)
        QTest::qWait(20);
    EXPECT_EQ(runningCount(statement), 0) << sinceCancel.elapsed() << " ms after 取消";
    EXPECT_EQ(consoleText(), statement + "\r\n\r\n执行失败！\r\n查询已被取消\r\n");

    type("select 1");
    run();
    EXPECT_EQ(consoleText(), "select 1\r\n\r\n执行成功！\r\n");
    // The same session: an interrupted statement is no lost connection.
    EXPECT_EQ(connectionId(), idBefore);
}

// The sandbox server stopped with SIGSTOP for as long as this lives: it
// takes connections (the system does) and answers nothing.
class PausedServer {
public:
    PausedServer()
    {
        const char *dir = std::getenv("MORVANE_SANDBOX_DIR");
        if (dir) std::ifstream(std::string(dir) + "/mysqld.pid") >> m_pid;
        if (m_pid > 0) ::kill(m_pid, SIGSTOP);
    }
    ~PausedServer() { resume(); }
    PausedServer(const PausedServer &) = delete;
    PausedServer &operator=(const PausedServer &) = delete;
    bool paused() const { return m_pid > 0; }
    void resume()
    {
        if (m_pid > 0) ::kill(m_pid, SIGCONT);
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
};

TEST_F(BusyWaitTest, PausedServerIsLeftWithCancelAndTheReopenAfterwardsToo)
{
    PausedServer server;
    ASSERT_TRUE(server.paused()) << "no sandbox server pid";
    // The statement waits for an answer that never comes: 取消 sends a kill
    // the paused server cannot take either, so the connection is broken off
    // under the statement a little later.
    type("select 1");
    QElapsedTimer sinceCancel;
    cancelAfter(400, sinceCancel);
    run();
    ASSERT_TRUE(sinceCancel.isValid()) << consoleText();
    EXPECT_LT(sinceCancel.elapsed(), 3000);
    EXPECT_EQ(consoleText(), "select 1" + kUnknownOutcome);

    // The next statement finds the connection gone and reopens it, which
    // waits on the paused server too: 取消 gives that up at once.
    type("select 2");
    sinceCancel.invalidate();
    cancelAfter(400, sinceCancel);
    run();
    ASSERT_TRUE(sinceCancel.isValid());
    EXPECT_LT(sinceCancel.elapsed(), 500);
    EXPECT_EQ(consoleText(), "select 2\r\n\r\n执行失败！\r\n查询已被取消\r\n");

    server.resume();
    type("select 3");
    run();
    EXPECT_EQ(consoleText(), "select 3\r\n\r\n执行成功！\r\n");
}

// The statement went out before the server stopped answering: broken off
// after 取消, its outcome is unknown, and the server does carry it out once
// it runs again.
TEST_F(BusyWaitTest, StatementBrokenOffUnderwayIsReportedAsUnknown)
{
    ScratchDatabase db("uo");
    adminExec("create table " + db.name() + ".t (v varchar(20)) engine=innodb");
    const std::string insert = "insert into " + db.name() + ".t values ('paused')";
    {
        PausedServer server;
        ASSERT_TRUE(server.paused()) << "no sandbox server pid";
        type(insert);
        QElapsedTimer sinceCancel;
        cancelAfter(400, sinceCancel);
        run();
        ASSERT_TRUE(sinceCancel.isValid());
        EXPECT_LT(sinceCancel.elapsed(), 3000);
        EXPECT_EQ(consoleText(), insert + kUnknownOutcome);
    }
    EXPECT_EQ(eventually("select count(*) from " + db.name() + ".t where v = 'paused'", "1"), "1");
}

// The same for the handlers that report with a box of their own: a cell
// edit, the designer and a tree command each say the outcome is unknown
// rather than that they failed.
TEST_F(BusyWaitTest, HandlersSayAStatementBrokenOffUnderwayHasAnUnknownOutcome)
{
    ScratchDatabase db("uh");
    adminExec("create table " + db.name() + ".t (id int primary key, v varchar(20)) engine=innodb");
    adminExec("insert into " + db.name() + ".t values (1, 'a')");
    populateSchemaTree(*f.window, {});
    const int dbItem = f.child(0, db.name());
    ASSERT_GE(dbItem, 0);
    f.doubleClick(dbItem);
    const int tableItem = f.child(dbItem, "t");
    ASSERT_GE(tableItem, 0);
    f.doubleClick(tableItem);
    const std::string unknown = kUnknownOutcome.substr(4, kUnknownOutcome.size() - 6);
    // Runs `act` on the paused server with 取消 after 400 ms.
    auto paused = [&](const char *what, const std::function<void()> &act) {
        f.dialogs.messages.clear();
        PausedServer server;
        ASSERT_TRUE(server.paused()) << "no sandbox server pid";
        QElapsedTimer sinceCancel;
        cancelAfter(400, sinceCancel);
        act();
        ASSERT_TRUE(sinceCancel.isValid()) << what;
        EXPECT_EQ(f.dialogs.messages, std::vector<std::string>{unknown}) << what;
        // The broken connection is reopened now, not by the next case on the
        // paused server.
        server.resume();
        EXPECT_TRUE(execute(appState().connection, "do 0")) << what;
    };

    ListView &grid = *f.window->dataGrid;
    ASSERT_EQ(grid.listRowCount(), 1);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.listCellCenter(0, 2));
    setText(f.window->sqlConsole, "b");
    paused("cell edit", [&] { QTest::mouseClick(f.window->updateButton, Qt::LeftButton); });
    EXPECT_EQ(grid.listCell(0, 2), "a"); // not shown as stored
    EXPECT_EQ(eventually("select v from " + db.name() + ".t", "b"), "b");

    f.dialogs.modalScripts.push_back([&](QDialog &dialog) {
        auto &designer = dynamic_cast<NewTableWindow &>(dialog);
        setText(designer.statementBox, "create table " + db.name() + ".t2 (a int)");
        paused("designer", [&] { QTest::mouseClick(designer.runButton, Qt::LeftButton); });
    });
    f.command(tableItem, f.window->tableMenu, f.window->newTableAction);

    f.dialogs.yesNoAnswers = {true};
    paused("drop table", [&] { f.command(tableItem, f.window->tableMenu, f.window->dropTableAction); });
    EXPECT_EQ(f.child(dbItem, "t"), tableItem); // still listed

    // The server carried out what it had taken.
    EXPECT_EQ(
        eventually("select group_concat(table_name) from information_schema.tables where table_schema = '" +
                       db.name() + "'",
                   "t2"),
        "t2");
    EXPECT_EQ(adminQueryValue("select count(*) from " + db.name() + ".t2"), "0");
}

TEST_F(BusyWaitTest, CancelledTableLoadIsAskedForAgain)
{
    ScratchDatabase db("cl");
    adminExec("create table " + db.name() + ".t1 (id int)");
    populateSchemaTree(*f.window, {});
    const int item = f.child(0, db.name());
    ASSERT_GE(item, 0);
    {
        PausedServer server;
        ASSERT_TRUE(server.paused()) << "no sandbox server pid";
        QElapsedTimer sinceCancel;
        cancelAfter(400, sinceCancel);
        f.doubleClick(item);
        ASSERT_TRUE(sinceCancel.isValid());
    }
    // Not marked loaded: it does have tables.
    EXPECT_EQ(f.tree().treeItemValue(item), 0);
    EXPECT_EQ(f.tree().treeImage(item), 0);
    EXPECT_TRUE(f.children(item).empty());

    f.doubleClick(item);
    EXPECT_EQ(f.children(item), std::vector<std::string>{"t1"});
    EXPECT_EQ(f.tree().treeItemValue(item), 1);
    EXPECT_EQ(f.tree().treeImage(item), 2);
}

// Rows come one every 50 ms, each larger than the server's send buffer, so
// each is sent as soon as it is made.
const std::string kSlowRows = "select seq, repeat('x', 20000), sleep(0.05) from mysql.seq_1_to_40";

TEST_F(BusyWaitTest, GridShowsRowsAsTheyArrive)
{
    setText(f.window->queryBox, kSlowRows);
    int shownMidway = -1;
    bool boxMidway = false;
    after(1000, [&] {
        shownMidway = f.window->dataGrid->listRowCount();
        boxMidway = findBusyBox() != nullptr;
        // What shows can be read meanwhile.
        if (shownMidway > 0) EXPECT_EQ(f.window->dataGrid->listCell(0, 1), "1");
    });
    QTest::mouseClick(f.window->queryButton, Qt::LeftButton);
    EXPECT_TRUE(boxMidway);
    EXPECT_GT(shownMidway, 0);
    EXPECT_LT(shownMidway, 40);
    ASSERT_EQ(f.window->dataGrid->listRowCount(), 40);
    EXPECT_EQ(f.window->dataGrid->listCell(39, 0), "40");
    EXPECT_EQ(f.window->dataGrid->listCell(39, 1), "40");
}

TEST_F(BusyWaitTest, CancelledGridQueryLeavesTheGridEmptyAndTheConnectionUsable)
{
    setText(f.window->queryBox, kSlowRows);
    QElapsedTimer sinceCancel;
    cancelAfter(1000, sinceCancel);
    QTest::mouseClick(f.window->queryButton, Qt::LeftButton);
    ASSERT_TRUE(sinceCancel.isValid());
    EXPECT_LT(sinceCancel.elapsed(), 1000);
    EXPECT_EQ(f.window->dataGrid->listRowCount(), 0);
    setText(f.window->queryBox, "select 7");
    QTest::mouseClick(f.window->queryButton, Qt::LeftButton);
    ASSERT_EQ(f.window->dataGrid->listRowCount(), 1);
}

// Every call that waits on the server hands that part to the waiter, which
// may run it on another thread; the results are those of running it inline.
std::vector<std::string> g_waitedFor;
bool g_allOnOtherThread = true;

void recordingWaiter(const WaitInfo &info, const std::function<void()> &work)
{
    g_waitedFor.push_back(info.connecting ? "connect" : gbkToUtf8(info.what));
    const std::thread::id gui = std::this_thread::get_id();
    std::thread worker([&] {
        g_allOnOtherThread = g_allOnOtherThread && std::this_thread::get_id() != gui;
        work();
    });
    worker.join();
}

TEST(RoundTrips, AllGoThroughTheWaiter)
{
    ScratchDatabase db("rt");
    g_waitedFor.clear();
    setRoundTripWaiter(recordingWaiter);
    const int c = connect("", "root", "");
    ASSERT_NE(c, 0);
    const std::string other = db.name() + "_x";
    EXPECT_TRUE(createDatabase(c, other));
    EXPECT_TRUE(dropDatabase(c, other));
    EXPECT_TRUE(selectDatabase(c, db.name()));
    EXPECT_TRUE(execute(c, "select 1 union select 2"));
    const int rows = storeResult(c);
    EXPECT_EQ(rowCount(rows), 2u);
    freeResult(rows);
    EXPECT_TRUE(execute(c, "select 3"));
    ResultTable table;
    EXPECT_TRUE(fetchResultTable(c, table));
    EXPECT_EQ(table.cell(0, 0), "3");
    EXPECT_TRUE(execute(c, "select 4"));
    EXPECT_TRUE(discardResult(c));
    installBusyWait();
    const std::vector<std::string> expected = {"connect",
                                               "create database " + other,
                                               "drop database " + other,
                                               "use " + db.name(),
                                               "select 1 union select 2",
                                               "select 1 union select 2", // its rows
                                               "select 3",
                                               "select 3",
                                               "select 4",
                                               "select 4"};
    EXPECT_EQ(g_waitedFor, expected);
    EXPECT_TRUE(g_allOnOtherThread);
}

} // namespace
} // namespace morvane::test
