#include "ui/BusyWait.h"

#include "db/Connection.h"
#include "db/LockWaits.h"
#include "db/ServerSessions.h"
#include "text/Gbk.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace morvane {

namespace {

// A round trip that answers within this time never enters an event loop,
// so quick statements behave exactly as they did on the GUI thread.
constexpr auto kQuickAnswer = std::chrono::milliseconds(10);
// After 取消, how long a statement may take to end before the connection is
// broken off under it (the server no longer answers).
constexpr int kBreakAfter = 2000;

// Shared between the GUI thread and the threads it starts.
struct WaitState {
    std::mutex mutex;
    std::condition_variable finished;
    bool workDone = false;
    bool killDone = true;
    QEventLoop *loop = nullptr;

    void wake()
    {
        if (loop) QCoreApplication::postEvent(loop, new QEvent(QEvent::Quit));
    }
};

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// Drops user input to everything but the busy box while a round trip runs,
// so no handler is re-entered and no other statement starts.
class InputBlocker : public QObject {
public:
    QPointer<QWidget> box;

protected:
    bool eventFilter(QObject *target, QEvent *event) override
    {
        if (!isUserInput(event->type())) return false;
        if (box) {
            // The box, and a question it asks, take input.
            if (auto *widget = qobject_cast<QWidget *>(target)) {
                for (QWidget *w = widget->window(); w;
                     w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
                    if (w == box) return false;
            }
            for (QWindow *w = qobject_cast<QWindow *>(target); w; w = w->transientParent())
                if (w == box->windowHandle()) return false;
        }
        event->ignore();
        return true;
    }
};

int g_waitDepth = 0;
InputBlocker *g_blocker = nullptr;

QString firstLine(const WaitInfo &info)
{
    if (info.connecting) return QStringLiteral("连接服务器…");
    QString text = fromGbk(info.what).trimmed();
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    if (end >= 0) text = text.left(end).trimmed() + QStringLiteral(" …");
    if (text.size() > 80) text = text.left(80) + QStringLiteral("…");
    return text;
}

// The box over the active window: what runs, the time so far and 取消.
class BusyBox : public QDialog {
public:
    BusyBox(QWidget *parent, const QString &what) : QDialog(parent)
    {
        setObjectName(QStringLiteral("busyBox"));
        setWindowTitle(QStringLiteral("正在执行"));
        setWindowModality(Qt::ApplicationModal);
        auto *layout = new QVBoxLayout(this);
        whatLabel = new QLabel(what, this);
        whatLabel->setObjectName(QStringLiteral("busyWhat"));
        timeLabel = new QLabel(this);
        timeLabel->setObjectName(QStringLiteral("busyTime"));
        blockerLabel = new QLabel(this);
        blockerLabel->setObjectName(QStringLiteral("busyBlocker"));
        blockerLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
        blockerLabel->hide();
        killBlockerButton = new QPushButton(QStringLiteral("结束阻塞者"), this);
        killBlockerButton->setObjectName(QStringLiteral("busyKillBlocker"));
        killBlockerButton->hide();
        progressBar = new QProgressBar(this);
        progressBar->setObjectName(QStringLiteral("busyProgress"));
        progressBar->hide();
        cancelButton = new QPushButton(QStringLiteral("取消"), this);
        cancelButton->setObjectName(QStringLiteral("busyCancel"));
        layout->addWidget(whatLabel);
        layout->addWidget(timeLabel);
        layout->addWidget(progressBar);
        layout->addWidget(blockerLabel);
        auto *row = new QHBoxLayout;
        row->addWidget(killBlockerButton);
        row->addStretch();
        row->addWidget(cancelButton);
        layout->addLayout(row);
    }
    void showTime(qint64 ms, std::uint64_t rows)
    {
        QString text = QStringLiteral("已用时 %1 秒").arg(double(ms) / 1000.0, 0, 'f', 1);
        if (rows > 0) text += QStringLiteral("，已收到 %1 行").arg(rows);
        timeLabel->setText(text);
    }
    void showProgress(qint64 ms, std::uint64_t done, std::uint64_t total)
    {
        timeLabel->setText(QStringLiteral("已用时 %1 秒，已写出 %2 / %3 行")
                               .arg(double(ms) / 1000.0, 0, 'f', 1)
                               .arg(done)
                               .arg(total));
        progressBar->setRange(0, 1000);
        progressBar->setValue(total ? int(std::min<std::uint64_t>(done, total) * 1000 / total) : 0);
        progressBar->show();
    }
    QLabel *whatLabel;
    QLabel *timeLabel;
    QProgressBar *progressBar;
    QLabel *blockerLabel;
    QPushButton *killBlockerButton;
    QPushButton *cancelButton;

protected:
    // Escape and the title bar's close button mean 取消.
    void reject() override { cancelButton->click(); }
    void closeEvent(QCloseEvent *event) override
    {
        event->ignore();
        cancelButton->click();
    }
};

// How the box names the session holding the lock.
QString blockerText(const LockBlocker &b)
{
    QString text;
    if (b.kind == LockBlocker::RowLock)
        text = QStringLiteral("正在等待行锁，持有它的是：");
    else if (b.inferred)
        text = QStringLiteral("正在等待元数据锁（服务器不说谁持有它，这是最早开始的未提交事务）：");
    else
        text = QStringLiteral("正在等待元数据锁，持有它的是：");
    text += QStringLiteral("\n会话 %1（%2@%3）").arg(b.id).arg(fromGbk(b.user), fromGbk(b.host));
    if (b.transactionAge >= 0) text += QStringLiteral("，事务已运行 %1 秒").arg(b.transactionAge);
    if (b.command == "Sleep")
        text += QStringLiteral("，空闲 %1 秒").arg(b.seconds);
    else
        text += QStringLiteral("，当前语句已执行 %1 秒").arg(b.seconds);
    text += QStringLiteral("\n语句：") + (b.statement.empty() ? QStringLiteral("（空闲，没有正在执行的语句）")
                                                              : fromGbk(statementFirstLine(b.statement)));
    return text;
}

// While the box shows a statement, looks once a second, on a connection of
// its own on a thread of its own, for a session holding a lock the
// statement waits for; the box then names it and offers 结束阻塞者. The
// waiting statement's connection is never touched.
class BlockerWatch {
public:
    // Between two looks.
    static constexpr auto kInterval = std::chrono::milliseconds(1000);

