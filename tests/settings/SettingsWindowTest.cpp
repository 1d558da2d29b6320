// The settings window opened from 首选项 and driven with real clicks: hidden
// databases, the grid font size, testing and storing the connection.
#include "support/WindowFixture.h"

#include "support/CrashAtStep.h"

#include "db/Connection.h"
#include "schema/SchemaTree.h"
#include "settings/SettingsWindow.h"
#include "ui/ListView.h"
#include "ui/TabControl.h"
#include "ui/Widgets.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <array>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace morvane::test {
namespace {

// Row of the database list holding `name`, or -1.
int rowOf(const ListView &list, const std::string &name)
{
    for (int r = 0; r < list.listRowCount(); ++r) {
        if (list.listCell(r, 0) == utf8ToGbk(name)) return r;
    }
    return -1;
}

// Clicks the check box of a row.
void clickCheck(ListView &list, int row)
{
    const QModelIndex index = list.model()->index(row, 0);
    list.scrollTo(index);
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.rect = list.visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box.center());
}

// The checked rows' names followed by "|", in list order.
std::string checkedValue(const ListView &list)
{
    std::string value;
    for (int r : checkedRows(list))
        value += gbkToUtf8(list.listCell(r, 0)) + "|";
    return value;
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { f.start(); }
    // Opens the window with 首选项 and runs `script` while it is open.
    void open(std::function<void(SettingsWindow &)> script)
    {
        f.dialogs.modalScripts.push_back([script](QDialog &dialog) {
            auto *w = dynamic_cast<SettingsWindow *>(&dialog);
            ASSERT_NE(w, nullptr);
            script(*w);
        });
        const int before = f.dialogs.modalCount;
        f.window->preferencesAction->trigger();
        ASSERT_EQ(f.dialogs.modalCount, before + 1);
    }
    WindowFixture f;
};

