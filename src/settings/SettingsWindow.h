#pragma once
// The settings window: hidden databases, grid font size, and the server,
// user name, password and character set of the connection, TLS and an SSH
// tunnel, which can be tested and stored.
#include "db/ConnectOptions.h"
#include "text/Text.h"

#include <QDialog>
#include <vector>

class QTabWidget;
class QLineEdit;
class QComboBox;
class QPushButton;

namespace morvane {

class MainWindow;
class ListView;
class TabControl;

// Indexes, ascending, of the rows whose check box is ticked.
std::vector<int> checkedRows(const ListView &list);

class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    explicit SettingsWindow(MainWindow &main);
    ~SettingsWindow() override;

    TabControl *tabs = nullptr;          // 高级选择夹1
    ListView *databaseList = nullptr;    // 超级列表框1
    QPushButton *hideButton = nullptr;   // 按钮1 "隐藏勾选的库"
    QComboBox *fontSizeCombo = nullptr;  // 组合框1
    QLineEdit *serverBox = nullptr;      // 编辑框1
    QLineEdit *userBox = nullptr;        // 编辑框2
    QLineEdit *passwordBox = nullptr;    // 编辑框3
    QPushButton *testButton = nullptr;   // 按钮2 "测试连接"
    QPushButton *saveButton = nullptr;   // 按钮3 "保存配置"
    QComboBox *charsetCombo = nullptr;   // 组合框2 连接字符集: 自动, utf8mb4, gbk
    QComboBox *tlsCombo = nullptr;       // 组合框3 加密连接
    QLineEdit *caBox = nullptr;          // 编辑框4 CA证书
    QPushButton *caButton = nullptr;     // 按钮4 "选择…"
    QLineEdit *sshHostBox = nullptr;     // 编辑框5
    QLineEdit *sshUserBox = nullptr;     // 编辑框6
    QLineEdit *sshPasswordBox = nullptr; // 编辑框7 (password or key passphrase)
    QLineEdit *sshKeyBox = nullptr;      // 编辑框8 SSH私钥
    QPushButton *sshKeyButton = nullptr; // 按钮5 "选择…"

    void fillDatabaseList();       // window created
    void hideCheckedDatabases();   // 按钮1
    void applyGridFontSize();      // 组合框1 item picked
    void testConnection();         // 按钮2
    void saveConnectionSettings(); // 按钮3
    // What the connection boxes say.
    ConnectOptions connectOptions() const;

private:
    void bindControls(); // the form's controls, by name
    void fillChoices();
    void showStoredConnection();
    void connectControls();
    void chooseInto(QLineEdit *box); // 按钮4, 按钮5
    MainWindow &m_main;
};

} // namespace morvane
