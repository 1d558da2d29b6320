// The connection's character set: utf8mb4 where the server has it, so every
// character a server holds comes back and goes out exactly; gbk as chosen,
// sending what gbk holds. What the server stores is checked with HEX().
#include "DbTest.h"

#include "support/TestServer.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvane {
namespace {

using test::errorOf;
using test::mustExecute;
using test::queryValue;

// Beyond the BMP, rare names, Korean, half-width kana, symbols, a joiner
// sequence, GBK Chinese, and GBK characters whose second byte is a
// backslash (誠) or a backquote (誤), next to quotes.
const std::vector<std::string> kValues = {"😀",
                                          "👍🏻",
                                          "𠮷野家",
                                          "䶮",
                                          "𪚥",
                                          "한국어",
                                          "ｶﾀｶﾅ",
                                          "€©™",
                                          "é",
                                          "👨‍👩‍👧",
                                          "北京中文",
                                          "ABC 中文 😀 end",
                                          "价格€100 ©2024",
                                          "誠'誤\"\\",
                                          "a\r\nb\n"};

std::string hexOf(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// First column of the first row of a UTF-8 query, on the admin connection.
std::string adminUtf8Value(const std::string &statement)
{
    test::adminExec("set names utf8mb4");
    const std::string value = test::adminQueryValue(statement);
    test::adminExec("set names gbk");
    return value;
}

int openWith(const char *choice)
{
    test::admin();
    const int connection = connect({}, {}, {});
    EXPECT_NE(connection, 0);
    EXPECT_TRUE(setNames(connection, utf8ToGbk(choice))) << errorOf(connection);
    return connection;
}

TEST(CharacterSet, SetNamesFollowsTheChoice)
{
    struct Case {
        const char *choice;
        bool utf8;
    } cases[] = {{"自动", true}, {"", true}, {"utf8mb4", true}, {"gbk", false}, {"anything", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.choice);
        const int conn = openWith(c.choice);
        EXPECT_EQ(speaksUtf8(conn), c.utf8);
        EXPECT_EQ(queryValue(conn, "select @@character_set_client"), c.utf8 ? "utf8mb4" : "gbk");
        EXPECT_EQ(queryValue(conn, "select @@character_set_results"), c.utf8 ? "utf8mb4" : "gbk");
        // Set by hand, the layer follows too.
        mustExecute(conn, c.utf8 ? " SET NAMES GBK " : "set names utf8mb4");
        EXPECT_EQ(speaksUtf8(conn), !c.utf8);
    }
    EXPECT_FALSE(setNames(0, "gbk"));
    EXPECT_FALSE(speaksUtf8(0));
}

// Written with sqlValue, read back through readField, named by hard names:
// each value is stored with exactly its UTF-8 bytes and comes back as it was.
TEST(CharacterSet, EveryValueAndNameGoesThroughExactly)
{
    test::ScratchDatabase db("cs");
    const int conn = openWith("自动");
    const Text table = sqlQualifiedName(db.name(), "표_䶮ｶﾀ"_gbk);
    const Text column = "€©™é"_gbk;
    mustExecute(conn, "create table " + table + " (id int primary key, " + sqlName(column) +
                          " varchar(100)) default charset utf8mb4");
    for (std::size_t i = 0; i < kValues.size(); ++i) {
        SCOPED_TRACE(kValues[i]);
        const Text id = toText(int(i));
        mustExecute(conn, "insert into " + table + " values (" + id + ", '" +
                              sqlValue(conn, utf8ToGbk(kValues[i])) + "')");
        EXPECT_EQ(adminUtf8Value("select hex(`€©™é`) from " + db.name() + ".`표_䶮ｶﾀ` where id=" + id),
                  hexOf(kValues[i]));
        mustExecute(conn, "select * from " + table + " where id=" + id);
        const int rs = storeResult(conn);
        Text value;
        EXPECT_TRUE(readField(rs, column, value));
        EXPECT_EQ(gbkToUtf8(value), kValues[i]);
        freeResult(rs);
    }
    // The server's own texts come back in the program's text too.
    EXPECT_EQ(gbkToUtf8(queryValue(conn, "show tables from " + sqlName(db.name()))), "표_䶮ｶﾀ");
    EXPECT_FALSE(execute(conn, "select * from " + sqlQualifiedName(db.name(), "없는표"_gbk)));
    EXPECT_NE(gbkToUtf8(errorOf(conn)).find("없는표"), std::string::npos) << gbkToUtf8(errorOf(conn));
    // A database of such a name is chosen and reopened by it.
    const Text database = "库_한ｶﾀ_"_gbk + utf8ToGbk(test::uniqueName("d"));
    ASSERT_TRUE(createDatabase(conn, sqlName(database))) << errorOf(conn);
    EXPECT_TRUE(selectDatabase(conn, database)) << errorOf(conn);
    EXPECT_EQ(queryValue(conn, "select database()"), database);
    test::adminExec("kill " + queryValue(conn, "select connection_id()"));
    EXPECT_EQ(queryValue(conn, "select database()"), database);
    EXPECT_TRUE(dropDatabase(conn, sqlName(database))) << errorOf(conn);
}

// The escapes are ASCII, added to the form the server gets: a GBK second
// byte 0x5C stays as it is over either character set.
TEST(CharacterSet, SqlValueEscapesWhatIsSent)
{
    const Text backslashTrail = "\xD5\x5C";
    for (const char *choice : {"utf8mb4", "gbk"}) {
        SCOPED_TRACE(choice);
        const int conn = openWith(choice);
        EXPECT_EQ(sqlValue(conn, backslashTrail + "'\\"), backslashTrail + "\\'\\\\");
        const bool gbk = std::string(choice) == "gbk";
        EXPECT_EQ(sqlValue(conn, "\x94\x39\xFC\x36'"), gbk ? "?\\'" : "\x94\x39\xFC\x36\\'");
        EXPECT_EQ(queryValue(conn, "select hex('" + sqlValue(conn, backslashTrail + "'") + "')"),
                  gbk ? "D55C27" : "E8AAA027");
    }
}

// A reopened connection speaks what the lost one spoke.
TEST(CharacterSet, AReopenedConnectionGetsTheSameCharacterSet)
{
    for (const char *choice : {"utf8mb4", "gbk"}) {
        SCOPED_TRACE(choice);
        const int conn = openWith(choice);
        const Text before = queryValue(conn, "select connection_id()");
        test::adminExec("kill " + before);
        EXPECT_EQ(queryValue(conn, "select @@character_set_client"), choice);
        EXPECT_NE(queryValue(conn, "select connection_id()"), before);
        EXPECT_EQ(speaksUtf8(conn), std::string(choice) == "utf8mb4");
        EXPECT_EQ(queryValue(conn, "select hex('" + "한😀"_gbk + "')"),
                  std::string(choice) == "gbk" ? "3F3F" : "ED959CF09F9880");
    }
}

// Over gbk the program sends what it always sent: GBK, with "?" for each
// character that gbk lacks, which is what the server would store.
TEST(CharacterSet, GbkSendsWhatGbkHolds)
{
    test::ScratchDatabase db("cg");
    const int conn = openWith("gbk");
    mustExecute(conn, "create table " + sqlQualifiedName(db.name(), "t") +
                          " (v varchar(20)) default charset utf8mb4");
    mustExecute(conn,
                "insert into " + sqlQualifiedName(db.name(), "t") + " values ('" + "北京😀한誠"_gbk + "')");
    EXPECT_EQ(test::adminQueryValue("select hex(v) from " + db.name() + ".t"), hexOf("北京??誠"));
    EXPECT_EQ(gbkToUtf8(queryValue(conn, "select v from " + sqlQualifiedName(db.name(), "t"))), "北京??誠");
}

} // namespace
} // namespace morvane
