#include "DbTest.h"

#include "db/RecordSet.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

using test::mustExecute;

// A handle the owner gave back reads as "none".
bool isFreed(int handle)
{
    Text value = "untouched";
    return rowCount(handle) == 0 && !readField(handle, 0, value) && value == "untouched";
}

TEST(RecordSetTest, OwnerFreesItsHandleOnceAndMovesLeaveNothingBehind)
{
    const int connection = test::openConnection();
    ASSERT_NE(connection, 0);
    auto storeOne = [&](const Text &value) {
        mustExecute(connection, "select '" + value + "'");
        return RecordSet::store(connection);
    };

    int scoped = 0;
    {
        const RecordSet rs = storeOne("a");
        scoped = rs.handle();
        ASSERT_NE(scoped, 0);
        EXPECT_EQ(rowCount(scoped), 1u);
    }
    EXPECT_TRUE(isFreed(scoped));

    RecordSet first = storeOne("b");
    const int moved = first.handle();
    RecordSet second = std::move(first);
    EXPECT_EQ(first.handle(), 0); // NOLINT(bugprone-use-after-move): the point of the test
    EXPECT_EQ(second.handle(), moved);
    Text value;
    EXPECT_TRUE(readField(moved, 0, value));
    EXPECT_EQ(value, "b");

    // Assigning over an owner frees what it held.
    second = storeOne("c");
    EXPECT_TRUE(isFreed(moved));
    EXPECT_TRUE(readField(second.handle(), 0, value));
    EXPECT_EQ(value, "c");

    // A statement without rows gives an owner of nothing.
    mustExecute(connection, "do 1");
    EXPECT_EQ(RecordSet::store(connection).handle(), 0);
}

} // namespace
} // namespace morvane
