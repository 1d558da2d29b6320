#pragma once
// Other sessions on the sandbox server for the tools' tests: a connection of
// its own that can run a statement in the background (to hold a lock, or
// wait on one) while the window under test works.
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

namespace morvane::test {

class OtherSession {
public:
    explicit OtherSession(const std::string &database = {}, const std::string &user = "root")
    {
        m_mysql = mysql_init(nullptr);
        mysql_options(m_mysql, MYSQL_SET_CHARSET_NAME, "gbk");
        if (!mysql_real_connect(m_mysql, nullptr, user.c_str(), nullptr,
                                database.empty() ? nullptr : database.c_str(), 0, nullptr, 0))
            ADD_FAILURE() << "second session: " << mysql_error(m_mysql);
    }
    ~OtherSession()
    {
        if (m_running.valid()) m_running.wait();
        close();
    }
    OtherSession(const OtherSession &) = delete;
    OtherSession &operator=(const OtherSession &) = delete;

    unsigned long id() const { return m_mysql ? mysql_thread_id(m_mysql) : 0; }
    // Runs a statement and drops its rows; a refused one is a test failure.
    void exec(const std::string &statement)
    {
        if (!run(statement)) ADD_FAILURE() << statement << ": " << mysql_error(m_mysql);
    }
    // Runs a statement on another thread; finished() tells its outcome.
    void start(const std::string &statement)
    {
        m_running = std::async(std::launch::async, [this, statement] { return run(statement); });
    }
    bool finished(int waitMs = 0)
    {
        return m_running.valid() &&
               m_running.wait_for(std::chrono::milliseconds(waitMs)) == std::future_status::ready;
    }
    bool succeeded() { return m_running.get(); }
    std::string error() const { return mysql_error(m_mysql); }
    // The server still answers this session.
    bool alive() { return mysql_ping(m_mysql) == 0; }
    void close()
    {
        if (m_mysql) mysql_close(m_mysql);
        m_mysql = nullptr;
    }

private:
    bool run(const std::string &statement)
    {
        if (mysql_real_query(m_mysql, statement.data(), statement.size()) != 0) return false;
        if (MYSQL_RES *res = mysql_store_result(m_mysql)) mysql_free_result(res);
        return true;
    }

    MYSQL *m_mysql = nullptr;
    std::future<bool> m_running;
};

} // namespace morvane::test
