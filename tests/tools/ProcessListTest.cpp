// The process list against the real server: other sessions show up, Morvane's
// own is marked, the list sorts, filters and pauses while rows are selected,
// 结束查询 and 断开连接 end what was chosen after naming it, and a login
// without PROCESS sees its own sessions with a note saying so.
#include "tools/Sessions.h"

#include "support/WindowFixture.h"

#include "db/Connection.h"
#include "tools/ProcessList.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>

namespace morvane::test {
namespace {

// Root login with an empty server and password; open() uses it unless a test passes an ini for
// another user.
const char *const kRootIni =
    "[本地mysql配置]\r\n本地mysql服务器=\r\n本地mysql用户名=root\r\n本地mysql密码=\r\n";

// Each test sets up its own sessions first and then calls open() once, so the list it checks
// already includes those sessions.
class ProcessListTest : public ::testing::Test {
protected:
    // Starts the window, opens the process list through its action, finds it among the window's
    // children and waits until it is exposed and one refresh has come back, so every test begins
    // with rows from the server.
    void open(const std::string &ini = kRootIni)
    {
        f.prepare(ini);
        f.start();
        f.window->processListAction->trigger();
        list = f.window->findChild<ProcessListWindow *>();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
        waitForRefresh();
    }
    // Waits for the next list from the server.
    void waitForRefresh()
    {
        // The count is read before refresh() is called, so the wait can end only on a list that
        // arrives after this point, not on one that was already counted.
        const int before = list->refreshCount();
        list->refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->refreshCount() > before; }, 5000));
    }
    // Proxy rows (as shown) whose column holds exactly `text`.
    std::vector<int> rowsWith(int column, const QString &text) const
    {
        // Row numbers are proxy rows, so they follow the current sort and filter; a cell must
        // equal the text exactly.
        std::vector<int> rows;
        for (int r = 0; r < list->proxy()->rowCount(); ++r)
            if (list->proxy()->index(r, column).data().toString() == text) rows.push_back(r);
        return rows;
    }
    int rowOf(unsigned long id) const
    {
        // Returns -1 when the id is missing or appears more than once, which is why callers check
        // for a result of at least 0.
        const auto rows = rowsWith(ProcessListModel::Id, QString::number(id));
        return rows.size() == 1 ? rows[0] : -1;
    }
    QString cell(int row, int column, int role = Qt::DisplayRole) const
    {
        return list->proxy()->index(row, column).data(role).toString();
    }
    void select(int row)
    {
        // ClearAndSelect with Rows replaces any earlier selection with the whole row, and a
        // selected row pauses refreshing.
        list->table()->selectionModel()->select(
            list->proxy()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    QString status() const { return list->findChild<QLabel *>("processStatus")->text(); }
    void click(const char *button)
    {
        auto *b = list->findChild<QPushButton *>(button);
        ASSERT_NE(b, nullptr);
        // A disabled button fails here instead of being clicked silently. Afterwards the helper
        // waits up to 5 s for killing() to turn false, so the question and the kill are done
        // before the caller checks anything.
        ASSERT_TRUE(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->killing(); }, 5000));
    }

    WindowFixture f;
    ProcessListWindow *list = nullptr;
};

