/*
 * Gives every test one shared root connection to the sandbox server and builds statement helpers
 * and scratch databases on top of it. admin() opens the connection on first use and ends the
 * program if that fails. adminExec and adminQueryValue send statements through it and turn a
 * refused statement into a test failure. ScratchDatabase creates its database when built and drops
 * it when destroyed, so its lifetime brackets one test.
 */
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace morvane::test {

MYSQL *admin()
{
    // Initialised once, on the first call; every later call returns the same handle, which stays
    // open until the program ends.
    static MYSQL *connection = [] {
        MYSQL *m = mysql_init(nullptr);
        mysql_options(m, MYSQL_SET_CHARSET_NAME, "gbk");
        if (!mysql_real_connect(m, nullptr, "root", nullptr, nullptr, 0, nullptr, 0)) {
            std::fprintf(stderr,
                         "FATAL: the sandbox server cannot be reached (%s, errno %u).\n"
                         "Run the tests through ctest (which starts it) or set MYSQL_UNIX_PORT.\n",
                         mysql_error(m), mysql_errno(m));
            std::exit(1);
        }
        return m;
    }();
    return connection;
}

bool adminExec(const std::string &statement)
{
    MYSQL *m = admin();
    if (mysql_real_query(m, statement.data(), statement.size()) != 0) {
        ADD_FAILURE() << "statement refused: " << statement << "\n  mysql_error: " << mysql_error(m)
                      << "\n  mysql_errno: " << mysql_errno(m);
        return false;
    }
    // A statement that yields rows leaves a result pending on the connection; storing and freeing
    // it lets the next query run.
    if (MYSQL_RES *res = mysql_store_result(m)) mysql_free_result(res);
    return true;
}

std::string adminQueryValue(const std::string &statement)
{
    MYSQL *m = admin();
    if (mysql_real_query(m, statement.data(), statement.size()) != 0) {
        ADD_FAILURE() << "query refused: " << statement << "\n  mysql_error: " << mysql_error(m)
                      << "\n  mysql_errno: " << mysql_errno(m);
        return {};
    }
    std::string value;
    if (MYSQL_RES *res = mysql_store_result(m)) {
        // No row or a NULL value gives an empty string, the same as a refused query does; the
        // stored length is used so that zero bytes inside the value survive.
        if (MYSQL_ROW row = mysql_fetch_row(res); row && row[0])
            value.assign(row[0], mysql_fetch_lengths(res)[0]);
        mysql_free_result(res);
    }
    return value;
}

std::string uniqueName(const std::string &prefix)
{
    static std::atomic<int> counter{0};
    // The pid keeps programs running at once apart, and the counter keeps scratches within one
    // program apart; e.g. prefix "gbk" in process 4242 gives gbk_4242_1, then gbk_4242_2.
    return prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

ScratchDatabase::ScratchDatabase(const std::string &prefix) : ScratchDatabase(Exact{}, uniqueName(prefix)) {}

ScratchDatabase::ScratchDatabase(Exact, std::string name) : m_name(std::move(name))
{
    adminExec("create database " + quotedName(m_name));
}

ScratchDatabase::~ScratchDatabase()
{
    // "if exists" stops a second failure when the test already dropped the database or its
    // creation was refused.
    adminExec("drop database if exists " + quotedName(m_name));
}

} // namespace morvane::test
