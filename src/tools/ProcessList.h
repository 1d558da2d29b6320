#pragma once
// 工具 → 进程列表: the server's sessions in a window of its own beside the
// main window, refreshed every 2 s over a connection of its own on another
// thread, with 结束查询 and 断开连接 for the selected rows.
#include "db/ServerSessions.h"

#include <QAbstractTableModel>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QThread;
class QTimer;

namespace morvane {

class MainWindow;

class ProcessListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Id, User, Host, Database, Command, Time, State, Statement, ColumnCount };
    // Numbers for Id and Time, so the view sorts them as numbers.
    static constexpr int SortRole = Qt::UserRole;
    // "main" for the program's connection, "list" for this window's own,
    // empty for any other session.
    static constexpr int OwnerRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setSessions(std::vector<ServerSession> sessions, unsigned long mainId, unsigned long listId);
    const ServerSession &session(int row) const { return m_sessions[std::size_t(row)]; }

private:
    std::vector<ServerSession> m_sessions;
    unsigned long m_mainId = 0;
    unsigned long m_listId = 0;
};

class ProcessListWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshInterval = 2000;

    ProcessListWindow(MainWindow &mainWindow, const Login &login);
    ~ProcessListWindow() override;

    QTableView *table() const { return m_table; }
    QSortFilterProxyModel *proxy() const { return m_proxy; }
    ProcessListModel *model() const { return m_model; }
    // Refreshes now unless a refresh is under way or rows are selected.
    void refresh();
    // Counts the lists shown so far (tests wait for the next one).
    int refreshCount() const { return m_refreshes; }
    // "结束查询" (queryOnly) or "断开连接" on the selected rows.
    void killSelected(bool queryOnly);
    // Kills still under way.
    bool killing() const { return m_killing; }

private:
    void buildTable();
    void buildLayout();
    void connectControls();
    void showSessions(const SessionList &list, unsigned long listId);
    void showKillOutcomes(const std::vector<std::pair<ServerSession, KillOutcome>> &outcomes,
                          const std::vector<Text> &errors, bool queryOnly);
    void updateStatus();
    bool paused() const;

    std::shared_ptr<SideConnection> m_connection;
    QThread *m_thread;
    QObject *m_worker;
    QTimer *m_timer;
    ProcessListModel *m_model;
    QSortFilterProxyModel *m_proxy;
    QTableView *m_table;
    QLineEdit *m_filter;
    QLabel *m_note;
    QLabel *m_status;
    QPushButton *m_killQuery;
    QPushButton *m_killConnection;
    bool m_fetching = false;
    bool m_killing = false;
    int m_refreshes = 0;
    Text m_lastError;
    Text m_report;
};

// The menu item: opens the window, or brings it to the front when it is
// already open.
void showProcessList(MainWindow &window);

} // namespace morvane
