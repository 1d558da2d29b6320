// The report-style list: its model under Qt's model tester, the numbered
// block the data grid fills, and the view's contract driven with real
// mouse events.
#include "ui/ListView.h"
#include "db/ResultTable.h"
#include "text/Gbk.h"
#include "ui/ListModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace morvane {
namespace {

// A ResultTable from rows of optional fields (nullptr = SQL NULL).
ResultTable makeTable(int columns, const std::vector<std::vector<const char *>> &rows,
                      const std::vector<std::vector<unsigned long>> &lengths = {})
{
    // Field lengths come from three places: an explicit length wins when `lengths` has one for
    // that row and column, otherwise a non-null field is measured with strlen, and a NULL field
    // keeps 0. For example, lengths {{}, {}, {1, 5, 1}} leave rows 0 and 1 to strlen, while row 2
    // keeps all 5 bytes of "ab\0cd", which strlen would stop at 2.
    ResultTable table;
    table.setColumnCount(columns);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // One length per column, starting at 0, so a NULL field with no explicit length is passed
        // with length 0.
        std::vector<unsigned long> len(std::size_t(columns), 0);
        for (int c = 0; c < columns; ++c) {
            // Every row in `rows` must hold at least `columns` pointers, because each one is read
            // here without a bounds check.
            if (r < lengths.size() && std::size_t(c) < lengths[r].size())
                len[std::size_t(c)] = lengths[r][std::size_t(c)];
            else if (rows[r][std::size_t(c)])
                len[std::size_t(c)] = std::strlen(rows[r][std::size_t(c)]);
        }
        // appendRow takes two parallel arrays of `columns` entries each: the field pointers and
        // their byte lengths.
        table.appendRow(rows[r].data(), len.data());
    }
    return table;
}

// Returns the display role as the view reads it, a QString; cell() gives the stored bytes instead,
// which is why the GBK cases compare through this helper.
QString shown(const ListModel &model, int row, int column)
{
    return model.data(model.index(row, column)).toString();
}

// Rows appended by another thread while the model shows those counted so
// far, each batch in one insert, under the model tester.
TEST(ListModel, ShowsRowsAsAnotherThreadAppendsThem)
{
    ListModel model;
    // Fatal mode aborts on any inconsistent notification, so reaching the end means every batch
    // was announced correctly.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Column 0 is the numbering column; column 1 shows the table's field 0, as the checks on the
    // last row below confirm.
    model.setColumns({"序", "v"});
    // A plain row exists before the fill; beginNumberedRows discards it, so the count is 0 right
    // afterwards.
    model.appendRow("old");
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    // The table is owned by the model; the appender thread writes into it while this thread polls
    // it through the model.
    ResultTable &table = model.beginNumberedRows();
    EXPECT_EQ(model.rowCount(), 0);
    constexpr int kRows = 50000;
    std::thread appender([&table] {
        table.setColumnCount(1);
        for (int i = 0; i < kRows; ++i) {
            const std::string value = std::to_string(i);
            const char *field = value.c_str();
            const unsigned long length = value.size();
            table.appendRow(&field, &length);
        }
    });
    int batches = 0;
    bool readable = true;
    // Polls until every row is shown; only calls to showArrivedRows that grow the row count are
    // counted as batches.
    while (model.rowCount() < kRows) {
        const int before = model.rowCount();
        model.showArrivedRows();
        if (model.rowCount() > before) ++batches;
        // Every row shown reads back while more are appended.
        const int last = model.rowCount() - 1;
        // Row i holds to_string(i) in column 1, so the newest shown row must read back its own
        // index.
        if (last >= 0) readable = readable && model.cell(last, 1) == std::to_string(last);
        // Leaves the loop at once when the last batch arrives, without a further yield.
        if (model.rowCount() == kRows) break;
        std::this_thread::yield();
    }
    appender.join();
    EXPECT_TRUE(readable);
    // Each call that showed rows must have sent exactly one rowsInserted, and calls that showed
    // nothing must have sent none, so the two counts agree.
    EXPECT_EQ(inserted.count(), batches);
    // Numbering starts at 1: the last row, index 49999, is numbered "50000".
    EXPECT_EQ(model.cell(kRows - 1, 0), std::to_string(kRows));
    EXPECT_EQ(model.cell(kRows - 1, 1), std::to_string(kRows - 1));
    model.showArrivedRows(); // nothing new: no notification
    EXPECT_EQ(inserted.count(), batches);
}

