// operator new calls counted across the whole benchmark program
// (allocation_count.cpp replaces the global operators).
#pragma once

#include <cstdint>

std::uint64_t AllocationCount();
