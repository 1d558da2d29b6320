/*
 * Moves GBK text between the contract and Qt widgets. getText and setText pick the widget kind in
 * a fixed order and fall back to the window title, and the multi-line kinds convert line ends.
 * Small helpers cover combo boxes, check boxes and appending. The size helpers translate an outer
 * window size to an inner one; OuterSizeKeeper reapplies it until the platform reports real frame
 * margins.
 */
#include "ui/Widgets.h"

#include "text/Gbk.h"
#include "ui/TextBox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QWindow>

namespace morvane {

namespace {

// Qt keeps line breaks as "\n"; the boxes hand them out as "\r\n".
QString toQtLines(const Text &text)
{
    // Only "\r\n" is folded, so a lone "\r" reaches the widget unchanged.
    QString s = fromGbk(text);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s;
}

Text fromQtLines(QString s)
{
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return toGbk(s);
}

} // namespace

Text getText(const QWidget *control)
{
    if (auto *line = qobject_cast<const QLineEdit *>(control)) return toGbk(line->text());
    // This uses dynamic_cast because TextBox declares no Q_OBJECT. It must precede the
    // QPlainTextEdit test, which would also match it but hand out neither its own line ends nor
    // its long lines rejoined.
    if (auto *box = dynamic_cast<const TextBox *>(control)) return toGbk(box->text());
    if (auto *box = qobject_cast<const QPlainTextEdit *>(control)) return fromQtLines(box->toPlainText());
    if (auto *label = qobject_cast<const QLabel *>(control)) return fromQtLines(label->text());
    if (auto *button = qobject_cast<const QAbstractButton *>(control)) return toGbk(button->text());
    if (auto *group = qobject_cast<const QGroupBox *>(control)) return toGbk(group->title());
    // Any other widget, a window included, uses its window title; a null control gives an empty
    // Text.
    return control ? toGbk(control->windowTitle()) : Text();
}

void setText(QWidget *control, const Text &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(control))
        line->setText(fromGbk(text));
    else if (auto *box = dynamic_cast<TextBox *>(control))
        box->setText(toQtLines(text));
    else if (auto *box = qobject_cast<QPlainTextEdit *>(control))
        box->setPlainText(toQtLines(text));
    else if (auto *label = qobject_cast<QLabel *>(control))
        label->setText(toQtLines(text));
    else if (auto *button = qobject_cast<QAbstractButton *>(control))
        button->setText(fromGbk(text));
    else if (auto *group = qobject_cast<QGroupBox *>(control))
        group->setTitle(fromGbk(text));
    else if (control)
        control->setWindowTitle(fromGbk(text));
}

void appendText(QPlainTextEdit *box, const Text &text)
{
    QTextCursor cursor = box->textCursor();
    cursor.movePosition(QTextCursor::End);
    box->setTextCursor(cursor);
    // An appended outcome is not the user's edit: it leaves no undo step,
    // and what came before it can no longer be undone either.
    const bool undo = box->isUndoRedoEnabled();
    box->setUndoRedoEnabled(false);
    // TextBox breaks long lines into pieces, and false makes every line end the box's own.
    if (auto *pieced = dynamic_cast<TextBox *>(box))
        pieced->insertText(toQtLines(text), false);
    else
        box->insertPlainText(toQtLines(text));
    // The earlier setting is restored, but switching undo off has already cleared the earlier
    // history.
    box->setUndoRedoEnabled(undo);
    box->ensureCursorVisible();
}

void comboAddItem(QComboBox *combo, const Text &text)
{
    // A drop-down list starts with no item chosen; Qt would choose the first.
    const bool wasEmpty = combo->count() == 0;
    combo->addItem(fromGbk(text));
    if (wasEmpty) combo->setCurrentIndex(-1);
}

void comboClear(QComboBox *combo)
{
    combo->clear();
}

Text comboText(const QComboBox *combo)
{
    return toGbk(combo->currentText());
}

int isChecked(const QCheckBox *box)
{
    return box->isChecked() ? 1 : 0;
}

void setChecked(QCheckBox *box, int value)
{
    // Any value other than 1 unchecks the box.
    box->setChecked(value == 1);
}

void setOuterSize(QWidget *window, const QSize &outer)
{
    // The current frame thickness is subtracted: for an outer size of 400x300 and a frame adding
    // 16x39, the window is resized to 384x261.
    window->resize(outer - (window->frameGeometry().size() - window->geometry().size()));
}

QSize innerSizeFor(const QSize &outer, const QMargins &frame)
{
    // Clamped at zero, so a frame wider than the outer size gives an empty size, not a negative
    // one.
    return QSize(std::max(outer.width() - frame.left() - frame.right(), 0),
                 std::max(outer.height() - frame.top() - frame.bottom(), 0));
}

namespace {

// Applies the current margins at once and rechecks them on the listed events, deleting itself
// after applying the first non-zero margins. As the window's child, it also goes when the window
// does.
class OuterSizeKeeper : public QObject {
public:
    OuterSizeKeeper(QWidget *window, const QSize &outer, std::function<QMargins()> frame)
        : QObject(window), m_window(window), m_outer(outer), m_frame(std::move(frame))
    {
        apply(margins());
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
        case QEvent::UpdateRequest:
            check();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QMargins margins() const
    {
        // A supplied margin function takes precedence over the native window's frame margins.
        if (m_frame) return m_frame();
        const QWindow *handle = m_window->windowHandle();
        return handle ? handle->frameMargins() : QMargins();
    }

    void apply(const QMargins &frame)
    {
        m_applied = frame;
        m_window->resize(innerSizeFor(m_outer, frame));
    }

    void check()
    {
        const QMargins frame = margins();
        if (frame == m_applied) return;
        apply(frame);
        if (!frame.isNull()) {
            m_window->removeEventFilter(this);
            deleteLater();
        }
    }

    QWidget *m_window;
    QSize m_outer;
    std::function<QMargins()> m_frame;
    QMargins m_applied;
};

} // namespace

void keepOuterSize(QWidget *window, const QSize &outer, std::function<QMargins()> frame)
{
    new OuterSizeKeeper(window, outer, std::move(frame));
}

} // namespace morvane
