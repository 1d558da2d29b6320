// The table workspace on the real main window against the sandbox server,
// driven by real clicks: opening a table from the tree, sorting by header
// clicks, column widths across a restart, cell editing, the column editor
// and the query button.
#include "support/WindowFixture.h"

#include "db/Connection.h"
#include "schema/SchemaTree.h"
#include "ui/ListModel.h"
#include "ui/ListView.h"
#include "ui/TabControl.h"
#include "ui/Widgets.h"
#include "workspace/CellEditText.h"
#include "workspace/DataGrid.h"
#include "workspace/TableView.h"

#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextCursor>
#include <algorithm>

namespace morvane::test {
namespace {

// Configuration text for the window fixture: one section naming the local server, user and
// password, with each line ending in CRLF.
const char *const kIni = "[本地mysql配置]\r\n本地mysql服务器=\r\n本地mysql用户名=root\r\n本地mysql密码=\r\n";

// Grid and widget text is GBK; u8 turns it into UTF-8 so it compares with the literals in these
// tests.
std::string u8(const Text &gbk)
{
    return gbkToUtf8(gbk);
}

// Runs a statement on the admin connection rather than the program's own, so setup and checks do
// not go through the window's session.
void exec(const std::string &utf8)
{
    adminExec(utf8ToGbk(utf8));
}

// Returns the first value of a query's answer on the admin connection, as UTF-8.
std::string value(const std::string &utf8)
{
    return gbkToUtf8(adminQueryValue(utf8ToGbk(utf8)));
}

// Column `column` of the first row of a query on the admin connection.
std::string valueAt(const std::string &utf8, unsigned column)
{
    MYSQL *m = admin();
    const Text sql = utf8ToGbk(utf8);
    std::string out;
    // A failed query is reported, but the helper goes on and returns an empty string.
    EXPECT_EQ(mysql_real_query(m, sql.data(), sql.size()), 0) << mysql_error(m);
    if (MYSQL_RES *res = mysql_store_result(m)) {
        // A missing row, a column past the end or a NULL value all leave out empty; the length
        // from mysql_fetch_lengths keeps zero bytes inside the value.
        if (MYSQL_ROW row = mysql_fetch_row(res); row && column < mysql_num_fields(res) && row[column])
            out.assign(row[column], mysql_fetch_lengths(res)[column]);
        mysql_free_result(res);
    }
    return gbkToUtf8(out);
}

// Each test gets its own scratch database holding goods, and a fresh main window started over
// kIni.
class Workspace : public ::testing::Test {
protected:
    void SetUp() override
    {
        // utf8mb4 as the database default lets the Chinese values, and the text of tables made
        // later, be stored as written.
        exec("alter database " + db.name() + " character set utf8mb4");
        // id is the primary key, and name has a unique key and is NOT NULL. note alone allows
        // NULL. The comments on name and note show up in the structure list.
        exec("create table " + db.name() +
             ".goods (id int not null auto_increment primary key, name varchar(20) not null default '' "
             "comment '名称', price decimal(10,2) not null default 0, note varchar(20) default null "
             "comment '备注', unique key uk_name (name)) engine=InnoDB");
        exec("insert into " + db.name() +
             ".goods values (1, '苹果', 5.50, '山东'), (2, 'Coffee', 32.00, null), (3, '香蕉', 3.20, 'x')");
        // The window starts after the table exists, so its schema tree already lists goods; tables
        // made later in a test need populateSchemaTree before they can be opened.
        f.start();
    }

    ListView &grid() const { return *f.window->dataGrid; }
    MainWindow &w() const { return *f.window; }

    // Double-clicks the database under the tree's root to list its tables, then double-clicks the
    // table. An ASSERT here ends only this helper, not the calling test.
    void open(const std::string &database, const std::string &table)
    {
        const int dbItem = f.child(0, database);
        ASSERT_GE(dbItem, 0) << database;
        f.doubleClick(dbItem);
        const int tableItem = f.child(dbItem, table);
        ASSERT_GE(tableItem, 0) << table;
        f.doubleClick(tableItem);
    }

    void clickHeader(int column)
    {
        QHeaderView *header = grid().horizontalHeader();
        // The click point is the middle of the section in viewport coordinates, so a scrolled
        // header still gets the right column.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    void pressCell(int row, int column)
    {
        // Scrolling first keeps the cell's centre inside the viewport; otherwise the click would
        // land on another cell or on none.
        grid().scrollTo(grid().model()->index(row, column));
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, grid().listCellCenter(row, column));
    }

    // A right press on the cell, then the pop-up menu's item `item`.
    void menuItem(int row, int column, const char *item)
    {
        grid().scrollTo(grid().model()->index(row, column));
        const QPoint at = grid().listCellCenter(row, column);
        // The press alone opens the pop-up. The item is found by its text, then the menu is
        // closed, the release sent and the action triggered directly rather than clicked.
        QTest::mousePress(grid().viewport(), Qt::RightButton, {}, at);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu) << item;
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == QString::fromUtf8(item)) chosen = action;
        ASSERT_TRUE(chosen) << item;
        menu->close();
        QTest::mouseRelease(grid().viewport(), Qt::RightButton, {}, at);
        chosen->trigger();
    }

    std::vector<std::string> gridColumn(int column) const
    {
        std::vector<std::string> cells;
        // Reads every row of one grid column as UTF-8; column 0 is the row-number column 序.
        for (int r = 0; r < grid().listRowCount(); ++r)
            cells.push_back(u8(grid().listCell(r, column)));
        return cells;
    }

    std::string console() const { return u8(getText(w().sqlConsole)); }

    // Members are built in declaration order, so the scratch database exists before the window
    // fixture starts, and the window is destroyed before the database.
    ScratchDatabase db{"ws"};
    WindowFixture f{kIni};
};

TEST_F(Workspace, DoubleClickOpensTheTable)
{
    open(db.name(), "goods");
    const std::string q = db.name() + ".goods";
    EXPECT_EQ(u8(getText(w().tableLabel)), q);
    // Opening writes a plain select limited to 100 rows into the query box and runs it.
    EXPECT_EQ(u8(getText(w().queryBox)), "select * from " + q + " limit 100");

    ListView &s = *w().structureList;
    ASSERT_EQ(s.listRowCount(), 4);
    // The structure columns are position, name, type, key, default, extra and comment.
    const std::vector<std::vector<std::string>> structure = {
        {"1", "id", "int(11)", "PRI", "", "auto_increment", ""},
        {"2", "name", "varchar(20)", "UNI", "''", "", "名称"},
        {"3", "price", "decimal(10,2)", "", "0.00", "", ""},
        {"4", "note", "varchar(20)", "", "NULL", "", "备注"},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 7; ++c) {
            // Servers differ in how they write defaults; the others must match.
            if (c == 4) continue;
            EXPECT_EQ(u8(s.listCell(r, c)), structure[std::size_t(r)][std::size_t(c)]) << r << "," << c;
        }
    // The after-column combo lists the table's columns with none chosen.
    EXPECT_EQ(w().afterColumnCombo->count(), 4);
    EXPECT_EQ(w().afterColumnCombo->itemText(3), "note");
    EXPECT_EQ(w().afterColumnCombo->currentIndex(), -1);

    // 序 at 50 pixels, then 12 pixels per byte of each name.
    ASSERT_EQ(grid().listColumnCount(), 5);
    // Traced: id is 2 bytes and gives 24, name is 4 and gives 48, price is 5 and gives 60, note is
    // 4 and gives 48.
    const int widths[] = {50, 24, 48, 60, 48};
    const char *titles[] = {"序", "id", "name", "price", "note"};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(u8(grid().listColumnTitle(c)), titles[c]);
        EXPECT_EQ(grid().listColumnWidth(c), widths[c]);
    }
    EXPECT_EQ(gridColumn(0), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(gridColumn(2), (std::vector<std::string>{"苹果", "Coffee", "香蕉"}));
    EXPECT_EQ(gridColumn(4), (std::vector<std::string>{"山东", "", "x"})); // NULL shows empty

    // Column 1 of show create table is the statement as the server wrote it.
    const Text create = utf8ToGbk(valueAt("show create table " + q, 1));
    ASSERT_FALSE(create.empty());
    // The box reads back exactly what was written into it, one line break
    // per line of the server's statement and no blank lines.
    const Text shown = formatCreateStatement(create);
    EXPECT_EQ(getText(w().createStatementBox), shown);
    EXPECT_NE(findText(getText(w().createStatementBox), "(\r\n"), -1);
    EXPECT_EQ(findText(getText(w().createStatementBox), "\r\n\r\n"), -1);
    // The block count equals the server statement's line feeds plus one, so each server line is
    // exactly one line in the box.
    EXPECT_EQ(w().createStatementBox->blockCount(), int(std::count(create.begin(), create.end(), '\n')) + 1);

    // A second click leaves the text stripped: the button removes backquotes and does not put them
    // back.
    QTest::mouseClick(w().stripBackquotesButton, Qt::LeftButton);
    EXPECT_EQ(getText(w().createStatementBox), replaceText(shown, "`", ""));
    QTest::mouseClick(w().stripBackquotesButton, Qt::LeftButton);
    EXPECT_EQ(getText(w().createStatementBox), replaceText(shown, "`", ""));
}

