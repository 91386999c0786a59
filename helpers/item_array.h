// ItemArray: the growable, contiguous array of fixed-size items that holds
// every list of the device catalogue and the settings dialog.
//
// ItemArray::ByValue copies each item into the array's own block;
// ItemArray::ByPointer stores the addresses of records that live elsewhere
// (and never frees them).
//
// The growth of the block passes the allocation gate (allocation_gate.h).
#pragma once

#include <windows.h>

#include <cstddef>

class ItemArray {
 public:
  enum Kind : DWORD { ByValue = 0, ByPointer = 1 };

  // By pointer the given size is ignored: items are pointers.
  ItemArray(DWORD kind, UINT itemSize);
  ~ItemArray();
  ItemArray(const ItemArray&) = delete;
  ItemArray& operator=(const ItemArray&) = delete;

  // S_OK; E_FAIL when itemSize is 0; E_OUTOFMEMORY when the block cannot
  // grow (the array is then unchanged).
  HRESULT Append(const void* item);
  // By value the address of the slot, by pointer the stored pointer. No
  // bounds check; on an array that never held an item, index 0 gives null.
  void* ItemAt(UINT index) const;
  UINT Size() const { return itemCount; }
  bool Includes(const void* item) const;
  // Forgets the items but keeps the block for the next appends.
  void MakeEmpty() { itemCount = 0; }

  UINT Capacity() const { return capacity; }
  UINT ItemSize() const { return itemSize; }

 private:
  DWORD kind;
  BYTE* storage = nullptr;
  UINT itemSize;
  UINT itemCount = 0;
  UINT capacity = 0;
};
