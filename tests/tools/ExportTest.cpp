// 导出… and 保存为 SQL… through the real window: the grid's whole result
// written to CSV and .xlsx and read back, 取消 during a large export, and the
// dump tool run with the program's login.
#include "support/BusyBox.h"
#include "support/WindowFixture.h"

#include "tools/Export.h"
#include "ui/ListView.h"
#include "workspace/DataGrid.h"
#include "workspace/TableView.h"

#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>

namespace morvane::test {
namespace {

// Empty server and password keys with root as user; the fixture converts this UTF-8 text to GBK
// when it writes data/配置.ini.
const char *const kIni = "[本地mysql配置]\r\n本地mysql服务器=\r\n本地mysql用户名=root\r\n本地mysql密码=\r\n";

// The admin connection speaks gbk, so statements are converted first; a refused one is a test
// failure, not an abort.
void exec(const std::string &utf8)
{
    adminExec(utf8ToGbk(utf8));
}

// A file that cannot be opened reads as empty, the same as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Every worksheet of a workbook as python's zipfile and XML reader see it:
// its frozen pane and each cell's type and text.
QJsonArray workbookSheets(const QString &path)
{
    // Worksheets are sorted by their number, so sheet10 comes after sheet2. A cell's text comes
    // from its inline string when its type is inlineStr, and from its value element otherwise.
    static const char *const kScript = R"(
import json, re, sys, zipfile
import xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
book = zipfile.ZipFile(sys.argv[1])
names = sorted((n for n in book.namelist() if re.match(r'xl/worksheets/sheet\d+\.xml$', n)),
               key=lambda n: int(re.findall(r'\d+', n)[0]))
sheets = []
for name in names:
    root = ET.fromstring(book.read(name))
    pane = root.find('.//m:pane', ns)
    cells = {}
    for c in root.iter('{%s}c' % ns['m']):
        t = c.get('t', 'n')
        text = ''.join(c.find('m:is', ns).itertext()) if t == 'inlineStr' else c.find('m:v', ns).text
        cells[c.get('r')] = [t, text]
    sheets.append({'pane': dict(pane.attrib) if pane is not None else {}, 'cells': cells})
print(json.dumps(sheets))
)";
    QProcess python;
    // python3 must be on PATH. A run longer than 60 s fails the expectation, and the output then
    // parses to an empty array.
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(kScript), path});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Calling prepare again resets the state and rewrites the ini with kIni before the window
        // starts.
        f.prepare(kIni);
        f.start();
    }
    // Runs a statement into the grid with the columns it names.
    void showInGrid(const std::string &database, const std::string &table)
    {
        openTable(*f.window, utf8ToGbk(database), utf8ToGbk(table));
    }
    QString path(const char *name) const { return f.dir.filePath(QString::fromUtf8(name)); }
    // 导出… with the save dialog answered.
    void exportTo(const QString &file, int type)
    {
        // The answer must be queued before trigger(), because the scripted save dialog takes it
        // when the action runs; the type is 0 for CSV and 1 for .xlsx.
        f.dialogs.saveAnswers.push_back(std::make_pair(file, type));
        f.window->exportAction->trigger();
    }
    // Any file in the run directory whose name holds ".part" counts; each test expects none after
    // success, failure or cancel.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> names;
        for (const QString &name : QDir(f.dir.path()).entryList(QDir::Files))
            if (name.contains(QLatin1String(".part"))) names.push_back(name.toStdString());
        return names;
    }

    WindowFixture f;
};