TEST_F(ProcessListTest, ListsSessionsMarksOwnSortsFiltersAndPausesWhileSelected)
{
    // The scratch database exists before the session connects to it, so that session's row shows
    // the database name.
    ScratchDatabase db("plist");
    OtherSession other(db.name());
    open();
    EXPECT_FALSE(list->isModal());
    EXPECT_TRUE(f.window->isEnabled());
    EXPECT_EQ(list->windowTitle(), "进程列表");
    QStringList titles;
    for (int c = 0; c < ProcessListModel::ColumnCount; ++c)
        titles << list->proxy()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, QStringList({"Id", "用户", "主机", "数据库", "命令", "时间", "状态", "语句"}));

    // The other session, with its database; Morvane's connection marked.
    const int row = rowOf(other.id());
    ASSERT_GE(row, 0);
    EXPECT_EQ(cell(row, ProcessListModel::User), "root");
    EXPECT_EQ(cell(row, ProcessListModel::Database), QString::fromStdString(db.name()));
    EXPECT_EQ(cell(row, ProcessListModel::Command), "Sleep");
    // OwnerRole is empty for foreign sessions. It is "main" for the window's connection and "list"
    // for the connection the list queries through.
    EXPECT_EQ(cell(row, ProcessListModel::Id, ProcessListModel::OwnerRole), "");
    const int own = rowOf(connectionThreadId(appState().connection));
    ASSERT_GE(own, 0);
    EXPECT_EQ(cell(own, ProcessListModel::Id, ProcessListModel::OwnerRole), "main");
    EXPECT_EQ(cell(own, ProcessListModel::Id, Qt::ToolTipRole), "Morvane 的连接");
    // The list's own query shows its statement.
    const auto listRows = rowsWith(ProcessListModel::Statement,
                                   "select id, user, host, db, command, time, state, left(info, 4096) from "
                                   "information_schema.processlist");
    ASSERT_EQ(listRows.size(), 1u);
    EXPECT_EQ(cell(listRows[0], ProcessListModel::Id, ProcessListModel::OwnerRole), "list");
    EXPECT_TRUE(list->findChild<QLabel *>("processNote")->isHidden());

    // Ids sort as numbers, both ways.
    for (Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
        list->table()->sortByColumn(ProcessListModel::Id, order);
        // Neighbouring rows are compared as numbers. With ids 9 and 10 a text sort would put "10"
        // first in ascending order and fail a < b.
        for (int r = 1; r < list->proxy()->rowCount(); ++r) {
            const qulonglong a = cell(r - 1, 0).toULongLong();
            const qulonglong b = cell(r, 0).toULongLong();
            EXPECT_TRUE(order == Qt::AscendingOrder ? a < b : a > b) << a << " " << b;
        }
    }

    // The filter keeps rows with the text in any column.
    QTest::keyClicks(list->findChild<QLineEdit *>("processFilter"),
                     QString::fromStdString(db.name()).toUpper());
    ASSERT_EQ(list->proxy()->rowCount(), 1);
    EXPECT_EQ(cell(0, 0).toULong(), other.id());

    // While a row is selected nothing is refreshed: a new session stays out.
    select(0);
    EXPECT_TRUE(status().contains("已暂停刷新"));
    const int refreshes = list->refreshCount();
    OtherSession late(db.name());
    // Waiting one refresh interval plus 500 ms means a refresh would have been due if the pause
    // had not held.
    QTest::qWait(ProcessListWindow::kRefreshInterval + 500);
    EXPECT_EQ(list->refreshCount(), refreshes);
    EXPECT_EQ(list->proxy()->rowCount(), 1);
    list->table()->clearSelection();
    // Once the selection is cleared, refreshing resumes. Both the other session and the late one
    // use the scratch database, so two rows pass the filter.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->proxy()->rowCount() == 2; }, 5000));
    EXPECT_GE(rowOf(late.id()), 0);
}

