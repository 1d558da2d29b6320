// What a waiting statement waits for: while Morvane's statement waits for a
// lock another session holds, the busy box names that session within 2 s,
// and 结束阻塞者 (after a 是/否 question naming it) ends it, so the statement
// finishes.
#include "tools/Sessions.h"

#include "support/BusyBox.h"
#include "support/WindowFixture.h"

#include "ui/ListView.h"
#include "workspace/TableView.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace morvane::test {
namespace {

const char *const kIni = "[本地mysql配置]\r\n本地mysql服务器=\r\n本地mysql用户名=root\r\n本地mysql密码=\r\n";

class LockWaitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        adminExec("create table " + db.name() + ".t (id int primary key, v int) engine=InnoDB");
        adminExec("insert into " + db.name() + ".t values (1, 1), (2, 2)");
        f.prepare(kIni);
        f.start();
    }

    // While the next statement waits: notes the blocker the box shows and
    // how long after the box appeared, answers the question with each of
    // `answers` in turn (clicking 结束阻塞者 for each).
    void whileWaiting(std::deque<bool> answers)
    {
        m_poll.setInterval(50);
        QObject::connect(&m_poll, &QTimer::timeout, [this, answers]() mutable {
            QWidget *box = findBusyBox();
            if (!box) return;
            if (!m_sinceBox.isValid()) m_sinceBox.start();
            auto *label = box->findChild<QLabel *>("busyBlocker");
            auto *kill = box->findChild<QPushButton *>("busyKillBlocker");
            if (!label->isVisible() || !kill->isVisible() || !kill->isEnabled()) return;
            if (shownAfterMs < 0) {
                shownAfterMs = m_sinceBox.elapsed();
                shown = label->text().toStdString();
                EXPECT_EQ(kill->text(), "结束阻塞者");
            }
            if (answers.empty()) return;
            f.dialogs.yesNoAnswers.push_back(answers.front());
            answers.pop_front();
            QTest::mouseClick(kill, Qt::LeftButton);
            if (!answers.empty()) holderAliveAfterNo = holderAlive();
        });
        m_poll.start();
    }
    std::function<bool()> holderAlive;

    ScratchDatabase db{"locks"};
    WindowFixture f;
    std::string shown;
    qint64 shownAfterMs = -1;
    bool holderAliveAfterNo = false;

private:
    QTimer m_poll;
    QElapsedTimer m_sinceBox;
};

TEST_F(LockWaitTest, CellEditWaitingForARowLockShowsItsHolderAndEndingItLetsTheEditFinish)
{
    OtherSession holder(db.name());
    holder.exec("begin");
    holder.exec("update t set v = 10 where id = 1");
    holderAlive = [&] { return holder.alive(); };
    openTable(*f.window, db.name(), "t");
    ListView &grid = *f.window->dataGrid;
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.listCellCenter(0, 2));
    EXPECT_EQ(gbkToUtf8(getText(f.window->updateTemplateBox)),
              "update " + db.name() + ".t set v='[编辑框内容]' where id=1");
    setText(f.window->sqlConsole, "7");

    whileWaiting({false, true});
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(f.window->updateButton, Qt::LeftButton);
    EXPECT_LT(clock.elapsed(), 20000); // long before the server's lock wait gives up

    ASSERT_GE(shownAfterMs, 0) << "no blocker was shown";
    EXPECT_LE(shownAfterMs, 2000);
    const std::string id = std::to_string(holder.id());
    EXPECT_EQ(shown.rfind("正在等待行锁，持有它的是：\n会话 " + id + "（root@localhost），事务已运行 ", 0),
              0u)
        << shown;
    EXPECT_NE(shown.find("，空闲 "), std::string::npos) << shown;
    EXPECT_NE(shown.find("\n语句：（空闲，没有正在执行的语句）"), std::string::npos) << shown;
    ASSERT_EQ(f.dialogs.questions.size(), 2u);
    EXPECT_EQ(f.dialogs.questions[0], "结束阻塞者吗？将断开会话 " + id +
                                          "（root@localhost）的连接，它未提交的事务会回滚。\r\n语句："
                                          "（空闲，没有正在执行的语句）");
    EXPECT_TRUE(holderAliveAfterNo); // 否 left it alone
    EXPECT_FALSE(holder.alive());    // 是 ended it
    // The edit went through once the lock was free.
    EXPECT_EQ(adminQueryValue("select v from " + db.name() + ".t where id = 1"), "7");
    EXPECT_TRUE(f.dialogs.messages.empty());
}

