// Reference counting of the objects a device makes.
//
// Each object has two counts. The public one is what AddRef / Release
// return; while it is above zero the object holds one reference to its
// device, so the device's count is 0 exactly when the program has released
// everything. The internal one counts bindings (device state, state
// blocks): a texture the program released while it is still bound stays in
// memory, without a device reference, until it is unbound, as Direct3D 9's
// runtime keeps it.
//
// A default-pool resource is also counted by its device for Reset while the
// program holds it: on every public 0 -> 1 and 1 -> 0, so a bound object
// released and fetched back with Get* counts again until its next release.
#pragma once

#include <d3d9.h>

#include <utility>

namespace platform::d3d9 {

class Device;

class ChildCounts {
 public:
  // Device-owned objects (the swap chain's surfaces) start at 0 public
  // references and are never deleted by their count.
  explicit ChildCounts(Device* device, ULONG initialPublic = 1, bool deletedWhenUnused = true);
  virtual ~ChildCounts() = default;

  ULONG AddPublic();
  ULONG ReleasePublic();
  ULONG PublicCount() const { return publicRefs_; }
  // Virtual so that a texture's level surfaces can count on their texture.
  virtual void AddInternal() { ++internalRefs_; }
  virtual void ReleaseInternal();

  Device* OwnerDevice() const { return device_; }

 protected:
  // Called once by a default-pool resource's constructor.
  void CountForReset();

 private:
  Device* device_;
  bool deletedWhenUnused_;
  bool countedForReset_ = false;
  ULONG publicRefs_;
  ULONG internalRefs_ = 0;
};

// A binding: holds an internal reference to a child object.
template <typename T>
class Binding {
 public:
  Binding() = default;
  explicit Binding(T* object) : object_(object) {
    if (object_) object_->AddInternal();
  }
  Binding(const Binding& other) : Binding(other.object_) {}
  Binding(Binding&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Binding& operator=(Binding other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Binding() {
    if (object_) object_->ReleaseInternal();
  }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  bool operator==(const Binding& other) const { return object_ == other.object_; }

 private:
  T* object_ = nullptr;
};

}  // namespace platform::d3d9
