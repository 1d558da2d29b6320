// How long a press on a large cell takes to show its value in the console,
// on the real main window (offscreen, no server needed): the press handler
// and the paint that follows, median of five presses. Beside it, the same
// value set as one text into a plain Qt box in the console's place (what a
// press did before the line pieces), and the mapping of an edited console
// text back to the value.
//
// Then a paste into the console after a press on a small cell: Ctrl+V with
// the value on the clipboard, the whole console selected, timed to the
// console's first paint after it, with a 10 ms probe timer on the GUI
// thread recording its longest gap from the key press until 300 ms after
// that paint; and the read-back of the console as 修改 does it.
//
//   morvane_cellbench [old]      "old" adds the one-text timings and a paste
//                                into a plain QPlainTextEdit (slow)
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
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTimer>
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

// Times from the start of `act` to the first paint of `box` after it, and
// the GUI thread's longest gap meanwhile and for 300 ms after that paint.
class PasteProbe : public QObject {
public:
    explicit PasteProbe(QPlainTextEdit *box) : m_box(box) { box->viewport()->installEventFilter(this); }
    void run(const std::function<void()> &act)
    {
        m_painted = -1;
        m_longest = 0;
        m_clock.start();
        qint64 lastTick = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - lastTick);
            lastTick = now;
        });
        probe.start(10);
        m_acting = true;
        act();
        m_acting = false;
        m_actMs = m_clock.elapsed();
        while (m_painted < 0 || m_clock.elapsed() < m_painted + 300) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (m_clock.elapsed() > 600000) break;
        }
        m_longest = std::max(m_longest, m_clock.elapsed() - lastTick);
    }
    qint64 shownMs() const { return m_painted; }
    qint64 actMs() const { return m_actMs; }
    qint64 longestGapMs() const { return m_longest; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The paint once the text is all in (a large paste paints as it goes).
        if (event->type() == QEvent::Paint && !m_acting && m_painted < 0 && m_clock.isValid())
            m_painted = m_clock.elapsed();
        return false;
    }

private:
    QPlainTextEdit *m_box;
    QElapsedTimer m_clock;
    qint64 m_painted = -1;
    qint64 m_longest = 0;
    bool m_acting = false;
    qint64 m_actMs = 0;
};

void pasteKey(QWidget *box)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QApplication::sendEvent(box, &press);
    QApplication::sendEvent(box, &release);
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
            // A plain Qt box in the console's place lays the line out whole.
            QPlainTextEdit plain(window.sqlConsole->parentWidget());
            plain.setGeometry(window.sqlConsole->geometry());
            plain.show();
            app.processEvents();
            const double whole = medianMs(1, [&] {
                plain.setPlainText(fromGbk(c.value));
                app.processEvents();
            });
            std::printf("one_text %s %zu %.1f\n", c.name, c.value.size(), whole);
        }
        std::fflush(stdout);
    }

    // Pastes after a press on a small cell.
    const struct {
        const char *name;
        Text value;
    } pastes[] = {
        {"paste_ascii_one_line_2m", repeated("abcdefgh", 2 * 1024 * 1024)},
        {"paste_gbk_one_line_2m", repeated("苹果香蕉乗運錦 "_gbk, 2 * 1024 * 1024)},
        {"paste_lines_of_80_2m", repeated(Text(79, 'x') + "\n", 2 * 1024 * 1024)},
    };
    grid.listSetCell(row, 2, "small");
    const QPoint at = grid.listCellCenter(row, 2);
    PasteProbe probe(window.sqlConsole);
    for (const auto &c : pastes) {
        const QString text = fromGbk(c.value);
        std::vector<double> shown, gaps, back;
        for (int i = 0; i < 3; ++i) {
            prepareCellEdit(window, at.x(), at.y());
            app.processEvents();
            QApplication::clipboard()->setText(text);
            window.sqlConsole->setFocus();
            window.sqlConsole->selectAll();
            probe.run([&] { pasteKey(window.sqlConsole); });
            shown.push_back(double(probe.shownMs()));
            gaps.push_back(double(probe.longestGapMs()));
            QElapsedTimer timer;
            timer.start();
            const Text value = valueFromConsole(appState().cellEdit.value, appState().cellEdit.console,
                                                getText(window.sqlConsole));
            back.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (value != c.value) std::printf("MISMATCH %s: %zu bytes back\n", c.name, value.size());
        }
        std::sort(shown.begin(), shown.end());
        std::sort(gaps.begin(), gaps.end());
        std::sort(back.begin(), back.end());
        std::printf("%s %zu shown %.0f gap %.0f read_back %.1f\n", c.name, c.value.size(), shown[1], gaps[1],
                    back[1]);
        std::fflush(stdout);
    }
    if (old) {
        // The same paste into a plain Qt box, which lays the line out whole.
        QPlainTextEdit plain;
        plain.resize(window.sqlConsole->size());
        plain.show();
        app.processEvents();
        PasteProbe plainProbe(&plain);
        for (const std::size_t bytes : {64 * 1024, 256 * 1024}) {
            QApplication::clipboard()->setText(fromGbk(repeated("abcdefgh", bytes)));
            plain.clear();
            plainProbe.run([&] { pasteKey(&plain); });
            std::printf("paste_plain_box_one_line %zu shown %lld gap %lld\n", bytes, plainProbe.shownMs(),
                        plainProbe.longestGapMs());
            std::fflush(stdout);
        }
    }
    return 0;
}
