/*
 * Shows the server's sessions in a filterable, sortable window and ends queries or connections on
 * request. ProcessListModel keeps one snapshot of sessions along with the ids of the program's
 * main connection and of this window's own connection, and colours those two rows.
 * ProcessListWindow runs all server work on m_worker, which lives on m_thread and uses a
 * SideConnection of its own. Each request is posted there with invokeMethod, and the result comes
 * back queued to the GUI thread. Selecting rows pauses the timer's refreshes. m_fetching and
 * m_killing ensure that only one list read or kill batch is under way at a time.
 */
#include "tools/ProcessList.h"

#include "db/ErrorText.h"
#include "mainwindow/AppState.h"
#include "mainwindow/MainWindow.h"
#include "text/Gbk.h"
#include "ui/Dialogs.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace morvane {

namespace {

// In the order of ProcessListModel's Column enum, so a column number indexes both this and
// kWidths.
const char *const kTitles[] = {"Id", "用户", "主机", "数据库", "命令", "时间", "状态", "语句"};
const int kWidths[] = {70, 90, 130, 100, 80, 60, 160, 400};

// One line in the table; the tool tip shows the statement whole.
QString oneLine(const Text &text)
{
    // "\r\n" is replaced first so a pair becomes one space rather than two.
    QString shown = fromGbk(text);
    shown.replace(QLatin1String("\r\n"), QLatin1String(" "));
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    shown.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return shown;
}

// One session per line for the kill question and the failure box: id, user and the statement's
// first line.
Text sessionLine(const ServerSession &s)
{
    const Text statement = s.statement.empty() ? "（无语句）"_gbk : statementFirstLine(s.statement);
    return std::to_string(s.id) + "  " + s.user + "  " + statement;
}

} // namespace

int ProcessListModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invalid root has rows.
    return parent.isValid() ? 0 : int(m_sessions.size());
}

int ProcessListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProcessListModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes from another model, or indexes under a parent, before m_sessions is indexed.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const ServerSession &s = m_sessions[std::size_t(index.row())];
    // The main connection is tested first, so if the two ids were equal the row counts as "main".
    const char *owner = s.id == m_mainId ? "main" : s.id == m_listId ? "list" : "";
    switch (role) {
    case Qt::DisplayRole:
    case SortRole:
        switch (index.column()) {
        case Id:
            // SortRole gives a number so that 10 sorts after 9; as display text "10" would come
            // before "9".
            return role == SortRole ? QVariant(qulonglong(s.id)) : QVariant(QString::number(s.id));
        case User:
            return fromGbk(s.user);
        case Host:
            return fromGbk(s.host);
        case Database:
            return fromGbk(s.database);
        case Command:
            return fromGbk(s.command);
        case Time:
            return role == SortRole ? QVariant(qlonglong(s.seconds)) : QVariant(QString::number(s.seconds));
        case State:
            return fromGbk(s.state);
        case Statement:
            return oneLine(s.statement);
        }
        return {};
    case Qt::ToolTipRole:
        // For the window's own sessions the owner note replaces the statement tool tip.
        if (*owner == 'm') return QStringLiteral("Morvane 的连接");
        if (*owner == 'l') return QStringLiteral("本窗口查询用的连接");
        if (index.column() == Statement && !s.statement.empty()) return fromGbk(s.statement);
        return {};
    case Qt::BackgroundRole:
        // Both owned rows get the yellow background, but only the main connection's row is bold.
        if (*owner) return QBrush(QColor(255, 244, 200));
        return {};
    case Qt::FontRole:
        if (*owner == 'm') {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case OwnerRole:
        return QString::fromLatin1(owner);
    default:
        return {};
    }
}

QVariant ProcessListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal titles are given; the vertical header is hidden anyway.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    return QString::fromUtf8(kTitles[section]);
}

void ProcessListModel::setSessions(std::vector<ServerSession> sessions, unsigned long mainId,
                                   unsigned long listId)
{
    // A whole reset, since each refresh brings a fresh list with no row kept from the last.
    beginResetModel();
    m_sessions = std::move(sessions);
    m_mainId = mainId;
    m_listId = listId;
    endResetModel();
}

