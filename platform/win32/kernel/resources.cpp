// The program's compiled resources: modules registered at start-up by the
// code the resource compiler generates, searched in registration order.
#include "platform/win32/resource_types.h"

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace platform::win32::res {
namespace {

std::vector<const ResourceModule*>& Modules() {
  static std::vector<const ResourceModule*> modules;
  return modules;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// What a lookup asks for: MAKEINTRESOURCE(id), "#id" (the platform's
// spelling of an integer id as a string) or a name. False for null and id 0,
// which name no resource.
bool WantedName(LPCSTR name, ResourceName& wanted) {
  if (IS_INTRESOURCE(name)) {
    wanted.id = static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
    return wanted.id != 0;
  }
  if (name[0] == '#' && std::isdigit(static_cast<unsigned char>(name[1]))) {
    char* end = nullptr;
    const long id = std::strtol(name + 1, &end, 10);
    if (*end == '\0' && id > 0 && id <= 0xFFFF) {
      wanted.id = static_cast<int>(id);
      return true;
    }
  }
  wanted.id = -1;
  wanted.name = name;
  return !wanted.name.empty();
}

bool Matches(const ResourceName& resource, const ResourceName& wanted) {
  if (wanted.id >= 0) return resource.id == wanted.id;
  return resource.id < 0 && SameName(resource.name, wanted.name);
}

template <typename Resource>
const Resource* Find(LPCSTR name, std::vector<Resource> ResourceModule::*list) {
  ResourceName wanted;
  if (!WantedName(name, wanted)) return nullptr;
  for (const ResourceModule* module : Modules()) {
    for (const Resource& resource : module->*list) {
      if (Matches(resource.name, wanted)) return &resource;
    }
  }
  return nullptr;
}

}  // namespace

void RegisterResourceModule(const ResourceModule* module) {
  if (module != nullptr) Modules().push_back(module);
}

const IconResource* FindIcon(LPCSTR name) { return Find(name, &ResourceModule::icons); }

const MenuResource* FindMenu(LPCSTR name) { return Find(name, &ResourceModule::menus); }

const AcceleratorResource* FindAccelerators(LPCSTR name) { return Find(name, &ResourceModule::accelerators); }

const DialogResource* FindDialog(LPCSTR name) { return Find(name, &ResourceModule::dialogs); }

}  // namespace platform::win32::res
