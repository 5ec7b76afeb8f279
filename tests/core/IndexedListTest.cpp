/*
 * Drives a list that stores pointers, finds a member's index through a table and offers two ways
 * to remove: one keeps the order, the other moves the last member into the gap. The first test
 * walks through small cases by hand. The second makes thousands of random changes to the list and
 * to a plain vector and compares the two, which catches a table that no longer agrees with the
 * order of the items.
 */
#include "core/util/IndexedList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct Item
{
    int value = 0;
};

// A null entry is turned into -1, so a hole left in the list would show up in the comparison.
std::vector<int> values(const IndexedList<Item>& list)
{
    std::vector<int> out;
    for (const Item* item : list.items())
        out.push_back(item ? item->value : -1);
    return out;
}

TEST(IndexedListTest, TheTwoRemovalsAndAppendsKeepTheirOrders)
{
    Item items[6];
    for (int i = 0; i < 6; ++i)
        items[i].value = i;
    IndexedList<Item> list;
    for (Item& item : items)
        EXPECT_TRUE(list.add(&item));
    EXPECT_FALSE(list.add(&items[2])) << "a member is listed once";
    EXPECT_FALSE(list.add(nullptr));

    EXPECT_TRUE(list.remove(&items[1]));
    EXPECT_FALSE(list.remove(&items[1]));
    EXPECT_FALSE(list.contains(&items[1]));
    EXPECT_EQ(values(list), (std::vector<int>{0, 2, 3, 4, 5})) << "the rest keep their order, without holes";
    // Item 4 stood at index 4 and moves down by one once item 1 is gone.
    EXPECT_EQ(list.indexOf(&items[4]), 3u);

    EXPECT_TRUE(list.removeBySwap(&items[2]));
    EXPECT_EQ(values(list), (std::vector<int>{0, 5, 3, 4})) << "the last moves into the gap";
    EXPECT_EQ(list.indexOf(&items[5]), 1u);
    EXPECT_TRUE(list.removeBySwap(&items[4]));
    EXPECT_EQ(values(list), (std::vector<int>{0, 5, 3})) << "the last one goes without a move";

    // A hole left by remove is closed before an append, so indices stay those of items().
    EXPECT_TRUE(list.remove(&items[0]));
    EXPECT_TRUE(list.add(&items[1]));
    EXPECT_EQ(values(list), (std::vector<int>{5, 3, 1}));
    // After item 0 goes, {0, 5, 3} becomes {5, 3}, so the new member gets index 2. Had the hole
    // still counted, it would be 3.
    EXPECT_EQ(list.indexOf(&items[1]), 2u);
    EXPECT_EQ(list.indexOf(&items[0]), IndexedList<Item>::npos);
    EXPECT_EQ(list.size(), 3u);

    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(list.contains(&items[5]));
    EXPECT_TRUE(list.add(&items[5]));
    EXPECT_EQ(values(list), (std::vector<int>{5}));
}

// Many members and every way in and out against a plain vector: the table's probing and its
// back-shifting deletion must never lose or misplace a member.
TEST(IndexedListTest, AgreesWithAPlainListThroughManyRandomChanges)
{
    // Sized once and not resized afterwards, because the list and the model both keep pointers
    // into it.
    std::vector<Item> items(3000);
    for (int i = 0; i < 3000; ++i)
        items[static_cast<size_t>(i)].value = i;
    IndexedList<Item> list;
    std::vector<Item*> model;
    // A fixed seed gives the same sequence in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int step = 0; step < 60000; ++step) {
        Item* item = &items[random() % items.size()];
        const auto at = std::find(model.begin(), model.end(), item);
        // Two of the four values add and two remove, so membership settles around half of the 3000
        // items and both outcomes of each call occur often.
        switch (random() % 4) {
        case 0:
        case 1:
            ASSERT_EQ(list.add(item), at == model.end());
            if (at == model.end())
                model.push_back(item);
            break;
        case 2:
            ASSERT_EQ(list.remove(item), at != model.end());
            if (at != model.end())
                model.erase(at);
            break;
        case 3:
            ASSERT_EQ(list.removeBySwap(item), at != model.end());
            // Mirrors the swap removal. If the item is the last one, it is assigned to itself and
            // then popped.
            if (at != model.end()) {
                *at = model.back();
                model.pop_back();
            }
            break;
        }
        // The full comparison looks up each member, so it runs once in 997 steps. The return
        // values are checked at each step.
        if (step % 997 == 0) {
            ASSERT_EQ(list.items(), model) << "step " << step;
            for (size_t i = 0; i < model.size(); ++i)
                ASSERT_EQ(list.indexOf(model[i]), i);
        }
    }
    EXPECT_EQ(list.items(), model);
    EXPECT_EQ(list.size(), model.size());
}

} // namespace
