// The tree of the widget contract: depth-first indexes through inserts and
// deletes, item properties, and the right press.
#include "ui/TreeView.h"
#include "text/Gbk.h"

#include <QSignalSpy>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace morvane;

namespace {

// The texts of all items in depth-first order, read through the indexes.
std::vector<std::string> walk(const TreeView &tree)
{
    std::vector<std::string> texts;
    for (int i = 0; i < tree.treeItemCount(); ++i)
        texts.push_back(gbkToUtf8(tree.treeItemText(i)));
    return texts;
}

} // namespace

// Each treeAddItem(parent, text, image[, selectedImage]) call returns the new item's index in
// depth-first order, so the expected numbers below show where each insert lands and how it shifts
// the items behind it.
TEST(TreeView, IndexesFollowDepthFirstOrderThroughInsertsAndDeletes)
{
    TreeView tree;
    // A parent of -1 makes a top-level item; the first item always gets index 0.
    EXPECT_EQ(tree.treeAddItem(-1, "localhost", 3), 0);
    EXPECT_EQ(tree.treeAddItem(0, "a", 0, 4), 1);
    EXPECT_EQ(tree.treeAddItem(0, "b", 0, 4), 2);
    EXPECT_EQ(tree.treeAddItem(0, "c", 0, 4), 3);
    // Tables of "a" go between a and b and shift everything behind them.
    EXPECT_EQ(tree.treeAddItem(1, "a1", 1), 2);
    // a2 goes after a's last child a1, so it gets 3 and b moves from 3 to 4.
    EXPECT_EQ(tree.treeAddItem(1, "a2", 1), 3);
    // Index 4 is now b, so b1 lands at 5 right after it, and c moves to 6.
    EXPECT_EQ(tree.treeAddItem(4, "b1", 1), 5);
    EXPECT_EQ(walk(tree), (std::vector<std::string>{"localhost", "a", "a1", "a2", "b", "b1", "c"}));
    // treeParent gives the parent's index, or -1 for a top-level item and for an index with no
    // item behind it (99 here).
    EXPECT_EQ(tree.treeParent(0), -1);
    EXPECT_EQ(tree.treeParent(3), 1);
    EXPECT_EQ(tree.treeParent(5), 4);
    EXPECT_EQ(tree.treeParent(6), 0);
    EXPECT_EQ(tree.treeParent(99), -1);
    // A parent naming no item gives a top-level item, after everything.
    EXPECT_EQ(tree.treeAddItem(42, "other", 3), 7);
    EXPECT_EQ(tree.treeParent(7), -1);

    tree.treeDeleteItem(1); // "a" with its two tables
    // Removing a takes its whole subtree of 3 items, so b moves 4→1, b1 5→2, c 6→3 and other 7→4.
    EXPECT_EQ(walk(tree), (std::vector<std::string>{"localhost", "b", "b1", "c", "other"}));
    EXPECT_EQ(tree.treeParent(2), 1);
    // c1 goes right after c (index 3), which pushes other from 4 to 5.
    EXPECT_EQ(tree.treeAddItem(3, "c1", 1), 4);
    EXPECT_EQ(walk(tree), (std::vector<std::string>{"localhost", "b", "b1", "c", "c1", "other"}));

    tree.treeClear();
    EXPECT_EQ(tree.treeItemCount(), 0);
    // After treeClear the indexes start again from 0.
    EXPECT_EQ(tree.treeAddItem(-1, "x", 3), 0);
}

TEST(TreeView, AbsentItemsReadAsEmptyAndChangeNothing)
{
    TreeView tree;
    tree.treeAddItem(-1, "root", 3);
    // Reads of an absent index return neutral values: empty text, value 0, and -1 for the current
    // item before anything is selected.
    EXPECT_EQ(tree.treeItemText(5), "");
    EXPECT_EQ(tree.treeItemValue(-1), 0);
    EXPECT_EQ(tree.treeCurrentItem(), -1);
    // Setters, delete and expand on absent indexes (positive or negative) are ignored, which the
    // unchanged count confirms.
    tree.treeSetItemValue(5, 1);
    tree.treeSetImage(-1, 2);
    tree.treeDeleteItem(9);
    tree.treeExpand(7);
    EXPECT_EQ(tree.treeItemCount(), 1);
}

