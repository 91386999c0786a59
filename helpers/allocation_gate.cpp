/*
 * Holds the one process-wide gate that allocating code consults before it asks for memory.
 */
#include "helpers/allocation_gate.h"

namespace {
AllocationGate allocationGate = nullptr;
}  // namespace

void SetAllocationGate(AllocationGate gate) { allocationGate = gate; }

bool AllocationAllowed(AllocationKind kind, std::size_t bytes) {
  return allocationGate == nullptr || allocationGate(kind, bytes);
}