// Every kind of change the lists see, under the model tester: a fault in
// the notifications aborts the program.
TEST(ListModel, ConsistentUnderModelTester)
{
    ListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    model.appendColumn("a");
    model.appendColumn("b");
    // Check boxes are switched on before any row exists.
    model.setCheckable(true);
    model.appendRow("x");
    model.setCell(0, 1, "y");
    model.setCheckState(0, 1);
    model.appendColumn("c");
    // Deleting column 0 while a row is present leaves columns "b" and "c".
    model.deleteColumn(0);
    model.clearRows();

    // The first fill runs over an empty list, since clearRows ran just before; row 1 has a NULL
    // field.
    model.setNumberedRows(makeTable(2, {{"1", "p"}, {"2", nullptr}, {"3", "r"}}));
    // Edits a cell of a numbered row.
    model.setCell(1, 2, "edited");
    // A plain row is appended after the numbered block.
    model.appendRow("after");
    // A second fill over existing rows resets instead of inserting.
    model.setNumberedRows(makeTable(2, {{"9", "z"}}));
    model.deleteColumn(1);
    model.appendColumn("d");
    // Replaces all columns while rows remain.
    model.setColumns({"p", "q", "r", "s"});
    model.setNumberedRows(makeTable(2, {{"7", "w"}}));
    model.setCell(0, 3, "edited");
    model.setColumns({"one"});
    // Takes the column count to zero with rows still present.
    model.setColumns({});
    model.setColumns({"e", "f"});
    // An empty table empties the numbered block.
    model.setNumberedRows(ResultTable());
    model.clearRows();
    model.deleteColumn(0);
    model.deleteColumn(0);
    // This third delete runs on a list with no columns left and must leave it unchanged.
    model.deleteColumn(0);
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(ListModel, NumberedRowsMapFieldsByPosition)
{
    ListModel model;
    // Titles are stored as GBK bytes; headerData decodes them for display.
    for (const char *title : {"序", "id", "name"})
        model.appendColumn(utf8ToGbk(title));
    // Three fields, two data columns: the third field is not shown. Row 2
    // has a NULL; the embedded zero cuts the cell.
    const std::string zero("ab\0cd", 5);
    const std::string apple = utf8ToGbk("苹果");
    // Only row 2 is given explicit lengths {1, 5, 1}, so its embedded zero is stored; rows 0 and 1
    // are measured with strlen.
    model.setNumberedRows(
        makeTable(3, {{"7", apple.c_str(), "hidden"}, {"8", nullptr, "x"}, {"9", zero.c_str(), "y"}},
                  {{}, {}, {1, 5, 1}}));

    ASSERT_EQ(model.rowCount(), 3);
    // Column 0 numbers the rows 1 to 3 no matter what the fields hold; field 0 goes to column 1.
    EXPECT_EQ(model.cell(0, 0), "1");
    EXPECT_EQ(model.cell(2, 0), "3");
    EXPECT_EQ(model.cell(0, 1), "7");
    EXPECT_EQ(shown(model, 0, 2), QString::fromUtf8("苹果")); // GBK bytes shown as text
    // A NULL field reads as an empty string.
    EXPECT_EQ(model.cell(1, 2), "");
    EXPECT_EQ(model.cell(2, 2), "ab");
    EXPECT_EQ(shown(model, 2, 2), "ab");
    EXPECT_EQ(model.cell(0, 3), ""); // no such column
    EXPECT_EQ(model.cell(3, 0), ""); // no such row
    EXPECT_EQ(model.cell(-1, 0), "");

    // Fewer fields than columns: the extra columns stay empty.
    model.appendColumn("extra");
    model.appendColumn("more");
    // Two fields into five columns: column 0 shows the number, columns 1 and 2 show "1" and "2",
    // and columns 3 and 4 stay empty.
    model.setNumberedRows(makeTable(2, {{"1", "2"}}));
    EXPECT_EQ(model.cell(0, 2), "2");
    EXPECT_EQ(model.cell(0, 3), "");
    EXPECT_EQ(model.cell(0, 4), "");
}

TEST(ListModel, EditsAndColumnChangesOnNumberedRows)
{
    ListModel model;
    for (const char *title : {"n", "a", "b", "c"})
        model.appendColumn(title);
    // With columns n, a, b and c, field k lands in column k + 1.
    model.setNumberedRows(makeTable(3, {{"a0", "b0", "c0"}, {"a1", "b1", "c1"}}));

    model.setCell(1, 2, "B1");
    // Editing the numbering column replaces the number on that row only; row 1 still reads "2".
    model.setCell(0, 0, "first");
    EXPECT_EQ(model.cell(1, 2), "B1");
    EXPECT_EQ(model.cell(0, 2), "b0");
    EXPECT_EQ(model.cell(0, 0), "first");
    EXPECT_EQ(model.cell(1, 0), "2");

    // Deleting a column shifts the later ones, edits included.
    model.deleteColumn(1);
    // Deleting column "a" moves column "b", together with the edit "B1", to index 1, and column
    // "c" to index 2.
    EXPECT_EQ(model.cell(1, 1), "B1");
    EXPECT_EQ(model.cell(1, 2), "c1");
    // A column added afterwards is empty on the existing rows and editable.
    model.appendColumn("new");
    EXPECT_EQ(model.cell(0, 3), "");
    model.setCell(0, 3, "v");
    EXPECT_EQ(model.cell(0, 3), "v");
    EXPECT_EQ(model.columnTitle(3), "new");

    // Rows appended after the block are plain rows.
    const int row = model.appendRow("tail");
    // appendRow returns the new row's index: there are two numbered rows, so it is 2.
    EXPECT_EQ(row, 2);
    model.setCell(row, 2, "t2");
    // A plain row's first cell is the text given to appendRow, not a number.
    EXPECT_EQ(model.cell(2, 0), "tail");
    EXPECT_EQ(model.cell(2, 2), "t2");

    // A refill drops every edit.
    model.setNumberedRows(makeTable(3, {{"x", "y", "z"}}));
    // The refill replaces both the numbered rows and the plain row, leaving a single row.
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.cell(0, 0), "1");
    EXPECT_EQ(model.cell(0, 1), "x");
    // Column 3, titled "new", receives field 2: fields map to columns by position, never by title.
    EXPECT_EQ(model.cell(0, 3), "z");
}