TEST(TreeView, ItemPropertiesAndGbkTexts)
{
    TreeView tree;
    tree.treeAddItem(-1, "localhost", 3);
    // A GBK literal; the text comes back as the same GBK bytes.
    const int db = tree.treeAddItem(0, "商店"_gbk, 0, 4);
    EXPECT_EQ(tree.treeItemText(db), "商店"_gbk);
    EXPECT_EQ(tree.treeImage(db), 0);
    EXPECT_EQ(tree.treeSelectedImage(db), 4);
    EXPECT_EQ(tree.treeItemValue(db), 0);
    tree.treeSetItemValue(db, 1);
    // treeSetImage changes only the normal image; the selected image set at creation stays 4.
    tree.treeSetImage(db, 2);
    EXPECT_EQ(tree.treeItemValue(db), 1);
    EXPECT_EQ(tree.treeImage(db), 2);
    EXPECT_EQ(tree.treeSelectedImage(db), 4);
    const int table = tree.treeAddItem(db, "goods", 1);
    // With no fourth argument the selected image is the same as the image, here 1.
    EXPECT_EQ(tree.treeSelectedImage(table), 1);
    tree.treeExpand(0);
    EXPECT_TRUE(tree.treeIsExpanded(0));
    tree.treeSetItemText(table, "renamed");
    EXPECT_EQ(tree.treeItemText(table), "renamed");
}

TEST(TreeView, RightPressMakesTheItemCurrentFirstAndEmptySpaceDoesNothing)
{
    TreeView tree;
    // A real size and an exposed window are needed so treeItemRect returns on-screen geometry that
    // the mouse clicks can hit.
    tree.resize(200, 300);
    tree.treeAddItem(-1, "localhost", 3);
    tree.treeAddItem(0, "a", 0, 4);
    tree.treeAddItem(0, "b", 0, 4);
    tree.treeExpand(0);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    // Item 1 is current before the press, so the check below can tell whether the press moved the
    // current item to 2.
    tree.treeSetCurrentItem(1);

    // -2 can be neither an index nor the -1 for "no item", so it shows whether the slot ran at
    // all.
    int currentWhenSignalled = -2;
    // The slot reads the current item while the signal is being emitted, which proves the press
    // made item 2 current before signalling.
    QObject::connect(&tree, &TreeView::rightPressed, [&] { currentWhenSignalled = tree.treeCurrentItem(); });
    QSignalSpy spy(&tree, &TreeView::rightPressed);
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, tree.treeItemRect(2).center());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(currentWhenSignalled, 2);

    // A point near the bottom of the 300-pixel view, below the three rows: no new signal, and the
    // current item stays 2.
    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, QPoint(100, 290));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(tree.treeCurrentItem(), 2);
}

TEST(TreeView, DoubleClickSignalsAfterTheFirstClickMadeTheItemCurrent)
{
    TreeView tree;
    tree.resize(200, 300);
    tree.treeAddItem(-1, "localhost", 3);
    tree.treeAddItem(0, "a", 0, 4);
    tree.treeExpand(0);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    // -2 stays only if the double-click signal never arrives.
    int current = -2;
    QObject::connect(&tree, &TreeView::treeDoubleClicked, [&] { current = tree.treeCurrentItem(); });
    const QPoint at = tree.treeItemRect(1).center();
    // The single click first makes item 1 current; the slot then checks that it is still current
    // when the double click signals.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(current, 1);
}

TEST(TreeView, ManyItemsStayCheapToAddAndAddress)
{
    // Tables added to an early database shift the later items; the indexes
    // must stay right without walking the tree per call.
    TreeView tree;
    tree.treeAddItem(-1, "localhost", 3);
    for (int i = 0; i < 50; ++i)
        tree.treeAddItem(0, "db" + std::to_string(i), 0, 4);
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(tree.treeAddItem(1, "t" + std::to_string(i), 1), 2 + i);
    // Root 0, db0 1, and the tables at 2..20001 put db1 at 20002.
    EXPECT_EQ(tree.treeItemText(20002), "db1");
    EXPECT_EQ(tree.treeParent(20002), 0);
    EXPECT_EQ(tree.treeParent(20001), 1);
}

TEST(TreeView, LinesJoinTheItemsAndNoItemHasAnExpandButton)
{
    TreeView tree;
    tree.resize(200, 300);
    tree.treeAddItem(-1, "localhost", 3);
    const int a = tree.treeAddItem(0, "a", 0, 4);
    tree.treeAddItem(a, "a1", 1); // a has children but stays collapsed
    const int b = tree.treeAddItem(0, "b", 0, 4);
    const int c = tree.treeAddItem(0, "c", 0, 4);
    tree.treeExpand(0);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    // One grab of the viewport; every check below reads pixels from this image.
    const QImage shot = tree.viewport()->grab().toImage();

    // The area left of an item, where a tree draws its lines and buttons.
    auto branches = [&](int item) {
        // The strip runs from x=0 to the item's left edge over the item's own rows.
        const QRect r = tree.treeItemRect(item);
        return shot.copy(QRect(0, r.top(), r.left(), r.height()));
    };
    // Counts pixels darker than gray 200, which here means line pixels drawn on the light
    // background.
    auto inked = [](const QImage &image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qGray(image.pixel(x, y)) < 200;
        return n;
    };
    // Without indentation the strips would be empty and the comparisons below would prove nothing.
    ASSERT_GT(tree.treeItemRect(a).left(), 0);
    EXPECT_GT(inked(branches(b)), 0) << "no line beside a middle item";
    EXPECT_GT(inked(branches(c)), 0) << "no line beside the last item";
    // A collapsed item with children looks like a sibling without any.
    EXPECT_EQ(branches(a), branches(b));
    // The last item's line stops at its middle.
    EXPECT_NE(branches(c), branches(b));
    // Nothing left of the top-level item.
    EXPECT_EQ(tree.treeItemRect(0).left(), 0);
}

