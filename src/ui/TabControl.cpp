/*
 * Places controls on tab pages by rectangles given in the tab control's own coordinates. Each
 * control's rectangle is stored, and its geometry is that rectangle shifted up and left by the
 * page area's offset. The offset is only known once the control is laid out, so resize and show
 * events apply every stored rectangle again.
 */
#include "ui/TabControl.h"

#include <QStackedWidget>

namespace morvane {

TabControl::TabControl(QWidget *parent) : QTabWidget(parent) {}

QPoint TabControl::pageOffset() const
{
    // The pages fill the stacked widget, whose place is set as soon as the
    // control is laid out, shown or not.
    if (auto *stack = findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly))
        return stack->geometry().topLeft();
    return {};
}

void TabControl::place(QWidget *control, int tab, const QRect &rect)
{
    // An out-of-range tab leaves the control's parent as it is, but its rectangle is still
    // recorded and applied.
    if (QWidget *page = widget(tab)) control->setParent(page);
    setDesignRect(control, rect);
}

void TabControl::setDesignRect(QWidget *control, const QRect &rect)
{
    m_design.insert(control, rect);
    control->setGeometry(rect.translated(-pageOffset()));
}

QRect TabControl::designRect(const QWidget *control) const
{
    return m_design.value(control);
}

void TabControl::reposition()
{
    const QPoint offset = pageOffset();
    for (auto it = m_design.cbegin(); it != m_design.cend(); ++it)
        const_cast<QWidget *>(it.key())->setGeometry(it.value().translated(-offset));
}

void TabControl::resizeEvent(QResizeEvent *event)
{
    QTabWidget::resizeEvent(event);
    reposition();
}

void TabControl::showEvent(QShowEvent *event)
{
    QTabWidget::showEvent(event);
    reposition();
}

} // namespace morvane