ProcessListWindow::ProcessListWindow(MainWindow &mainWindow, const Login &login)
    : QWidget(&mainWindow, Qt::Window), m_connection(std::make_shared<SideConnection>(login)),
      m_thread(new QThread(this)), m_worker(new QObject), m_timer(new QTimer(this)),
      m_model(new ProcessListModel(this)), m_proxy(new QSortFilterProxyModel(this)),
      m_table(new QTableView(this)), m_filter(new QLineEdit(this)), m_note(new QLabel(this)),
      m_status(new QLabel(this)), m_killQuery(new QPushButton(QStringLiteral("结束查询"), this)),
      m_killConnection(new QPushButton(QStringLiteral("断开连接"), this))
{
    setObjectName(QStringLiteral("ProcessListWindow"));
    setWindowTitle(QStringLiteral("进程列表"));
    // Closing destroys the window, and the destructor then stops the side connection and the
    // thread.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 480);

    buildTable();
    buildLayout();
    connectControls();

    // m_worker was made without a parent so it can be moved; the destructor deletes it after the
    // thread stops.
    m_worker->moveToThread(m_thread);
    m_thread->start();
    connect(m_timer, &QTimer::timeout, this, &ProcessListWindow::refresh);
    m_timer->start(kRefreshInterval);
    updateStatus();
    // Reads once now instead of leaving the table empty for the first 2 s.
    refresh();
}

void ProcessListWindow::buildTable()
{
    m_proxy->setSourceModel(m_model);
    m_proxy->setSortRole(ProcessListModel::SortRole);
    // -1 matches the filter text against every column.
    m_proxy->setFilterKeyColumn(-1);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_table->setObjectName(QStringLiteral("processTable"));
    m_table->setModel(m_proxy);
    m_table->setSortingEnabled(true);
    // Starts sorted by Id; the sort role makes this numeric.
    m_table->sortByColumn(ProcessListModel::Id, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < ProcessListModel::ColumnCount; ++c)
        m_table->setColumnWidth(c, kWidths[c]);
}

void ProcessListWindow::buildLayout()
{
    m_filter->setObjectName(QStringLiteral("processFilter"));
    m_filter->setPlaceholderText(QStringLiteral("筛选：任一列含有的文字"));
    m_filter->setClearButtonEnabled(true);
    m_note->setObjectName(QStringLiteral("processNote"));
    m_note->setStyleSheet(QStringLiteral("QLabel { color: rgb(160, 80, 0); }"));
    m_note->hide();
    m_status->setObjectName(QStringLiteral("processStatus"));
    m_killQuery->setObjectName(QStringLiteral("killQueryButton"));
    m_killConnection->setObjectName(QStringLiteral("killConnectionButton"));

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("筛选："), this));
    top->addWidget(m_filter, 1);
    layout->addLayout(top);
    layout->addWidget(m_note);
    layout->addWidget(m_table, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_killQuery);
    bottom->addWidget(m_killConnection);
    layout->addLayout(bottom);
    auto *legend =
        new QLabel(QStringLiteral("黄色底的行是 Morvane 自己的连接（粗体为主窗口所用的连接）"), this);
    legend->setStyleSheet(QStringLiteral("QLabel { color: grey; }"));
    layout->addWidget(legend);
}

void ProcessListWindow::connectControls()
{
    // The text is matched literally, not as a pattern.
    connect(m_filter, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_proxy->setFilterFixedString(text); });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        updateStatus();
        // The list catches up as soon as the user lets go of the rows.
        if (!paused()) refresh();
    });
    connect(m_killQuery, &QPushButton::clicked, this, [this] { killSelected(true); });
    connect(m_killConnection, &QPushButton::clicked, this, [this] { killSelected(false); });
}

ProcessListWindow::~ProcessListWindow()
{
    // A server that does not answer is not waited for: the statement under
    // way is broken off, and the thread ends.
    m_connection->stop();
    // quit only ends the thread after its running task returns, which is why the connection is
    // stopped first.
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
}

bool ProcessListWindow::paused() const
{
    return m_table->selectionModel()->hasSelection();
}

void ProcessListWindow::refresh()
{
    // Timer ticks that fall during a read, a kill or a selection are dropped rather than queued.
    if (m_fetching || m_killing || paused()) return;
    m_fetching = true;
    // The lambda runs on the worker thread and holds its own share of the connection. The list
    // goes back by a queued call, so the model is only touched on the GUI thread.
    QMetaObject::invokeMethod(m_worker, [this, connection = m_connection] {
        SessionList list = readSessions(*connection);
        // Read after the list, so it names the connection that just answered.
        const unsigned long listId = connection->threadId();
        QMetaObject::invokeMethod(
            this, [this, list = std::move(list), listId] { showSessions(list, listId); },
            Qt::QueuedConnection);
    });
}

void ProcessListWindow::showSessions(const SessionList &list, unsigned long listId)
{
    // Cleared before anything else, so that after a failure the next tick tries again.
    m_fetching = false;
    if (!list.ok) {
        m_lastError = list.error;
        updateStatus();
        return;
    }
    m_lastError.clear();
    // Counts every list that arrived, including one set aside because rows were selected.
    ++m_refreshes;
    // Rows selected while the list was on its way stay as they were.
    if (paused()) {
        updateStatus();
        return;
    }
    std::vector<ServerSession> sessions = list.sessions;
    // The main connection's id is looked up at each refresh, so it follows that connection.
    m_model->setSessions(std::move(sessions), connectionThreadId(appState().connection), listId);
    m_note->setVisible(!list.allSessions);
    m_note->setText(QStringLiteral("没有 PROCESS 权限：服务器只列出本用户的会话"));
    updateStatus();
}