TEST_F(ExportTest, CsvHoldsEveryRowQuotedAsRfc4180WithBom)
{
    ScratchDatabase db("exp");
    exec(
        "create table " + db.name() +
        ".t (id int primary key, name varchar(50), note text, price decimal(20,4), big bigint, ratio double) "
        "charset utf8mb4");
    exec("insert into " + db.name() +
         ".t values (1, 'plain', 'a,b', 12.5, 123456789012345678, 0.25),"
         "(2, '中文', 'say \"hi\"', -3.1, 42, 1.5), (3, null, 'line1\\r\\nline2\\nline3', null, null, null),"
         "(4, '', ' lead space ', 0, -7, -2.5)");
    showInGrid(db.name(), "t");
    ASSERT_EQ(f.window->dataGrid->listRowCount(), 4);

    // With no suffix, type 0 makes the file 结果.csv, as the message then shows.
    exportTo(path("结果"), 0); // no suffix: the chosen type adds it
    ASSERT_EQ(f.dialogs.saveCaptions, std::vector<std::string>{"导出"});
    EXPECT_EQ(f.dialogs.saveTypes[0], QStringList({"CSV 文件 (*.csv)", "Excel 工作簿 (*.xlsx)"}));
    ASSERT_EQ(f.dialogs.messages.size(), 1u);
    EXPECT_EQ(f.dialogs.messages[0], "已导出 4 行到 " + path("结果.csv").toStdString());
    // The file opens with a byte-order mark and ends each row with CRLF. Fields holding a comma,
    // quote or line break are quoted, with their quotes doubled, and a leading space alone is not
    // quoted. NULL and '' both come out empty, and decimals keep their four places.
    const QByteArray expected = "\xEF\xBB\xBF"
                                "id,name,note,price,big,ratio\r\n"
                                "1,plain,\"a,b\",12.5000,123456789012345678,0.25\r\n"
                                "2,中文,\"say \"\"hi\"\"\",-3.1000,42,1.5\r\n"
                                "3,,\"line1\r\nline2\nline3\",,,\r\n"
                                "4,, lead space ,0.0000,-7,-2.5\r\n";
    EXPECT_EQ(readAll(path("结果.csv")), expected);

    // The whole result, not only the rows on screen; a cell edited in the
    // grid is exported as shown.
    runGridQuery(*f.window, utf8ToGbk("select seq, seq * 2 from " + db.name() + ".seq_1_to_3000"));
    ASSERT_EQ(f.window->dataGrid->listRowCount(), 3000);
    f.window->dataGrid->listSetCell(2999, 2, "edited");
    // The ".csv" of the name beats type 1, which would otherwise mean .xlsx.
    exportTo(path("all.csv"), 1); // the name's suffix wins over the type
    const QList<QByteArray> lines = readAll(path("all.csv")).split('\n');
    // Splitting on '\n' gives 3002 pieces: the header, 3000 rows and the empty piece after the
    // last line end.
    ASSERT_EQ(lines.size(), 3002); // header, 3000 rows, and after the last line end
    EXPECT_EQ(lines[1], "1,2\r");
    EXPECT_EQ(lines[3000], "3000,edited\r");
    EXPECT_TRUE(leftovers().empty());

    // A file that cannot be written is reported.
    exportTo(path("no/such/folder/x.csv"), 0);
    // rfind with position 0 only looks at the start, so it returns 0 exactly when the message
    // begins with the prefix.
    EXPECT_EQ(f.dialogs.messages.back().rfind("导出失败：无法创建文件：", 0), 0u)
        << f.dialogs.messages.back();
}

TEST_F(ExportTest, WorkbookHasNumbersAsNumbersAndAFrozenHeader)
{
    ScratchDatabase db("xlsx");
    exec("create table " + db.name() +
         ".t (id int primary key, name varchar(50), code varchar(10), price decimal(20,4), big bigint, "
         "ratio double, note text) charset utf8mb4");
    exec("insert into " + db.name() +
         ".t values (1, '中文', '007', 12.5, 123456789012345678, 0.25, 'a\\r\\nb'),"
         "(2, null, '', -3.1, -42, -2.5, concat('<&>', repeat('x', 40000)))");
    showInGrid(db.name(), "t");
    exportTo(path("book.xlsx"), 1);
    ASSERT_EQ(f.dialogs.messages.size(), 1u);
    EXPECT_EQ(f.dialogs.messages[0],
              "已导出 2 行到 " + path("book.xlsx").toStdString() +
                  "\r\n有 1 个单元格超过 Excel 单元格的 32767 个字符，只写入了开头部分");

    const QJsonArray sheets = workbookSheets(path("book.xlsx"));
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject pane = sheets[0].toObject()["pane"].toObject();
    EXPECT_EQ(pane["state"].toString(), "frozen");
    EXPECT_EQ(pane["ySplit"].toString(), "1");
    EXPECT_EQ(pane["topLeftCell"].toString(), "A2");
    const QJsonObject cells = sheets[0].toObject()["cells"].toObject();
    auto cell = [&](const char *ref) {
        const QJsonArray c = cells[QLatin1String(ref)].toArray();
        return c.isEmpty() ? std::string("(none)") : (c[0].toString() + "|" + c[1].toString()).toStdString();
    };
    // Numeric columns are written as numbers, but the 18-digit bigint stays text so no digits are
    // lost. '007' stays text because its column is varchar, and NULL and '' give no cell at all.
    const std::pair<const char *, std::string> expected[] = {
        {"A1", "inlineStr|id"},
        {"G1", "inlineStr|note"},
        {"A2", "n|1"},
        {"B2", "inlineStr|中文"},
        {"C2", "inlineStr|007"},                // text stays text
        {"D2", "n|12.5"},                       // decimal
        {"E2", "inlineStr|123456789012345678"}, // more digits than a spreadsheet number holds
        {"F2", "n|0.25"},                       // double
        {"G2", "inlineStr|a_x000D_\nb"},        // the file's escape for a carriage return
        {"B3", "(none)"},                       // NULL
        {"C3", "(none)"},                       // empty
        {"D3", "n|-3.1"},
        {"E3", "n|-42"},
        {"F3", "n|-2.5"},
    };
    for (const auto &[ref, value] : expected)
        EXPECT_EQ(cell(ref), value) << ref;
    const std::string cut = cell("G3");
    // The cut text is ASCII, so its byte count equals its character count: the 10 bytes of
    // "inlineStr|" plus 32767.
    EXPECT_EQ(cut.size(), std::string("inlineStr|").size() + 32767);
    // The first 14 bytes show that "<&>" came back through the XML reader unchanged.
    EXPECT_EQ(cut.substr(0, 14), "inlineStr|<&>x");
}

