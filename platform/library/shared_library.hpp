// Libraries loaded by name at run time (the synthesis library of the Portuguese engine): open
// one file, look its functions up by name, and unload it when the handle goes.
#pragma once

#include <memory>
#include <string>

#include "platform/result.hpp"

namespace platform {

class SharedLibrary {
 public:
  virtual ~SharedLibrary() = default;  // unloads
  // The address of the exported `name`, null when the library has none.
  virtual void* Symbol(const char* name) = 0;
};

// Loads the library at the host path `host_path` (UTF-8), binding all its symbols at once.
Result<std::unique_ptr<SharedLibrary>> OpenSharedLibrary(const std::string& host_path);

}  // namespace platform