TEST_F(SettingsTest, OpensFreshOnTheConnectionTab)
{
    open([&](SettingsWindow &w) {
        EXPECT_EQ(w.windowTitle(), "设置");
        EXPECT_EQ(w.frameGeometry().size(),
                  QSize(416, 498)); // outer size, grown by the character set, TLS and SSH rows
        EXPECT_EQ(w.tabs->currentTab(), 2);
        ASSERT_EQ(w.tabs->count(), 3);
        EXPECT_EQ(w.tabs->tabText(0), "隐藏不常用的库");
        EXPECT_EQ(w.tabs->tabText(1), "列表字体");
        EXPECT_EQ(w.tabs->tabText(2), "mysql设置");
        for (QLineEdit *box : {w.serverBox, w.userBox, w.passwordBox})
            EXPECT_TRUE(box->text().isEmpty());
        EXPECT_EQ(w.passwordBox->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(w.fontSizeCombo->currentIndex(), -1);
        ASSERT_EQ(w.fontSizeCombo->count(), 6);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(w.fontSizeCombo->itemText(i), QString::number(10 + i));
        ASSERT_EQ(w.databaseList->listColumnCount(), 1);
        EXPECT_EQ(gbkToUtf8(w.databaseList->listColumnTitle(0)), "库名");
        EXPECT_EQ(w.databaseList->listColumnWidth(0), 200);
        EXPECT_GE(rowOf(*w.databaseList, "mysql"), 0);
        EXPECT_EQ(w.tabs->designRect(w.hideButton), QRect(256, 280, 136, 56));
        EXPECT_EQ(w.findChild<QPushButton *>("按钮3"), w.saveButton);
        // TLS and the tunnel: a drop-down at "优先", the other boxes empty.
        ASSERT_EQ(w.tlsCombo->count(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(w.tlsCombo->itemText(i),
                      QString::fromUtf8(std::array{"优先", "必须", "验证", "关闭"}[i]));
        EXPECT_EQ(w.tlsCombo->currentIndex(), 0);
        for (QLineEdit *box : {w.caBox, w.sshHostBox, w.sshUserBox, w.sshPasswordBox, w.sshKeyBox})
            EXPECT_TRUE(box->text().isEmpty());
        EXPECT_EQ(w.sshPasswordBox->echoMode(), QLineEdit::Password);
        EXPECT_EQ(w.caButton->text(), "选择…");
        EXPECT_EQ(w.sshKeyButton->text(), "选择…");
    });
}

TEST_F(SettingsTest, HidesTheCheckedDatabases)
{
    ScratchDatabase base("sh");
    const auto longer = ScratchDatabase::named("my" + base.name());
    ScratchDatabase other("sh");
    ASSERT_TRUE(writeSetting(utf8ToGbk("软件设置"), utf8ToGbk("隐藏库"), utf8ToGbk(longer.name() + "|")));

    open([&](SettingsWindow &w) {
        ListView &list = *w.databaseList;
        const int b = rowOf(list, base.name()), l = rowOf(list, longer.name()), o = rowOf(list, other.name());
        ASSERT_GE(b, 0);
        ASSERT_GE(l, 0);
        ASSERT_GE(o, 0);
        // base| occurs inside mybase|: both open ticked.
        EXPECT_EQ(list.listCheckState(b), 1);
        EXPECT_EQ(list.listCheckState(l), 1);
        EXPECT_EQ(list.listCheckState(o), 0);
        EXPECT_EQ(checkedRows(list), (std::vector<int>{std::min(b, l), std::max(b, l)}));

        w.tabs->selectTab(0);
        // Unchanged: both are stored, in list order.
        QTest::mouseClick(w.hideButton, Qt::LeftButton);
        EXPECT_EQ(f.setting("软件设置", "隐藏库"), checkedValue(list));
        EXPECT_EQ(checkedValue(list).size(), base.name().size() + longer.name().size() + 2);
        EXPECT_EQ(f.child(0, base.name()), -1);
        EXPECT_EQ(f.child(0, longer.name()), -1);
        EXPECT_GE(f.child(0, other.name()), 0);

        // Ticking changes nothing until the button is pressed.
        clickCheck(list, l);
        clickCheck(list, o);
        EXPECT_EQ(list.listCheckState(l), 0);
        EXPECT_EQ(list.listCheckState(o), 1);
        EXPECT_GE(f.child(0, other.name()), 0);
        EXPECT_EQ(f.child(0, longer.name()), -1);
        QTest::mouseClick(w.hideButton, Qt::LeftButton);
        EXPECT_EQ(f.setting("软件设置", "隐藏库"), checkedValue(list));
        EXPECT_EQ(f.child(0, base.name()), -1);
        EXPECT_GE(f.child(0, longer.name()), 0);
        EXPECT_EQ(f.child(0, other.name()), -1);

        // Nothing ticked: an empty list is stored and every database shows.
        for (int r : checkedRows(list))
            clickCheck(list, r);
        QTest::mouseClick(w.hideButton, Qt::LeftButton);
        EXPECT_EQ(f.setting("软件设置", "隐藏库"), "");
        for (const std::string &name : {base.name(), longer.name(), other.name()})
            EXPECT_GE(f.child(0, name), 0) << name;
        EXPECT_TRUE(f.dialogs.messages.empty());
    });
}

TEST_F(SettingsTest, FontSizeAppliesAndIsStored)
{
    open([&](SettingsWindow &w) {
        w.tabs->selectTab(1);
        for (int i = 0; i < 3; ++i) // from no choice to "12"
            QTest::keyClick(w.fontSizeCombo, Qt::Key_Down);
        EXPECT_EQ(w.fontSizeCombo->currentText(), "12");
        EXPECT_EQ(f.window->dataGrid->listFontSize(), 12);
        EXPECT_EQ(f.setting("软件设置", "字体大小"), "12");
        QTest::keyClick(w.fontSizeCombo, Qt::Key_Down);
        EXPECT_EQ(f.window->dataGrid->listFontSize(), 13);
        EXPECT_EQ(f.setting("软件设置", "字体大小"), "13");
    });
}

Text characterSetClient(int connection)
{
    Text value;
    if (execute(connection, "select @@character_set_client")) {
        const int rs = storeResult(connection);
        readField(rs, 0, value);
        freeResult(rs);
    }
    return value;
}

TEST_F(SettingsTest, TestConnectionReplacesTheConnection)
{
    struct Case {
        const char *server, *user, *password;
        const char *charset; // picked in 组合框2
        const char *message;
        bool connected;
        const char *spoken; // what the new connection speaks
    } cases[] = {
        {"", "root", "", "自动", "连接成功", true, "utf8mb4"}, // the sandbox has utf8mb4
        {"127.0.0.1", "no_such_user_h4", "x", "自动", "连接失败\n用户名或密码错误", false, ""},
        {"", "", "", "gbk", "连接成功", true, "gbk"}, // the library's defaults reach the sandbox
        {"", "", "", "utf8mb4", "连接成功", true, "utf8mb4"},
    };
    for (const Case &c : cases) {
        const int before = appState().connection;
        ASSERT_NE(before, 0);
        f.dialogs.messages.clear();
        open([&](SettingsWindow &w) {
            QTest::keyClicks(w.serverBox, c.server);
            QTest::keyClicks(w.userBox, c.user);
            QTest::keyClicks(w.passwordBox, c.password);
            w.charsetCombo->setCurrentIndex(w.charsetCombo->findText(QString::fromUtf8(c.charset)));
            QTest::mouseClick(w.testButton, Qt::LeftButton);
        });
        EXPECT_EQ(f.dialogs.messages, std::vector<std::string>{c.message});
        if (c.connected) {
            EXPECT_NE(appState().connection, 0);
            EXPECT_NE(appState().connection, before);
            EXPECT_EQ(characterSetClient(appState().connection), c.spoken);
            EXPECT_EQ(speaksUtf8(appState().connection), std::string(c.spoken) == "utf8mb4");
            EXPECT_FALSE(listDatabases(appState().connection).empty());
        } else {
            // The working connection is replaced by none.
            EXPECT_EQ(appState().connection, 0);
            EXPECT_TRUE(listDatabases(appState().connection).empty());
            appState().connection = before;
        }
    }
}

// A Chinese password typed into the window: it goes out as the chosen
// character set speaks, so it passes where it was set from a client of
// that character set, and at the next start from the configuration file.
TEST_F(SettingsTest, ChinesePasswordPassesWhereItWasSetInTheSameCharacterSet)
{
    const std::string password = "密码123";
    const struct {
        const char *setOver; // the character set of the session that set it
        const char *charset; // picked in 组合框2
        const char *message;
    } cases[] = {
        {"utf8mb4", "自动", "连接成功"}, {"utf8mb4", "utf8mb4", "连接成功"}, {"utf8mb4", "gbk", "连接失败"},
        {"gbk", "gbk", "连接成功"},      {"gbk", "自动", "连接失败"},
    };
    for (const auto &c : cases) {
        const std::string user = uniqueName("cp");
        adminExec(std::string("set names ") + c.setOver);
        adminExec("create user '" + user + "'@'localhost' identified by '" +
                  (std::string(c.setOver) == "gbk" ? utf8ToGbk(password) : password) + "'");
        adminExec("set names gbk");
        const int before = appState().connection;
        f.dialogs.messages.clear();
        open([&](SettingsWindow &w) {
            QTest::keyClicks(w.userBox, QString::fromStdString(user));
            typeInto(w.passwordBox, password);
            w.charsetCombo->setCurrentIndex(w.charsetCombo->findText(QString::fromUtf8(c.charset)));
            QTest::mouseClick(w.testButton, Qt::LeftButton);
        });
        // The first line; a failure names its cause below it.
        ASSERT_EQ(f.dialogs.messages.size(), 1u) << c.setOver << " " << c.charset;
        EXPECT_EQ(f.dialogs.messages[0].substr(0, f.dialogs.messages[0].find('\n')), c.message)
            << c.setOver << " " << c.charset;
        if (appState().connection == 0) appState().connection = before;
        adminExec("drop user '" + user + "'@'localhost'");
    }

    // At start-up, from the configuration file (GBK, as the program writes it).
    const std::string user = uniqueName("cp");
    adminExec("create user '" + user + "'@'localhost' identified by '" + utf8ToGbk(password) + "'");
    WindowFixture started("[本地mysql配置]\r\n本地mysql服务器=\r\n本地mysql用户名=" + user +
                          "\r\n本地mysql密码=" + password + "\r\n连接字符集=gbk\r\n");
    started.start();
    EXPECT_TRUE(started.dialogs.messages.empty()) << started.dialogs.messages.front();
    EXPECT_NE(appState().connection, 0);
    adminExec("drop user '" + user + "'@'localhost'");
}

TEST_F(SettingsTest, SaveStoresTheConnectionSettings)
{
    open([&](SettingsWindow &w) {
        QTest::keyClicks(w.serverBox, "db.example");
        typeInto(w.userBox, "管理员");
        QTest::keyClicks(w.passwordBox, "p=w;d");
        EXPECT_EQ(w.charsetCombo->currentText(), "自动"); // nothing stored yet
        w.charsetCombo->setCurrentIndex(w.charsetCombo->findText("gbk"));
        QTest::mouseClick(w.saveButton, Qt::LeftButton);
    });
    EXPECT_EQ(f.setting("本地mysql配置", "连接字符集"), "gbk");
    EXPECT_EQ(f.setting("本地mysql配置", "本地mysql服务器"), "db.example");
    EXPECT_EQ(f.setting("本地mysql配置", "本地mysql用户名"), "管理员");
    EXPECT_EQ(f.setting("本地mysql配置", "本地mysql密码"), "p=w;d");
    EXPECT_TRUE(f.dialogs.messages.empty());

    // Pressed at once, the empty boxes are stored; the character set opens
    // as stored and stays.
    open([&](SettingsWindow &w) {
        EXPECT_EQ(w.charsetCombo->currentText(), "gbk");
        QTest::mouseClick(w.saveButton, Qt::LeftButton);
    });
    for (const char *key : {"本地mysql服务器", "本地mysql用户名", "本地mysql密码"})
        EXPECT_EQ(f.setting("本地mysql配置", key), "") << key;
    EXPECT_EQ(f.setting("本地mysql配置", "连接字符集"), "gbk");
    EXPECT_TRUE(f.dialogs.messages.empty());
}

// Passwords with blanks or quotes at their ends come back as typed: the
// next start connects with exactly them.
TEST_F(SettingsTest, PasswordsWithBlanksOrQuotesSurviveASave)
{
    for (const char *password : {"' pw '", "\"pw\"", " pw", "'pw'"}) {
        open([&](SettingsWindow &w) {
            QTest::keyClicks(w.passwordBox, password);
            QTest::mouseClick(w.saveButton, Qt::LeftButton);
        });
        EXPECT_EQ(f.setting("本地mysql配置", "本地mysql密码"), password);
    }
    EXPECT_TRUE(f.dialogs.messages.empty());
}

// Killed at any step of 保存配置, the file holds the old values or the new
// ones, never a mix; the keys keep their order in the file.
TEST_F(SettingsTest, ASaveKilledAtAnyStepLeavesAllOldOrAllNew)
{
    const auto stored = [this] {
        std::string values;
        for (const char *key : {"本地mysql服务器", "本地mysql用户名", "本地mysql密码"})
            values += f.setting("本地mysql配置", key) + "|";
        return values;
    };
    open([&](SettingsWindow &w) {
        QTest::keyClicks(w.serverBox, "host");
        QTest::keyClicks(w.userBox, "user");
        QTest::keyClicks(w.passwordBox, "pw");
        int step = 1;
        for (bool killed = true; killed; ++step) {
            SCOPED_TRACE(step);
            f.writeIni(
                "[本地mysql配置]\r\n本地mysql服务器=old\r\n本地mysql用户名=old\r\n本地mysql密码=old\r\n");
            killed = killedAtStep(step, [&] { QTest::mouseClick(w.saveButton, Qt::LeftButton); });
            const std::string now = stored();
            EXPECT_TRUE(now == "old|old|old|" || now == "host|user|pw|") << now;
        }
        EXPECT_EQ(step, 5); // one replacement of three steps, then run to the end

        f.writeIni("");
        QTest::mouseClick(w.saveButton, Qt::LeftButton);
    });
    QFile file(QString::fromStdString(configPath()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(
        gbkToUtf8(file.readAll().toStdString()),
        "[本地mysql配置]\r\n本地mysql服务器=host\r\n本地mysql用户名=user\r\n本地mysql密码=pw\r\n"
        "连接字符集=自动\r\n加密连接=优先\r\nCA证书=\r\nSSH主机=\r\nSSH用户=\r\nSSH密码=\r\nSSH私钥=\r\n");
    EXPECT_TRUE(f.dialogs.messages.empty());
}

// A line break cannot be kept in the file: the save is refused with a
// message saying why, and the stored values stay.
TEST_F(SettingsTest, ALineBreakInABoxIsRefused)
{
    f.writeIni("[本地mysql配置]\r\n本地mysql服务器=old\r\n本地mysql用户名=old\r\n本地mysql密码=old\r\n");
    open([&](SettingsWindow &w) {
        w.serverBox->setText("host");
        w.passwordBox->setText("p\nw");
        QTest::mouseClick(w.saveButton, Qt::LeftButton);
    });
    EXPECT_EQ(f.dialogs.messages, std::vector<std::string>{"保存失败：服务器、用户名和密码不能含有换行"});
    for (const char *key : {"本地mysql服务器", "本地mysql用户名", "本地mysql密码"})
        EXPECT_EQ(f.setting("本地mysql配置", key), "old") << key;
}

// A link planted in place of the file, to a file of another user (root
// runs the tests): 保存配置 says 保存失败 and the file keeps its contents,
// its owner and its mode.
TEST_F(SettingsTest, ASaveThroughAPlantedLinkIsRefused)
{
    const std::string victim = f.dir.path().toStdString() + "/victim.ini";
    {
        QFile file(QString::fromStdString(victim));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[a]\nk=1\n");
    }
    ASSERT_EQ(chmod(victim.c_str(), 0644), 0);
    if (geteuid() == 0) ASSERT_EQ(chown(victim.c_str(), 65534, 65534), 0);
    ASSERT_EQ(unlink(configPath().c_str()), 0);
    ASSERT_EQ(symlink(victim.c_str(), configPath().c_str()), 0);
    struct stat before;
    ASSERT_EQ(stat(victim.c_str(), &before), 0);

    open([&](SettingsWindow &w) {
        QTest::keyClicks(w.passwordBox, "secret");
        QTest::mouseClick(w.saveButton, Qt::LeftButton);
    });
    EXPECT_EQ(f.dialogs.messages, std::vector<std::string>{"保存失败"});
    QFile file(QString::fromStdString(victim));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), "[a]\nk=1\n");
    struct stat after;
    ASSERT_EQ(stat(victim.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

TEST_F(SettingsTest, AStoreThatFailsIsReported)
{
    ScratchDatabase db("sf");
    // The configuration path is taken by a directory: nothing can be written.
    const QString path = QString::fromStdString(configPath());
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_FALSE(writeSetting("a", "b", "c"));

    open([&](SettingsWindow &w) {
        QTest::keyClicks(w.userBox, "root");
        QTest::mouseClick(w.saveButton, Qt::LeftButton);
        EXPECT_EQ(f.dialogs.messages, std::vector<std::string>{"保存失败"});

        w.tabs->selectTab(0);
        const int row = rowOf(*w.databaseList, db.name());
        ASSERT_GE(row, 0);
        clickCheck(*w.databaseList, row);
        QTest::mouseClick(w.hideButton, Qt::LeftButton);
        EXPECT_EQ(f.dialogs.messages, (std::vector<std::string>{"保存失败", "保存失败"}));
        // The tree still follows the choice for this run.
        EXPECT_EQ(f.child(0, db.name()), -1);
    });
}

} // namespace
} // namespace morvane::test