TEST_F(ExportTest, LargeExportShowsProgressAndCancelLeavesNoFile)
{
    ScratchDatabase db("big");
    runGridQuery(*f.window, utf8ToGbk("select seq, concat('第', seq, '行'), seq / 7 from " + db.name() +
                                      ".seq_1_to_400000"));
    ASSERT_EQ(f.window->dataGrid->listRowCount(), 400000);
    QString shown;
    bool progressShown = false;
    // The timer is tied to this object, so it cannot fire after the test has ended.
    QObject life;
    // After 400 ms the export is still running, so the busy box is found, read and cancelled from
    // inside the export's own wait.
    QTimer::singleShot(400, &life, [&] {
        QWidget *box = findBusyBox();
        ASSERT_NE(box, nullptr);
        shown = box->findChild<QLabel *>("busyWhat")->text();
        progressShown = box->findChild<QProgressBar *>("busyProgress")->isVisible();
        QTest::mouseClick(box->findChild<QPushButton *>("busyCancel"), Qt::LeftButton);
    });
    // A file already at the target lets the test show that cancelling leaves it as it was.
    QFile old(path("big.xlsx"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("before");
    old.close();
    exportTo(path("big.xlsx"), 1);
    EXPECT_EQ(shown, "导出到 big.xlsx");
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(f.dialogs.messages.empty());
    EXPECT_EQ(readAll(path("big.xlsx")), "before"); // the file there before stays as it was
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(ExportTest, SaveAsSqlRunsTheDumpToolWithTheLoginInItsEnvironment)
{
    ASSERT_FALSE(dumpProgram().isEmpty()) << "the tests need mariadb-dump (scripts/install-deps.sh)";
    ScratchDatabase db("dump");
    const std::string user = uniqueName("dumper");
    exec("create table " + db.name() + ".t (id int primary key, name varchar(20)) charset utf8mb4");
    exec("insert into " + db.name() + ".t values (1, '中文'), (2, 'it''s')");
    // A unique user, and a password with a space, test that the login reaches the dump tool
    // intact.
    exec("create user '" + user + "'@'localhost' identified by 'secret pw'");
    exec("grant select, show view on " + db.name() + ".* to '" + user + "'@'localhost'");
    // The old window goes before prepare resets the app state and rewrites the ini with the new
    // user's login.
    f.window.reset();
    f.prepare("[本地mysql配置]\r\n本地mysql服务器=\r\n本地mysql用户名=" + user +
              "\r\n本地mysql密码=secret pw\r\n");
    f.start();
    EXPECT_EQ(f.window->dumpTableAction->text(), "保存为 SQL…");
    showInGrid(db.name(), "t");

    // Given no suffix and type 0, the dump is saved as t.sql, as the message then shows.
    f.dialogs.saveAnswers.push_back(std::make_pair(path("t"), 0));
    f.window->dumpTableAction->trigger();
    ASSERT_EQ(f.dialogs.messages.size(), 1u);
    EXPECT_EQ(f.dialogs.messages[0], "已保存到 " + path("t.sql").toStdString());
    const QString dump = QString::fromUtf8(readAll(path("t.sql")));
    EXPECT_TRUE(dump.contains("CREATE TABLE `t`")) << dump.toStdString();
    EXPECT_TRUE(dump.contains("INSERT INTO `t` VALUES")) << dump.toStdString();
    EXPECT_TRUE(dump.contains("(1,'中文')")) << dump.toStdString();
    EXPECT_TRUE(dump.contains("(2,'it\\'s')")) << dump.toStdString();
    EXPECT_TRUE(leftovers().empty());
    // The window is closed before the user it logged in as is dropped.
    f.window.reset();
    exec("drop user '" + user + "'@'localhost'");

    // Without the tool the item says what is missing.
    const QByteArray path = qgetenv("PATH");
    // PATH now holds only the empty run directory, so no dump tool can be found. The checks after
    // it are EXPECTs, so the restore below always runs.
    qputenv("PATH", f.dir.path().toUtf8());
    f.start();
    EXPECT_FALSE(f.window->dumpTableAction->isEnabled());
    EXPECT_EQ(f.window->dumpTableAction->text(), "保存为 SQL…（需要 mariadb-dump 或 mysqldump，未安装）");
    qputenv("PATH", path);
}

} // namespace
} // namespace morvane::test
