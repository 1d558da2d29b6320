// Every character the server holds, through every path of the real window
// against the sandbox server (which has utf8mb4): cells pressed and saved,
// the console, the column editor, the designer and the tree's commands, and
// the names in the tree, the structure list, the grid and the create
// statement. What the server stores is checked with HEX(). With 连接字符集
// set to gbk the program sends what it always did, and a cell that the
// server had to send as "?" is not written back.
#include "support/WindowFixture.h"

#include "db/Connection.h"
#include "designer/NewTableWindow.h"
#include "schema/SchemaTree.h"
#include "ui/ListView.h"
#include "ui/TabControl.h"
#include "ui/Widgets.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextCursor>

#include <string>
#include <vector>

namespace morvane::test {
namespace {

const std::string kLogin =
    "[本地mysql配置]\r\n本地mysql服务器=\r\n本地mysql用户名=root\r\n本地mysql密码=\r\n";

// Beyond the BMP, rare names, Korean, half-width kana, symbols, a joiner
// sequence, GBK Chinese, GBK characters whose second byte is a backslash (誠)
// or a backquote (誤), and quotes.
const std::vector<std::string> kValues = {"😀",
                                          "👍🏻",
                                          "𠮷野家",
                                          "䶮",
                                          "𪚥",
                                          "한국어",
                                          "ｶﾀｶﾅ",
                                          "€©™",
                                          "é",
                                          "👨‍👩‍👧",
                                          "北京中文",
                                          "ABC 中文 😀 end",
                                          "价格€100 ©2024",
                                          "誠'誤\"\\x"};

std::string hexOf(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Statements in UTF-8 on the admin connection, which otherwise speaks GBK.
void execUtf8(const std::string &statement)
{
    adminExec("set names utf8mb4");
    adminExec(statement);
    adminExec("set names gbk");
}

std::string valueUtf8(const std::string &statement)
{
    adminExec("set names utf8mb4");
    const std::string value = adminQueryValue(statement);
    adminExec("set names gbk");
    return value;
}

QString q(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

class Characters : public ::testing::Test {
protected:
    // The window starts once the tables are there.
    void start(const std::string &ini = kLogin)
    {
        f.writeIni(ini);
        f.start();
    }

    ListView &grid() const { return *f.window->dataGrid; }
    MainWindow &w() const { return *f.window; }

    void open(const std::string &database, const std::string &table)
    {
        const int dbItem = f.child(0, database);
        ASSERT_GE(dbItem, 0) << database;
        f.doubleClick(dbItem);
        const int tableItem = f.child(dbItem, table);
        ASSERT_GE(tableItem, 0) << table;
        f.doubleClick(tableItem);
    }

    void pressCell(int row, int column)
    {
        grid().scrollTo(grid().model()->index(row, column));
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, grid().listCellCenter(row, column));
        QApplication::processEvents(); // a refusal's message comes after the press
    }

    QString shown(int row, int column) const
    {
        return grid().model()->data(grid().model()->index(row, column)).toString();
    }

    QString console() const { return w().sqlConsole->toPlainText(); }

    void typeAtEnd(const std::string &text)
    {
        w().sqlConsole->moveCursor(QTextCursor::End);
        typeInto(w().sqlConsole, text);
    }

    void runConsole(const std::string &statement)
    {
        w().sqlConsole->clear();
        w().sqlConsole->insertPlainText(q(statement)); // pasted
        QTest::mouseClick(w().runSqlButton, Qt::LeftButton);
    }

    std::string hexAt(const std::string &table, const std::string &column, int id) const
    {
        return valueUtf8("select hex(`" + column + "`) from " + db.name() + ".`" + table +
                         "` where id=" + std::to_string(id));
    }

    ScratchDatabase db{"ch"};
    WindowFixture f{kLogin};
};

TEST_F(Characters, CellPressedAndSavedKeepsItsBytes)
{
    execUtf8("create table " + db.name() +
             ".chars (id int primary key, v varchar(100)) default charset utf8mb4");
    for (std::size_t i = 0; i < kValues.size(); ++i)
        execUtf8("insert into " + db.name() + ".chars values (" + std::to_string(i + 1) + ", '" +
                 (kValues[i] == "誠'誤\"\\x" ? std::string("誠\\'誤\"\\\\x") : kValues[i]) + "')");
    start();
    ASSERT_TRUE(speaksUtf8(appState().connection));
    open(db.name(), "chars");
    ASSERT_EQ(grid().listRowCount(), int(kValues.size()));

    for (std::size_t i = 0; i < kValues.size(); ++i) {
        const std::string &v = kValues[i];
        SCOPED_TRACE(v);
        const int row = int(i);
        const int id = row + 1;
        ASSERT_EQ(hexAt("chars", "v", id), hexOf(v));
        EXPECT_EQ(shown(row, 2), q(v));
        EXPECT_EQ(gbkToUtf8(grid().listCell(row, 2)), v);

        pressCell(row, 2);
        EXPECT_TRUE(f.dialogs.messages.empty());
        EXPECT_EQ(console(), q(v));
        QTest::mouseClick(w().updateButton, Qt::LeftButton);
        EXPECT_EQ(hexAt("chars", "v", id), hexOf(v)); // unchanged, byte for byte

        typeAtEnd("!");
        QTest::mouseClick(w().updateButton, Qt::LeftButton);
        EXPECT_EQ(hexAt("chars", "v", id), hexOf(v + "!"));
        EXPECT_EQ(shown(row, 2), q(v + "!"));
        EXPECT_TRUE(f.dialogs.messages.empty()) << f.dialogs.messages.front();
    }

    // Characters typed in the middle: the rest stays as it was.
    pressCell(5, 2); // 한국어!
    w().sqlConsole->moveCursor(QTextCursor::Start);
    w().sqlConsole->moveCursor(QTextCursor::Right);
    typeInto(w().sqlConsole, "😀말");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(hexAt("chars", "v", 6), hexOf("한😀말국어!"));
    EXPECT_EQ(shown(5, 2), q("한😀말국어!"));

    // 导出… writes them as UTF-8, exactly.
    const QString csv = f.dir.filePath("chars.csv");
    f.dialogs.saveAnswers.push_back(std::make_pair(csv, 0));
    w().exportAction->trigger();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    for (const char *line :
         {"\r\n1,😀!\r\n", "\r\n3,𠮷野家!\r\n", "\r\n6,한😀말국어!\r\n", "\r\n10,👨‍👩‍👧!\r\n"})
        EXPECT_TRUE(written.contains(line)) << line;
}

// Names beyond GBK (the server takes characters of the BMP in names) in the
// tree, the caption, the structure list, the grid's header and widths and
// the create statement; a cell edit composes its statement with them.
TEST_F(Characters, NamesShowEverywhere)
{
    const std::string table = "表_한국어䶮";
    execUtf8("create table " + db.name() + ".`" + table +
             "` (id int primary key, `ｶﾀｶﾅ` varchar(50) comment '€©™é 한국어 誠', `é€` int) default "
             "charset utf8mb4");
    execUtf8("insert into " + db.name() + ".`" + table + "` values (1, '𪚥', 7)");
    start();
    open(db.name(), table);
    EXPECT_EQ(gbkToUtf8(getText(w().tableLabel)), db.name() + "." + table);
    EXPECT_EQ(w().tableLabel->text(), q(db.name() + "." + table));

    ListView &structure = *w().structureList;
    ASSERT_EQ(structure.listRowCount(), 3);
    EXPECT_EQ(structure.model()->data(structure.model()->index(1, 1)).toString(), q("ｶﾀｶﾅ"));
    EXPECT_EQ(structure.model()->data(structure.model()->index(1, 6)).toString(), q("€©™é 한국어 誠"));
    EXPECT_EQ(structure.model()->data(structure.model()->index(2, 1)).toString(), q("é€"));
    EXPECT_EQ(grid().model()->headerData(2, Qt::Horizontal).toString(), q("ｶﾀｶﾅ"));
    EXPECT_EQ(grid().model()->headerData(3, Qt::Horizontal).toString(), q("é€"));
    // 12 pixels per byte of the name: four four-byte characters, two double-byte ones.
    EXPECT_EQ(grid().listColumnWidth(2), 16 * 12);
    EXPECT_EQ(grid().listColumnWidth(3), 4 * 12);
    EXPECT_EQ(shown(0, 2), q("𪚥"));
    const QString create = w().createStatementBox->toPlainText();
    for (const char *part : {"表_한국어䶮", "`ｶﾀｶﾅ`", "'€©™é 한국어 誠'", "`é€`"})
        EXPECT_TRUE(create.contains(q(part))) << part << "\n" << create.toStdString();

    pressCell(0, 2);
    EXPECT_EQ(w().updateTemplateBox->text(),
              q("update " + db.name() + "." + table + " set ｶﾀｶﾅ='[编辑框内容]' where id=1"));
    typeAtEnd("👍🏻");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(hexAt(table, "ｶﾀｶﾅ", 1), hexOf("𪚥👍🏻"));

    // Widths saved under a name beyond GBK come back from the file.
    grid().listSetColumnWidth(2, 77);
    QTest::mouseClick(w().saveWidthsButton, Qt::LeftButton);
    EXPECT_EQ(f.setting("列宽配置", (db.name() + "." + table).c_str()), "50|24|77|48");
    open(db.name(), table);
    EXPECT_EQ(grid().listColumnWidth(2), 77);
}

TEST_F(Characters, ConsoleAndColumnEditorSendWhatWasTyped)
{
    execUtf8("create table " + db.name() +
             ".chars (id int primary key, v varchar(100)) default charset utf8mb4");
    start();
    const std::string table = db.name() + ".chars";

    QTest::mouseClick(w().sqlConsole, Qt::LeftButton);
    w().sqlConsole->clear();
    typeInto(w().sqlConsole, "insert into " + table + " values (1, '北京😀한')");
    QTest::mouseClick(w().runSqlButton, Qt::LeftButton);
    EXPECT_TRUE(console().contains(q("执行成功！"))) << console().toStdString();
    EXPECT_EQ(hexAt("chars", "v", 1), hexOf("北京😀한"));
    for (std::size_t i = 0; i < kValues.size(); ++i) {
        std::string value = kValues[i] == "誠'誤\"\\x" ? std::string("誠\\'誤\"\\\\x") : kValues[i];
        runConsole("insert into " + table + " values (" + std::to_string(i + 10) + ", '" + value + "')");
        EXPECT_EQ(hexAt("chars", "v", int(i) + 10), hexOf(kValues[i])) << kValues[i];
    }
    // The server's message names what it could not find, exactly.
    runConsole("select * from " + db.name() + ".없는표_ｶﾀ");
    EXPECT_TRUE(console().contains(q("없는표_ｶﾀ"))) << console().toStdString();

    // The column editor's name and comment, typed.
    open(db.name(), "chars");
    w().workspaceTabs->selectTab(0);
    w().columnNameBox->clear();
    typeInto(w().columnNameBox, "한국어列");
    w().columnTypeBox->setText("INT(10)");
    w().commentBox->clear();
    typeInto(w().commentBox, "䶮ｶﾀｶﾅ€©™é 한국어 誠");
    w().afterColumnCombo->setCurrentIndex(1); // after v
    QTest::mouseClick(w().addColumnButton, Qt::LeftButton);
    EXPECT_TRUE(console().contains(q("add 한국어列 INT(10)"))) << console().toStdString();
    EXPECT_TRUE(console().contains(q("comment '䶮ｶﾀｶﾅ€©™é 한국어 誠'"))) << console().toStdString();
    EXPECT_TRUE(console().contains(q("执行成功！"))) << console().toStdString();
    const std::string where = " from information_schema.columns where table_schema='" + db.name() +
                              "' and table_name='chars' and ordinal_position=3";
    EXPECT_EQ(valueUtf8("select hex(column_name)" + where), hexOf("한국어列"));
    EXPECT_EQ(valueUtf8("select hex(column_comment)" + where), hexOf("䶮ｶﾀｶﾅ€©™é 한국어 誠"));
}

// A database made with 新建库, a table made in the designer with a comment,
// both named beyond GBK, shown in the tree; emptied and dropped with the
// tree's commands.
TEST_F(Characters, TreeCommandsAndDesignerTakeEveryName)
{
    start();
    const std::string database = "库_한ｶﾀ䶮é€_" + uniqueName("d");
    const std::string table = "표_ｶﾀ䶮";
    const std::string comment = "한국어 ｶﾀｶﾅ €©™ é 䶮 誠";
    f.dialogs.inputAnswers.push_back(database);
    f.command(f.child(0, db.name()), w().databaseMenu, w().newDatabaseAction);
    EXPECT_EQ(valueUtf8("select count(*) from information_schema.schemata where hex(schema_name)='" +
                        hexOf(database) + "'"),
              "1");
    const int dbItem = f.child(0, database);
    ASSERT_GE(dbItem, 0);
    f.doubleClick(dbItem);

    f.dialogs.modalScripts.push_back([&](QDialog &dialog) {
        auto &d = dynamic_cast<NewTableWindow &>(dialog);
        d.tableNameBox->clear();
        typeInto(d.tableNameBox, table);
        d.fieldNameBox->clear();
        typeInto(d.fieldNameBox, "é€");
        d.typeBox->setText("int");
        d.defaultBox->setText("0");
        d.commentBox->clear();
        typeInto(d.commentBox, comment);
        QTest::mouseClick(d.addButton, Qt::LeftButton);
        QTabBar *bar = d.tabs->tabBar(); // "sql" composes the statement
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        EXPECT_TRUE(d.statementBox->toPlainText().contains(q("comment '" + comment + "'")));
        QTest::mouseClick(d.runButton, Qt::LeftButton);
        EXPECT_EQ(d.errorBox->toPlainText(), "") << d.statementBox->toPlainText().toStdString();
    });
    f.command(dbItem, w().databaseMenu, w().newTableInDatabaseAction);
    EXPECT_EQ(f.dialogs.messages, std::vector<std::string>{"创建成功！"});
    const std::string where = " from information_schema.columns where hex(table_schema)='" + hexOf(database) +
                              "' and hex(table_name)='" + hexOf(table) + "' and ordinal_position=2";
    EXPECT_EQ(valueUtf8("select hex(column_name)" + where), hexOf("é€"));
    EXPECT_EQ(valueUtf8("select hex(column_comment)" + where), hexOf(comment));
    const int tableItem = f.child(dbItem, table);
    ASSERT_GE(tableItem, 0) << "tree: " << f.children(dbItem).size();

    f.doubleClick(tableItem);
    EXPECT_EQ(w().structureList->model()->data(w().structureList->model()->index(1, 6)).toString(),
              q(comment));
    execUtf8("insert into `" + database + "`.`" + table + "` values (1, 2)");
    f.dialogs.yesNoAnswers.push_back(true);
    f.command(tableItem, w().tableMenu, w().truncateTableAction);
    EXPECT_EQ(valueUtf8("select count(*) from `" + database + "`.`" + table + "`"), "0");
    ASSERT_EQ(f.dialogs.messages.size(), 2u);
    EXPECT_NE(f.dialogs.messages[1].find(table + "已清空"), std::string::npos) << f.dialogs.messages[1];
    EXPECT_NE(f.dialogs.questions.back().find(database), std::string::npos) << f.dialogs.questions.back();
    f.dialogs.yesNoAnswers.push_back(true);
    f.command(tableItem, w().tableMenu, w().dropTableAction);
    EXPECT_EQ(valueUtf8("select count(*) from information_schema.tables where hex(table_schema)='" +
                        hexOf(database) + "'"),
              "0");
    f.dialogs.yesNoAnswers.push_back(true);
    f.command(f.child(0, database), w().databaseMenu, w().dropDatabaseAction);
    EXPECT_EQ(valueUtf8("select count(*) from information_schema.schemata where hex(schema_name)='" +
                        hexOf(database) + "'"),
              "0");
    EXPECT_EQ(f.dialogs.questions.back(), "确定要删除数据库 " + database + " 吗？");
    EXPECT_EQ(f.dialogs.messages.size(), 2u);
}

// 连接字符集=gbk: the connection speaks GBK as the program always did; what
// gbk lacks the server sends as "?", and such a cell is not written back.
TEST_F(Characters, GbkChoiceRefusesCellsTheServerReplaced)
{
    execUtf8("create table " + db.name() +
             ".t (id int primary key, v varchar(20) charset utf8mb4, g varchar(20) charset gbk)");
    execUtf8("insert into " + db.name() + ".t values (1, '𠮷野家', 'what?'), (2, '中文', '中文?')");
    start(kLogin + "连接字符集=gbk\r\n");
    ASSERT_FALSE(speaksUtf8(appState().connection));
    open(db.name(), "t");
    EXPECT_EQ(shown(0, 2), q("?野家"));

    pressCell(0, 2);
    ASSERT_EQ(f.dialogs.messages.size(), 1u);
    EXPECT_NE(f.dialogs.messages[0].find("连接字符集"), std::string::npos) << f.dialogs.messages[0];
    typeAtEnd("!");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(f.dialogs.messages.size(), 2u);
    EXPECT_EQ(hexAt("t", "v", 1), hexOf("𠮷野家"));

    // A "?" the server holds in a gbk column, and a value without one, are
    // written as before.
    pressCell(0, 3);
    typeAtEnd("!");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(hexAt("t", "g", 1), hexOf("what?!"));
    pressCell(1, 2);
    typeAtEnd("!");
    QTest::mouseClick(w().updateButton, Qt::LeftButton);
    EXPECT_EQ(hexAt("t", "v", 2), hexOf("中文!"));
    EXPECT_EQ(f.dialogs.messages.size(), 2u);

    // Bytes of a binary value (those that would read as characters beyond
    // gbk too) show in hexadecimal and are not edited as text.
    execUtf8("create table " + db.name() + ".b (id int primary key, b blob)");
    execUtf8("insert into " + db.name() + ".b values (1, 0x41A2E3), (2, 0x81308130)");
    populateSchemaTree(w(), "");
    open(db.name(), "b");
    for (int row : {0, 1}) {
        f.dialogs.messages.clear();
        pressCell(row, 2);
        EXPECT_EQ(gbkToUtf8(getText(w().sqlConsole)), row == 0 ? "0x41A2E3" : "0x81308130");
        QTest::mouseClick(w().updateButton, Qt::LeftButton);
        ASSERT_EQ(f.dialogs.messages.size(), 1u) << row;
        EXPECT_NE(f.dialogs.messages[0].find("不能在这里修改"), std::string::npos);
    }
    EXPECT_EQ(hexAt("b", "b", 1), "41A2E3");
    EXPECT_EQ(hexAt("b", "b", 2), "81308130");

    // What gbk lacks goes out as "?", as it always did.
    runConsole("insert into " + db.name() + ".t values (3, '北京😀한', '')");
    EXPECT_EQ(hexAt("t", "v", 3), hexOf("北京??"));
}

} // namespace
} // namespace morvane::test