TEST_F(ProcessListTest, KillQueryAndDisconnectNameEachSessionFirst)
{
    ScratchDatabase db("pkill");
    OtherSession sleeper(db.name());
    OtherSession idle(db.name());
    // The statement has a line break; the question checked below shows only its first line
    // followed by "…".
    sleeper.start("select sleep(60) as\n  waited");
    open();
    // Each try asks for a fresh list, and the loop stops once the sleeper is listed with the
    // command "Query".
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            waitForRefresh();
            return rowOf(sleeper.id()) >= 0 &&
                   cell(rowOf(sleeper.id()), ProcessListModel::Command) == "Query";
        },
        5000));

    // No: nothing happens.
    select(rowOf(sleeper.id()));
    f.dialogs.yesNoAnswers = {false};
    click("killQueryButton");
    ASSERT_EQ(f.dialogs.questions.size(), 1u);
    EXPECT_EQ(f.dialogs.questions[0], "结束以下会话正在执行的语句吗？\r\n" + std::to_string(sleeper.id()) +
                                          "  root  select sleep(60) as…");
    // Waits 300 ms; the sleep still running afterwards shows that answering 否 killed nothing.
    EXPECT_FALSE(sleeper.finished(300));

    // Yes: the statement ends, the session stays.
    select(rowOf(sleeper.id()));
    f.dialogs.yesNoAnswers = {true};
    click("killQueryButton");
    ASSERT_TRUE(sleeper.finished(5000));
    EXPECT_TRUE(sleeper.alive());
    EXPECT_TRUE(status().contains(QString("已结束会话 %1 的语句").arg(sleeper.id())))
        << status().toStdString();

    // Two rows at once, each named; both sessions are gone afterwards.
    waitForRefresh();
    // Select without Clear adds to the selection. The idle session is added first, yet the
    // question lists the sessions by ascending id.
    list->table()->selectionModel()->select(list->proxy()->index(rowOf(idle.id()), 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list->table()->selectionModel()->select(list->proxy()->index(rowOf(sleeper.id()), 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    f.dialogs.yesNoAnswers = {true};
    click("killConnectionButton");
    const unsigned long first = std::min(sleeper.id(), idle.id());
    const unsigned long second = std::max(sleeper.id(), idle.id());
    // After its query was killed, the sleeper runs no statement, so both lines read （无语句）.
    EXPECT_EQ(f.dialogs.questions.back(), "断开以下连接吗？\r\n" + std::to_string(first) +
                                              "  root  （无语句）\r\n" + std::to_string(second) +
                                              "  root  （无语句）");
    EXPECT_FALSE(sleeper.alive());
    EXPECT_FALSE(idle.alive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(sleeper.id()) < 0 && rowOf(idle.id()) < 0; }, 5000));
    EXPECT_TRUE(f.dialogs.messages.empty());
}

TEST_F(ProcessListTest, SessionThatEndedMeanwhileIsReportedNotAnError)
{
    ScratchDatabase db("pgone");
    OtherSession other(db.name());
    open();
    const unsigned long id = other.id();
    ASSERT_GE(rowOf(id), 0);
    select(rowOf(id));
    // The session is closed after its row is selected, so the disconnect finds it already gone.
    // This must show up as a status line, not as an error message.
    other.close();
    f.dialogs.yesNoAnswers = {true};
    click("killConnectionButton");
    EXPECT_TRUE(f.dialogs.messages.empty());
    EXPECT_TRUE(status().contains(QString("会话 %1 已经结束").arg(id))) << status().toStdString();
}

TEST_F(ProcessListTest, WithoutProcessPrivilegeOnlyOwnSessionsShowWithANote)
{
    ScratchDatabase db("pnoproc");
    const std::string user = uniqueName("noproc");
    // This user has all rights on the scratch database only and lacks PROCESS.
    adminExec("create user '" + user + "'@'localhost'");
    adminExec("grant all on " + db.name() + ".* to '" + user + "'@'localhost'");
    {
        // This root session must not appear in the list the limited user sees.
        OtherSession rootSession(db.name());
        open("[本地mysql配置]\r\n本地mysql服务器=\r\n本地mysql用户名=" + user + "\r\n本地mysql密码=\r\n");
        auto *note = list->findChild<QLabel *>("processNote");
        EXPECT_FALSE(note->isHidden());
        EXPECT_EQ(note->text(), "没有 PROCESS 权限：服务器只列出本用户的会话");
        // The limited user owns at least two sessions: the window's main connection and the list's
        // own connection.
        ASSERT_GE(list->proxy()->rowCount(), 2); // the main connection and the list's own
        for (int r = 0; r < list->proxy()->rowCount(); ++r)
            EXPECT_EQ(cell(r, ProcessListModel::User).toStdString(), user);
        EXPECT_LT(rowOf(rootSession.id()), 0);
        EXPECT_GE(rowOf(connectionThreadId(appState().connection)), 0);
        // The window is destroyed inside the scope, so its connections close before the user is
        // dropped below.
        f.window.reset();
    }
    adminExec("drop user '" + user + "'@'localhost'");
}

} // namespace
} // namespace morvane::test
