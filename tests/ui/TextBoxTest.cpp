// The multi-line edit box: long lines shown in pieces but handed out whole,
// pasted line ends kept, and editing, copying and undo unaware of the pieces.
#include "ui/TextBox.h"
#include "text/Gbk.h"
#include "ui/Widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>

using namespace morvane;

namespace {

QString repeated(const QString &piece, qsizetype chars)
{
    QString out;
    out.reserve(chars + piece.size());
    while (out.size() + piece.size() <= chars)
        out += piece;
    return out;
}

// The longest block the box lays out.
int longestBlock(const TextBox &box)
{
    int longest = 0;
    for (QTextBlock b = box.document()->begin(); b.isValid(); b = b.next())
        longest = std::max(longest, b.length() - 1);
    return longest;
}

void paste(TextBox &box, const QString &text)
{
    QApplication::clipboard()->setText(text);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
}

} // namespace

// Whatever goes in comes out exactly, and no line Qt lays out is longer
// than the limit: a line cut into pieces, several line ends of each kind,
// a character of two UTF-16 units on a piece's edge, a "\r\n" split between
// two parts of a large insert.
TEST(TextBox, PastedTextReadsBackExactly)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct {
        const char *name;
        QString text;
    } cases[] = {
        {"oneLongLine", repeated(QStringLiteral("abc苹果"), 256 * 1024)},
        {"mixedLineEnds",
         QStringLiteral("a\nb\r\nc\rd\n\n") + repeated(QStringLiteral("x"), 9000) + "\r\nend"},
        {"surrogateOnTheEdge", QString(kTextBoxLineChars - 1, u'y') + emoji + QStringLiteral("z")},
        {"pairAcrossParts", QString(64 * 1024 - 1, u'p') + QStringLiteral("\r\n") + QString(100, u'q')},
        {"shortLines", repeated(QStringLiteral("0123456789\n"), 200000)},
    };
    for (const auto &c : cases) {
        TextBox box;
        box.setText(QStringLiteral("[]"));
        QTextCursor at = box.textCursor();
        at.setPosition(1);
        box.setTextCursor(at);
        paste(box, c.text);
        EXPECT_TRUE(box.text() == QStringLiteral("[") + c.text + QStringLiteral("]")) << c.name;
        EXPECT_LE(longestBlock(box), kTextBoxLineChars + 1) << c.name;
        // One undo step takes the whole paste back, one redo brings it again.
        box.undo();
        EXPECT_EQ(box.text(), QStringLiteral("[]")) << c.name;
        box.redo();
        EXPECT_TRUE(box.text() == QStringLiteral("[") + c.text + QStringLiteral("]")) << c.name;
    }
}

// setText and getText: the design's "\r\n" line ends, long lines included.
TEST(TextBox, SetTextAndAppendKeepTheBoxLineEnds)
{
    TextBox box;
    const Text value = Text(10000, 'v') + "\r\nw\nz";
    setText(&box, value);
    EXPECT_GT(box.document()->blockCount(), 3);
    EXPECT_TRUE(getText(&box) == Text(10000, 'v') + "\r\nw\r\nz");

    // After a paste that ends inside a piece, appended lines are lines.
    box.clear();
    paste(box, QString(10000, u'x'));
    appendText(&box, "\r\n\r\n执行成功！\r\n"_gbk);
    EXPECT_TRUE(getText(&box) == Text(10000, 'x') + "\r\n\r\n执行成功！\r\n"_gbk);
}

// Enter inside a piece ends the line there; deleting across a piece's edge
// and copying over it see one line.
TEST(TextBox, EditingAndCopyingIgnoreThePieces)
{
    TextBox box;
    box.show();
    paste(box, QString(3 * kTextBoxLineChars, u'a') + QStringLiteral("\nb"));
    QTextCursor cursor = box.textCursor();

    cursor.setPosition(kTextBoxLineChars + 10); // inside the second piece
    box.setTextCursor(cursor);
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_TRUE(box.text().startsWith(QString(kTextBoxLineChars + 9, u'a') + QStringLiteral("\r\n")));
    EXPECT_EQ(box.text().size(), 3 * kTextBoxLineChars + 2 + 2);

    // A selection over a piece's edge copies as one line.
    cursor.setPosition(kTextBoxLineChars - 2);
    cursor.setPosition(kTextBoxLineChars + 3, QTextCursor::KeepAnchor);
    box.setTextCursor(cursor);
    box.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QString(4, u'a'));

    // Deleting it joins the pieces' text and nothing else.
    QTest::keyClick(&box, Qt::Key_Delete);
    EXPECT_TRUE(box.text().startsWith(QString(kTextBoxLineChars + 5, u'a') + QStringLiteral("\r\n")));
    EXPECT_TRUE(box.text().endsWith(QStringLiteral("a\nb")));
}