// A cell of megabytes (a TEXT or BLOB column) must not stall painting: the
// view shows its beginning, cut at a character, while the cell keeps it all.
TEST(ListModel, HugeCellsPaintWithoutStalling)
{
    // Starts with "a" and repeats the GBK text until the string reaches at least 4 MiB.
    std::string big = "a";
    while (big.size() < 4 * 1024 * 1024)
        big += utf8ToGbk("长文本 ");
    ListView list;
    list.resize(800, 400);
    list.listAppendColumn("n", 50);
    list.listAppendColumn("a", 300);
    list.listAppendColumn("b", 300);
    // Row 0 has two huge fields; row 1 has a huge field followed by a short one.
    list.listSetNumberedRows(makeTable(2, {{big.c_str(), big.c_str()}, {big.c_str(), "short"}}));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    QElapsedTimer timer;
    timer.start();
    // grab paints the whole widget synchronously, so the timer covers laying out every visible
    // cell.
    list.grab();
    // Laying out the whole texts takes well over ten seconds.
    EXPECT_LT(timer.elapsed(), 3000);

    // The stored cell keeps every byte.
    EXPECT_EQ(list.listCell(0, 1), big);
    const QString shownCell = list.model()->data(list.model()->index(0, 1)).toString();
    // The displayed text is cut to fewer than 2000 characters.
    EXPECT_LT(shownCell.size(), 2000);
    EXPECT_TRUE(shownCell.startsWith(QString::fromUtf8("a长文本 长文本")));
    EXPECT_FALSE(shownCell.contains(QChar(0xFFFD))); // no character cut in two
    // A short cell is shown in full.
    EXPECT_EQ(list.model()->data(list.model()->index(1, 2)).toString(), "short");
}

