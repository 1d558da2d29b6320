// The schema tree against the sandbox server: start-up, loading, hiding,
// double-clicks and the choice of pop-up menu, driven by real clicks.
#include "support/WindowFixture.h"

#include "schema/SchemaTree.h"
#include "settings/SettingsWindow.h"
#include "ui/ListView.h"
#include "ui/TabControl.h"
#include "ui/Widgets.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cctype>

namespace morvane::test {
namespace {

// Connection settings that log in: the server is left empty, the user is root and the password is
// empty, with CRLF line ends as in a saved file. The start-up test expects the tree to fill with
// these.
const char *const kWorkingIni =
    "[本地mysql配置]\r\n本地mysql服务器=\r\n本地mysql用户名=root\r\n本地mysql密码=\r\n";
// The same section, but it points at the local address with a user the server does not have, so
// start-up must show the user-or-password failure and offer the settings window.
const char *const kFailingIni =
    "[本地mysql配置]\r\n本地mysql服务器=127.0.0.1\r\n本地mysql用户名=no_such_user_h4\r\n本地mysql密码=x\r\n";

// Upper-cased copy, used to show that the hidden list compares letter case: "mydb" becomes "MYDB",
// which no longer matches.
std::string upper(std::string s)
{
    // The lambda takes unsigned char because std::toupper is undefined for negative values other
    // than EOF, and bytes above 127 are negative where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

// Linear, exact and case-sensitive search.
bool contains(const std::vector<std::string> &names, const std::string &name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// One start-up configuration and what it must lead to. messages lists the message boxes in the
// order they appear, and treeFilled says whether databases end up under the root.
struct StartupCase {
    const char *label;
    const char *ini;
    bool testInSettings; // press 测试连接 with working data in the settings window
    std::vector<std::string> messages;
    bool treeFilled;
};

// Holds no state of its own. Each case builds its own scratch database and window.
class StartupTest : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupTest, ConnectsOrOffersTheSettingsWindow)
{
    const StartupCase &c = GetParam();
    // Made before start-up, so the tree loaded at start-up must already list it when the
    // connection works.
    ScratchDatabase db("st");
    WindowFixture f(c.ini);
    bool sawSettings = false;
    // Runs when a modal dialog opens and requires the settings window. A failed ASSERT here only
    // leaves the lambda, so sawSettings stays false and the later check on it fails too.
    f.dialogs.modalScripts.push_back([&](QDialog &w) {
        auto *settings = dynamic_cast<SettingsWindow *>(&w);
        ASSERT_NE(settings, nullptr);
        sawSettings = true;
        // Opened while start-up waits: the main window is not shown yet.
        EXPECT_FALSE(f.window->isVisible());
        // With working data typed in, pressing the test button shows the success message, the
        // second expected message, and start-up then goes on to fill the tree.
        if (c.testInSettings) {
            QTest::keyClicks(settings->userBox, "root");
            QTest::mouseClick(settings->testButton, Qt::LeftButton);
        }
    });
    f.start();

    EXPECT_EQ(f.dialogs.messages, c.messages);
    // The settings window opens exactly when a message was shown, which for these cases means only
    // when the first connection failed.
    EXPECT_EQ(sawSettings, !c.messages.empty());
    // These hold whether or not the connection worked: the third workspace tab, and a root item
    // reading localhost with image 3, expanded.
    EXPECT_EQ(f.window->workspaceTabs->currentTab(), 2);
    EXPECT_EQ(f.text(0), "localhost");
    EXPECT_EQ(f.tree().treeImage(0), 3);
    EXPECT_TRUE(f.tree().treeIsExpanded(0));
    const auto dbs = f.children(0);
    EXPECT_EQ(contains(dbs, db.name()), c.treeFilled);
    EXPECT_EQ(contains(dbs, "mysql"), c.treeFilled);
    // A connection handle is kept only when some login worked.
    EXPECT_EQ(appState().connection != 0, c.treeFilled);
    if (c.treeFilled) {
        // A freshly listed database has image 0, selected image 4 and item value 0. The
        // double-click tests show value 1 and image 2 once its tables are loaded.
        const int item = f.child(0, db.name());
        EXPECT_EQ(f.tree().treeImage(item), 0);
        EXPECT_EQ(f.tree().treeSelectedImage(item), 4);
        EXPECT_EQ(f.tree().treeItemValue(item), 0);
    } else {
        // After a failed start-up the root has no children at all, not even the system databases.
        EXPECT_TRUE(dbs.empty());
    }
}

// The labels become the test names. emptyKeys gives no settings at all and still connects.
// failingClosedUnchanged closes the settings window without testing, so only the failure is shown
// and the tree stays empty.
INSTANTIATE_TEST_SUITE_P(
    Configurations, StartupTest,
    ::testing::Values(
        StartupCase{"working", kWorkingIni, false, {}, true}, StartupCase{"emptyKeys", "", false, {}, true},
        StartupCase{"failingClosedUnchanged", kFailingIni, false, {"mysql连接失败\n用户名或密码错误"}, false},
        StartupCase{
            "failingThenTested", kFailingIni, true, {"mysql连接失败\n用户名或密码错误", "连接成功"}, true}),
    [](const auto &info) { return std::string(info.param.label); });

// A database is hidden when its name followed by "|" occurs anywhere in the list. For example,
// with list "mydb|" the name "db" gives "db|", which occurs inside "mydb|", so it is hidden.
// "shop" in "shops|" is not, because "shop|" does not occur. A list without bars hides nothing.
TEST(HiddenDatabases, SubstringRuleOnNamePlusBar)
{
    // hidden_ is the expected result. The underscore keeps it apart from the list field.
    struct Case {
        const char *hidden;
        const char *name;
        bool hidden_;
    } cases[] = {
        {"", "shop", false},         {"shop|", "shop", true},   {"mydb|", "db", true},
        {"mydb|", "mydb", true},     {"MyDB|", "mydb", false},  {"shop", "shop", false},
        {"a|shop|b|", "shop", true}, {"shops|", "shop", false}, {"xshop|", "shop", true},
        {"测试库|", "测试库", true}, {"测试库|", "试库", true},
    };
    // Both strings go through GBK first, as the program compares them. The streamed text names the
    // failing case.
    for (const Case &c : cases)
        EXPECT_EQ(isHiddenDatabase(utf8ToGbk(c.hidden), utf8ToGbk(c.name)), c.hidden_)
            << "hidden=" << c.hidden << " name=" << c.name;
}

// The same substring rule, applied through a whole start-up that reads the list from the settings
// file.
TEST(SchemaTree, HiddenListLeavesOutNamesItContains)
{
    ScratchDatabase base("hd");
    // "my" plus the base name, so "base|" occurs inside "mybase|" and hiding the longer name also
    // hides base.
    const auto longer = ScratchDatabase::named("my" + base.name());
    ScratchDatabase other("hd");

    struct Case {
        std::string hidden;
        bool baseShown, longerShown, otherShown;
    } cases[] = {
        {"", true, true, true},
        {longer.name() + "|", false, false, true}, // base| occurs inside mybase|
        {base.name() + "|", false, true, true},
        {upper(longer.name()) + "|", true, true, true}, // letter case counts
        {other.name() + "|" + base.name() + "|", false, true, false},
    };
    // A fresh window per case, so each start-up reads only its own settings text.
    for (const Case &c : cases) {
        WindowFixture f("[软件设置]\r\n隐藏库=" + c.hidden + "\r\n");
        f.start();
        const auto dbs = f.children(0);
        EXPECT_EQ(contains(dbs, base.name()), c.baseShown) << c.hidden;
        EXPECT_EQ(contains(dbs, longer.name()), c.longerShown) << c.hidden;
        EXPECT_EQ(contains(dbs, other.name()), c.otherShown) << c.hidden;
        // No case lists mysql, so it is always shown.
        EXPECT_TRUE(contains(dbs, "mysql")) << c.hidden;
    }
}

// Each test starts the window with the fixture's default settings. f is built before SetUp runs.
class TreeFixture : public ::testing::Test {
protected:
    void SetUp() override { f.start(); }
    WindowFixture f;
};

TEST_F(TreeFixture, DoubleClickLoadsTablesOnce)
{
    ScratchDatabase db("dc");
    ScratchDatabase empty("dc");
    // The dash forces the name to be backquoted in SQL.
    ScratchDatabase quoted("my-db");
    adminExec("create table " + db.name() + ".beta (id int)");
    adminExec("create table " + db.name() + ".alpha (id int)");
    adminExec("create table " + quotedName(quoted.name()) + ".`order` (id int)");
    // Rebuilds the tree with no hidden list, so the databases made after start-up appear.
    populateSchemaTree(*f.window, {});

    struct Case {
        std::string database;
        std::vector<std::string> tables;
    } cases[] = {
        {db.name(), {"alpha", "beta"}},
        {empty.name(), {}},
        {quoted.name(), {"order"}}, // selected raw, read from Tables_in_my-db...
    };
    for (const Case &c : cases) {
        const int item = f.child(0, c.database);
        ASSERT_GE(item, 0) << c.database;
        // Taken before loading, to show that exactly the tables were added and nothing else.
        const int before = f.tree().treeItemCount();
        f.doubleClick(item);
        EXPECT_EQ(f.tree().treeCurrentItem(), item);
        EXPECT_EQ(f.children(item), c.tables) << c.database;
        // Value 1 and image 2 mark the database as loaded, while the selected image stays 4.
        EXPECT_EQ(f.tree().treeItemValue(item), 1);
        EXPECT_EQ(f.tree().treeImage(item), 2);
        EXPECT_EQ(f.tree().treeSelectedImage(item), 4);
        // Expected alphabetically, alpha before beta, although beta was created first.
        EXPECT_EQ(f.tree().treeItemCount(), before + static_cast<int>(c.tables.size()));
        for (const std::string &t : c.tables) {
            const int table = f.child(item, t);
            // Table items use image 1 in both states and keep value 0.
            EXPECT_EQ(f.tree().treeImage(table), 1);
            EXPECT_EQ(f.tree().treeSelectedImage(table), 1);
            EXPECT_EQ(f.tree().treeItemValue(table), 0);
        }

        // A second double-click adds nothing, even after a new table appeared.
        adminExec("create table " + quotedName(c.database) + ".gamma (id int)");
        f.doubleClick(item);
        EXPECT_EQ(f.children(item), c.tables) << c.database;
        EXPECT_TRUE(f.dialogs.messages.empty());
    }
}

// The first double-click loads the tables and expands the item. Later ones only collapse or expand
// it.
TEST_F(TreeFixture, OneDoubleClickShowsTheTablesThenTheTreeToggles)
{
    ScratchDatabase db("ex");
    adminExec("create table " + db.name() + ".a (id int)");
    adminExec("create table " + db.name() + ".b (id int)");
    populateSchemaTree(*f.window, {});
    const int item = f.child(0, db.name());
    ASSERT_GE(item, 0);
    EXPECT_FALSE(f.tree().treeIsExpanded(item));

    f.doubleClick(item);
    ASSERT_EQ(f.children(item), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(f.tree().treeIsExpanded(item));
    // The tables are on screen, below their database.
    for (const char *t : {"a", "b"}) {
        // A rect is valid only while the item is visible, and it lies lower than the database's
        // rect.
        const QRect rect = f.tree().treeItemRect(f.child(item, t));
        EXPECT_TRUE(rect.isValid()) << t;
        EXPECT_GT(rect.top(), f.tree().treeItemRect(item).top()) << t;
    }

    // From then on a double-click toggles, as the tree itself does.
    f.doubleClick(item);
    EXPECT_FALSE(f.tree().treeIsExpanded(item));
    // Collapsed, so the child has no valid rect.
    EXPECT_FALSE(f.tree().treeItemRect(f.child(item, "a")).isValid());
    f.doubleClick(item);
    EXPECT_TRUE(f.tree().treeIsExpanded(item));
    EXPECT_EQ(f.children(item), (std::vector<std::string>{"a", "b"}));
}

// The root keeps value 0, yet double-clicking it loads nothing.
TEST_F(TreeFixture, DoubleClickOnRootDoesNothing)
{
    const int before = f.tree().treeItemCount();
    f.doubleClick(0);
    EXPECT_EQ(f.tree().treeItemCount(), before);
    EXPECT_EQ(f.tree().treeItemValue(0), 0);
    EXPECT_EQ(f.tree().treeImage(0), 3);
    EXPECT_TRUE(f.dialogs.messages.empty());
}

TEST_F(TreeFixture, DoubleClickOnTableOpensIt)
{
    ScratchDatabase db("ot");
    adminExec("create table " + db.name() + ".goods (id int primary key, name varchar(20))");
    populateSchemaTree(*f.window, {});
    const int dbItem = f.child(0, db.name());
    f.doubleClick(dbItem);
    const int table = f.child(dbItem, "goods");
    // Children come after their parent in item order.
    ASSERT_GT(table, dbItem);
    f.doubleClick(table);
    EXPECT_EQ(gbkToUtf8(getText(f.window->tableLabel)), db.name() + ".goods");
    // goods has two columns, id and name, so two rows.
    EXPECT_EQ(f.window->structureList->listRowCount(), 2); // one row per column
}

// The load uses the item's current text, not the name it was made with, so the decoy's item lists
// the real database's table.
TEST_F(TreeFixture, RenamedItemIsTakenAsTheName)
{
    ScratchDatabase real("rn");
    adminExec("create table " + real.name() + ".renamed_t (id int)");
    ScratchDatabase decoy("rn");
    populateSchemaTree(*f.window, {});
    const int item = f.child(0, decoy.name());
    f.tree().treeSetItemText(item, utf8ToGbk(real.name()));
    f.doubleClick(item);
    EXPECT_EQ(f.children(item), std::vector<std::string>{"renamed_t"});
}

TEST_F(TreeFixture, ADatabaseThatCannotBeSelectedLoadsNoTables)
{
    // Loaded first, so it is the connection's default database when the
    // second one turns out to be gone.
    ScratchDatabase loaded("ns");
    adminExec("create table " + loaded.name() + ".one (id int)");
    adminExec("create table " + loaded.name() + ".two (id int)");
    // Held by pointer so that reset() can drop the database halfway through the test.
    auto gone = std::make_unique<ScratchDatabase>("ns");
    const std::string goneName = gone->name();
    populateSchemaTree(*f.window, {});
    const int first = f.child(0, loaded.name());
    f.doubleClick(first);
    ASSERT_EQ(f.children(first), (std::vector<std::string>{"one", "two"}));

    gone.reset(); // dropped behind the tree's back
    const int item = f.child(0, goneName);
    ASSERT_GE(item, 0);
    const int before = f.tree().treeItemCount();
    f.doubleClick(item);
    // Had the failed select been ignored, the default database's one and two would be listed here.
    // The item is still marked loaded, with value 1 and image 2.
    EXPECT_TRUE(f.children(item).empty());
    EXPECT_EQ(f.tree().treeItemCount(), before);
    EXPECT_EQ(f.tree().treeItemValue(item), 1);
    EXPECT_EQ(f.tree().treeImage(item), 2);
}

// A database item gets the database menu. A table item gets the table menu, and so does the root,
// but there its three table actions are disabled.
TEST_F(TreeFixture, RightPressChoosesTheMenu)
{
    ScratchDatabase db("rp");
    adminExec("create table " + db.name() + ".t (id int)");
    populateSchemaTree(*f.window, {});
    const int dbItem = f.child(0, db.name());
    f.doubleClick(dbItem);
    const int table = f.child(dbItem, "t");
    MainWindow &w = *f.window;

    struct Case {
        const char *what;
        int item;
        QMenu *menu;
        QMenu *other;
        bool tableItemsEnabled;
    } cases[] = {
        {"database", dbItem, w.databaseMenu, w.tableMenu, true},
        {"table", table, w.tableMenu, w.databaseMenu, true},
        {"root", 0, w.tableMenu, w.databaseMenu, false},
    };
    for (const Case &c : cases) {
        f.rightPress(c.item);
        EXPECT_EQ(f.tree().treeCurrentItem(), c.item) << c.what;
        EXPECT_TRUE(c.menu->isVisible()) << c.what;
        EXPECT_FALSE(c.other->isVisible()) << c.what;
        // Shown at the pointer plus three pixels.
        EXPECT_EQ(c.menu->pos(), QCursor::pos() + QPoint(3, 3)) << c.what;
        if (c.menu == w.tableMenu) {
            for (QAction *a : {w.newTableAction, w.dropTableAction, w.truncateTableAction})
                EXPECT_EQ(a->isEnabled(), c.tableItemsEnabled) << c.what;
        }
        // rightPress leaves the menu open, so it is hidden before the next case checks that only
        // its own menu shows.
        c.menu->hide();
    }

    // Over empty space: no menu, the current item stays.
    f.tree().treeSetCurrentItem(table);
    // Collapsing leaves the lower part of the viewport empty, so a press 3 pixels above its bottom
    // edge at x=5 hits no item.
    f.tree().collapseAll();
    QTest::mousePress(f.tree().viewport(), Qt::RightButton, {}, QPoint(5, f.tree().viewport()->height() - 3));
    EXPECT_FALSE(w.tableMenu->isVisible());
    EXPECT_FALSE(w.databaseMenu->isVisible());
    EXPECT_EQ(f.tree().treeCurrentItem(), table);
}

} // namespace
} // namespace morvane::test
