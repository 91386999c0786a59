// ItemArray: growth by doubling from 16 items, byte-wise comparison.
#include "helpers/item_array.h"

#include "helpers/allocation_gate.h"

#include <cstring>
#include <new>

namespace {

constexpr UINT kFirstCapacity = 16;

}  // namespace

// Items of the by-pointer kind are the pointers themselves, so their size is
// a pointer's on this build (8 bytes), whatever the caller passes.
ItemArray::ItemArray(DWORD kind, UINT itemSize)
    : kind(kind), itemSize(kind == ByValue ? itemSize : static_cast<UINT>(sizeof(void*))) {}

ItemArray::~ItemArray() { delete[] storage; }

// By value, item must not point into this array's own block: growth frees that block before the
// item is copied.
HRESULT ItemArray::Append(const void* item) {
  if (itemSize == 0) return E_FAIL;
  if (storage == nullptr || itemCount + 1 > capacity) {
    const UINT newCapacity = capacity == 0 ? kFirstCapacity : capacity * 2;
    // Doubling from 16 reaches 2147483648, and the next doubling wraps to 0 in 32 bits.
    if (newCapacity <= capacity) return E_OUTOFMEMORY;  // the count itself would overflow
    const std::size_t bytes = static_cast<std::size_t>(newCapacity) * itemSize;
    if (!AllocationAllowed(AllocationKind::ListItems, bytes)) return E_OUTOFMEMORY;
    BYTE* grown = new (std::nothrow) BYTE[bytes];
    if (grown == nullptr) return E_OUTOFMEMORY;
    // The old block is freed only once the new one exists, which is what leaves the array
    // unchanged on failure.
    if (storage != nullptr) {
      std::memcpy(grown, storage, static_cast<std::size_t>(itemCount) * itemSize);
      delete[] storage;
    }
    storage = grown;
    capacity = newCapacity;
  }
  BYTE* slot = storage + static_cast<std::size_t>(itemCount) * itemSize;
  if (kind == ByValue) {
    std::memcpy(slot, item, itemSize);
  } else {
    // Copies the address held in item, not what it points to.
    std::memcpy(slot, &item, sizeof item);
  }
  ++itemCount;
  return S_OK;
}

// By value the result points into the block, so an Append that grows the array leaves it dangling.
void* ItemArray::ItemAt(UINT index) const {
  if (storage == nullptr) return nullptr;
  BYTE* slot = storage + static_cast<std::size_t>(index) * itemSize;
  if (kind == ByValue) return slot;
  void* pointer = nullptr;
  std::memcpy(&pointer, slot, sizeof pointer);
  return pointer;
}

bool ItemArray::Includes(const void* item) const {
  for (UINT index = 0; index < itemCount; ++index) {
    const BYTE* slot = storage + static_cast<std::size_t>(index) * itemSize;
    if (kind == ByValue) {
      // Compares padding bytes too, so structs with equal members match only if their padding is
      // equal.
      if (std::memcmp(slot, item, itemSize) == 0) return true;
    } else {
      const void* stored = nullptr;
      std::memcpy(&stored, slot, sizeof stored);
      if (stored == item) return true;
    }
  }
  return false;
}