TEST(ListModel, OneNotificationPerFill)
{
    ListModel model;
    model.appendColumn("n");
    model.appendColumn("v");
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    ResultTable table;
    table.setColumnCount(1);
    for (int i = 0; i < 50000; ++i) {
        const std::string v = std::to_string(i);
        const char *f[] = {v.c_str()};
        const unsigned long l[] = {v.size()};
        table.appendRow(f, l);
    }
    model.setNumberedRows(std::move(table));
    // A fill over an empty list sends exactly one notification, either an insert or a reset, and
    // nothing per row.
    EXPECT_EQ(inserted.count() + reset.count(), 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(model.rowCount(), 50000);
    EXPECT_EQ(model.cell(49999, 0), "50000");
    EXPECT_EQ(model.cell(49999, 1), "49999");
}

TEST(ListModel, CheckStates)
{
    ListModel model;
    model.appendColumn("name");
    model.appendRow("a");
    model.appendRow("b");
    // By default a cell has no check-box flag and its CheckStateRole data is invalid.
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::CheckStateRole).isValid());
    model.setCheckable(true);
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    // Making rows checkable does not make them editable.
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    // checkState returns 0 or 1; a row starts at 0.
    EXPECT_EQ(model.checkState(1), 0);
    model.setCheckState(1, 1);
    EXPECT_EQ(model.checkState(1), 1);
    EXPECT_EQ(model.data(model.index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // setData with CheckStateRole on column 0 must succeed and update checkState.
    EXPECT_TRUE(model.setData(model.index(0, 0), int(Qt::Checked), Qt::CheckStateRole));
    EXPECT_EQ(model.checkState(0), 1);
    model.setCheckState(0, 0);
    EXPECT_EQ(model.checkState(0), 0);
    // A row out of range reads as unchecked.
    EXPECT_EQ(model.checkState(7), 0);
    model.clearRows();
    model.appendRow("c");
    // A row appended after clearRows starts unchecked.
    EXPECT_EQ(model.checkState(0), 0);
}

// Five plain rows: first cells "1" to "5", ids 100 to 104, and GBK names.
class ListViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.resize(400, 300);
        list.listAppendColumn("序", 50);
        list.listAppendColumn("id", 60);
        list.listAppendColumn(utf8ToGbk("名称"), 80);
        for (int r = 0; r < 5; ++r) {
            const int row = list.listAppendRow(std::to_string(r + 1));
            list.listSetCell(row, 1, std::to_string(100 + r));
            list.listSetCell(row, 2, utf8ToGbk("行") + std::to_string(r));
        }
        list.show();
        // The tests hit-test and click by geometry, which needs the window to be laid out and
        // exposed first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    ListView list;
};