TEST_F(LockWaitTest, AlterWaitingForAMetadataLockShowsTheOpenTransactionAndEndingItLetsTheAlterFinish)
{
    // A run that stopped half-way may have left the plugin of the next test.
    if (adminQueryValue("select count(*) from information_schema.plugins where plugin_name = "
                        "'METADATA_LOCK_INFO'") == "1")
        adminExec("uninstall soname 'metadata_lock_info'");
    OtherSession holder(db.name());
    holder.exec("begin");
    holder.exec("select * from t where id = 2");
    holderAlive = [&] { return holder.alive(); };

    whileWaiting({true});
    setText(f.window->sqlConsole, "alter table " + db.name() + ".t add column w int");
    QTest::mouseClick(f.window->runSqlButton, Qt::LeftButton);

    ASSERT_GE(shownAfterMs, 0) << "no blocker was shown";
    EXPECT_LE(shownAfterMs, 2000);
    const std::string id = std::to_string(holder.id());
    // Without the metadata_lock_info plugin the server does not say who
    // holds it; the oldest open transaction is named, and said to be.
    EXPECT_EQ(shown.rfind("正在等待元数据锁（服务器不说谁持有它，这是最早开始的未提交事务）：\n会话 " + id +
                              "（root@localhost）",
                          0),
              0u)
        << shown;
    ASSERT_EQ(f.dialogs.questions.size(), 1u);
    EXPECT_FALSE(holder.alive());
    EXPECT_EQ(adminQueryValue("select count(*) from information_schema.columns where table_schema = '" +
                              db.name() + "' and table_name = 't' and column_name = 'w'"),
              "1");
    EXPECT_NE(gbkToUtf8(getText(f.window->sqlConsole)).find("执行成功"), std::string::npos);
}

TEST_F(LockWaitTest, WithTheMetadataLockPluginTheHolderItselfIsNamed)
{
    const bool installed =
        adminQueryValue(
            "select count(*) from information_schema.plugins where plugin_name = 'METADATA_LOCK_INFO'") ==
        "1";
    if (!installed) adminExec("install soname 'metadata_lock_info'");
    adminExec("create table " + db.name() + ".u (id int primary key) engine=InnoDB");
    adminExec("insert into " + db.name() + ".u values (1)");
    // An older transaction on another table: not what the alter waits for.
    OtherSession older(db.name());
    older.exec("begin");
    older.exec("update u set id = 2 where id = 1");
    OtherSession holder(db.name());
    holder.exec("begin");
    holder.exec("select * from t where id = 2");
    holderAlive = [&] { return holder.alive(); };

    whileWaiting({true});
    setText(f.window->sqlConsole, "alter table " + db.name() + ".t add column w int");
    QTest::mouseClick(f.window->runSqlButton, Qt::LeftButton);
    if (!installed) adminExec("uninstall soname 'metadata_lock_info'");

    ASSERT_GE(shownAfterMs, 0) << "no blocker was shown";
    EXPECT_EQ(shown.rfind("正在等待元数据锁，持有它的是：\n会话 " + std::to_string(holder.id()) +
                              "（root@localhost）",
                          0),
              0u)
        << shown;
    EXPECT_FALSE(holder.alive());
    EXPECT_TRUE(older.alive());
    EXPECT_NE(gbkToUtf8(getText(f.window->sqlConsole)).find("执行成功"), std::string::npos);
}

} // namespace
} // namespace morvane::test
