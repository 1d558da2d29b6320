#pragma once
// The design's multi-line edit box. Qt lays out a line (a paragraph) whole,
// shaping every character, so a pasted line of a megabyte took a minute to
// show and the window stood still meanwhile. The box therefore shows a line
// longer than kTextBoxLineChars characters as several, each after the first
// marked as the same line going on; what the box hands out has those breaks
// taken out again. Lines put in by setText, insertText, a paste or a drop
// are broken so; typing never makes a line that long in one go.
//
// What the box hands out ends each line as it came in: a break typed with
// Enter or set as "\r\n" gives "\r\n" (the design's line end), a pasted
// lone "\n" or "\r" gives itself, so a paste reads back byte for byte.
#include <QPlainTextEdit>

namespace morvane {

constexpr int kTextBoxLineChars = 4096;

class TextBox : public QPlainTextEdit {
public:
    explicit TextBox(const QString &text = {}, QWidget *parent = nullptr);

    // The text with each line's own line end and without the display
    // breaks.
    QString text() const;
    // Replaces the whole text; "\r\n", "\n" and "\r" all end a line, which
    // hands out "\r\n". No undo step.
    void setText(const QString &text);
    // Inserts at the cursor as a paste does, as one undo step; each line end
    // is kept, or made the box's own.
    void insertText(const QString &text, bool keepLineEnds = true);

protected:
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace morvane
