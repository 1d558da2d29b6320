#include "db/SideConnection.h"

#include "db/OpenMysql.h"
#include "text/Gbk.h"

#include <errmsg.h>

namespace morvane {

SideConnection::SideConnection(Login login, unsigned connectTimeout)
    : m_login(std::move(login)), m_timeout(connectTimeout)
{
}

SideConnection::~SideConnection()
{
    close();
}

unsigned long SideConnection::threadId() const
{
    return m_mysql ? mysql_thread_id(m_mysql) : 0;
}

void SideConnection::stop()
{
    m_control.cancel();
    m_control.breakConnection();
}

bool SideConnection::open()
{
    m_mysql = openSideMysql(m_login, m_timeout, m_control, m_error);
    if (!m_mysql) {
        m_errno = CR_CONNECTION_ERROR;
        return false;
    }
    m_control.follow(int(mysql_get_socket(m_mysql)), mysql_thread_id(m_mysql));
    // stop() may have come between the connect and follow().
    if (m_control.cancelled()) {
        close();
        m_error = "连接已取消"_gbk;
        m_errno = CR_CONNECTION_ERROR;
        return false;
    }
    return true;
}

void SideConnection::close()
{
    if (!m_mysql) return;
    // The socket is forgotten before it is closed, so stop() never shuts a
    // descriptor that was handed out again.
    m_control.follow(-1, 0);
    mysql_close(m_mysql);
    m_mysql = nullptr;
}

bool SideConnection::query(const Text &statement, std::vector<SideRow> *rows)
{
    if (rows) rows->clear();
    m_error.clear();
    m_errno = 0;
    if (m_control.cancelled()) {
        m_error = "连接已取消"_gbk;
        m_errno = CR_CONNECTION_ERROR;
        return false;
    }
    for (int attempt = 0;; ++attempt) {
        if (!m_mysql && !open()) return false;
        if (mysql_real_query(m_mysql, statement.data(), statement.size()) == 0) break;
        m_errno = mysql_errno(m_mysql);
        m_error = mysql_error(m_mysql);
        // A session the server dropped while idle is opened once more; these
        // statements only look, or end another session, so sending one again
        // is harmless.
        const bool gone = m_errno == CR_SERVER_GONE_ERROR || m_errno == CR_SERVER_LOST;
        if (gone) close();
        if (!gone || attempt > 0 || m_control.cancelled()) return false;
    }
    MYSQL_RES *result = mysql_store_result(m_mysql);
    if (!result) {
        if (mysql_field_count(m_mysql) == 0) return true;
        m_errno = mysql_errno(m_mysql);
        m_error = mysql_error(m_mysql);
        close();
        return false;
    }
    const unsigned columns = mysql_num_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        if (!rows) continue;
        const unsigned long *lengths = mysql_fetch_lengths(result);
        SideRow &out = rows->emplace_back(columns);
        for (unsigned i = 0; i < columns; ++i)
            if (row[i]) out[i].emplace(row[i], lengths[i]);
    }
    mysql_free_result(result);
    while (mysql_more_results(m_mysql) && mysql_next_result(m_mysql) == 0)
        if (MYSQL_RES *more = mysql_store_result(m_mysql)) mysql_free_result(more);
    return true;
}

} // namespace morvane