TEST_F(Workspace, OpeningShowsTheFirstHundredRows)
{
    exec("create table " + db.name() + ".h (id int primary key, a varchar(20), b int)");
    // 500 rows with id 1 to 500, a as 行 followed by the number, and b as seven times the number.
    // The table is new, so the tree is filled again before opening.
    exec("insert into " + db.name() + ".h select seq, concat('行', seq), seq * 7 from " + db.name() +
         ".seq_1_to_500");
    populateSchemaTree(w(), "");
    open(db.name(), "h");
    // Only the first 100 rows arrive: row 99 is id 100, so a is 行100 and b is 700.
    ASSERT_EQ(grid().listRowCount(), 100);
    EXPECT_EQ(u8(grid().listCell(99, 0)), "100");
    EXPECT_EQ(u8(grid().listCell(99, 2)), "行100");
    EXPECT_EQ(u8(grid().listCell(99, 3)), "700");
}

TEST_F(Workspace, HeaderClicksSort)
{
    open(db.name(), "goods");
    const std::string from = "select * from " + db.name() + ".goods ";
    // The sort direction flips with each sorting click, whatever the column: price desc, then name
    // ASC, name desc, and id ASC.
    clickHeader(3); // price
    EXPECT_EQ(u8(getText(w().queryBox)), from + "ORDER BY price desc limit 100");
    // Prices descend 32.00, 5.50, 3.20, so the ids come 2, 1, 3, while 序 still numbers the rows 1
    // to 3.
    EXPECT_EQ(gridColumn(1), (std::vector<std::string>{"2", "1", "3"}));
    EXPECT_EQ(gridColumn(0), (std::vector<std::string>{"1", "2", "3"}));
    clickHeader(2); // name
    EXPECT_EQ(u8(getText(w().queryBox)), from + "ORDER BY name ASC limit 100");
    clickHeader(2);
    EXPECT_EQ(u8(getText(w().queryBox)), from + "ORDER BY name desc limit 100");
    clickHeader(1);
    EXPECT_EQ(gridColumn(1), (std::vector<std::string>{"1", "2", "3"}));

    // 序 only numbers the rows: a click on it changes nothing.
    clickHeader(0);
    EXPECT_EQ(u8(getText(w().queryBox)), from + "ORDER BY id ASC limit 100");
    EXPECT_EQ(gridColumn(1), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(grid().listColumnCount(), 5);

    // Opening again drops the sort clause.
    open(db.name(), "goods");
    EXPECT_EQ(u8(getText(w().queryBox)), from + "limit 100");
    EXPECT_EQ(grid().listRowCount(), 3);
}

TEST_F(Workspace, NamesThatNeedQuotingOpenAndSort)
{
    // The database name holds a hyphen, and the table and two of its columns are reserved words,
    // so each must be backquoted to be used at all.
    const auto odd = ScratchDatabase::named("my-db_" + uniqueName("q"));
    exec("alter database `" + odd.name() + "` character set utf8mb4");
    exec("create table `" + odd.name() + "`.`order` (id int primary key, `group` int, `select` varchar(10))");
    exec("insert into `" + odd.name() + "`.`order` values (1, 10, 'a'), (2, 30, 'b'), (3, 20, 'c')");
    populateSchemaTree(w(), "");
    open(odd.name(), "order");

    // The label shows the names bare, while the query box quotes both.
    EXPECT_EQ(u8(getText(w().tableLabel)), odd.name() + ".order");
    const std::string from = "select * from `" + odd.name() + "`.`order` ";
    EXPECT_EQ(u8(getText(w().queryBox)), from + "limit 100");
    EXPECT_EQ(w().structureList->listRowCount(), 3);
    EXPECT_EQ(gridColumn(3), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_NE(findText(getText(w().createStatementBox), "CREATE TABLE"), -1);

    clickHeader(2); // group
    EXPECT_EQ(u8(getText(w().queryBox)), from + "ORDER BY `group` desc limit 100");
    // group descends 30, 20, 10, so the ids come 2, 3, 1.
    EXPECT_EQ(gridColumn(1), (std::vector<std::string>{"2", "3", "1"}));

    // A cell edit on it reaches the right row.
    pressCell(0, 3);
    // After the sort, row 0 is id 2, and the template backquotes both the table and the column
    // select.
    EXPECT_EQ(u8(getText(w().updateTemplateBox)),
              "update `" + odd.name() + "`.`order` set `select`='[编辑框内容]' where id=2");
    setText(w().sqlConsole, "zz");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(value("select `select` from `" + odd.name() + "`.`order` where id=2"), "zz");

    // And the column editor adds a column with a reserved name after one.
    setText(w().columnNameBox, "key");
    setText(w().columnTypeBox, "INT(10)");
    setText(w().defaultBox, "0");
    setText(w().commentBox, "");
    // Index 1 of the combo is group, so key lands third, right after it.
    w().afterColumnCombo->setCurrentIndex(1); // group
    QTest::mouseClick(w().addColumnButton, Qt::LeftButton);
    EXPECT_NE(console().find("执行成功！"), std::string::npos) << console();
    EXPECT_EQ(value("select ordinal_position from information_schema.columns where table_schema='" +
                    odd.name() + "' and table_name='order' and column_name='key'"),
              "3");
}

TEST_F(Workspace, ColumnWidthsComeBackAfterARestart)
{
    open(db.name(), "goods");
    grid().listSetColumnWidth(1, 96);
    grid().listSetColumnWidth(2, 120);
    QTest::mouseClick(w().saveWidthsButton, Qt::LeftButton);
    // The widths of all five columns are saved joined by |, under a key made of database and
    // table.
    EXPECT_EQ(f.setting("列宽配置", (db.name() + ".goods").c_str()), "50|96|120|60|48");

    // A new program run over the same configuration.
    f.window.reset();
    // The window is destroyed and the shared state reset before starting again, so the widths can
    // come back only from the configuration.
    resetAppState();
    f.start();
    open(db.name(), "goods");
    const int widths[] = {50, 96, 120, 60, 48};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(grid().listColumnWidth(c), widths[c]) << c;

    // A column added later keeps 12 pixels per byte; pieces beyond the last
    // column do nothing, one that is no number hides its column.
    exec("alter table " + db.name() + ".goods add column weight int");
    // Three pieces for six columns. 50 goes to 序. x is no number and hides id. 70.9 is cut to 70
    // for name. The new column weight, 6 bytes, gets 72.
    ASSERT_TRUE(writeSetting("列宽配置"_gbk, utf8ToGbk(db.name() + ".goods"), "50|x|70.9"));
    open(db.name(), "goods");
    EXPECT_EQ(grid().listColumnWidth(0), 50);
    EXPECT_EQ(grid().listColumnWidth(1), 0);
    EXPECT_EQ(grid().listColumnWidth(2), 70);
    EXPECT_EQ(grid().listColumnWidth(5), 72);
}

TEST_F(Workspace, CellEditStoresTheConsoleText)
{
    open(db.name(), "goods");
    // Row 1 is id 2; its price loads into the console as shown, and the template names the column
    // and the id.
    pressCell(1, 3); // price of id 2
    EXPECT_EQ(console(), "32.00");
    const std::string q = db.name() + ".goods";
    EXPECT_EQ(u8(getText(w().updateTemplateBox)), "update " + q + " set price='[编辑框内容]' where id=2");
    EXPECT_EQ(appState().clickedCellRow, 1);
    EXPECT_EQ(appState().clickedCellColumn, 3);
    EXPECT_EQ(grid().listCurrentRow(), 1);

    setText(w().sqlConsole, "13");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    // The console's 13 replaces the placeholder; the server stores 13.00 and the grid reads that
    // back, while the console keeps what was typed.
    EXPECT_EQ(value("select price from " + q + " where id=2"), "13.00");
    EXPECT_EQ(u8(grid().listCell(1, 3)), "13.00"); // the row read back as stored
    EXPECT_EQ(console(), "13");

    // A quote in the value is stored as typed and touches nothing else.
    pressCell(0, 2);
    setText(w().sqlConsole, utf8ToGbk("O'Brien', price='0"));
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    // The whole text lands in name and price stays 5.50, so the quotes stayed inside the value
    // instead of ending it.
    EXPECT_EQ(value("select name from " + q + " where id=1"), "O'Brien', price='0");
    EXPECT_EQ(value("select price from " + q + " where id=1"), "5.50");
    EXPECT_EQ(u8(grid().listCell(0, 2)), "O'Brien', price='0");
    EXPECT_EQ(console(), "O'Brien', price='0");
}

TEST_F(Workspace, CellEditRunsATemplateEditedByHand)
{
    open(db.name(), "goods");
    const std::string q = db.name() + ".goods";
    pressCell(2, 2);
    // The placeholder twice: the console text goes into both places.
    setText(w().updateTemplateBox,
            utf8ToGbk("update " + q + " set name='[编辑框内容]', note='[编辑框内容]' where id=3"));
    // One statement puts the console text into both placeholders.
    setText(w().sqlConsole, "both");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(value("select concat(name, '/', note) from " + q + " where id=3"), "both/both");
    EXPECT_EQ(u8(grid().listCell(2, 2)), "both");

    // A template turned into a query: its rows are not left to answer the
    // next statement on the connection.
    setText(w().updateTemplateBox, utf8ToGbk("select '[编辑框内容]'"));
    // The select runs through the update button; the next query still gets its own answer of three
    // rows, including the both written earlier.
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    QTest::mouseClick(w().queryButton, Qt::LeftButton);
    ASSERT_EQ(grid().listRowCount(), 3);
    EXPECT_EQ(gridColumn(2), (std::vector<std::string>{"苹果", "Coffee", "both"}));
}

TEST_F(Workspace, CellEditFindsTheRowByTheIdColumn)
{
    // The first column is not the id, and its values are other rows' ids.
    exec("create table " + db.name() + ".coded (code int, id int primary key, val varchar(10))");
    // The row with code 1 holds id 2 and the row with code 2 holds id 1, so a key read from the
    // wrong column would hit the other row.
    exec("insert into " + db.name() + ".coded values (1, 2, 'a'), (2, 1, 'b')");
    populateSchemaTree(w(), "");
    open(db.name(), "coded");
    int row = 0;
    // Column 1 here is code; the loop finds the row whose code is 1, whatever order the grid
    // shows.
    while (row < grid().listRowCount() && grid().listCell(row, 1) != "1")
        ++row;
    ASSERT_LT(row, 2);
    pressCell(row, 3);
    EXPECT_EQ(u8(getText(w().updateTemplateBox)),
              "update " + db.name() + ".coded set val='[编辑框内容]' where id=2");
    setText(w().sqlConsole, "new");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    // Only the row with code 1, whose id is 2, changed.
    EXPECT_EQ(value("select val from " + db.name() + ".coded where code=1"), "new");
    EXPECT_EQ(value("select val from " + db.name() + ".coded where code=2"), "b");
}

TEST_F(Workspace, CellEditQuotesAnIdThatIsNoNumber)
{
    // A text id goes in quoted, so it can never widen the where clause.
    exec("create table " + db.name() + ".sid (id varchar(20) primary key, v varchar(10))");
    // The text id '1 or 1=1' is a where condition of its own if written unquoted.
    exec("insert into " + db.name() + ".sid values ('1 or 1=1', 'a'), ('k', 'b')");
    populateSchemaTree(w(), "");
    open(db.name(), "sid");
    ASSERT_EQ(u8(grid().listCell(0, 1)), "1 or 1=1");
    pressCell(0, 2);
    EXPECT_EQ(u8(getText(w().updateTemplateBox)),
              "update " + db.name() + ".sid set v='[编辑框内容]' where id='1 or 1=1'");
    setText(w().sqlConsole, "new");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(value("select v from " + db.name() + ".sid where id='k'"), "b");
    // Only that one row changed: k keeps b.
    EXPECT_EQ(value("select v from " + db.name() + ".sid where id='1 or 1=1'"), "new");
}

// Statements that the program's own connection sent, from the server's
// general log (kept in a table while the object lives).
class SentStatements {
public:
    SentStatements()
    {
        // The general log goes to a table and is switched on for the whole server. The program
        // connection's id, read through its own execute, storeResult and readField, later filters
        // the log to that connection's statements. clear() then empties what has been logged so
        // far.
        adminExec("set global log_output='TABLE'");
        adminExec("set global general_log=1");
        const int connection = appState().connection;
        EXPECT_TRUE(execute(connection, "select connection_id()"));
        const int rows = storeResult(connection);
        readField(rows, 0, m_thread);
        freeResult(rows);
        clear();
    }
    // Only general logging is switched off; log_output stays as set.
    ~SentStatements() { adminExec("set global general_log=0"); }
    void clear() { adminExec("truncate table mysql.general_log"); }
    // The updates sent since the last clear(), GBK.
    std::vector<std::string> updates() const
    {
        std::vector<std::string> sent;
        MYSQL *m = admin();
        // Keeps only Query commands that start with update and come from the program's thread,
        // oldest first.
        const std::string sql =
            "select argument from mysql.general_log where command_type='Query' and thread_id=" + m_thread +
            " and argument like 'update%' order by event_time";
        EXPECT_EQ(mysql_real_query(m, sql.data(), sql.size()), 0) << mysql_error(m);
        if (MYSQL_RES *res = mysql_store_result(m)) {
            while (MYSQL_ROW row = mysql_fetch_row(res))
                sent.emplace_back(row[0], mysql_fetch_lengths(res)[0]);
            mysql_free_result(res);
        }
        return sent;
    }

private:
    // The program connection's id, kept as text and spliced into the log query.
    std::string m_thread;
};

TEST_F(Workspace, CellEditNamesTheRowByTheTablesKey)
{
    const std::string d = db.name();
    // No id column: a composite primary key of a number and a text; a table
    // whose only unique key allows NULL; one with a unique NOT NULL key.
    exec("create table " + d +
         ".film_actor (actor_id smallint, film_code varchar(10), note varchar(10), "
         "primary key (actor_id, film_code))");
    exec("insert into " + d + ".film_actor values (1, 'A', 'a'), (1, 'B', 'b'), (2, 'A', 'c')");
    exec("create table " + d + ".dup (id int, code int unique, v varchar(10))");
    exec("insert into " + d + ".dup values (1, 1, 'a'), (1, 2, 'b')");
    exec("create table " + d + ".mail (email varchar(40) not null, v varchar(10), unique key (email))");
    exec("insert into " + d + ".mail values ('a@x', 'a'), ('b@x', 'b')");
    populateSchemaTree(w(), "");
    SentStatements sent;

    // Rows come in primary key order, so row 1 is (1, 'B'). The number goes in bare and the text
    // goes in quoted.
    open(d, "film_actor");
    pressCell(1, 3);
    EXPECT_EQ(u8(getText(w().updateTemplateBox)),
              "update " + d + ".film_actor set note='[编辑框内容]' where actor_id=1 and film_code='B'");
    setText(w().sqlConsole, "z");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    // Exactly one statement was sent, with z in place of the placeholder and both key parts in its
    // where clause.
    EXPECT_EQ(sent.updates(), (std::vector<std::string>{"update " + d +
                                                        ".film_actor set note='z' where actor_id=1 and "
                                                        "film_code='B'"}));
    EXPECT_EQ(value("select group_concat(note order by actor_id, film_code) from " + d + ".film_actor"),
              "a,z,c");
    // A generated template needs no row count, so no question was asked.
    EXPECT_TRUE(f.dialogs.questions.empty());

    // A key column changed: the row is read back by its new key.
    pressCell(1, 2);
    // Column 2 is film_code: B becomes C, a change to the key itself.
    setText(w().sqlConsole, "C");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(value("select note from " + d + ".film_actor where actor_id=1 and film_code='C'"), "z");
    EXPECT_EQ(gridColumn(2), (std::vector<std::string>{"A", "C", "A"}));

    open(d, "mail");
    pressCell(1, 2);
    // mail has no primary key; its unique key on a NOT NULL column names the row.
    EXPECT_EQ(u8(getText(w().updateTemplateBox)),
              "update " + d + ".mail set v='[编辑框内容]' where email='b@x'");

    // No key that names one row: refused with the reason, nothing sent.
    open(d, "dup");
    pressCell(0, 3);
    // Cleared before the click, so any update found afterwards came from it.
    sent.clear();
    setText(w().sqlConsole, "z");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(f.dialogs.messages,
              (std::vector<std::string>{"表 " + d +
                                        ".dup 没有主键，也没有各列都不为空的唯一键，无法只修改这一行"}));
    EXPECT_TRUE(sent.updates().empty());

    // A template edited by hand is the user's: its rows are counted first.
    setText(w().updateTemplateBox, utf8ToGbk("update " + d + ".dup set v='[编辑框内容]' where id=1"));
    // The first yes/no question is answered no; the count of 2 in it shows the rows were counted
    // before anything was sent.
    f.dialogs.yesNoAnswers = {false};
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(f.dialogs.questions, (std::vector<std::string>{"将修改2行，确定吗？"}));
    EXPECT_TRUE(sent.updates().empty());

    // A primary key row deleted meanwhile: the update matches none and says so.
    open(d, "goods");
    pressCell(0, 4);
    // The row is removed behind the grid's back through the admin connection.
    exec("delete from " + d + ".goods where id=1");
    f.dialogs.messages.clear();
    // The console still holds 山东 from the press, so the update sends the same value. One statement
    // goes out, and it matches no row.
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(f.dialogs.messages, (std::vector<std::string>{"没有找到要修改的行"}));
    EXPECT_EQ(sent.updates().size(), 1u);
    EXPECT_EQ(console(), "山东");
}

// Opening another table puts back the design-time template, which names no real table.
TEST_F(Workspace, CellEditDropsItsTemplateWithItsTable)
{
    const std::string d = db.name();
    exec("create table " + d + ".other (k varchar(5) primary key, v varchar(10))");
    exec("insert into " + d + ".other values ('p', 'old')");
    populateSchemaTree(w(), "");
    SentStatements sent;
    open(d, "goods");
    pressCell(0, 4);
    open(d, "other");
    EXPECT_EQ(u8(getText(w().updateTemplateBox)), "update 表名 set 字段名='[编辑框内容]' where id=");
    setText(w().sqlConsole, "new");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    // The design-time template is refused by the server; nothing was
    // prepared on this grid, so no cell changes.
    EXPECT_EQ(f.dialogs.messages.size(), 1u);
    EXPECT_EQ(value("select note from " + d + ".goods where id=1"), "山东");
    EXPECT_EQ(gridColumn(2), (std::vector<std::string>{"old"}));

    // Re-sorting moves the rows: the prepared edit runs as the template box
    // says, and the pressed row is not patched from the old position.
    pressCell(0, 2);
    // Even with one row, whose place cannot move, the grid keeps old while the server now holds
    // newer.
    clickHeader(1);
    setText(w().sqlConsole, "newer");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(value("select v from " + d + ".other where k='p'"), "newer");
    EXPECT_EQ(gridColumn(2), (std::vector<std::string>{"old"}));
}

TEST_F(Workspace, CellEditRefusesAKeyThatLostCharacters)
{
    const std::string d = db.name();
    exec("create table " + d + ".emo (k varchar(4) character set utf8mb4 primary key, v varchar(4))");
    // One key is a literal ? and the other a four-byte character that only utf8mb4 can carry.
    exec("insert into " + d + ".emo values ('?', 'q'), (convert(x'F09F9880' using utf8mb4), 'e')");
    populateSchemaTree(w(), "");
    SentStatements sent;
    const std::string hex = "select hex(group_concat(k, v order by v)) from " + d + ".emo";

    // Over utf8mb4 each key comes through and names its own row.
    open(d, "emo");
    for (int row : {0, 1}) {
        pressCell(row, 2);
        setText(w().sqlConsole, row == 0 ? "1" : "2");
        QTest::mouseClick(w().updateButton, Qt::LeftButton);
    }
    EXPECT_TRUE(f.dialogs.messages.empty());
    const std::string both = value(hex);
    // Which key shows in row 0 depends on the server's ordering, so either pairing of the two keys
    // with the values 1 and 2 is accepted.
    EXPECT_TRUE(both == "3F312CF09F988032" || both == "F09F9880312C3F32") << both;

    // Over gbk the server sends "?" for 😀: that row's key names the "?" row.
    setText(w().sqlConsole, "set names gbk");
    // The statement runs on the program's own connection, so the program's later reads come back
    // in gbk.
    QTest::mouseClick(w().runSqlButton, Qt::LeftButton);
    open(d, "emo");
    sent.clear();
    for (int row : {0, 1}) {
        f.dialogs.messages.clear();
        pressCell(row, 2);
        setText(w().sqlConsole, "x");
        QTest::mouseClick(w().updateButton, Qt::LeftButton);
        // Both rows are refused, the real ? row too, because in gbk the two keys read alike and
        // either could name the other row.
        EXPECT_EQ(f.dialogs.messages, (std::vector<std::string>{
                                          "这一行的键列 k 里有服务器换成了“?”的字符（连接字符集装不下它们），"
                                          "它可能指向另一行，不能在这里修改"}));
    }
    EXPECT_TRUE(sent.updates().empty());
    // Nothing was sent, and the table is as the utf8mb4 edits left it.
    EXPECT_EQ(value(hex), both);
}

TEST_F(Workspace, GridTitlesFollowTheQueryAndEditsGoToTheirColumn)
{
    const std::string d = db.name();
    const std::string q = d + ".goods";
    open(d, "goods");
    // Four answer columns appear under their own names and the alias 价; shout is an expression.
    setText(w().queryBox, utf8ToGbk("select id, note, concat(name, '!') as shout, price as 价 from " + q));
    QTest::mouseClick(w().queryButton, Qt::LeftButton);
    ASSERT_EQ(grid().listColumnCount(), 5);
    std::vector<std::string> titles;
    for (int c = 0; c < 5; ++c)
        titles.push_back(u8(grid().listColumnTitle(c)));
    EXPECT_EQ(titles, (std::vector<std::string>{"序", "id", "note", "shout", "价"}));
    EXPECT_EQ(gridColumn(2), (std::vector<std::string>{"山东", "", "x"}));

    // Under its alias, the value still goes to its own column.
    pressCell(0, 4);
    // Column 4 shows price under 价, and the template still names price.
    EXPECT_EQ(u8(getText(w().updateTemplateBox)), "update " + q + " set price='[编辑框内容]' where id=1");
    // The decimal column takes 1e2 as 100.00, which the grid reads back.
    setText(w().sqlConsole, "1e2");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(value("select concat(price, '/', note) from " + q + " where id=1"), "100.00/山东");
    EXPECT_EQ(u8(grid().listCell(0, 4)), "100.00"); // as the server stored it

    // An expression is no column of the table.
    f.dialogs.messages.clear();
    // Column 3 is shout, which is no column of goods.
    pressCell(0, 3);
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(f.dialogs.messages,
              (std::vector<std::string>{"这一列不是表 " + q + " 的字段，不能在这里修改"}));

    // Without the key in the answer no row can be named.
    setText(w().queryBox, utf8ToGbk("select note from " + q));
    QTest::mouseClick(w().queryButton, Qt::LeftButton);
    f.dialogs.messages.clear();
    // The answer holds only note, so the key id cannot be read from the row.
    pressCell(0, 1);
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(f.dialogs.messages,
              (std::vector<std::string>{"查询结果里没有键列 id，无法确定要修改的是哪一行"}));
}

TEST_F(Workspace, ValuesShowAsStoredAndBitsAreTyped)
{
    const std::string d = db.name();
    exec("create table " + d +
         ".kinds (id int primary key, b bit(8), g point, j json, v varchar(20), "
         "bin varbinary(8), n int)");
    exec("insert into " + d +
         ".kinds values (1, b'00000101', ST_GeomFromText('POINT(1 2.5)'), '{\"a\": [1, \"乗\"]}', 'low', "
         "0x00FF, null)");
    // The trigger rewrites v on every update, so the stored value differs from the typed one.
    exec("create trigger " + d + ".up before update on " + d +
         ".kinds for each row set new.v = upper(new.v)");
    populateSchemaTree(w(), "");
    open(d, "kinds");
    // bit shows as 0x hex, the point as text, json as written, varbinary as hex, and NULL as empty
    // text even though its display text is NULL.
    const std::vector<std::string> row = {"1",      "0x05", "POINT(1 2.5)", "{\"a\": [1, \"乗\"]}", "low",
                                          "0x00FF", ""};
    for (int c = 1; c <= 7; ++c)
        EXPECT_EQ(u8(grid().listCell(0, c)), row[std::size_t(c - 1)]) << c;
    EXPECT_EQ(grid().model()->index(0, 7).data().toString(), "NULL");

    // BIT typed as a number, as bits, as hexadecimal; never as the text "1".
    const struct {
        const char *typed, *stored;
    } bits[] = {{"1", "01"}, {"b'1010'", "0A"}, {"0xFF", "FF"}, {"0", "00"}};
    // Each typed form lands as one byte, and the grid shows 0x followed by the stored hex.
    for (const auto &b : bits) {
        pressCell(0, 2);
        EXPECT_EQ(u8(getText(w().updateTemplateBox)),
                  "update " + d + ".kinds set b='[编辑框内容]' where id=1");
        setText(w().sqlConsole, b.typed);
        QTest::mouseClick(w().updateButton, Qt::LeftButton);
        // lpad keeps the leading zero that hex() drops for small values, so 1 reads 01.
        EXPECT_EQ(value("select lpad(hex(b), 2, '0') from " + d + ".kinds"), b.stored) << b.typed;
        EXPECT_EQ(u8(grid().listCell(0, 2)), std::string("0x") + b.stored);
    }

    // What a trigger made of the value is what the grid shows.
    pressCell(0, 5);
    setText(w().sqlConsole, "quiet");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(value("select v from " + d + ".kinds"), "QUIET");
    EXPECT_EQ(u8(grid().listCell(0, 5)), "QUIET");
    EXPECT_EQ(grid().model()->index(0, 7).data().toString(), "NULL"); // still NULL when read back

    // Geometry and bytes show as something other than their value: refused.
    for (int c : {3, 6}) {
        f.dialogs.messages.clear();
        pressCell(0, c);
        QTest::mouseClick(w().updateButton, Qt::LeftButton);
        ASSERT_EQ(f.dialogs.messages.size(), 1u) << c;
        EXPECT_NE(f.dialogs.messages[0].find("不能在这里修改"), std::string::npos);
    }
    // Neither refused value changed.
    EXPECT_EQ(value("select concat(hex(bin), '/', ST_AsText(g)) from " + d + ".kinds"), "00FF/POINT(1 2.5)");
}

TEST_F(Workspace, EditsUnderStrictAnsiQuotesWithoutBackslashEscapes)
{
    const std::string d = db.name();
    open(d, "goods");
    // The mode is set on the program's connection through the console. In it, backslash is no
    // escape, double quotes quote names, and a value a column cannot take is an error.
    setText(w().sqlConsole, "set sql_mode='NO_BACKSLASH_ESCAPES,ANSI_QUOTES,STRICT_ALL_TABLES'");
    QTest::mouseClick(w().runSqlButton, Qt::LeftButton);
    ASSERT_NE(console().find("执行成功！"), std::string::npos) << console();
    SentStatements sent;
    // Reopened after the log has started, so the log holds only this edit's update.
    open(d, "goods");
    pressCell(1, 2);
    setText(w().sqlConsole, utf8ToGbk("a'b\\\"c\\'"));
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_TRUE(f.dialogs.messages.empty());
    // Single quotes are doubled, while backslashes and double quotes go out as typed, which is how
    // this mode reads a literal.
    EXPECT_EQ(sent.updates(),
              (std::vector<std::string>{"update " + d + ".goods set name='a''b\\\"c\\''' where id=2"}));
    // The hex shows the stored bytes are exactly the typed ones.
    EXPECT_EQ(value("select hex(name) from " + d + ".goods where id=2"), "6127625C22635C27");
    EXPECT_EQ(u8(grid().listCell(1, 2)), "a'b\\\"c\\'");
    // Strict: a value the column cannot take is refused, not cut.
    pressCell(1, 3);
    // abc is not a number, and the decimal price refuses it under strict mode.
    setText(w().sqlConsole, "abc");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(f.dialogs.messages.size(), 1u);
    EXPECT_EQ(value("select price from " + d + ".goods where id=2"), "32.00");
}

TEST_F(Workspace, ViewsOpenWithTheirStatementOrSayWhyNot)
{
    const std::string d = db.name();
    exec("create table " + d + ".base (id int primary key, v varchar(10))");
    exec("insert into " + d + ".base values (1, 'a')");
    exec("create view " + d + ".vw as select id, v from " + d + ".base");
    exec("create table " + d + ".many (id int primary key)");
    exec("insert into " + d + ".many select seq from " + d + ".seq_1_to_300");
    populateSchemaTree(w(), "");

    // The 300 rows fill the grid enough to scroll.
    open(d, "many");
    grid().scrollToBottom();
    ASSERT_GT(grid().verticalScrollBar()->value(), 0);
    open(d, "vw");
    EXPECT_EQ(grid().verticalScrollBar()->value(), 0); // another table starts at the top
    EXPECT_EQ(gridColumn(2), (std::vector<std::string>{"a"}));
    const std::string create = u8(getText(w().createStatementBox));
    EXPECT_EQ(create.find("CREATE"), 0u) << create;
    EXPECT_NE(create.find("VIEW `vw` AS select "), std::string::npos) << create;
    EXPECT_EQ(create.find("\r\n"), std::string::npos) << create; // as the server wrote it

    // With the view's base table dropped, opening the view fails on the server.
    exec("drop table " + d + ".base");
    f.dialogs.messages.clear();
    open(d, "vw");
    ASSERT_EQ(f.dialogs.messages.size(), 1u);
    EXPECT_EQ(f.dialogs.messages[0].find(d + ".vw 无法打开："), 0u) << f.dialogs.messages[0];
    EXPECT_EQ(u8(getText(w().tableLabel)), d + ".vw"); // the view it showed before
}

TEST_F(Workspace, ColumnEditorKeepsWhatItDoesNotChange)
{
    const std::string d = db.name();
    const std::string t = d + ".cm";
    // Each column carries something a modify could lose: unsigned and auto_increment, an on update
    // clause, a character set and collation, a unique key, a comment, a generated expression, and
    // json's check.
    exec("create table " + t +
         " (id int unsigned not null auto_increment primary key, "
         "ts timestamp not null default current_timestamp() on update current_timestamp(), "
         "c varchar(10) character set latin1 collate latin1_bin null default null, "
         "u varchar(10) not null default 'x' unique, n int null comment '数', "
         "g int as (id + 1) virtual, j json)");
    exec("insert into " + t + " (c, u, n, j) values ('Ab', 'p', null, '[1]')");
    populateSchemaTree(w(), "");
    open(d, "cm");
    // Tab 0 holds the structure list and the column editor.
    w().workspaceTabs->selectTab(0);
    ListView &s = *w().structureList;
    const std::string before = valueAt("show create table " + t, 1);
    const struct {
        int row;
        const char *statement;
    } cases[] = {
        {0, " modify id int(10) unsigned not null auto_increment comment ''"},
        {1, " modify ts timestamp not null default current_timestamp() on update current_timestamp() comment "
            "''"},
        {2, " modify c varchar(10) collate latin1_bin null default NULL comment ''"},
        {3, " modify u varchar(10) collate utf8mb4_general_ci not null default 'x' comment ''"},
        {4, " modify n int(11) null default NULL comment '数'"},
        {6, " modify j longtext collate utf8mb4_bin null default NULL comment '' check (json_valid(`j`))"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        // Double-clicking a structure row loads that column into the boxes.
        QTest::mouseDClick(s.viewport(), Qt::LeftButton, {}, s.listCellCenter(c.row, 1));
        // The box is unchecked for every row, yet id keeps unsigned, which comes with the type
        // text loaded from the structure row.
        w().unsignedCheck->setChecked(false);
        QTest::mouseClick(w().modifyColumnButton, Qt::LeftButton);
        // The console echoes the statement, a blank line and the success note.
        EXPECT_EQ(console(), "alter table " + t + c.statement + "\r\n\r\n执行成功！\r\n");
        // show create table is unchanged after every modify, so nothing the boxes do not show was
        // lost.
        EXPECT_EQ(valueAt("show create table " + t, 1), before);
    }
    // The data in c and n came through the modifies untouched.
    EXPECT_EQ(value("select concat(hex(c), '/', ifnull(n, 'null')) from " + t), "4162/null");

    // A generated column cannot be written back as it is: asked first.
    QTest::mouseDClick(s.viewport(), Qt::LeftButton, {}, s.listCellCenter(5, 1));
    // Answering no leaves the table as it was.
    f.dialogs.yesNoAnswers = {false};
    QTest::mouseClick(w().modifyColumnButton, Qt::LeftButton);
    EXPECT_EQ(f.dialogs.questions,
              (std::vector<std::string>{"这样修改会去掉这一列的生成列的表达式，确定吗？"}));
    EXPECT_EQ(valueAt("show create table " + t, 1), before);
}

TEST_F(Workspace, CellEditComparesTheIdAsItsTypeSays)
{
    const struct {
        const char *table, *idType, *ids, *clicked, *where;
    } cases[] = {
        // Text ids are quoted: '7' is not '007' nor '7.0'; '10' is not '1e1'.
        {"k1", "varchar(10) primary key", "'7','007','7.0'", "7", "id='7'"},
        {"k2", "varchar(10) not null unique", "'7','007','7.0','10','1e1'", "10", "id='10'"},
        {"k3", "int primary key", "7,8", "7", "id=7"},
        {"k4", "decimal(5,1) not null unique", "7.0,8.5", "7.0", "id=7.0"},
        {"k5", "char(4) primary key", "'乗','乣','運'", "乣", "id='乣'"},
    };
    for (const auto &c : cases) {
        const std::string table = db.name() + "." + c.table;
        exec("create table " + table + " (id " + c.idType + ", v varchar(10))");
        std::string ids = c.ids;
        // Each comma becomes ", 'old'),(" and the search resumes 9 characters on, past the comma
        // inside the inserted text. "7,8" becomes "7, 'old'),(8", then is wrapped as (7,
        // 'old'),(8, 'old').
        for (std::size_t at = 0; (at = ids.find(',', at)) != std::string::npos; at += 9)
            ids.replace(at, 1, ", 'old'),(");
        exec("insert into " + table + " values (" + ids + ", 'old')");
    }
    populateSchemaTree(w(), "");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        open(db.name(), c.table);
        int row = 0;
        // Finds the row whose id reads as the clicked value, whatever order the server sent.
        while (row < grid().listRowCount() && u8(grid().listCell(row, 1)) != c.clicked)
            ++row;
        ASSERT_LT(row, grid().listRowCount());
        pressCell(row, 2);
        const std::string table = db.name() + "." + c.table;
        EXPECT_EQ(u8(getText(w().updateTemplateBox)),
                  "update " + table + " set v='[编辑框内容]' where " + c.where);
        setText(w().sqlConsole, "new");
        QTest::mouseClick(w().updateButton, Qt::LeftButton);
        // Exactly one row changed, and its id is the clicked one.
        EXPECT_EQ(value("select count(*) from " + table + " where v='new'"), "1");
        EXPECT_EQ(value("select id from " + table + " where v='new'"), c.clicked);
    }
    EXPECT_TRUE(f.dialogs.questions.empty());
    EXPECT_TRUE(f.dialogs.messages.empty());
}

TEST_F(Workspace, CellEditKeepsDatabaseAndTableApart)
{
    // "da.b" + "t" and "da" + "b.t" read the same as "db.table".
    const std::string base = uniqueName("da");
    // Two databases, one with a dot in its name, each with a table, so both full names read as
    // da.b.t.
    const auto dotted = ScratchDatabase::named(base + ".b");
    const auto plain = ScratchDatabase::named(base);
    const std::string first = "`" + base + ".b`.t";
    const std::string second = "`" + base + "`.`b.t`";
    for (const std::string &t : {first, second}) {
        exec("create table " + t + " (id int primary key, v varchar(10))");
        exec("insert into " + t + " values (1, 'orig')");
    }
    populateSchemaTree(w(), "");

    open(base + ".b", "t");
    EXPECT_EQ(u8(getText(w().tableLabel)), base + ".b.t");
    pressCell(0, 2);
    // The template backquotes the dotted database, which keeps it apart from the other table.
    EXPECT_EQ(u8(getText(w().updateTemplateBox)), "update " + first + " set v='[编辑框内容]' where id=1");
    setText(w().sqlConsole, "new");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(value("select v from " + first), "new");
    EXPECT_EQ(value("select v from " + second), "orig");

    // The column editor's alter table goes to the same table.
    setText(w().columnNameBox, "c2");
    setText(w().columnTypeBox, "INT(10)");
    setText(w().defaultBox, "0");
    setText(w().commentBox, "");
    w().afterColumnCombo->setCurrentIndex(1);
    QTest::mouseClick(w().addColumnButton, Qt::LeftButton);
    EXPECT_NE(console().find("执行成功！"), std::string::npos) << console();
    // c2 exists only in the dotted database's table.
    EXPECT_EQ(
        value("select count(*) from information_schema.columns where column_name='c2' and table_schema='" +
              base + ".b' and table_name='t'"),
        "1");
    EXPECT_EQ(
        value("select count(*) from information_schema.columns where column_name='c2' and table_schema='" +
              base + "'"),
        "0");

    // The other table shows the same label, yet its edit reaches only its own row.
    open(base, "b.t");
    EXPECT_EQ(u8(getText(w().tableLabel)), base + ".b.t");
    pressCell(0, 2);
    setText(w().sqlConsole, "other");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(value("select v from " + second), "other");
    EXPECT_EQ(value("select v from " + first), "new");
}

TEST_F(Workspace, CellEditOnATableNamedLikeThePlaceholder)
{
    // The typed value names another table: it must stay a value.
    exec("create table " + db.name() + ".`[编辑框内容]` (id int primary key, `[编辑框内容]` varchar(30))");
    exec("insert into " + db.name() + ".`[编辑框内容]` values (1, 'a')");
    exec("create table " + db.name() + ".x (id int primary key, `[编辑框内容]` varchar(30))");
    exec("insert into " + db.name() + ".x values (1, 'keep')");
    populateSchemaTree(w(), "");
    open(db.name(), "[编辑框内容]");
    pressCell(0, 2);
    // The template backquotes both the table and the column, whose names are the placeholder text.
    EXPECT_EQ(u8(getText(w().updateTemplateBox)),
              "update " + db.name() + ".`[编辑框内容]` set `[编辑框内容]`='[编辑框内容]' where id=1");
    for (const char *typed : {"x", "[编辑框内容]"}) {
        // Typing the placeholder itself stores it as text; it is not substituted a second time.
        setText(w().sqlConsole, utf8ToGbk(typed));
        QTest::mouseClick(w().updateButton, Qt::LeftButton);
        EXPECT_EQ(value("select `[编辑框内容]` from " + db.name() + ".`[编辑框内容]`"), typed);
        // x has a column of the same name and keeps its value each time.
        EXPECT_EQ(value("select `[编辑框内容]` from " + db.name() + ".x"), "keep");
    }
    // Edited by hand, the names still stay names.
    setText(
        w().updateTemplateBox,
        utf8ToGbk("update " + db.name() + ".`[编辑框内容]` set `[编辑框内容]`='[编辑框内容]' where id=1 "));
    // The hand-edited template, with its trailing space, still substitutes only the quoted value.
    setText(w().sqlConsole, "x2");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(value("select `[编辑框内容]` from " + db.name() + ".`[编辑框内容]`"), "x2");
    EXPECT_EQ(value("select `[编辑框内容]` from " + db.name() + ".x"), "keep");
    EXPECT_TRUE(f.dialogs.messages.empty());
}

TEST_F(Workspace, CellEditKeepsBytesOrRefusesThem)
{
    exec("create table " + db.name() + ".bin (id int primary key, b blob, t varchar(10))");
    // b holds bytes, an empty blob and NULL; t holds a zero byte, a lone line feed and a CR LF
    // pair.
    exec("insert into " + db.name() +
         ".bin values (1, 0x81FF5C27, 'a\\0b'), (2, '', 'a\\nb'), (3, null, 'x\\r\\ny')");
    populateSchemaTree(w(), "");
    open(db.name(), "bin");
    SentStatements sent;
    const std::string hex = "select hex(t) from " + db.name() + ".bin where id=";

    // Bytes show in hexadecimal and are not edited as text; NULL is no text.
    EXPECT_EQ(gridColumn(2), (std::vector<std::string>{"0x81FF5C27", "0x", ""}));
    const QModelIndex null = grid().model()->index(2, 2);
    EXPECT_EQ(null.data().toString(), "NULL");
    // NULL's display text is NULL in gray, while listCell gives empty text.
    EXPECT_EQ(null.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::gray));
    EXPECT_EQ(grid().model()->index(1, 2).data().toString(), "0x");
    pressCell(0, 2);
    // Events are processed so that any message the press raises has appeared before the check.
    QApplication::processEvents();
    EXPECT_TRUE(f.dialogs.messages.empty());
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    // The message comes from the update click, not from the press.
    EXPECT_EQ(f.dialogs.messages,
              (std::vector<std::string>{"这一列是二进制数据，显示的是它的十六进制，不能在这里修改"}));

    // Text the console cannot hold: the press says so, 修改 sends nothing.
    f.dialogs.messages.clear();
    // Row 0's t holds a zero byte.
    pressCell(0, 3);
    QApplication::processEvents();
    ASSERT_EQ(f.dialogs.messages.size(), 1u);
    EXPECT_NE(f.dialogs.messages[0].find("不能在这里修改"), std::string::npos);
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(f.dialogs.messages.size(), 2u);
    EXPECT_TRUE(sent.updates().empty());
    // The stored value is unchanged.
    EXPECT_EQ(value(hex + "1"), "610062");

    // Line ends come back as they were, lone or paired, and typed lines
    // follow the value's own.
    pressCell(1, 3);
    // The lone line feed comes back unchanged after the trip through the console.
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(value(hex + "2"), "610A62");
    // Typed CRLF lines are stored with the value's own lone line feeds.
    setText(w().sqlConsole, "a\r\nb\r\nc");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(value(hex + "2"), "610A620A63");
    pressCell(2, 3);
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    // The CR LF pair in row 2 is kept as a pair.
    EXPECT_EQ(value(hex + "3"), "780D0A79");
    // Three updates were sent, and no new message appeared.
    EXPECT_EQ(sent.updates().size(), 3u);
    EXPECT_EQ(f.dialogs.messages.size(), 2u);
}

TEST_F(Workspace, CellEditOfLargeValues)
{
    exec("create table " + db.name() + ".big (id int primary key, v longtext)");
    // 1 MB of GBK exactly (乗 is two bytes), and 2 MB.
    exec("insert into " + db.name() + ".big values (1, repeat('乗', 524288)), (2, repeat('x', 2097152))");
    populateSchemaTree(w(), "");
    open(db.name(), "big");
    SentStatements sent;
    const Text full = adminQueryValue(utf8ToGbk("select v from " + db.name() + ".big where id=1"));
    // The admin connection reads the value as GBK bytes: 1048576, exactly the limit.
    ASSERT_EQ(full.size(), 1048576u);

    // Shown whole; stored back unchanged, then with one character changed.
    pressCell(0, 2);
    const ConsoleValue shown = consoleValue(full);
    EXPECT_TRUE(getText(w().sqlConsole) == shown.shown);
    // The value is stored back byte for byte, so the console's line break after 4096 characters is
    // not written to the server.
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(sent.updates().size(), 1u);
    EXPECT_TRUE(adminQueryValue(utf8ToGbk("select v from " + db.name() + ".big where id=1")) == full);
    QTextCursor cursor(w().sqlConsole->document());
    cursor.setPosition(5000);
    cursor.deleteChar();
    cursor.insertText(QString::fromUtf8("錦"));
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    Text changed = full;
    changed.replace(2 * 4999, 2, utf8ToGbk("錦")); // 4096 characters and one break before it
    EXPECT_TRUE(adminQueryValue(utf8ToGbk("select v from " + db.name() + ".big where id=1")) == changed);
    EXPECT_TRUE(f.dialogs.messages.empty());

    // Above 1 MB: the start and a note; 修改 refuses.
    sent.clear();
    // The 2 MB value is over the 1 MB limit, so the console shows its first 4096 bytes, a line
    // break and a note.
    pressCell(1, 2);
    const std::string text = console();
    EXPECT_TRUE(text.substr(0, 4098) == std::string(4096, 'x') + "\r\n");
    EXPECT_NE(text.find("内容超过1MB"), std::string::npos);
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    ASSERT_EQ(f.dialogs.messages.size(), 1u);
    EXPECT_NE(f.dialogs.messages[0].find("超过1MB"), std::string::npos);
    EXPECT_TRUE(sent.updates().empty());
    // Nothing was written: the length is still 2097152.
    EXPECT_EQ(value("select length(v) from " + db.name() + ".big where id=2"), "2097152");
}

// A large paste into the console after a press on a small cell: 修改
// stores exactly the bytes pasted, one line or many, whatever their line
// ends, pasted over the whole value or into its middle.
TEST_F(Workspace, CellEditStoresAPasteExactly)
{
    exec("create table " + db.name() + ".p (id int primary key, v longtext)");
    exec("insert into " + db.name() + ".p values (1, 'ab')");
    populateSchemaTree(w(), "");
    open(db.name(), "p");
    auto repeated = [](const std::string &piece, std::size_t bytes) {
        std::string out;
        // Whole pieces are added while the UTF-8 total stays within bytes, and the result is then
        // converted to GBK.
        while (out.size() + piece.size() <= bytes)
            out += piece;
        return utf8ToGbk(out);
    };
    const struct {
        const char *name;
        Text pasted;
        bool intoTheMiddle;
    } cases[] = {
        {"oneLine", repeated("abc苹果'\\", 2 * 1024 * 1024), false},
        {"lineFeeds", repeated("第一行 line\n", 256 * 1024), false},
        {"pairedAndLoneEnds", repeated("x\r\ny\rz\n", 256 * 1024), false},
        {"intoTheMiddle", repeated("中", 256 * 1024), true},
    };
    const std::string stored = "select v from " + db.name() + ".p where id=1";
    for (const auto &c : cases) {
        // Each case starts from ab on the server and in the grid, so the press loads ab.
        exec("update " + db.name() + ".p set v='ab' where id=1");
        grid().listSetCell(0, 2, "ab"); // as the server now holds it
        pressCell(0, 2);
        ASSERT_EQ(console(), "ab") << c.name;
        QTextCursor cursor = w().sqlConsole->textCursor();
        // Position 1 lies between a and b; otherwise the whole document is selected and replaced.
        if (c.intoTheMiddle)
            cursor.setPosition(1);
        else
            cursor.select(QTextCursor::Document);
        w().sqlConsole->setTextCursor(cursor);
        // The clipboard takes the GBK bytes as Qt text, and Ctrl+V pastes them into the console.
        QApplication::clipboard()->setText(fromGbk(c.pasted));
        QTest::keyClick(w().sqlConsole, Qt::Key_V, Qt::ControlModifier);
        QTest::mouseClick(w().updateButton, Qt::LeftButton);
        const Text expected = c.intoTheMiddle ? "a" + c.pasted + "b" : c.pasted;
        EXPECT_TRUE(adminQueryValue(utf8ToGbk(stored)) == expected) << c.name;
        // Both the server and the grid hold exactly the pasted bytes.
        EXPECT_TRUE(grid().listCell(0, 2) == expected) << c.name;
        // The streamed front() runs only when the check fails, so it never reads an empty list.
        EXPECT_TRUE(f.dialogs.messages.empty()) << c.name << ": " << f.dialogs.messages.front();
    }
}

TEST_F(Workspace, RefusedCellEditShowsTheServerError)
{
    open(db.name(), "goods");
    // Column 0 is the row number, which has no key behind it, so the template's where clause is
    // empty.
    pressCell(0, 0); // 序 is no column of the table
    EXPECT_EQ(console(), "1");
    EXPECT_EQ(u8(getText(w().updateTemplateBox)),
              "update " + db.name() + ".goods set 序='[编辑框内容]' where ");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    ASSERT_EQ(f.dialogs.messages.size(), 1u);
    EXPECT_EQ(f.dialogs.messages[0], "这一列不是表 " + db.name() + ".goods 的字段，不能在这里修改");
    // The console and the grid both keep 1.
    EXPECT_EQ(console(), "1");
    EXPECT_EQ(u8(grid().listCell(0, 0)), "1");

    // The server's error goes into a message: the console holds the value
    // alone, so a second click cannot store the error text.
    pressCell(0, 3);
    setText(w().sqlConsole, "abc");
    // abc is sent to the decimal price.
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    ASSERT_EQ(f.dialogs.messages.size(), 2u);
    EXPECT_NE(f.dialogs.messages[1].find("price"), std::string::npos) << f.dialogs.messages[1];
    // The console keeps abc rather than the error, and the grid keeps the stored 5.50.
    EXPECT_EQ(console(), "abc");
    EXPECT_EQ(u8(grid().listCell(0, 3)), "5.50");

    // A press below the last row: empty console, no id, row -1.
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {},
                      QPoint(grid().listCellCenter(0, 2).x(), grid().viewport()->height() - 3));
    EXPECT_EQ(console(), "");
    EXPECT_EQ(u8(getText(w().updateTemplateBox)),
              "update " + db.name() + ".goods set name='[编辑框内容]' where ");
    EXPECT_EQ(appState().clickedCellRow, -1);
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(f.dialogs.messages.size(), 3u);
    // No row got an empty name, so the template without a where clause was not run.
    EXPECT_EQ(value("select count(*) from " + db.name() + ".goods where name=''"), "0");

    // A press right of the last column: no column title, so none in the template.
    const int right = grid().columnViewportPosition(4) + grid().columnWidth(4) + 10;
    ASSERT_LT(right, grid().viewport()->width());
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, QPoint(right, grid().listCellCenter(0, 1).y()));
    EXPECT_EQ(console(), "");
    EXPECT_EQ(u8(getText(w().updateTemplateBox)),
              "update " + db.name() + ".goods set ='[编辑框内容]' where ");
    // Row 0 is recorded while the column is -1.
    EXPECT_EQ(appState().clickedCellRow, 0);
    EXPECT_EQ(appState().clickedCellColumn, -1);
}

