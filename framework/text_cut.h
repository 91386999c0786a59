// Fixed-size texts: appends that cut instead of overflowing.
#pragma once

#include <cstddef>
#include <cstring>

// Appends as much of `tail` as fits in `capacity` characters, keeping the
// text terminated.
inline void AppendCut(char* text, std::size_t capacity, const char* tail) {
  std::size_t length = std::strlen(text);
  while (*tail != '\0' && length + 1 < capacity) text[length++] = *tail++;
  text[length] = '\0';
}