    BlockerWatch(const WaitInfo &info, BusyBox *box, std::function<bool()> workDone)
        : m_box(box), m_workDone(std::move(workDone)), m_login(loginOf(info)),
          m_connection(std::make_shared<SideConnection>(m_login))
    {
        QObject::connect(box->killBlockerButton, &QPushButton::clicked, &m_context, [this] { askAndKill(); });
        // The threads leave their results under the mutex and the GUI thread
        // collects them: a hand-over through Qt's own queue would be hidden
        // from the thread checker, whose view of Qt's atomics is blind.
        m_poll.setInterval(100);
        QObject::connect(&m_poll, &QTimer::timeout, &m_context, [this] { collect(); });
        m_poll.start();
        m_thread = std::thread([this, control = info.control, what = info.what] { look(control, what); });
    }
    ~BlockerWatch()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        // A server that does not answer is not waited for.
        m_connection->stop();
        if (m_killConnection) m_killConnection->stop();
        m_thread.join();
        if (m_killer.joinable()) m_killer.join();
    }
    BlockerWatch(const BlockerWatch &) = delete;
    BlockerWatch &operator=(const BlockerWatch &) = delete;

private:
    void look(const std::shared_ptr<RoundTripControl> &control, const Text &what)
    {
        for (;;) {
            const LockBlocker blocker = findLockBlocker(*m_connection, control->threadId(), what);
            std::unique_lock<std::mutex> lock(m_mutex);
            m_found = blocker;
            if (m_wake.wait_for(lock, kInterval, [this] { return m_stop; })) return;
        }
    }

    void show(const LockBlocker &blocker)
    {
        if (!m_box || m_asking) return;
        m_blocker = blocker;
        const bool found = blocker.kind != LockBlocker::None;
        if (found) m_box->blockerLabel->setText(blockerText(blocker) + m_killReport);
        m_box->blockerLabel->setVisible(found || !m_killReport.isEmpty());
        if (!found && !m_killReport.isEmpty()) m_box->blockerLabel->setText(m_killReport.trimmed());
        m_box->killBlockerButton->setVisible(found);
        m_box->killBlockerButton->setEnabled(found && !m_killing);
    }

    void askAndKill()
    {
        if (m_blocker.kind == LockBlocker::None || m_killing) return;
        const LockBlocker blocker = m_blocker;
        const Text question = "结束阻塞者吗？将断开会话 "_gbk + std::to_string(blocker.id) + "（"_gbk +
                              blocker.user + "@" + blocker.host +
                              "）的连接，它未提交的事务会回滚。\r\n语句："_gbk +
                              (blocker.statement.empty() ? "（空闲，没有正在执行的语句）"_gbk
                                                         : statementFirstLine(blocker.statement));
        m_asking = true;
        const bool yes = askYesNo(question);
        m_asking = false;
        if (!yes || !m_box || m_workDone()) return;
        m_killing = true;
        m_box->killBlockerButton->setEnabled(false);
        m_killConnection = std::make_shared<SideConnection>(m_login);
        m_killer = std::thread([this, connection = m_killConnection, id = blocker.id] {
            Text error;
            const KillOutcome outcome = killSession(*connection, id, false, error);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_killResult = KillResult{id, outcome, error};
        });
    }

