// Host libraries loaded on first use, by dlopen, behind tables of their functions.
#include "platform/library/host_library.hpp"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace platform {
namespace {

struct NameOverrides {
  std::mutex mutex;
  std::map<std::string, std::vector<std::string>, std::less<>> names;
};

NameOverrides& Overrides() {
  static NameOverrides* const overrides = new NameOverrides;  // read by threads at exit too
  return *overrides;
}

std::vector<std::string> NamesOf(std::string_view library, std::initializer_list<const char*> own) {
  NameOverrides& o = Overrides();
  std::lock_guard lock(o.mutex);
  const auto found = o.names.find(library);
  if (found != o.names.end()) return found->second;
  return {own.begin(), own.end()};
}

}  // namespace

void* LoadHostFunctions(std::string_view library, std::initializer_list<const char*> names,
                        std::span<const HostFunction> functions, void* table) {
  for (const std::string& name : NamesOf(library, names)) {
    // RTLD_LOCAL: the library's symbols stay out of the program's own namespace, so two
    // libraries (a test's stand-in and the real one) never mix.
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) continue;
    std::vector<void*> addresses;
    for (const HostFunction& function : functions) {
      void* address = dlsym(handle, function.name);
      if (address == nullptr) break;
      addresses.push_back(address);
    }
    if (addresses.size() != functions.size()) {  // not the library we know
      dlclose(handle);
      continue;
    }
    auto* bytes = static_cast<unsigned char*>(table);
    for (size_t i = 0; i < functions.size(); ++i) {
      std::memcpy(bytes + functions[i].offset, &addresses[i], sizeof(void*));
    }
    return handle;
  }
  return nullptr;
}

void* OpenHostLibrary(std::string_view library, const char* name) {
  for (const std::string& file : NamesOf(library, {name})) {
    if (void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
  }
  return nullptr;
}

void* HostSymbol(void* handle, const char* name) {
  return handle == nullptr ? nullptr : dlsym(handle, name);
}

void SetHostLibraryNames(std::string_view library, std::vector<std::string> names) {
  NameOverrides& o = Overrides();
  std::lock_guard lock(o.mutex);
  o.names.insert_or_assign(std::string(library), std::move(names));
}

}  // namespace platform