TEST(TreeView, IndexesStayRightThroughAnyMixOfChangesAndLookups)
{
    // Random adds (often many in a row under one parent), deletes and
    // lookups, each checked against the tree's own depth-first walk.
    TreeView tree;
    // A fixed seed makes every run take the same sequence of steps, so a failure at a given step
    // can be reproduced.
    std::mt19937 random(7);
    // The serial makes every text unique, so an added item can be found again by its text.
    int serial = 0;
    // QTreeWidgetItemIterator visits items depth-first, so the position of an item in this list is
    // the index TreeView should use for it.
    const auto order = [&] {
        std::vector<QTreeWidgetItem *> items;
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
            items.push_back(*it);
        return items;
    };
    // A null parent maps to -1, the same value treeParent gives for top-level items.
    const auto position = [](const std::vector<QTreeWidgetItem *> &items, const QTreeWidgetItem *item) {
        return item ? int(std::find(items.begin(), items.end(), item) - items.begin()) : -1;
    };
    for (int step = 0; step < 3000; ++step) {
        const int count = tree.treeItemCount();
        // Kinds 0-5 add (60%), 6-7 delete, and 8-9 look up.
        const int kind = int(random() % 10);
        // With no items, only adding is possible, and it also avoids taking random() % 0 in the
        // other branches.
        if (kind < 6 || count == 0) {
            // Parent: none, out of range, or an item; a run of children.
            const int parent = count == 0 || kind == 0 ? -1
                               : kind == 1             ? count + 3
                                                       : int(random() % unsigned(count));
            // kind 5 adds a run of 20 children under the same parent, which exercises repeated
            // inserts that shift later indexes.
            const int run = kind == 5 ? 20 : 1;
            for (int k = 0; k < run; ++k) {
                const std::string text = "i" + std::to_string(serial++);
                const int at = tree.treeAddItem(parent, text, 1);
                const std::vector<QTreeWidgetItem *> items = order();
                ASSERT_GE(at, 0);
                ASSERT_LT(at, int(items.size()));
                // The Qt text goes to GBK and then to UTF-8 so it can be compared with the
                // std::string that was added.
                ASSERT_EQ(gbkToUtf8(toGbk(items[std::size_t(at)]->text(0))), text) << "step " << step;
            }
        } else if (kind < 8) {
            tree.treeDeleteItem(int(random() % unsigned(count)));
            // A delete removes a whole subtree, so only the count is compared against the walk.
            ASSERT_EQ(tree.treeItemCount(), int(order().size()));
        } else {
            const int item = int(random() % unsigned(count));
            const std::vector<QTreeWidgetItem *> items = order();
            tree.treeSetCurrentItem(item);
            // Setting the current item by index must pick the same QTreeWidgetItem the depth-first
            // walk has at that position.
            ASSERT_EQ(tree.currentItem(), items[std::size_t(item)]);
            ASSERT_EQ(tree.treeCurrentItem(), item);
            ASSERT_EQ(tree.treeParent(item), position(items, items[std::size_t(item)]->parent()));
            ASSERT_EQ(tree.treeChildCount(item), items[std::size_t(item)]->childCount());
        }
        // Every 100 steps, every index is checked in full against the walk.
        if (step % 100 == 99) {
            const std::vector<QTreeWidgetItem *> items = order();
            ASSERT_EQ(tree.treeItemCount(), int(items.size()));
            for (int i = 0; i < int(items.size()); ++i) {
                ASSERT_EQ(tree.treeItemText(i), toGbk(items[std::size_t(i)]->text(0))) << i;
                ASSERT_EQ(tree.treeParent(i), position(items, items[std::size_t(i)]->parent())) << i;
            }
        }
        // One clear in the middle checks that indexes start again from 0 and that the later steps
        // still pass.
        if (step == 1500) {
            tree.treeClear();
            ASSERT_EQ(tree.treeAddItem(-1, "again", 3), 0);
        }
    }
}
