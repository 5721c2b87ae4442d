// The packed items of a named list: what goes in comes out, in order, whatever its size and
// wherever its block ends; searches stay right as items are appended and erased.
#include "interpreter/list_items.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using interpreter::ListItems;

// Items of every awkward length: empty, one byte, across the growth of the blocks, exactly a
// full block, and past the 24-bit length field.
TEST(ListItems, KeepsEveryItemWholeAndInOrder) {
  const std::vector<size_t> lengths = {
      0, 1, 4095,           4096,           4097,       0, (1u << 20),
      0, 7, (1u << 20) + 5, (1u << 24) - 1, (1u << 24), 3, 0};
  ListItems items;
  std::vector<std::string> expected;
  for (size_t i = 0; i < lengths.size(); ++i) {
    expected.emplace_back(lengths[i], static_cast<char>('a' + i));
    items.push_back(expected.back());
  }
  // Many small items, so that blocks fill and new ones start.
  for (int i = 0; i < 300000; ++i) {
    expected.push_back("canal " + std::to_string(i));
    items.push_back(expected.back());
  }
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(items[i], expected[i]) << "item " << i << " of length " << expected[i].size();
  }
}

TEST(ListItems, FindsTheFirstEqualItemAsTheListChanges) {
  ListItems items{"Globo", "Band", "globo", "Band", ""};
  struct Case {
    const char* text;
    int64_t expected;
  };
  for (const Case& c :
       {Case{"Band", 1}, Case{"globo", 2}, Case{"GLOBO", -1}, Case{"", 4}, Case{"Ban", -1}}) {
    EXPECT_EQ(items.Find(c.text), c.expected) << c.text;
  }
  items.push_back("SBT");  // appended after the index was built
  EXPECT_EQ(items.Find("SBT"), 5);
  items.erase(1);  // positions move down; the second "Band" is now the first
  EXPECT_EQ(items.Find("Band"), 2);
  EXPECT_EQ(items.Find("SBT"), 4);
  items.clear();
  EXPECT_EQ(items.Find("Globo"), -1);
  items.push_back("Globo");
  EXPECT_EQ(items.Find("Globo"), 0);
}

// Erasing most of a large list packs the rest again; what is left keeps its order and its
// bytes.
TEST(ListItems, ErasingMostItemsKeepsTheRest) {
  ListItems items;
  for (int i = 0; i < 100000; ++i) items.push_back("entrada de lista " + std::to_string(i));
  for (int i = 0; i < 99000; ++i) items.erase(items.size() - 1 - static_cast<size_t>(i % 7));
  ASSERT_EQ(items.size(), 1000u);
  std::vector<std::string> left;
  for (size_t i = 0; i < items.size(); ++i) left.emplace_back(items[i]);
  for (size_t i = 1; i < left.size(); ++i) {
    EXPECT_LT(std::stoi(left[i - 1].substr(17)), std::stoi(left[i].substr(17))) << i;
  }
  EXPECT_EQ(items.Find(left.back()), static_cast<int64_t>(items.size() - 1));
}

}  // namespace