    void collect()
    {
        std::optional<LockBlocker> found;
        std::optional<KillResult> killResult;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            found.swap(m_found);
            killResult.swap(m_killResult);
        }
        if (found) show(*found);
        if (killResult) killed(killResult->id, killResult->outcome, killResult->error);
    }

    void killed(std::uint64_t id, KillOutcome outcome, const Text &error)
    {
        m_killing = false;
        if (outcome == KillOutcome::Failed)
            m_killReport = QStringLiteral("\n结束会话 %1 失败：").arg(id) + fromGbk(error);
        else
            m_killReport = QStringLiteral("\n已结束会话 %1").arg(id);
        if (m_box) {
            m_box->blockerLabel->setText(m_box->blockerLabel->text() + m_killReport);
            m_box->killBlockerButton->setEnabled(outcome == KillOutcome::Failed);
        }
    }

    QPointer<BusyBox> m_box;
    std::function<bool()> m_workDone;
    Login m_login;
    std::shared_ptr<SideConnection> m_connection;
    std::shared_ptr<SideConnection> m_killConnection;
    // Results come back to the GUI thread through this.
    QObject m_context;
    QTimer m_poll;
    struct KillResult {
        std::uint64_t id;
        KillOutcome outcome;
        Text error;
    };
    std::mutex m_mutex; // guards m_stop, m_found and m_killResult
    std::optional<LockBlocker> m_found;
    std::optional<KillResult> m_killResult;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
    std::thread m_killer;
    LockBlocker m_blocker;
    bool m_asking = false;
    bool m_killing = false;
    QString m_killReport;
};

// While a slow round trip waits, user input reaches the busy box only. Waits
// nest (a round trip started from a handler that ran during another one's
// wait): the outermost installs the filter, an inner one lets its own box
// through and hands the filter back to the outer box when it ends.
class InputBlock {
public:
    InputBlock()
    {
        if (g_waitDepth++ == 0) {
            g_blocker = new InputBlocker;
            qApp->installEventFilter(g_blocker);
        }
        m_blocker = g_blocker;
        m_outerBox = m_blocker->box;
    }
    ~InputBlock()
    {
        if (--g_waitDepth == 0) {
            delete g_blocker;
            g_blocker = nullptr;
        } else if (m_blocker) {
            m_blocker->box = m_outerBox;
        }
    }
    InputBlock(const InputBlock &) = delete;
    InputBlock &operator=(const InputBlock &) = delete;

    void letThrough(QWidget *box)
    {
        if (m_blocker) m_blocker->box = box;
    }

private:
    QPointer<InputBlocker> m_blocker;
    QPointer<QWidget> m_outerBox;
};

// Runs `work` on a thread of its own; `state` says when it is done.
std::thread startWork(const std::shared_ptr<WaitState> &state, const std::function<void()> &work)
{
    return std::thread([state, &work] {
        work();
        std::lock_guard<std::mutex> lock(state->mutex);
        state->workDone = true;
        state->finished.notify_all();
        state->wake();
    });
}

bool workDoneWithin(WaitState &state, std::chrono::milliseconds time)
{
    std::unique_lock<std::mutex> lock(state.mutex);
    return state.finished.wait_for(lock, time, [&] { return state.workDone; });
}

// The GUI thread's part of a round trip that did not answer at once: events
// keep running, the busy box shows after a moment, and its 取消 stops what
// runs.
class SlowRoundTrip {
public:
    SlowRoundTrip(const WaitInfo &info, std::shared_ptr<WaitState> state, InputBlock &block,
                  const LocalWork *local = nullptr)
        : m_info(info), m_state(std::move(state)), m_block(block), m_local(local)
    {
        m_clock.start();
        m_breakTimer.setSingleShot(true);
        QObject::connect(&m_breakTimer, &QTimer::timeout, [this] { breakOff(); });
        m_tick.setSingleShot(true);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { tick(); });
        m_tick.start(kBusyBoxDelay);
    }
    ~SlowRoundTrip()
    {
        m_watch.reset();
        m_tick.stop();
        m_breakTimer.stop();
        delete m_box;
        if (m_killer.joinable()) m_killer.join();
    }
    SlowRoundTrip(const SlowRoundTrip &) = delete;
    SlowRoundTrip &operator=(const SlowRoundTrip &) = delete;

    // Runs events until the work is done, and the "kill query" of a 取消
    // too: one still on its way could hit the next statement, so the wait
    // ends only after it was answered, or given up before it was sent.
    void run()
    {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_state->mutex);
                if (m_state->workDone && m_state->killDone) break;
                if (m_state->workDone) m_killStop.cancel();
                m_state->loop = &m_loop;
            }
            m_loop.exec();
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->loop = nullptr;
        }
    }