TEST_F(ListViewTest, ReportStyle)
{
    EXPECT_TRUE(list.horizontalHeader()->isVisible());
    EXPECT_TRUE(list.horizontalHeader()->sectionsClickable());
    EXPECT_FALSE(list.verticalHeader()->isVisible());
    EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(list.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(list.showGrid());
    for (int c = 0; c < list.listColumnCount(); ++c)
        EXPECT_EQ(list.horizontalHeader()->sectionResizeMode(c), QHeaderView::Interactive);
    // headerData decodes the GBK title, while listColumnTitle returns the stored bytes.
    EXPECT_EQ(list.model()->headerData(2, Qt::Horizontal).toString(), QString::fromUtf8("名称"));
    EXPECT_EQ(list.listColumnTitle(2), utf8ToGbk("名称"));
}

TEST_F(ListViewTest, ColumnWidths)
{
    EXPECT_EQ(list.listColumnWidth(0), 50);
    EXPECT_EQ(list.listColumnWidth(2), 80);
    list.listSetColumnWidth(1, 0); // width 0 hides the column
    EXPECT_EQ(list.listColumnWidth(1), 0);
    // A negative width is stored as 0.
    list.listSetColumnWidth(1, -4);
    EXPECT_EQ(list.listColumnWidth(1), 0);
    list.listSetColumnWidth(1, 123);
    EXPECT_EQ(list.listColumnWidth(1), 123);
    // A column that does not exist reads as width 0.
    EXPECT_EQ(list.listColumnWidth(9), 0);
    list.listAppendColumn("x");
    // listAppendColumn without a width gives 50.
    EXPECT_EQ(list.listColumnWidth(3), 50);
    list.listDeleteColumn(0);
    EXPECT_EQ(list.listColumnCount(), 3);
    // After deleting column 0, the former column 1 keeps its width of 123 at index 0.
    EXPECT_EQ(list.listColumnWidth(0), 123);
    EXPECT_EQ(list.listCell(0, 0), "100"); // cells move with their column
}

TEST_F(ListViewTest, HeaderClickReportsTheColumn)
{
    QSignalSpy spy(&list, &ListView::headerClicked);
    QHeaderView *header = list.horizontalHeader();
    // 10 pixels into section 2, halfway down the header.
    const QPoint at(header->sectionViewportPosition(2) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(spy.count(), 1);
    // The signal's first argument is the column index.
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
}

TEST_F(ListViewTest, LeftPressComesBeforeTheSelectionAndDoubleClickAfter)
{
    // -2 is a sentinel distinct from -1, which means no row.
    int selectedAtPress = -2;
    int rowAtPress = -2, columnAtPress = -2;
    // leftPressed passes viewport coordinates, which listCellAt turns back into a row and a
    // column.
    QObject::connect(&list, &ListView::leftPressed, [&](int x, int y) {
        selectedAtPress = list.listCurrentRow();
        list.listCellAt(x, y, rowAtPress, columnAtPress);
    });
    int selectedAtDouble = -2;
    QObject::connect(&list, &ListView::doubleClickedAt,
                     [&](int, int) { selectedAtDouble = list.listCurrentRow(); });

    EXPECT_EQ(list.listCurrentRow(), -1);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.listCellCenter(3, 2));
    EXPECT_EQ(selectedAtPress, -1); // the press handler runs first
    EXPECT_EQ(rowAtPress, 3);
    EXPECT_EQ(columnAtPress, 2);
    EXPECT_EQ(list.listCurrentRow(), 3); // then the list selects as usual

    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.listCellCenter(1, 1));
    // By the time doubleClickedAt is emitted, the selection has already moved to the clicked row.
    EXPECT_EQ(selectedAtDouble, 1);

    // A right press is no left press.
    rowAtPress = -2;
    QTest::mousePress(list.viewport(), Qt::RightButton, {}, list.listCellCenter(0, 0));
    EXPECT_EQ(rowAtPress, -2);
}

TEST_F(ListViewTest, HitTest)
{
    int row = 0, column = 0;
    const QPoint c = list.listCellCenter(4, 1);
    list.listCellAt(c.x(), c.y(), row, column);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 1);
    // Below the last row: no row, the column still follows x.
    list.listCellAt(c.x(), list.viewport()->height() - 2, row, column);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(column, 1);
}

TEST_F(ListViewTest, FontSizeChangesOnlyTheHeight)
{
    const QString family = list.font().family();
    const int defaultSize = list.font().pointSize();
    const int defaultRow = list.rowHeight(0);
    list.listSetFontSize(30);
    EXPECT_EQ(list.listFontSize(), 30);
    EXPECT_EQ(list.font().pointSize(), 30);
    EXPECT_EQ(list.font().family(), family);
    EXPECT_GT(list.rowHeight(0), defaultRow); // rows follow the font
    // Size 0 restores both the default point size and the default row height.
    list.listSetFontSize(0);
    EXPECT_EQ(list.font().pointSize(), defaultSize);
    EXPECT_EQ(list.rowHeight(0), defaultRow);
    list.listSetFontSize(-3); // counts as 0
    EXPECT_EQ(list.listFontSize(), 0);
    EXPECT_EQ(list.font().pointSize(), defaultSize);
}

