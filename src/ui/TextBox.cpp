#include "ui/TextBox.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace morvane {

namespace {

// A block's property: what stands between it and the block before. Absent
// (0) is the box's own line end, "\r\n".
constexpr int kBreakBefore = QTextFormat::UserProperty + 1;
// Characters inserted at a time: Qt takes about 70 us a line of 80, so a
// part of this size with short lines keeps the window answering within tens
// of milliseconds.
constexpr qsizetype kInsertPart = 64 * 1024;
enum Break { CrLf = 0, Lf = 1, Cr = 2, GoesOn = 3 };

int breakBefore(const QTextBlock &block)
{
    return block.blockFormat().intProperty(kBreakBefore);
}

QTextBlockFormat formatWithBreak(QTextBlockFormat format, int kind)
{
    if (kind == CrLf)
        format.clearProperty(kBreakBefore);
    else
        format.setProperty(kBreakBefore, kind);
    return format;
}

// As toPlainText hands characters out: a no-break space as a space, Qt's
// line and paragraph separators as line ends.
void plainCharacters(QString &text)
{
    for (QChar &c : text) {
        if (c == QChar::Nbsp)
            c = u' ';
        else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c.unicode() == 0xfdd0 ||
                 c.unicode() == 0xfdd1)
            c = u'\n';
    }
}

// Inserts text at a cursor: every line end becomes a block of its own kind
// (or of the box's own kind), lines longer than kTextBoxLineChars go in
// pieces. Text may come in several parts, cut anywhere: a "\r" that ends a
// part and a "\n" that begins the next are one line end.
class LineInserter {
public:
    LineInserter(QTextCursor &cursor, bool keepEnds) : m_cursor(cursor), m_keepEnds(keepEnds) {}

    void insert(QStringView text)
    {
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\n' && m_pendingReturn) {
                // The second half of a "\r\n" cut between two parts.
                m_pendingReturn = false;
                setLastBlockKind(CrLf);
                start = i + 1;
                continue;
            }
            m_pendingReturn = false;
            if (c != u'\n' && c != u'\r' && c != QChar::ParagraphSeparator) continue;
            line(text.mid(start, i - start));
            int kind = CrLf;
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            } else if (c == u'\n') {
                kind = Lf;
            } else if (c == u'\r') {
                kind = Cr;
                m_pendingReturn = i + 1 == text.size();
            }
            lineEnd(m_keepEnds ? kind : CrLf);
            start = i + 1;
        }
        line(text.mid(start));
    }

    void finish() { flush(); }

private:
    // Text without line ends for the current block.
    void line(QStringView text)
    {
        while (m_column + text.size() > kTextBoxLineChars) {
            qsizetype cut = kTextBoxLineChars - m_column;
            // Never between the halves of a character.
            if (cut > 0 && text[cut - 1].isHighSurrogate()) --cut;
            append(text.left(cut));
            flush();
            m_cursor.insertBlock(formatWithBreak(m_cursor.blockFormat(), GoesOn));
            m_batchKind = GoesOn;
            m_column = 0;
            text = text.mid(cut);
        }
        append(text);
    }

    // A line end of `kind`: added to the batch of text when a new block made
    // by it gets that kind anyway (the format of the cursor's block), else
    // made here.
    void lineEnd(int kind)
    {
        if (kind == m_batchKind) {
            m_batch += u'\n';
        } else {
            flush();
            m_cursor.insertBlock(formatWithBreak(m_cursor.blockFormat(), kind));
            m_batchKind = kind;
        }
        m_column = 0;
    }

    // The block just made by a lone "\r" turns out to end with "\r\n".
    void setLastBlockKind(int kind)
    {
        flush();
        m_cursor.setBlockFormat(formatWithBreak(m_cursor.blockFormat(), kind));
        m_batchKind = kind;
    }

    void append(QStringView text)
    {
        m_batch += text;
        m_column += text.size();
    }

    void flush()
    {
        if (m_batch.isEmpty()) return;
        // insertText gives every block it makes the format of the cursor's
        // block, which is m_batchKind's.
        m_cursor.insertText(m_batch);
        m_batch.clear();
    }

    QTextCursor &m_cursor;
    bool m_keepEnds;
    QString m_batch;
    // The kind a "\n" in the batch makes; -1 while the cursor's block is the
    // one the insert began in, whose format is not ours to copy.
    int m_batchKind = -1;
    qsizetype m_column = 0;
    bool m_pendingReturn = false;
};

bool hasLongLine(const QString &text)
{
    qsizetype line = 0;
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator)
            line = 0;
        else if (++line > kTextBoxLineChars)
            return true;
    }
    return false;
}

const char *lineEnd(int kind)
{
    switch (kind) {
    case Lf:
        return "\n";
    case Cr:
        return "\r";
    case GoesOn:
        return "";
    default:
        return "\r\n";
    }
}

} // namespace

TextBox::TextBox(const QString &text, QWidget *parent) : QPlainTextEdit(parent)
{
    setText(text);
}

QString TextBox::text() const
{
    QString out;
    out.reserve(document()->characterCount() + document()->blockCount());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin()) out += QLatin1String(lineEnd(breakBefore(block)));
        QString line = block.text();
        plainCharacters(line);
        out += line;
    }
    return out;
}

void TextBox::setText(const QString &text)
{
    if (!hasLongLine(text)) {
        setPlainText(text);
        return;
    }
    setPlainText(QString());
    document()->setUndoRedoEnabled(false);
    QTextCursor cursor(document());
    LineInserter inserter(cursor, false);
    inserter.insert(text);
    inserter.finish();
    document()->setUndoRedoEnabled(true);
    // Where setPlainText leaves it.
    cursor.movePosition(QTextCursor::Start);
    setTextCursor(cursor);
}

void TextBox::insertText(const QString &text, bool keepLineEnds)
{
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    LineInserter inserter(cursor, keepLineEnds);
    // A large text goes in by parts, the window painting and answering in
    // between (input waits till the end); one undo step all the same.
    for (qsizetype from = 0; from < text.size(); from += kInsertPart) {
        if (from > 0) {
            inserter.finish();
            cursor.endEditBlock();
            setTextCursor(cursor);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            cursor.joinPreviousEditBlock();
        }
        inserter.insert(QStringView(text).mid(from, kInsertPart));
    }
    inserter.finish();
    cursor.endEditBlock();
    setTextCursor(cursor);
}

void TextBox::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source || !source->hasText()) return;
    insertText(source->text());
    ensureCursorVisible();
}

QMimeData *TextBox::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QString out;
    for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() <= end;
         block = block.next()) {
        if (block.position() > start && breakBefore(block) != GoesOn) out += u'\n';
        const int from = std::max(start - block.position(), 0);
        const int to = std::min(end - block.position(), block.length() - 1);
        if (to > from) out += block.text().mid(from, to - from);
    }
    plainCharacters(out);
    auto *data = new QMimeData;
    data->setText(out);
    return data;
}

void TextBox::keyPressEvent(QKeyEvent *event)
{
    // Enter in a piece of a long line ends the line there: the new block is
    // not another piece.
    if (!isReadOnly() && event->matches(QKeySequence::InsertParagraphSeparator)) {
        QTextCursor cursor = textCursor();
        cursor.insertBlock(formatWithBreak(cursor.blockFormat(), CrLf));
        setTextCursor(cursor);
        ensureCursorVisible();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace morvane
