// Loads libmbrola with dlopen and binds its 23 functions by name, as a program that uses the
// library does; for the library's tests and benchmarks.
#pragma once

#include <dlfcn.h>

#include <string>
#include <type_traits>

namespace mbrola {

// Holds the dlopen handle and one pointer per exported function, all null until Load binds them. A
// name the library lacks leaves its pointer null, so a caller must check before calling.
struct Binding {
  void* handle = nullptr;
  int (*init_MBR)(char*) = nullptr;
  int (*init_rename_MBR)(char*, char*, char*) = nullptr;
  void (*close_MBR)() = nullptr;
  int (*reset_MBR)() = nullptr;
  int (*write_MBR)(char*) = nullptr;
  int (*flush_MBR)() = nullptr;
  int (*read_MBR)(short*, int) = nullptr;
  int (*readtype_MBR)(void*, int, int) = nullptr;
  void (*setNoError_MBR)(int) = nullptr;
  int (*getNoError_MBR)() = nullptr;
  void (*setFreq_MBR)(int) = nullptr;
  int (*getFreq_MBR)() = nullptr;
  void (*setVolumeRatio_MBR)(float) = nullptr;
  float (*getVolumeRatio_MBR)() = nullptr;
  int (*lastError_MBR)() = nullptr;
  int (*lastErrorStr_MBR)(char*, int) = nullptr;
  int (*getVersion_MBR)(char*, int) = nullptr;
  int (*getDatabaseInfo_MBR)(char*, int, int) = nullptr;
  // The library declares this as taking an MbrParser*, so the void* passed here must point to a
  // struct laid out as a context pointer followed by the next_phone function.
  void (*setParser_MBR)(void*) = nullptr;
  void* (*init_Phone)(char*, float) = nullptr;
  void (*reset_Phone)(void*) = nullptr;
  void (*close_Phone)(void*) = nullptr;
  void (*appendf0_Phone)(void*, float, float) = nullptr;

  // Loads the library at `path`; the names of the functions it lacks go to `missing`.
  bool Load(const std::string& path, std::string& missing) {
    // RTLD_NOW resolves all of the library's undefined symbols at load, so a library that cannot
    // be fully linked fails here, with dlerror's text in missing. RTLD_LOCAL keeps its symbols
    // from serving later loads.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      missing = dlerror();
      return false;
    }
    missing.clear();
    auto bind = [&](auto& function, const char* name) {
      // The cast target is the member's own pointer type, so one lambda serves every signature. A
      // null from dlsym leaves the member null and adds the name, followed by a space, to missing.
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
      if (!function) missing += std::string(name) + " ";
    };
    bind(init_MBR, "init_MBR");
    bind(init_rename_MBR, "init_rename_MBR");
    bind(close_MBR, "close_MBR");
    bind(reset_MBR, "reset_MBR");
    bind(write_MBR, "write_MBR");
    bind(flush_MBR, "flush_MBR");
    bind(read_MBR, "read_MBR");
    bind(readtype_MBR, "readtype_MBR");
    bind(setNoError_MBR, "setNoError_MBR");
    bind(getNoError_MBR, "getNoError_MBR");
    bind(setFreq_MBR, "setFreq_MBR");
    bind(getFreq_MBR, "getFreq_MBR");
    bind(setVolumeRatio_MBR, "setVolumeRatio_MBR");
    bind(getVolumeRatio_MBR, "getVolumeRatio_MBR");
    bind(lastError_MBR, "lastError_MBR");
    bind(lastErrorStr_MBR, "lastErrorStr_MBR");
    bind(getVersion_MBR, "getVersion_MBR");
    bind(getDatabaseInfo_MBR, "getDatabaseInfo_MBR");
    bind(setParser_MBR, "setParser_MBR");
    bind(init_Phone, "init_Phone");
    bind(reset_Phone, "reset_Phone");
    bind(close_Phone, "close_Phone");
    bind(appendf0_Phone, "appendf0_Phone");
    // True only when every name bound. On false the handle stays open, and the pointers that did
    // bind remain usable.
    return missing.empty();
  }
};

}  // namespace mbrola