TEST_F(ListViewTest, ClearKeepsColumnsAndCheckBoxes)
{
    list.setCheckBoxes(true);
    list.listSetCheckState(2, 1);
    EXPECT_EQ(list.listCheckState(2), 1);
    EXPECT_EQ(list.listCheckState(1), 0);
    // Clearing resets the current row to -1; a cell of a missing row reads as empty.
    list.listClearRows();
    EXPECT_EQ(list.listRowCount(), 0);
    EXPECT_EQ(list.listColumnCount(), 3);
    EXPECT_EQ(list.listCurrentRow(), -1);
    EXPECT_EQ(list.listCell(0, 0), "");
}

} // namespace
// Replacing every column at once leaves the list as deleting each column and
// appending the new ones would: titles, widths, header sections, rows kept
// with nothing in the new columns, edits dropped, the next fill mapped.
TEST(ListView, SetColumnsMatchesDeletingAndAppendingEach)
{
    // titles and widths are parallel: widths[k] goes with titles[k].
    struct Case {
        const char *name;
        std::vector<Text> titles;
        std::vector<int> widths;
    };
    // "more" includes a width of 0, and "negative width" passes -3, which both lists must treat
    // alike.
    const Case cases[] = {
        {"more", {"序", "id", utf8ToGbk("名称"), "note"}, {50, 60, 0, 240}},
        {"fewer", {"序"}, {50}},
        {"none", {}, {}},
        {"negative width", {"序", "a"}, {-3, 70}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are built identically; one is rebuilt column by column, the other with a
        // single listSetColumns call.
        ListView one, batch;
        for (ListView *list : {&one, &batch}) {
            list->listAppendColumn("old0", 33);
            list->listAppendColumn("old1", 44);
            // A one-field table gives three numbered rows; an edit and a plain row follow.
            list->listSetNumberedRows(makeTable(1, {{"a"}, {"b"}, {"c"}}));
            list->listSetCell(1, 1, "edited");
            list->listAppendRow("plain");
            list->listSetCell(3, 1, "cell");
        }
        // Deletes every column from the front, one at a time.
        for (int n = one.listColumnCount(); n > 0; --n)
            one.listDeleteColumn(0);
        for (std::size_t k = 0; k < c.titles.size(); ++k)
            one.listAppendColumn(c.titles[k], c.widths[k]);
        batch.listSetColumns(c.titles, c.widths);

        ASSERT_EQ(batch.listColumnCount(), one.listColumnCount());
        // The header must have exactly one section per column.
        EXPECT_EQ(batch.horizontalHeader()->count(), batch.listColumnCount());
        ASSERT_EQ(batch.listRowCount(), one.listRowCount());
        for (int k = 0; k < one.listColumnCount(); ++k) {
            EXPECT_EQ(batch.listColumnTitle(k), one.listColumnTitle(k)) << k;
            EXPECT_EQ(batch.listColumnWidth(k), one.listColumnWidth(k)) << k;
            EXPECT_EQ(batch.model()->headerData(k, Qt::Horizontal),
                      one.model()->headerData(k, Qt::Horizontal));
            for (int r = 0; r < one.listRowCount(); ++r)
                EXPECT_EQ(batch.listCell(r, k), one.listCell(r, k)) << r << "," << k;
        }
        // A later fill must map its fields into the new columns the same way in both lists.
        for (ListView *list : {&one, &batch})
            list->listSetNumberedRows(makeTable(2, {{"x", "y"}}));
        for (int k = 0; k < one.listColumnCount(); ++k)
            EXPECT_EQ(batch.listCell(0, k), one.listCell(0, k)) << k;
    }
}

} // namespace morvane
