// Handle tables: the objects behind HWND, HMENU, HACCEL and HCURSOR.
//
// A handle is an opaque number, never a pointer to the object, so that a
// stale or forged handle is simply not found (the platform's failure result)
// instead of being dereferenced. Numbers are never reused within a process,
// and each kind of object has its own range, so a menu handle passed as a
// window is not found either.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace platform::win32 {

template <typename Object>
class HandleTable {
 public:
  // `firstValue` starts this kind's range; values step by 4 like real handles.
  explicit HandleTable(std::uintptr_t firstValue) : next_(firstValue) {}

  std::uintptr_t Add(std::unique_ptr<Object> object) {
    std::uintptr_t value = next_;
    next_ += 4;
    objects_.emplace(value, std::move(object));
    return value;
  }

  Object* Find(std::uintptr_t value) const {
    auto it = objects_.find(value);
    return it == objects_.end() ? nullptr : it->second.get();
  }

  // Hands the object back so that the caller decides when it dies (after
  // the last message that may still name it).
  std::unique_ptr<Object> Remove(std::uintptr_t value) {
    auto it = objects_.find(value);
    if (it == objects_.end()) return nullptr;
    std::unique_ptr<Object> object = std::move(it->second);
    objects_.erase(it);
    return object;
  }

  template <typename Fn>
  void ForEach(Fn&& fn) const {
    for (const auto& [value, object] : objects_) fn(value, *object);
  }

  std::size_t Size() const { return objects_.size(); }

 private:
  std::uintptr_t next_;
  std::unordered_map<std::uintptr_t, std::unique_ptr<Object>> objects_;
};

template <typename Handle>
std::uintptr_t HandleValue(Handle handle) {
  return reinterpret_cast<std::uintptr_t>(handle);
}

template <typename Handle>
Handle MakeHandle(std::uintptr_t value) {
  return reinterpret_cast<Handle>(value);
}

}  // namespace platform::win32
