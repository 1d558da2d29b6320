/*
 * Implements the program's dialog seam with Qt: a message box, a one-line input box, a yes/no
 * question, a modal run and open and save file pickers, each parented to the active window. Text
 * comes in and goes out as GBK and is turned into QString only at the Qt boundary; chosen file
 * paths pass through UTF-8. dialogs() hands out the seam given to setDialogSeam while one is set,
 * and otherwise one static Qt instance.
 */
#include "ui/Dialogs.h"

#include "text/Gbk.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace morvane {

namespace {

QWidget *activeParent()
{
    return QApplication::activeWindow();
}

// A window manager's title bar holds an icon and its buttons beside the
// caption; a box as narrow as a short message would cut "信息：" to "…".
void keepCaptionVisible(QMessageBox &box)
{
    // The spacer, added as an extra row spanning every column, keeps the box at least as wide as
    // the caption plus kCaptionRoom; a layout that is not a grid gets nothing.
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kCaptionRoom;
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(),
                      0, 1, grid->columnCount());
}

class QtDialogs : public DialogSeam {
public:
    void messageBox(const Text &text) override
    {
        QMessageBox box(QMessageBox::NoIcon, fromGbk("信息："_gbk), fromGbk(text), QMessageBox::Ok,
                        activeParent());
        keepCaptionVisible(box);
        box.exec();
    }

    bool inputBox(Text &text) override
    {
        QDialog dialog(activeParent());
        dialog.setWindowTitle(fromGbk("请输入："_gbk));
        auto *layout = new QVBoxLayout(&dialog);
        auto *line = new QLineEdit(&dialog);
        layout->addWidget(line);
        auto *buttons = new QDialogButtonBox(&dialog);
        auto *ok = buttons->addButton(fromGbk("确认输入(&O)"_gbk), QDialogButtonBox::AcceptRole);
        buttons->addButton(fromGbk("取消(&C)"_gbk), QDialogButtonBox::RejectRole);
        ok->setDefault(true);
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        dialog.resize(360, dialog.sizeHint().height());
        // Cancel, Escape or closing the window returns false and leaves `text` as it was.
        if (dialog.exec() != QDialog::Accepted) return false;
        text = toGbk(line->text());
        return true;
    }

    bool askYesNo(const Text &text) override
    {
        QMessageBox box(QMessageBox::Question, fromGbk("信息："_gbk), fromGbk(text),
                        QMessageBox::Yes | QMessageBox::No, activeParent());
        // Enter and Escape both answer No, so only a click on Yes returns true.
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        keepCaptionVisible(box);
        return box.exec() == QMessageBox::Yes;
    }

    void runModal(QDialog &window) override
    {
        window.setWindowModality(Qt::ApplicationModal);
        window.exec();
    }

    bool chooseFile(Text &path) override
    {
        const QString chosen = QFileDialog::getOpenFileName(activeParent(), QString(), fromUtf8Path(path));
        if (chosen.isEmpty()) return false;
        // The chosen path is taken as UTF-8 and converted to GBK.
        path = utf8ToGbk(chosen.toStdString());
        return true;
    }

    static QString fromUtf8Path(const Text &path) { return QString::fromStdString(gbkToUtf8(path)); }

    bool saveFile(const QString &caption, const QStringList &types, QString &path, int &type) override
    {
        // An out-of-range `type` gives an empty string, so no filter is preselected.
        QString chosenType = types.value(type);
        const QString chosen = QFileDialog::getSaveFileName(activeParent(), caption, path,
                                                            types.join(QStringLiteral(";;")), &chosenType);
        if (chosen.isEmpty()) return false;
        path = chosen;
        // indexOf gives -1 for a filter not in the list; the clamp turns that into 0.
        type = std::max<int>(0, int(types.indexOf(chosenType)));
        return true;
    }
};

QtDialogs &realDialogs()
{
    static QtDialogs seam;
    return seam;
}

DialogSeam *g_seam = nullptr;

} // namespace

DialogSeam &dialogs()
{
    // Passing null to setDialogSeam brings back the Qt dialogs.
    return g_seam ? *g_seam : realDialogs();
}

void setDialogSeam(DialogSeam *seam)
{
    g_seam = seam;
}

} // namespace morvane