TEST_F(Workspace, ColumnEditorAddsAndModifies)
{
    open(db.name(), "goods");
    w().workspaceTabs->selectTab(0);
    QComboBox *types = w().typeCombo;
    // The type combo has 13 lines.
    ASSERT_EQ(types->count(), 13);
    // Picking lines with the keyboard: the 4th is INT(10), the 6th empty.
    types->setFocus();
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(types, Qt::Key_Down);
    // Each line picked sets both the type box and the default box.
    EXPECT_EQ(u8(getText(w().columnTypeBox)), "");
    EXPECT_EQ(u8(getText(w().defaultBox)), "''");
    QTest::keyClick(types, Qt::Key_Up);
    QTest::keyClick(types, Qt::Key_Up);
    EXPECT_EQ(u8(getText(w().columnTypeBox)), "INT(10)");
    EXPECT_EQ(u8(getText(w().defaultBox)), "0");

    setText(w().columnNameBox, utf8ToGbk("重量"));
    // The comment holds a quote, which the statement writes escaped with a backslash.
    setText(w().commentBox, utf8ToGbk("it's 重"));
    w().afterColumnCombo->setCurrentIndex(1); // name
    // Checking unsigned adds unsigned after INT(10).
    w().unsignedCheck->setChecked(true);
    // A statement of the user's own in the query box, which must survive the reopening after the
    // add.
    const std::string kept = "select * from " + db.name() + ".goods where id < 3 limit 100";
    setText(w().queryBox, utf8ToGbk(kept));
    QTest::mouseClick(w().addColumnButton, Qt::LeftButton);
    const std::string q = db.name() + ".goods";
    EXPECT_EQ(console(), "alter table " + q +
                             " add 重量 INT(10) unsigned not null default 0 comment 'it\\'s 重'  after name"
                             "\r\n\r\n执行成功！\r\n");
    const std::string where = " from information_schema.columns where table_schema='" + db.name() +
                              "' and table_name='goods' and column_name='重量'";
    // Placed after name, so third.
    EXPECT_EQ(value("select ordinal_position" + where), "3");
    EXPECT_EQ(value("select column_comment" + where), "it's 重");
    EXPECT_EQ(value("select column_type" + where), "int(10) unsigned");
    // The table is opened again: the new column shows in the structure list
    // and the grid, under the query box's own statement.
    ASSERT_EQ(w().structureList->listRowCount(), 5);
    EXPECT_EQ(u8(w().structureList->listCell(2, 1)), "重量");
    EXPECT_EQ(u8(w().structureList->listCell(2, 2)), "int(10) unsigned");
    ASSERT_EQ(grid().listColumnCount(), 6);
    EXPECT_EQ(u8(grid().listColumnTitle(3)), "重量");
    EXPECT_EQ(u8(getText(w().queryBox)), kept);
    // Only ids 1 and 2 match id < 3, and the new column shows its default 0.
    EXPECT_EQ(gridColumn(1), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(gridColumn(3), (std::vector<std::string>{"0", "0"}));

    setText(w().commentBox, "c2");
    // The boxes still hold 重量 and the checked unsigned, so modify turns that column into
    // bigint(10) unsigned with comment c2.
    setText(w().columnTypeBox, "BIGINT(10)");
    QTest::mouseClick(w().modifyColumnButton, Qt::LeftButton);
    EXPECT_NE(console().find("执行成功！"), std::string::npos) << console();
    EXPECT_EQ(value("select column_comment" + where), "c2");
    EXPECT_EQ(value("select column_type" + where), "bigint(10) unsigned");
    EXPECT_EQ(u8(w().structureList->listCell(2, 2)), "bigint(10) unsigned");
    EXPECT_EQ(u8(getText(w().queryBox)), kept);

    // The same column again: the server refuses and the console says why.
    QTest::mouseClick(w().addColumnButton, Qt::LeftButton);
    // The column already exists, so the server refuses the add and the console reports the
    // failure.
    EXPECT_NE(console().find("执行失败！"), std::string::npos) << console();
}

TEST_F(Workspace, StructureDoubleClickLoadsTheColumn)
{
    open(db.name(), "goods");
    w().workspaceTabs->selectTab(0);
    ListView &s = *w().structureList;
    // Set beforehand to show that a double-click leaves this box alone.
    w().unsignedCheck->setChecked(true);
    const struct {
        int row;
        const char *name, *type, *def, *comment;
        bool unique;
    } cases[] = {
        {1, "name", "varchar(20)", nullptr, "名称", true},
        {3, "note", "varchar(20)", nullptr, "备注", false},
        {0, "id", "int(11)", "''", "", false},
    };
    for (const auto &c : cases) {
        QTest::mouseDClick(s.viewport(), Qt::LeftButton, {}, s.listCellCenter(c.row, 1));
        EXPECT_EQ(u8(getText(w().columnNameBox)), c.name);
        EXPECT_EQ(u8(getText(w().columnTypeBox)), c.type);
        EXPECT_EQ(u8(getText(w().commentBox)), c.comment);
        // An empty default in the structure list is loaded into the box as ''.
        const Text shownDefault = s.listCell(c.row, 4);
        EXPECT_EQ(getText(w().defaultBox), shownDefault.empty() ? Text("''") : shownDefault);
        if (c.def) EXPECT_EQ(u8(getText(w().defaultBox)), c.def);
        // name, alone in its unique key, checks the box; note has no key; id, the only primary key
        // column, leaves it unchecked too.
        EXPECT_EQ(w().uniqueCheck->isChecked(), c.unique) << c.name;
        EXPECT_TRUE(w().unsignedCheck->isChecked()); // left as it was
    }
}

TEST_F(Workspace, QueryButtonRunsTheQueryBox)
{
    open(db.name(), "goods");
    setText(w().queryBox, "select id, name from " + db.name() + ".goods where id > 1");
    QTest::mouseClick(w().queryButton, Qt::LeftButton);
    ASSERT_EQ(grid().listRowCount(), 2);
    EXPECT_EQ(gridColumn(2), (std::vector<std::string>{"Coffee", "香蕉"}));
    EXPECT_EQ(gridColumn(3), (std::vector<std::string>{"", ""})); // fields the answer lacks
    setText(w().queryBox, "select nonsense");
    QTest::mouseClick(w().queryButton, Qt::LeftButton);
    // A statement the server refuses leaves the grid empty.
    EXPECT_EQ(grid().listRowCount(), 0);
}

TEST_F(Workspace, FontSizeFromTheConfiguration)
{
    const struct {
        const char *text;
        int size;
    } cases[] = {{"12.9", 12}, {"", 0}, {"abc", 0}, {"-4", 0}, {"20", 20}};
    // A fraction is cut to 12, and empty, non-numeric and negative text all give 0.
    for (const auto &c : cases) {
        setGridFontSize(w(), c.text);
        EXPECT_EQ(grid().listFontSize(), c.size) << c.text;
    }
}

TEST_F(Workspace, GridMenuSetsNullDeletesCopiesAndExports)
{
    exec("create table " + db.name() + ".loose (a int, b varchar(5))");
    // loose has no key and two identical rows, so no row can be named alone.
    exec("insert into " + db.name() + ".loose values (1, 'x'), (1, 'x')");
    open(db.name(), "goods");
    const std::string t = db.name() + ".goods";
    // 设为 NULL: the row named by its key, the cell shown as NULL.
    menuItem(0, 4, "设为 NULL");
    EXPECT_EQ(value("select concat(note is null, name = '苹果') from " + t + " where id=1"), "11");
    // The model flags the cell as NULL while its text is empty.
    EXPECT_TRUE(grid().listModel()->cellIsNull(0, 4));
    EXPECT_EQ(u8(grid().listCell(0, 4)), "");
    EXPECT_TRUE(f.dialogs.messages.empty());
    // A NOT NULL column is refused, nothing sent.
    menuItem(1, 2, "设为 NULL");
    ASSERT_EQ(f.dialogs.messages.size(), 1u);
    // name of id 2 still holds its old bytes.
    EXPECT_EQ(value("select hex(name) from " + t + " where id=2"), "436F66666565");

    menuItem(2, 2, "复制");
    // Copying takes the row without 序, with cells joined by tabs and a CRLF at the end.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "3\t香蕉\t3.20\tx\r\n");
    menuItem(0, 1, "复制为 INSERT 语句");
    const std::string insert = QApplication::clipboard()->text().toStdString();
    // Every value is quoted, NULL goes in bare, and the column list follows table order.
    EXPECT_EQ(insert,
              "insert into " + t + " (id, name, price, note) values ('1', '苹果', '5.50', NULL);\r\n");
    // The copied statement puts the row back as it was.
    exec("create table " + db.name() + ".goods2 like " + t);
    // Only the table name changes: ".goods " with its space, 7 characters, becomes ".goods2 ".
    exec(std::string(insert).replace(insert.find(".goods "), 7, ".goods2 "));
    EXPECT_EQ(value("select concat(id, name, price, note is null) from " + db.name() + ".goods2"),
              "1苹果5.501");

    // 删除此行: asked first with the row's first cells; 否 keeps it.
    f.dialogs.yesNoAnswers = {false};
    menuItem(1, 0, "删除此行");
    ASSERT_EQ(f.dialogs.questions.size(), 1u);
    // The question quotes the row's first cells, separated by two spaces.
    EXPECT_NE(f.dialogs.questions[0].find("2  Coffee  32.00"), std::string::npos) << f.dialogs.questions[0];
    EXPECT_EQ(value("select group_concat(id order by id) from " + t), "1,2,3");
    f.dialogs.yesNoAnswers = {true};
    menuItem(1, 3, "删除此行");
    EXPECT_EQ(value("select group_concat(id order by id) from " + t), "1,3");
    // The grid drops the deleted row.
    EXPECT_EQ(gridColumn(1), (std::vector<std::string>{"1", "3"}));

    // 插入新行: a refused row keeps the window open; an empty box leaves the
    // column to the server; the grid shows the row as stored.
    const std::size_t before = f.dialogs.messages.size();
    // The script runs on the modal insert window once it opens.
    f.dialogs.modalScripts.push_back([&](QDialog &window) {
        const QList<QLineEdit *> boxes = window.findChildren<QLineEdit *>();
        const QList<QCheckBox *> nulls = window.findChildren<QCheckBox *>();
        // One box and one NULL check per table column, in table order.
        ASSERT_EQ(boxes.size(), 4);
        ASSERT_EQ(nulls.size(), 4);
        EXPECT_FALSE(nulls[1]->isEnabled()); // name is NOT NULL
        QPushButton *ok = nullptr;
        for (QPushButton *b : window.findChildren<QPushButton *>())
            if (b->text() == QString::fromUtf8("确定")) ok = b;
        ASSERT_TRUE(ok);
        // 香蕉 is already taken, so the unique key refuses this row.
        boxes[1]->setText(QString::fromUtf8("香蕉")); // taken: the unique key refuses it
        nulls[3]->setChecked(true);
        QTest::mouseClick(ok, Qt::LeftButton);
        // The refused row leaves the window open for another try.
        EXPECT_TRUE(window.isVisible());
        boxes[1]->setText(QString::fromUtf8("梨'"));
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    menuItem(0, 1, "插入新行");
    // The refusal showed exactly one message.
    EXPECT_EQ(f.dialogs.messages.size(), before + 1);
    // The refused row used up an auto-increment value: the id is the server's.
    const std::string pear = " from " + t + " where name = '梨\\''";
    // price was left empty and the server gave 0.00; the checked NULL made note NULL.
    EXPECT_EQ(value("select concat(price, '|', note is null)" + pear), "0.00|1");
    ASSERT_EQ(grid().listRowCount(), 3);
    EXPECT_EQ(u8(grid().listCell(2, 1)), value("select id" + pear));
    EXPECT_GT(std::stoi(value("select id" + pear)), 3);
    EXPECT_EQ(u8(grid().listCell(2, 2)), "梨'");
    EXPECT_EQ(u8(grid().listCell(2, 3)), "0.00");

    // 导出… writes the grid's rows.
    const QString file = QDir::temp().filePath(QString::fromStdString(uniqueName("grid") + ".csv"));
    // The save dialog answers with this file and choice 0.
    f.dialogs.saveAnswers.push_back(std::make_pair(file, 0));
    menuItem(0, 1, "导出…");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const std::string csv = out.readAll().toStdString();
    out.close();
    // The file is removed once read, before the checks run.
    QFile::remove(file);
    EXPECT_NE(csv.find("香蕉"), std::string::npos) << csv;
    // Coffee was deleted, so the export holds only what the grid shows.
    EXPECT_EQ(csv.find("Coffee"), std::string::npos) << csv;

    // A table whose row no key names: nothing is sent.
    open(db.name(), "loose");
    const std::size_t shown = f.dialogs.messages.size();
    f.dialogs.yesNoAnswers = {true};
    menuItem(0, 2, "设为 NULL");
    menuItem(0, 2, "删除此行");
    // Each action ends in one message, and both rows keep their values.
    EXPECT_EQ(f.dialogs.messages.size(), shown + 2);
    EXPECT_EQ(value("select concat(count(*), count(b)) from " + db.name() + ".loose"), "22");
}

} // namespace
} // namespace morvane::test
