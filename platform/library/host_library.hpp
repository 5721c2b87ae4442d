// Host libraries loaded on first use: a program opens libmpv, FluidSynth, AT-SPI or BrlAPI (and
// the hundreds of libraries under them) only when a script first plays media, sends a MIDI
// note, asks for another program's focus or finds a braille display, not at every start.
// Each user keeps a small table of the functions it calls, filled here by name; when the
// library or one of the functions is missing the table is null, and the user behaves as on a
// host without the library.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One function of a table: its exported name and where its address goes in the table.
struct HostFunction {
  const char* name;
  size_t offset;
};

// A function pointer member of a table, typed after the host header's own declaration
// (decltype of a declaration never references the symbol, so nothing is linked).
#define ORAVEN_HOST_FUNCTION(function) decltype(&::function) function = nullptr;
#define ORAVEN_HOST_FUNCTION_ENTRY(Table, function) \
  ::platform::HostFunction{#function, offsetof(Table, function)},

// The library handle (never closed: code and threads of the library may outlive any user) of
// the first of `names` that opens, with every function of `functions` written into `table`;
// null when none opens or a function is missing (the table is then left untouched). Functions
// are looked up in the library and in the libraries it pulls in.
void* LoadHostFunctions(std::string_view library, std::initializer_list<const char*> names,
                        std::span<const HostFunction> functions, void* table);

// Loads a table of type Table (a struct of ORAVEN_HOST_FUNCTION members); null as above.
template <typename Table>
std::unique_ptr<const Table> LoadHostTable(std::string_view library,
                                           std::initializer_list<const char*> names,
                                           std::span<const HostFunction> functions) {
  auto table = std::make_unique<Table>();
  if (LoadHostFunctions(library, names, functions, table.get()) == nullptr) return nullptr;
  return table;
}

// Opens one library by file name for a user that looks its functions up itself (OpenSSL's
// two libraries); the same rules and test names as above. Null when it does not open.
void* OpenHostLibrary(std::string_view library, const char* name);
void* HostSymbol(void* handle, const char* name);

// Tests: the file names `library` ("mpv", "fluidsynth", "atspi", "brlapi", "ssl", "crypto")
// is looked for under from now on, instead of its own; a name that does not exist makes the
// program behave as on a host without the library. Takes effect at the next load.
void SetHostLibraryNames(std::string_view library, std::vector<std::string> names);

}  // namespace platform
