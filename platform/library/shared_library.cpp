// Run-time libraries over dlopen.
#include "platform/library/shared_library.hpp"

#include <dlfcn.h>

namespace platform {
namespace {

class DlLibrary final : public SharedLibrary {
 public:
  explicit DlLibrary(void* handle) : handle_(handle) {}
  ~DlLibrary() override { dlclose(handle_); }
  void* Symbol(const char* name) override { return dlsym(handle_, name); }

 private:
  void* handle_;
};

}  // namespace

Result<std::unique_ptr<SharedLibrary>> OpenSharedLibrary(const std::string& host_path) {
  // RTLD_LOCAL: two copies of a library (a test's fake and the real one) never mix symbols.
  void* handle = dlopen(host_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return Error::WithCode(0, "dlopen " + host_path + (why ? std::string(": ") + why : ""));
  }
  return std::unique_ptr<SharedLibrary>(std::make_unique<DlLibrary>(handle));
}

}  // namespace platform
