// A server that takes packets below 1 MB (its own sandbox, started with
// max_allowed_packet=1M): a statement too long for it is not sent, the user
// is told both sizes, and the connection stays as it was. A statement that
// does go out is sent once, never again by a reopen.
#include "support/WindowFixture.h"

#include "db/Connection.h"
#include "schema/SchemaTree.h"
#include "ui/ListView.h"
#include "ui/Widgets.h"

#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace morvane::test {
namespace {

constexpr std::size_t kServerLimit = 1024 * 1024;

// How often the server logged a packet over its limit (each one drops a
// connection).
int packetsRefused()
{
    const char *dir = std::getenv("MORVANE_SANDBOX_DIR");
    std::ifstream log(std::string(dir ? dir : ".") + "/error.log");
    std::stringstream text;
    text << log.rdbuf();
    const std::string all = text.str();
    int n = 0;
    for (std::size_t at = all.find("max_allowed_packet"); at != std::string::npos;
         at = all.find("max_allowed_packet", at + 1))
        ++n;
    return n;
}

std::string abortedClients()
{
    return adminQueryValue(
        "select variable_value from information_schema.global_status where variable_name = "
        "'ABORTED_CLIENTS'");
}

Text errorOf(int connection)
{
    Text text;
    lastError(connection, text);
    return text;
}

Text valueOf(int connection, const Text &query)
{
    if (!execute(connection, query)) return "refused: " + errorOf(connection);
    const int rows = storeResult(connection);
    Text value;
    readField(rows, 0, value);
    freeResult(rows);
    return value;
}

// "select 'xx…x'" of exactly `bytes` bytes.
Text selectOfSize(std::size_t bytes)
{
    return "select '" + Text(bytes - 9, 'x') + "'";
}

Text tooLongText(std::size_t statement, std::size_t limit)
{
    return "语句长 "_gbk + std::to_string(statement) + " 字节，服务器的 max_allowed_packet 为 "_gbk +
           std::to_string(limit) + " 字节，容不下这条语句；语句没有发出。"_gbk;
}

TEST(Packet, StatementTooLongForTheServerIsNotSent)
{
    ASSERT_EQ(adminQueryValue("select @@global.max_allowed_packet"), std::to_string(kServerLimit))
        << "not the small sandbox";
    const int conn = connect("", "", "");
    ASSERT_NE(conn, 0);
    execute(conn, "set names gbk");
    const Text id = valueOf(conn, "select connection_id()");
    const int refusedBefore = packetsRefused();
    const std::string abortedBefore = abortedClients();

    // The server takes a packet (the statement and one byte) below its limit.
    const struct {
        std::size_t bytes;
        bool sent;
    } cases[] = {{kServerLimit - 2, true}, {kServerLimit - 1, false}, {2 * kServerLimit, false}};
    for (const auto &c : cases) {
        const bool ok = execute(conn, selectOfSize(c.bytes));
        EXPECT_EQ(ok, c.sent) << c.bytes;
        if (ok) {
            freeResult(storeResult(conn));
        } else {
            EXPECT_TRUE(errorOf(conn) == tooLongText(c.bytes, kServerLimit)) << gbkToUtf8(errorOf(conn));
            EXPECT_FALSE(lastOutcomeUnknown(conn));
        }
        // The same session goes on.
        EXPECT_EQ(valueOf(conn, "select connection_id()"), id) << c.bytes;
    }
    EXPECT_EQ(packetsRefused(), refusedBefore);
    EXPECT_EQ(abortedClients(), abortedBefore);
}

// The limit is the session's, read again when a dropped connection is
// reopened.
TEST(Packet, LimitIsReadAgainOnAReopenedConnection)
{
    adminExec("set global max_allowed_packet = 4194304");
    const int conn = connect("", "", "");
    ASSERT_NE(conn, 0);
    const Text statement = selectOfSize(2 * kServerLimit);
    EXPECT_TRUE(execute(conn, statement)) << errorOf(conn);
    freeResult(storeResult(conn));
    adminExec("set global max_allowed_packet = " + std::to_string(kServerLimit));
    const int refusedBefore = packetsRefused();
    adminExec("kill " + valueOf(conn, "select connection_id()"));

    EXPECT_FALSE(execute(conn, statement));
    EXPECT_TRUE(errorOf(conn) == tooLongText(statement.size(), kServerLimit)) << gbkToUtf8(errorOf(conn));
    EXPECT_FALSE(lastOutcomeUnknown(conn));
    EXPECT_EQ(packetsRefused(), refusedBefore);
    EXPECT_EQ(valueOf(conn, "select 1"), "1");
}

class PacketWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        adminExec("create table " + db.name() + ".t (id int primary key, v longtext) default charset gbk");
        adminExec("insert into " + db.name() + ".t values (1, 'a')");
        f.start();
        id = valueOf(appState().connection, "select connection_id()");
    }
    void paste(const Text &value)
    {
        QPlainTextEdit *console = f.window->sqlConsole;
        QTextCursor cursor = console->textCursor();
        cursor.select(QTextCursor::Document);
        console->setTextCursor(cursor);
        QApplication::clipboard()->setText(fromGbk(value));
        QTest::keyClick(console, Qt::Key_V, Qt::ControlModifier);
    }
    ScratchDatabase db{"pk"};
    WindowFixture f;
    Text id;
};

// 修改 of a 2 MB value, pasted into the console after a press on a small
// cell, and the same size run from the console: each says why, in Chinese
// with both sizes, and nothing reaches the server.
TEST_F(PacketWindow, CellEditAndConsoleSayTheStatementIsTooLong)
{
    const int refusedBefore = packetsRefused();
    const int dbItem = f.child(0, db.name());
    ASSERT_GE(dbItem, 0);
    f.doubleClick(dbItem);
    f.doubleClick(f.child(dbItem, "t"));
    ListView &grid = *f.window->dataGrid;
    ASSERT_EQ(grid.listRowCount(), 1);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.listCellCenter(0, 2));
    const Text value(2 * kServerLimit, 'v');
    paste(value);
    QTest::mouseClick(f.window->updateButton, Qt::LeftButton);
    const std::size_t update = ("update " + db.name() + ".t set v='' where id=1").size() + value.size();
    EXPECT_EQ(f.dialogs.messages, std::vector<std::string>{gbkToUtf8(tooLongText(update, kServerLimit))});
    EXPECT_EQ(adminQueryValue("select v from " + db.name() + ".t"), "a");
    EXPECT_EQ(grid.listCell(0, 2), "a");

    const Text statement = selectOfSize(2 * kServerLimit);
    paste(statement);
    QTest::mouseClick(f.window->runSqlButton, Qt::LeftButton);
    EXPECT_TRUE(getText(f.window->sqlConsole) == statement + "\r\n\r\n执行失败！\r\n"_gbk +
                                                     tooLongText(statement.size(), kServerLimit) + "\r\n");

    EXPECT_EQ(packetsRefused(), refusedBefore);
    EXPECT_EQ(valueOf(appState().connection, "select connection_id()"), id);
}

} // namespace
} // namespace morvane::test