void ProcessListWindow::updateStatus()
{
    QString text;
    if (!m_lastError.empty())
        text = QStringLiteral("刷新失败：") + fromGbk(translateServerError(m_lastError));
    else
        text = QStringLiteral("共 %1 个会话").arg(m_model->rowCount());
    if (paused())
        text += QStringLiteral("；已暂停刷新（有选中的行）");
    else
        text += QStringLiteral("；每 2 秒刷新");
    if (!m_report.empty()) text += QStringLiteral("。") + fromGbk(m_report);
    m_status->setText(text);
    // The kill buttons need a selection and no kill batch under way.
    const bool any = paused() && !m_killing;
    m_killQuery->setEnabled(any);
    m_killConnection->setEnabled(any);
}

void ProcessListWindow::killSelected(bool queryOnly)
{
    if (m_killing) return;
    std::vector<ServerSession> chosen;
    // The view shows proxy rows after sorting and filtering, so each row is mapped back to the
    // model's row.
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        chosen.push_back(m_model->session(m_proxy->mapToSource(index).row()));
    if (chosen.empty()) return;
    // Lists the sessions by id in the question whatever order they were selected in.
    std::sort(chosen.begin(), chosen.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
    Text question = queryOnly ? "结束以下会话正在执行的语句吗？"_gbk : "断开以下连接吗？"_gbk;
    for (const ServerSession &s : chosen)
        question += "\r\n" + sessionLine(s);
    if (!askYesNo(question)) return;

    // Disables the buttons and blocks refreshes until showKillOutcomes clears it.
    m_killing = true;
    m_report.clear();
    updateStatus();
    // chosen is copied into the task, so later changes to the model do not affect the batch.
    // errors[i] belongs to outcomes[i].
    QMetaObject::invokeMethod(m_worker, [this, connection = m_connection, chosen, queryOnly] {
        std::vector<std::pair<ServerSession, KillOutcome>> outcomes;
        std::vector<Text> errors;
        for (const ServerSession &s : chosen) {
            Text error;
            outcomes.emplace_back(s, killSession(*connection, s.id, queryOnly, error));
            errors.push_back(error);
        }
        QMetaObject::invokeMethod(
            this, [this, outcomes, errors, queryOnly] { showKillOutcomes(outcomes, errors, queryOnly); },
            Qt::QueuedConnection);
    });
}

void ProcessListWindow::showKillOutcomes(const std::vector<std::pair<ServerSession, KillOutcome>> &outcomes,
                                         const std::vector<Text> &errors, bool queryOnly)
{
    m_killing = false;
    Text done;
    Text gone;
    Text failed;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const Text id = std::to_string(outcomes[i].first.id);
        switch (outcomes[i].second) {
        case KillOutcome::Done:
            // For example, sessions 12 and then 15 done give "12、15".
            done += (done.empty() ? "" : "、"_gbk) + id;
            break;
        case KillOutcome::Gone:
            gone += (gone.empty() ? "" : "、"_gbk) + id;
            break;
        case KillOutcome::Failed:
            failed += "\r\n" + sessionLine(outcomes[i].first) + "："_gbk + translateServerError(errors[i]);
            break;
        }
    }
    Text report;
    if (!done.empty())
        report = queryOnly ? "已结束会话 "_gbk + done + " 的语句"_gbk : "已断开会话 "_gbk + done;
    if (!gone.empty()) report += (report.empty() ? "" : "；"_gbk) + "会话 "_gbk + gone + " 已经结束"_gbk;
    m_report = report;
    // Clearing the selection lifts the pause. With m_killing already false, a refresh runs through
    // the selection handler or the call below; whichever comes second finds m_fetching set and
    // returns.
    m_table->clearSelection();
    updateStatus();
    refresh();
    // Shown after the status is updated, so that the status line already reports what succeeded.
    if (!failed.empty()) messageBox((queryOnly ? "结束查询失败："_gbk : "断开连接失败："_gbk) + failed);
}

void showProcessList(MainWindow &window)
{
    // One list window per main window, found among its direct children.
    if (auto *open = window.findChild<ProcessListWindow *>(QString(), Qt::FindDirectChildrenOnly)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    Login login;
    if (!connectionLogin(appState().connection, login)) {
        messageBox("没有连接到服务器"_gbk);
        return;
    }
    auto *list = new ProcessListWindow(window, login);
    list->show();
}

} // namespace morvane
