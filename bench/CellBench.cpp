// How long a press on a large cell takes to show its value in the console,
// on the real main window (offscreen, no server needed): the press handler
// and the paint that follows, median of five presses. Beside it, the same
// value set into the console as one text without the line pieces (what a
// press did before), and the mapping of an edited console text back to the
// value.
//
//   morvane_cellbench [old]      "old" adds the one-text timings (slow)
//   morvane_cellbench paint      a screen of 40 x 10 grid cells painted:
//                                GBK Chinese as a gbk connection brings it,
//                                the same and Chinese with emoji as utf8mb4
//                                brings them, and
//                                the same in the program's text (as an
//                                edited cell holds it); median of 200
//                                paints, and of the cells' texts alone
//
// Prints one line per case: case, value bytes, milliseconds.
#include "db/ResultTable.h"
#include "mainwindow/AppState.h"
#include "mainwindow/MainWindow.h"
#include "text/Gbk.h"
#include "ui/ListView.h"
#include "ui/Widgets.h"
#include "workspace/CellEdit.h"
#include "workspace/CellEditText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace morvane;

namespace {

double medianMs(int runs, const std::function<void()> &step)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

Text repeated(const Text &piece, std::size_t bytes)
{
    Text out;
    out.reserve(bytes + piece.size());
    while (out.size() + piece.size() <= bytes)
        out += piece;
    return out;
}

// 40 rows of 10 cells, each of `cell` with the row number in front.
ResultTable screenRows(const std::string &cell, bool utf8)
{
    ResultTable table;
    table.setColumnCount(10);
    table.setUtf8(utf8);
    for (int r = 0; r < 40; ++r) {
        std::vector<std::string> cells;
        std::vector<const char *> fields;
        std::vector<unsigned long> lengths;
        for (int c = 0; c < 10; ++c)
            cells.push_back(std::to_string(r) + cell);
        for (const std::string &text : cells) {
            fields.push_back(text.data());
            lengths.push_back(text.size());
        }
        table.appendRow(fields.data(), lengths.data());
    }
    return table;
}

int paintCase(QApplication &app)
{
    ListView grid;
    grid.resize(1400, 1100);
    std::vector<Text> titles{"序"_gbk};
    std::vector<int> widths{50};
    for (int c = 0; c < 10; ++c) {
        titles.push_back("c" + std::to_string(c));
        widths.push_back(130);
    }
    grid.listSetColumns(titles, widths);
    grid.show();
    app.processEvents();
    const std::string gbk = "苹果香蕉商品备注乗運"_gbk;
    // Emoji that the machine's fonts have, and characters that no installed
    // font may have (Qt then searches its fallback fonts for them).
    const std::string mixed = "苹果😀香蕉商品😀备注";
    const std::string rare = "苹果😀香蕉👍🏻商品𠮷野";
    const struct {
        const char *name;
        std::string cell;
        bool utf8;
    } cases[] = {
        {"gbk", gbk, false},
        {"utf8_chinese", gbkToUtf8(gbk), true}, // the same glyphs as UTF-8
        {"utf8_emoji", mixed, true},
        {"text_emoji", utf8ToGbk(mixed), false}, // four-byte codes, as an edited cell holds them
        {"utf8_rare", rare, true},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto &c : cases) {
            grid.listSetNumberedRows(screenRows(c.cell, c.utf8));
            app.processEvents();
            const QModelIndex last = grid.model()->index(39, 10);
            if (!grid.viewport()->rect().contains(grid.visualRect(last).center())) {
                std::fprintf(stderr, "the screen does not show 40 x 10 cells\n");
                return 1;
            }
            const double paint = medianMs(200, [&] { grid.viewport()->repaint(); });
            const double texts = medianMs(200, [&] {
                for (int r = 0; r < 40; ++r)
                    for (int col = 1; col <= 10; ++col) {
                        volatile qsizetype n =
                            grid.model()->data(grid.model()->index(r, col)).toString().size();
                        (void)n;
                    }
            });
            if (round == 1) {
                std::printf("paint_%s_ms %.3f\n", c.name, paint);
                std::printf("texts_%s_ms %.4f\n", c.name, texts);
            }
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "paint") == 0) return paintCase(app);
    const bool old = argc > 1 && std::strcmp(argv[1], "old") == 0;

    MainWindow window;
    window.resize(1024, 768);
    window.show();
    ListView &grid = *window.dataGrid;
    grid.listAppendColumn("序"_gbk, 50);
    grid.listAppendColumn("id", 50);
    grid.listAppendColumn("v", 200);
    const int row = grid.listAppendRow();
    grid.listSetCell(row, 0, "1");
    grid.listSetCell(row, 1, "1");
    app.processEvents();
    const QRect box = window.sqlConsole->geometry();
    std::printf("console visible %d, %dx%d\n", int(window.sqlConsole->isVisible()), box.width(),
                box.height());

    const struct {
        const char *name;
        Text value;
    } cases[] = {
        {"ascii_one_line_64k", repeated("abcdefgh", 64 * 1024)},
        {"ascii_one_line_256k", repeated("abcdefgh", 256 * 1024)},
        {"ascii_one_line_1m", repeated("abcdefgh", 1024 * 1024)},
        {"gbk_one_line_1m", repeated("苹果香蕉乗運錦 "_gbk, 1024 * 1024)},
        {"lines_of_80_1m", repeated(Text(79, 'x') + "\n", 1024 * 1024)},
        {"ascii_one_line_2m_cut", repeated("abcdefgh", 2 * 1024 * 1024)},
    };
    for (const auto &c : cases) {
        grid.listSetCell(row, 2, c.value);
        const QPoint at = grid.listCellCenter(row, 2);
        const double press = medianMs(5, [&] {
            setText(window.sqlConsole, "");
            app.processEvents();
            prepareCellEdit(window, at.x(), at.y());
            app.processEvents();
        });
        std::printf("press %s %zu %.1f\n", c.name, c.value.size(), press);

        // One character changed in the middle, mapped back to the value.
        const ConsoleValue cv = appState().cellEdit.console;
        Text edited = cv.shown;
        edited[edited.size() / 2] = edited[edited.size() / 2] == 'x' ? 'y' : 'x';
        const double map = medianMs(5, [&] {
            const Text back = getText(window.sqlConsole);
            volatile std::size_t n = valueFromConsole(c.value, cv, edited).size();
            (void)n;
            (void)back;
        });
        std::printf("read_back %s %zu %.1f\n", c.name, c.value.size(), map);

        if (old && c.value.size() <= 256 * 1024) {
            const double whole = medianMs(1, [&] {
                setText(window.sqlConsole, c.value);
                app.processEvents();
            });
            std::printf("one_text %s %zu %.1f\n", c.name, c.value.size(), whole);
        }
        std::fflush(stdout);
    }
    return 0;
}