private:
    std::uint64_t rowsReceived() const
    {
        return m_info.rowsReceived ? m_info.rowsReceived->load(std::memory_order_relaxed) : 0;
    }

    // Shows the box once the delay has passed, then keeps its time current.
    void tick()
    {
        if (!m_box && m_clock.elapsed() >= kBusyBoxDelay) {
            QWidget *over = QApplication::activeModalWidget();
            if (!over) over = QApplication::activeWindow();
            m_box = new BusyBox(over, m_local ? m_local->what : firstLine(m_info));
            m_block.letThrough(m_box);
            QObject::connect(m_box->cancelButton, &QPushButton::clicked, [this] { cancel(); });
            showTime();
            m_box->show();
            if (!m_local && !m_info.connecting)
                m_watch = std::make_unique<BlockerWatch>(m_info, m_box, [state = m_state] {
                    std::lock_guard<std::mutex> lock(state->mutex);
                    return state->workDone;
                });
        } else if (m_box) {
            showTime();
        }
        m_tick.start(m_box ? 200 : int(qMax<qint64>(1, kBusyBoxDelay - m_clock.elapsed())));
    }

    void showTime()
    {
        if (m_local && m_local->total > 0)
            m_box->showProgress(m_clock.elapsed(), rowsReceived(), m_local->total);
        else
            m_box->showTime(m_clock.elapsed(), rowsReceived());
    }

    void cancel()
    {
        if (!m_box || !m_box->cancelButton->isEnabled()) return;
        m_box->cancelButton->setEnabled(false);
        m_box->whatLabel->setText(QStringLiteral("正在取消…"));
        // A connect attempt or a reopen gives up at once, and so does work
        // of the program's own; a statement the server runs is ended by the
        // server.
        m_info.control->cancel();
        if (m_info.connecting || m_local) return;
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->killDone = false;
        }
        // The "kill query", over a connection of its own.
        m_killer = std::thread([state = m_state, &info = m_info, &killStop = m_killStop] {
            cancelStatement(info, killStop);
            std::lock_guard<std::mutex> lock(state->mutex);
            state->killDone = true;
            state->wake();
        });
        m_breakTimer.start(kBreakAfter);
    }

    // 取消 was not answered in time: the connection is broken off under the
    // statement, and a server that does not answer the kill either is not
    // waited for.
    void breakOff()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (!m_state->workDone) m_info.control->breakConnection();
        if (!m_state->killDone) {
            m_killStop.cancel();
            m_killStop.breakConnection();
        }
    }

    const WaitInfo &m_info;
    std::shared_ptr<WaitState> m_state;
    InputBlock &m_block;
    const LocalWork *m_local;
    std::unique_ptr<BlockerWatch> m_watch;
    QEventLoop m_loop;
    QElapsedTimer m_clock;
    QPointer<BusyBox> m_box;
    std::thread m_killer;
    RoundTripControl m_killStop;
    QTimer m_breakTimer;
    QTimer m_tick;
};

void waitOffThread(const WaitInfo &info, const std::function<void()> &work)
{
    if (!qApp || QThread::currentThread() != qApp->thread()) {
        work();
        return;
    }
    auto state = std::make_shared<WaitState>();
    std::thread worker = startWork(state, work);
    // A round trip that answers at once never enters an event loop.
    if (!workDoneWithin(*state, kQuickAnswer)) {
        InputBlock block;
        SlowRoundTrip(info, state, block).run();
    }
    worker.join();
}

} // namespace

void installBusyWait()
{
    setRoundTripWaiter(waitOffThread);
}

void runLocalWork(const LocalWork &job, const std::function<void()> &work)
{
    if (!qApp || QThread::currentThread() != qApp->thread()) {
        work();
        return;
    }
    WaitInfo info;
    info.control = job.control;
    info.rowsReceived = job.done;
    auto state = std::make_shared<WaitState>();
    std::thread worker = startWork(state, work);
    if (!workDoneWithin(*state, kQuickAnswer)) {
        InputBlock block;
        SlowRoundTrip(info, state, block, &job).run();
    }
    worker.join();
}

} // namespace morvane
