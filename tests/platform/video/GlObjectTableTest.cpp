/*
 * Checks GlObjectTable's lifetime rules with an object that tallies its own construction and
 * destruction: Add returns a nonzero id, Find resolves it only for the matching kind, AddRef and
 * Release move the count, and the release reaching zero destroys the object. A later Add may reuse
 * the slot under a new id that the old one does not match.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/video/GlObjectTable.h"

using platform::GlObject;
using platform::GlObjectKind;
using platform::GlObjectTable;
using platform::ObjectId;

namespace {

// Raises *alive when built and lowers it when destroyed, so a test sees exactly when the table
// deletes it.
struct Counted : GlObject {
  explicit Counted(int* alive) : GlObject(GlObjectKind::kVertexBuffer), alive_(alive) { ++*alive_; }
  ~Counted() override { --*alive_; }
  int* alive_;
};

}  // namespace

TEST(GlObjectTable, ReferencesKeepAnObjectAndTheLastReleaseDestroysIt) {
  GlObjectTable table;
  int alive = 0;
  const ObjectId id = table.Add(std::make_unique<Counted>(&alive));
  ASSERT_NE(id, 0u);
  EXPECT_EQ(table.Find(id, GlObjectKind::kVertexBuffer) != nullptr, true);
  EXPECT_EQ(table.Find(id, GlObjectKind::kIndexBuffer), nullptr);
  table.AddRef(id);
  EXPECT_EQ(table.RefCount(id), 2u);
  EXPECT_FALSE(table.Release(id));
  EXPECT_EQ(alive, 1);
  EXPECT_TRUE(table.Release(id));
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(table.Find(id), nullptr);
  EXPECT_FALSE(table.Release(id));  // released ids are ignored
  EXPECT_EQ(table.Count(), 0u);
}

TEST(GlObjectTable, AReusedSlotGetsANewIdAndTheOldOneStopsResolving) {
  GlObjectTable table;
  int alive = 0;
  const ObjectId first = table.Add(std::make_unique<Counted>(&alive));
  table.Release(first);
  const ObjectId second = table.Add(std::make_unique<Counted>(&alive));
  // The low 16 bits name the slot; the rest must differ so the stale id stops resolving.
  EXPECT_EQ(first & 0xFFFF, second & 0xFFFF);  // the same slot
  EXPECT_NE(first, second);
  EXPECT_EQ(table.Find(first), nullptr);
  EXPECT_NE(table.Find(second), nullptr);
  EXPECT_EQ(table.Find(0), nullptr);
  EXPECT_EQ(table.Add(nullptr), 0u);
  table.Clear();
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(table.Find(second), nullptr);
}
