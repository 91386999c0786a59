// The allocations of the device catalogue and of its lists can be refused on
// purpose: tests stand in for exhausted memory with a gate, and every path
// that handles a failed allocation can be walked. Without a gate every
// allocation is attempted.
#pragma once

#include <cstddef>

enum class AllocationKind {
  Record,     // an adapter record, a device record or a combo
  List,       // an ItemArray object
  ListItems,  // the block of a list's items, made or grown by Append
  MeshMaterials,  // MeshModel's array of materials
  MeshTextures,   // MeshModel's array of texture pointers
};

// Returns false to refuse an allocation of `bytes` for `kind`.
using AllocationGate = bool (*)(AllocationKind kind, std::size_t bytes);

// Null restores the normal allocation.
void SetAllocationGate(AllocationGate gate);

// Whether the allocation may be attempted.
bool AllocationAllowed(AllocationKind kind, std::size_t bytes);
