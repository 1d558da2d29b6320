/*
 * Builds the settings dialog from the kDesign table and wires its three tabs: hiding databases
 * from the main window's schema tree, the data grid's font size, and the connection settings. The
 * constructor's order matters: bindControls fills the control pointers that every later step uses,
 * and fillChoices fills the TLS list before showStoredConnection picks an index in it. The buttons
 * act on m_main and appState(). 隐藏勾选的库 rewrites the hidden list and rebuilds the tree, 测试连接
 * replaces the shared connection with one built from the boxes, and 保存配置 writes every connection
 * entry in one call.
 */
#include "settings/SettingsWindow.h"

#include "config/Settings.h"
#include "db/Connection.h"
#include "mainwindow/AppState.h"
#include "mainwindow/MainWindow.h"
#include "schema/SchemaTree.h"
#include "settings/ConnectFlow.h"
#include "text/Gbk.h"
#include "ui/Dialogs.h"
#include "ui/FormBuilder.h"
#include "ui/ListView.h"
#include "ui/TabControl.h"
#include "ui/Widgets.h"
#include "workspace/DataGrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <iterator>

namespace morvane {

namespace {

// Taller than the first design by the character set, TLS and SSH rows.
const QSize kOuterSize(416, 498);

// Each row gives the control's kind, its design name, its container with a tab index (-1 for
// none), its rectangle and its text. The tab control's text holds its three tab titles separated
// by |, and the tab indexes 0 to 2 below refer to them. bindControls finds controls by these
// names, so a renamed row must be renamed there too.
const ControlSpec kDesign[] = {
    {ControlKind::TabControl, "高级选择夹1", "", -1, {8, 8, 400, 460}, "隐藏不常用的库|列表字体|mysql设置"},
    {ControlKind::ListView, "超级列表框1", "高级选择夹1", 0, {8, 28, 248, 312}, ""},
    {ControlKind::Button, "按钮1", "高级选择夹1", 0, {256, 280, 136, 56}, "隐藏勾选的库"},
    {ControlKind::ComboBox, "组合框1", "高级选择夹1", 1, {24, 40, 128, 20}, ""},
    {ControlKind::Label,
     "标签1",
     "高级选择夹1",
     2,
     {24, 55, 128, 72},
     "本地mysql服务器：\n\n本地mysql用户名：\n\n本地mysql密码："},
    {ControlKind::LineEdit, "编辑框1", "高级选择夹1", 2, {152, 48, 136, 24}, ""},
    {ControlKind::LineEdit, "编辑框2", "高级选择夹1", 2, {152, 73, 136, 24}, ""},
    {ControlKind::LineEdit, "编辑框3", "高级选择夹1", 2, {152, 99, 136, 24}, ""},
    {ControlKind::Button, "按钮2", "高级选择夹1", 2, {144, 136, 144, 32}, "测试连接"},
    {ControlKind::Label, "标签2", "高级选择夹1", 2, {24, 184, 128, 20}, "连接字符集："},
    {ControlKind::ComboBox, "组合框2", "高级选择夹1", 2, {152, 180, 136, 20}, ""},
    {ControlKind::Label, "标签3", "高级选择夹1", 2, {24, 212, 128, 20}, "加密连接："},
    {ControlKind::ComboBox, "组合框3", "高级选择夹1", 2, {152, 208, 136, 24}, ""},
    {ControlKind::Label, "标签4", "高级选择夹1", 2, {24, 240, 128, 20}, "CA证书："},
    {ControlKind::LineEdit, "编辑框4", "高级选择夹1", 2, {152, 236, 136, 24}, ""},
    {ControlKind::Button, "按钮4", "高级选择夹1", 2, {292, 236, 72, 24}, "选择…"},
    {ControlKind::Label, "标签5", "高级选择夹1", 2, {24, 276, 128, 20}, "SSH主机："},
    {ControlKind::LineEdit, "编辑框5", "高级选择夹1", 2, {152, 272, 136, 24}, ""},
    {ControlKind::Label, "标签6", "高级选择夹1", 2, {24, 302, 128, 20}, "SSH用户："},
    {ControlKind::LineEdit, "编辑框6", "高级选择夹1", 2, {152, 298, 136, 24}, ""},
    {ControlKind::Label, "标签7", "高级选择夹1", 2, {24, 328, 128, 20}, "SSH密码："},
    {ControlKind::LineEdit, "编辑框7", "高级选择夹1", 2, {152, 324, 136, 24}, ""},
    {ControlKind::Label, "标签8", "高级选择夹1", 2, {24, 354, 128, 20}, "SSH私钥："},
    {ControlKind::LineEdit, "编辑框8", "高级选择夹1", 2, {152, 350, 136, 24}, ""},
    {ControlKind::Button, "按钮5", "高级选择夹1", 2, {292, 350, 72, 24}, "选择…"},
    // Below the rows above (first designed at 256, 288).
    {ControlKind::Button, "按钮3", "高级选择夹1", 2, {256, 396, 120, 40}, "保存配置"},
};

// The choices of 连接字符集; the first is the default.
const char *const kCharsetChoices[] = {"自动", "utf8mb4", "gbk"};

// The TLS modes in list order; the first is the default.
const TlsMode kTlsModes[] = {TlsMode::Preferred, TlsMode::Required, TlsMode::Verified, TlsMode::Off};

} // namespace

// Rows whose check state is 1, in row order; a list with none checked gives an empty vector.
std::vector<int> checkedRows(const ListView &list)
{
    std::vector<int> rows;
    for (int r = 0; r < list.listRowCount(); ++r) {
        if (list.listCheckState(r) == 1) rows.push_back(r);
    }
    return rows;
}

SettingsWindow::SettingsWindow(MainWindow &main) : m_main(main)
{
    // fromGbk turns the GBK literal into the text Qt shows.
    setWindowTitle(fromGbk("设置"_gbk));
    // The design size is the outer size, frame included.
    keepOuterSize(this, kOuterSize);
    bindControls();
    fillChoices();
    showStoredConnection();
    connectControls();
    fillDatabaseList();
}

void SettingsWindow::bindControls()
{
    const auto controls = buildForm(this, kDesign);
    tabs = formControl<TabControl>(controls, "高级选择夹1");
    databaseList = formControl<ListView>(controls, "超级列表框1");
    hideButton = formControl<QPushButton>(controls, "按钮1");
    fontSizeCombo = formControl<QComboBox>(controls, "组合框1");
    serverBox = formControl<QLineEdit>(controls, "编辑框1");
    userBox = formControl<QLineEdit>(controls, "编辑框2");
    passwordBox = formControl<QLineEdit>(controls, "编辑框3");
    testButton = formControl<QPushButton>(controls, "按钮2");
    saveButton = formControl<QPushButton>(controls, "按钮3");
    charsetCombo = formControl<QComboBox>(controls, "组合框2");
    tlsCombo = formControl<QComboBox>(controls, "组合框3");
    caBox = formControl<QLineEdit>(controls, "编辑框4");
    caButton = formControl<QPushButton>(controls, "按钮4");
    sshHostBox = formControl<QLineEdit>(controls, "编辑框5");
    sshUserBox = formControl<QLineEdit>(controls, "编辑框6");
    sshPasswordBox = formControl<QLineEdit>(controls, "编辑框7");
    sshKeyBox = formControl<QLineEdit>(controls, "编辑框8");
    sshKeyButton = formControl<QPushButton>(controls, "按钮5");
}

void SettingsWindow::fillChoices()
{
    databaseList->setCheckBoxes(true);
    databaseList->listAppendColumn("库名"_gbk, 200);
    for (const char *size : {"10", "11", "12", "13", "14", "15"})
        comboAddItem(fontSizeCombo, size);
    // Index -1 shows no size: the stored size is not read back here, and a size is applied only
    // when the user picks one.
    fontSizeCombo->setCurrentIndex(-1);
    // Unlike the boxes above, the character set shows the stored choice: the
    // connection always speaks one, and saving must not lose it.
    for (const char *choice : kCharsetChoices)
        comboAddItem(charsetCombo, utf8ToGbk(choice));
    const Text stored = readSetting(settingKeys::connectionCharset());
    // findText gives -1 for a stored value that is not a choice, such as an empty entry, and
    // std::max turns that into 0, the default 自动.
    charsetCombo->setCurrentIndex(std::max(0, charsetCombo->findText(fromGbk(stored))));
    for (const TlsMode mode : kTlsModes)
        comboAddItem(tlsCombo, tlsModeText(mode));
}

void SettingsWindow::showStoredConnection()
{
    // Unlike the three boxes above, TLS and the tunnel show what is stored:
    // 保存配置 for a new password must not quietly drop the tunnel or turn
    // 验证 back to 优先.
    const ConnectOptions options = readConnectOptions();
    // The index is the mode's position in kTlsModes, the order the list was filled in: a stored
    // Verified gives 2.
    tlsCombo->setCurrentIndex(
        int(std::find(std::begin(kTlsModes), std::end(kTlsModes), options.tls) - std::begin(kTlsModes)));
    setText(caBox, options.caFile);
    setText(sshHostBox, options.sshHost);
    setText(sshUserBox, options.sshUser);
    setText(sshPasswordBox, options.sshPassword);
    setText(sshKeyBox, options.sshKeyFile);
    // A passphrase is not shown to whoever looks over the shoulder.
    sshPasswordBox->setEchoMode(QLineEdit::Password);
    // Tab 2 is mysql设置, the tab shown first.
    tabs->selectTab(2);
}

void SettingsWindow::connectControls()
{
    // Each lambda has this as its context, so Qt drops the connections when the window is
    // destroyed.
    connect(hideButton, &QPushButton::clicked, this, [this] { hideCheckedDatabases(); });
    // activated fires only on the user's choice, not on the setCurrentIndex calls in fillChoices.
    connect(fontSizeCombo, &QComboBox::activated, this, [this] { applyGridFontSize(); });
    connect(testButton, &QPushButton::clicked, this, [this] { testConnection(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { saveConnectionSettings(); });
    connect(caButton, &QPushButton::clicked, this, [this] { chooseInto(caBox); });
    connect(sshKeyButton, &QPushButton::clicked, this, [this] { chooseInto(sshKeyBox); });
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::fillDatabaseList()
{
    // A row is checked when its name is in the stored hidden list, so the list opens showing what
    // is hidden now.
    const Text hidden = readSetting(settingKeys::hiddenDatabases());
    for (const Text &name : listDatabases(appState().connection)) {
        const int row = databaseList->listAppendRow(name);
        databaseList->listSetCheckState(row, isHiddenDatabase(hidden, name) ? 1 : 0);
    }
}

void SettingsWindow::hideCheckedDatabases()
{
    Text value;
    // Each checked name is followed by |, the form isHiddenDatabase looks for: checking a and b
    // gives "a|b|", and checking none gives an empty value that hides nothing.
    for (int row : checkedRows(*databaseList))
        value += databaseList->listCell(row, 0) + "|";
    if (!writeSetting(settingKeys::hiddenDatabases(), value)) messageBox("保存失败"_gbk);
    // The tree follows the choice for this run even when it could not be kept.
    populateSchemaTree(m_main, value);
}

void SettingsWindow::applyGridFontSize()
{
    // The size is applied to the main window before it is stored, and a failed write goes
    // unreported.
    const Text size = comboText(fontSizeCombo);
    setGridFontSize(m_main, size);
    writeSetting(settingKeys::gridFontSize(), size);
}

// Built from the boxes, not from the stored entries, so 测试连接 tries what is typed before it is
// saved; the fields map as in readConnectOptions.
ConnectOptions SettingsWindow::connectOptions() const
{
    ConnectOptions options;
    options.server = getText(serverBox);
    options.user = getText(userBox);
    options.password = getText(passwordBox);
    options.passwordUtf8 = comboText(charsetCombo) != "gbk";
    options.tls = tlsModeFromText(comboText(tlsCombo));
    options.caFile = getText(caBox);
    options.sshHost = getText(sshHostBox);
    options.sshUser = getText(sshUserBox);
    options.sshPassword = getText(sshPasswordBox);
    options.sshKeyFile = getText(sshKeyBox);
    return options;
}

void SettingsWindow::testConnection()
{
    AppState &state = appState();
    // A failure shows "连接失败" and its cause itself.
    const ConnectOutcome outcome = connectAsking(connectOptions(), "连接失败"_gbk);
    // The shared connection is replaced by the outcome on every test, so a failed test leaves it
    // 0.
    state.connection = outcome.connection;
    // 保存配置 then keeps the password that works now.
    if (outcome.passwordChanged) setText(passwordBox, outcome.newPassword);
    if (state.connection != 0) {
        // The connection is told the character set chosen in 连接字符集, whether or not that choice has
        // been saved.
        setNames(state.connection, comboText(charsetCombo));
        messageBox(outcome.cipher.empty() ? "连接成功"_gbk : "连接成功\n加密连接："_gbk + outcome.cipher);
    }
}

void SettingsWindow::chooseInto(QLineEdit *box)
{
    // The file dialog starts from the box's path, and the box changes only when a file was chosen.
    Text path = getText(box);
    if (chooseFile(path)) setText(box, path);
}

void SettingsWindow::saveConnectionSettings()
{
    const Text server = getText(serverBox), user = getText(userBox), password = getText(passwordBox);
    // An entry of the file is one line: a line break in a box could not be
    // stored.
    const Text others = getText(caBox) + getText(sshHostBox) + getText(sshUserBox) + getText(sshPasswordBox) +
                        getText(sshKeyBox);
    // The three connection boxes and the five TLS and tunnel boxes are checked in one search for
    // CR or LF; the two combo boxes hold only listed choices.
    if ((server + user + password + others).find_first_of("\r\n") != Text::npos) {
        messageBox("保存失败：服务器、用户名和密码不能含有换行"_gbk);
        return;
    }
    // One replacement of the file: a crash never leaves the new server with
    // the old password, nor the old tunnel.
    if (!writeSettings({{settingKeys::server(), server},
                        {settingKeys::user(), user},
                        {settingKeys::password(), password},
                        {settingKeys::connectionCharset(), comboText(charsetCombo)},
                        {settingKeys::tlsMode(), comboText(tlsCombo)},
                        {settingKeys::caFile(), getText(caBox)},
                        {settingKeys::sshHost(), getText(sshHostBox)},
                        {settingKeys::sshUser(), getText(sshUserBox)},
                        {settingKeys::sshPassword(), getText(sshPasswordBox)},
                        {settingKeys::sshKeyFile(), getText(sshKeyBox)}}))
        messageBox("保存失败"_gbk);
}

} // namespace morvane
