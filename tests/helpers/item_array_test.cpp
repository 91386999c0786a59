// ItemArray: growth, failed growth, reuse and membership.
#include "helpers/item_array.h"

#include "helpers/allocation_gate.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Drives ItemArray with 16-byte items whose bytes follow from a seed, so a short or misplaced copy
// shows up in a byte comparison. Tests append through AppendItem, then check size, capacity and
// slot addresses. Several of them install RefuseEverything as the allocation gate to prove that an
// append either fails cleanly or needs no memory. The gate outlives the call that sets it, so the
// fixture clears it after each test.
struct Item16 {
  BYTE bytes[16];
};

Item16 MakeItem(int seed) {
  Item16 item;
  // The cast keeps the low eight bits, so items differ only for seeds that differ modulo 16: seed
  // 3 gives 48 to 63, while seed 16 gives 0 to 15 again, just like seed 0.
  for (int i = 0; i < 16; ++i) item.bytes[i] = static_cast<BYTE>(seed * 16 + i);
  return item;
}

HRESULT AppendItem(ItemArray& array, int seed) {
  const Item16 item = MakeItem(seed);
  return array.Append(&item);
}

bool RefuseEverything(AllocationKind, std::size_t) { return false; }

class ItemArrayTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT leaves the test body early, so a refusing gate can't leak into the
  // next test.
  void TearDown() override { SetAllocationGate(nullptr); }
};

TEST_F(ItemArrayTest, GrowsFrom16To32KeepingItemsByteForByte) {
  ItemArray array(ItemArray::ByValue, sizeof(Item16));
  EXPECT_EQ(array.ItemAt(0), nullptr);  // never held an item
  for (int i = 0; i < 16; ++i) ASSERT_EQ(AppendItem(array, i), S_OK);
  EXPECT_EQ(array.Capacity(), 16u);
  ASSERT_EQ(AppendItem(array, 16), S_OK);
  EXPECT_EQ(array.Capacity(), 32u);
  ASSERT_EQ(array.Size(), 17u);
  for (UINT i = 0; i < 17; ++i) {
    const Item16 expected = MakeItem(static_cast<int>(i));
    EXPECT_EQ(std::memcmp(array.ItemAt(i), &expected, sizeof expected), 0) << i;
  }
  // Contiguous: slot i lies i items after slot 0, as a sort routine needs.
  EXPECT_EQ(static_cast<BYTE*>(array.ItemAt(5)), static_cast<BYTE*>(array.ItemAt(0)) + 5 * sizeof(Item16));
}

TEST_F(ItemArrayTest, FailedGrowthLeavesTheArrayAsItWas) {
  ItemArray array(ItemArray::ByValue, sizeof(Item16));
  SetAllocationGate(RefuseEverything);
  EXPECT_EQ(AppendItem(array, 0), E_OUTOFMEMORY);
  EXPECT_EQ(array.Size(), 0u);
  EXPECT_EQ(array.Capacity(), 0u);
  EXPECT_EQ(array.ItemAt(0), nullptr);

  SetAllocationGate(nullptr);
  for (int i = 0; i < 16; ++i) ASSERT_EQ(AppendItem(array, i), S_OK);
  // Slot 0's address stands for the whole block; finding it unchanged later shows that the items
  // were not moved.
  void* block = array.ItemAt(0);
  // All 16 slots are taken by now, so the next append is the first that has to allocate.
  SetAllocationGate(RefuseEverything);
  EXPECT_EQ(AppendItem(array, 16), E_OUTOFMEMORY);
  EXPECT_EQ(array.Size(), 16u);
  EXPECT_EQ(array.Capacity(), 16u);
  EXPECT_EQ(array.ItemAt(0), block);
  const Item16 last = MakeItem(15);
  EXPECT_EQ(std::memcmp(array.ItemAt(15), &last, sizeof last), 0);
}

TEST_F(ItemArrayTest, ItemSizeZeroRejectsEveryAppend) {
  ItemArray array(ItemArray::ByValue, 0);
  const Item16 item = MakeItem(1);
  EXPECT_EQ(array.Append(&item), E_FAIL);
  EXPECT_EQ(array.Size(), 0u);
  EXPECT_EQ(array.Capacity(), 0u);
}

TEST_F(ItemArrayTest, MakeEmptyKeepsTheBlockForLaterAppends) {
  ItemArray array(ItemArray::ByValue, sizeof(Item16));
  // Twenty items push the capacity past 16 to 32, which is what the refill below relies on.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(AppendItem(array, i), S_OK);
  void* block = array.ItemAt(0);
  array.MakeEmpty();
  EXPECT_EQ(array.Size(), 0u);
  const Item16 first = MakeItem(0);
  EXPECT_FALSE(array.Includes(&first));

  // With every allocation refused, the old 32 slots still take 32 items.
  SetAllocationGate(RefuseEverything);
  for (int i = 0; i < 32; ++i) ASSERT_EQ(AppendItem(array, 100 + i), S_OK) << i;
  EXPECT_EQ(array.ItemAt(0), block);
  // The 33rd item needs a larger block, which proves the gate was active during the 32 appends
  // that succeeded.
  EXPECT_EQ(AppendItem(array, 200), E_OUTOFMEMORY);
}

TEST_F(ItemArrayTest, IncludesComparesWholeItemsByValue) {
  ItemArray array(ItemArray::ByValue, sizeof(Item16));
  Item16 item = MakeItem(3);
  EXPECT_FALSE(array.Includes(&item));
  ASSERT_EQ(array.Append(&item), S_OK);
  EXPECT_TRUE(array.Includes(&item));
  Item16 lastByteDiffers = item;
  // Flips one bit of the final byte, 63 to 62, so a comparison that stopped short of 16 bytes
  // would wrongly match.
  lastByteDiffers.bytes[15] ^= 1;
  EXPECT_FALSE(array.Includes(&lastByteDiffers));
  // A copy is stored: changing the original does not change the array.
  item.bytes[0] ^= 1;
  EXPECT_FALSE(array.Includes(&item));
}

TEST_F(ItemArrayTest, ByPointerStoresAddressesOfPointerSize) {
  struct Record {
    int value;
  };
  Record first{7};
  Record twin{7};
  // The caller's size is ignored, and any non-zero kind stores pointers.
  for (DWORD kind : {static_cast<DWORD>(ItemArray::ByPointer), DWORD{5}}) {
    ItemArray array(kind, 0);
    EXPECT_EQ(array.ItemSize(), sizeof(void*));
    // The record's own address is passed, not the address of a pointer variable, and that address
    // is what ItemAt hands back.
    ASSERT_EQ(array.Append(&first), S_OK);
    EXPECT_EQ(array.ItemAt(0), &first);
    EXPECT_TRUE(array.Includes(&first));
    EXPECT_FALSE(array.Includes(&twin));  // equal contents, another record
  }
}

}  // namespace
