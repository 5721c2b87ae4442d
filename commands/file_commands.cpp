// Deleting, renaming, copying and finding files, their sizes, and folders. Every name goes
// through the path mapper, so script paths reach host files whatever the case of their names.
#include "commands/file_commands.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "console/speech_front.hpp"
#include "interpreter/readers.hpp"
#include "interpreter/run_error.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/path_mapper.hpp"
#include "platform/text/codepage.hpp"

namespace commands {
namespace {

using interpreter::State;
using interpreter::Text;

void ShowWithName(std::string message, std::string_view name) {
  message.append(name);
  console::WriteLineAndSpeak(message);
}

// Opens an existing regular file for reading; fails when it is missing or a folder.
platform::Result<platform::FileDescriptor> OpenForReading(std::string_view name) {
  return platform::OpenRegular(platform::MapPath(name));
}

// --- REPLICA -------------------------------------------------------------------------------

enum class Copy { kDone, kOpenFailed, kReadFailed, kWriteFailed };

// `error`: the system's reason of a failure, when one is known.
Copy CopyFile(std::string_view source, std::string_view destination, int& error) {
  auto in = OpenForReading(source);
  if (!in) return error = in.error().code, Copy::kOpenFailed;
  const std::string host = platform::MapPath(destination);
  // Creating the destination truncates it: when it is the source itself, that would destroy
  // the very bytes to be copied, so that case counts as a destination that cannot be opened.
  const auto from = platform::FactsOf(*in);
  const auto to = platform::FactsOfTarget(host);
  if (from && to && from->device == to->device && from->inode == to->inode) {
    return Copy::kOpenFailed;
  }
  auto out = platform::CreateFile(host, platform::CreateMode::kReplace);
  if (!out) return error = out.error().code, Copy::kOpenFailed;
  std::vector<char> block(30000);
  for (;;) {
    const auto got = platform::ReadSome(*in, block.data(), block.size());
    if (!got) return error = got.error().code, Copy::kReadFailed;
    if (*got == 0) break;
    if (const auto written = platform::WriteAll(*out, std::string_view(block.data(), *got));
        !written) {
      return error = written.error().code, Copy::kWriteFailed;
    }
  }
  const auto closed = out->Close();
  return closed ? Copy::kDone : (error = closed.error().code, Copy::kWriteFailed);
}

// --- BUSCA ---------------------------------------------------------------------------------

constexpr int kDirectoryMask = 16;
constexpr int kArchiveMask = 32;

struct Entry {
  std::string name;  // Windows-1252
  bool directory = false;
};

// The one directory search of the process: its entries, read once, and the next position.
struct Search {
  bool active = false;
  std::vector<Entry> entries;
  size_t next = 0;
};

Search& CurrentSearch() {
  static Search search;
  return search;
}

// Splits a script pattern into its folder (with its separator) and the name pattern.
void SplitPattern(std::string_view pattern, std::string_view& folder, std::string_view& name) {
  const size_t cut = pattern.find_last_of("\\/:");
  folder = cut == std::string_view::npos ? std::string_view() : pattern.substr(0, cut + 1);
  name = cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);
}

// An exact name needs no scan: the path mapper's listing of the folder (kept until the folder
// changes) answers it, so a search in a folder of 100,000 files costs a lookup.
std::vector<Entry> ExactMatch(const std::string& host_folder, std::string_view name) {
  if (name[0] == '.') return {};
  const std::string found = platform::MatchEntry(host_folder, name);
  if (!platform::Exists(found)) return {};
  return {
      {platform::Utf8ToCp1252(found.substr(found.rfind('/') + 1)), platform::IsDirectory(found)}};
}

// The matching entries of a folder, sorted without case as the platform lists them. Names that
// begin with "." are hidden on this host and are never found.
std::vector<Entry> ListMatches(std::string_view pattern) {
  std::string_view folder, name_pattern;
  SplitPattern(pattern, folder, name_pattern);
  std::vector<Entry> entries;
  if (name_pattern.empty()) return entries;
  const std::string host = folder.empty() ? std::string(".") : platform::MapPath(folder);
  if (name_pattern.find_first_of("*?") == std::string_view::npos) {
    return ExactMatch(host, name_pattern);
  }
  auto listed = platform::ListFolder(host);
  if (!listed) return entries;
  for (const platform::FolderEntry& entry : *listed) {
    const std::string name = platform::Utf8ToCp1252(entry.name);
    if (name.empty() || name[0] == '.' || !MatchesWildcard(name_pattern, name)) continue;
    entries.push_back({name, entry.directory});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return interpreter::UpperText(a.name) < interpreter::UpperText(b.name);
  });
  return entries;
}

std::string TrimmedName(std::string_view name) {
  return std::string(interpreter::Trim(name));
}

// Directories carry the directory bit; every other entry counts as an archive file.
bool HasMaskBit(const Entry& entry, int mask) {
  return mask == kDirectoryMask ? entry.directory : !entry.directory;
}

bool SearchNext(State& state, int slot, int mask) {
  Search& search = CurrentSearch();
  while (search.active && search.next < search.entries.size()) {
    const Entry& entry = search.entries[search.next++];
    if (HasMaskBit(entry, mask)) {
      state.Variable(slot) = Text(TrimmedName(entry.name));
      return true;
    }
  }
  EndSearch();
  state.Variable(slot) = Text();
  return true;
}

bool SearchFirst(State& state, int slot, std::string_view args, int mask) {
  Text pattern;
  if (!interpreter::TakeOperand(state, args, pattern) || !args.empty()) return false;
  Search& search = CurrentSearch();
  search = Search{};
  search.entries = ListMatches(pattern.view());
  // A file search never starts on a folder; a folder search starts on the first entry of
  // either kind. Later entries are filtered by PROXIMO's own mask.
  while (search.next < search.entries.size() && mask == kArchiveMask &&
         search.entries[search.next].directory) {
    ++search.next;
  }
  search.active = search.next < search.entries.size();
  state.Variable(slot) =
      search.active ? Text(TrimmedName(search.entries[search.next++].name)) : Text();
  return true;
}

// --- sizes ---------------------------------------------------------------------------------

// TAMARQ and HTAMARQ: the name and the target; a file that cannot be opened fails the command
// rather than giving a size the script would take for real.
bool TakeFileSize(State& state, std::string_view args, int& slot, uint64_t& size) {
  Text name;
  if (!interpreter::TakeOperand(state, args, name) || !interpreter::TakeTarget(state, args, slot)) {
    return false;
  }
  const auto file = OpenForReading(name.view());
  if (!file) return false;
  const auto facts = platform::FactsOf(*file);
  if (!facts) return false;
  size = facts->size;
  return true;
}

// --- DIR -----------------------------------------------------------------------------------

enum class DirAction { kCreate, kRemove, kChange };

bool RunDirAction(DirAction action, const std::string& host) {
  switch (action) {
    case DirAction::kCreate:
      return platform::MakeDirectory(host).ok();
    case DirAction::kRemove:
      return platform::RemoveDirectory(host).ok();
    case DirAction::kChange:
      return platform::ChangeDirectory(host).ok();
  }
  return false;
}

}  // namespace

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  // Greedy match with one backtrack point per "*": linear in practice, never exponential.
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || interpreter::UpperChar(pattern[p]) ==
                                                               interpreter::UpperChar(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string HumanSize(uint64_t bytes, std::string_view separator) {
  static constexpr std::string_view kUnits[] = {" B", "KB", " MB", "GB", " TB"};
  double size = static_cast<double>(bytes);
  size_t divisions = 0;
  while (size >= 1024) {
    size /= 1024;
    ++divisions;
  }
  char digits[64];
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, size, std::chars_format::fixed, 2);
  std::string text(digits, end);
  const size_t point = text.find('.');
  if (point != std::string::npos) text.replace(point, 1, separator);
  if (divisions < std::size(kUnits)) text.append(kUnits[divisions]);
  return text;
}

std::string LocaleDecimalSeparator() {
  return platform::LocaleDecimalSeparator();
}

void EndSearch() {
  CurrentSearch() = Search{};
}

bool Remove(State& state, std::string_view args) {
  const bool no_fail = interpreter::TakeTrailingAmpersand(args);
  Text name;
  if (!interpreter::TakeOperand(state, args, name) || name.empty()) return false;
  // Only files: a folder is removed with DIR REMOVE.
  const platform::Status removed = platform::RemoveFile(platform::MapPath(name.view()));
  if (removed.ok() || no_fail) return true;
  ShowWithName("Erro no apagamento do arquivo ", name.view());
  interpreter::NoteFailure(state, "REMOVE", name.view(), removed.error().code);
  return false;
}

// The old and the new name as the script wrote them, and mapped to host paths (empty when a
// name cannot be mapped).
struct RenameNames {
  Text old_name, new_name;
  std::string from, to;
};

// False when the line does not hold exactly two operands.
bool TakeRenameNames(State& state, std::string_view args, RenameNames& names) {
  if (!interpreter::TakeOperand(state, args, names.old_name) ||
      !interpreter::TakeOperand(state, args, names.new_name) || !args.empty()) {
    return false;
  }
  names.from = platform::MapPath(names.old_name.view());
  names.to = platform::MapPath(names.new_name.view());
  return true;
}

// A move to another file system: the file is copied, then the original removed. A copy that
// stops part-way is removed, so the original stays the only one.
platform::Status MoveByCopy(const std::string& from, const std::string& to) {
  if (const platform::Status copied = platform::CopyFile(from, to); !copied) {
    (void)platform::RemoveFile(to);
    return copied;
  }
  return platform::RemoveFile(from);
}

// "SOBRE" first: the file takes the destination's place in one step, replacing it, so that a
// reader meets either the old file or the new one, never neither.
bool RenameOver(State& state, std::string_view args, bool no_fail) {
  RenameNames names;
  if (!TakeRenameNames(state, args, names)) return false;
  const std::string& from = names.from;
  const std::string& to = names.to;
  return (!from.empty() && !to.empty() && platform::Rename(from, to).ok()) || no_fail;
}

bool Renomeia(State& state, std::string_view args) {
  const bool no_fail = interpreter::TakeTrailingAmpersand(args);
  args = interpreter::Trim(args);
  if (interpreter::TakeKeyword(args, "SOBRE")) return RenameOver(state, args, no_fail);
  RenameNames names;
  if (!TakeRenameNames(state, args, names)) return false;
  const std::string& from = names.from;
  const std::string& to = names.to;
  bool moved = !from.empty() && !to.empty() && platform::FactsOfPath(from).ok();
  int reason = moved ? 0 : ENOENT;
  // Renaming never replaces: an existing destination makes the command fail.
  if (moved && platform::FactsOfPath(to).ok()) moved = false, reason = EEXIST;
  if (moved) {
    if (const platform::Status renamed = platform::Rename(from, to); !renamed) {
      // Another file system: a file is copied and the original removed, as a move does.
      const platform::Status crossed =
          renamed.error().code == EXDEV && platform::IsRegularFile(from) ? MoveByCopy(from, to)
                                                                         : renamed;
      moved = crossed.ok();
      reason = moved ? 0 : crossed.error().code;
    }
  }
  if (!moved && !no_fail)
    interpreter::NoteFailure(state, "RENOMEIA",
                             reason == EEXIST ? names.new_name.view() : names.old_name.view(),
                             reason);
  return moved || no_fail;
}

bool Replica(State& state, std::string_view args) {
  const bool no_fail = interpreter::TakeTrailingAmpersand(args);
  Text source, destination;
  if (!interpreter::TakeOperand(state, args, source) ||
      !interpreter::TakeOperand(state, args, destination) || !args.empty()) {
    return false;
  }
  int error = 0;
  const Copy copy = CopyFile(source.view(), destination.view(), error);
  if (copy == Copy::kDone || no_fail) return true;
  if (copy == Copy::kReadFailed) ShowWithName("Erro no processamento de arquivo ", source.view());
  if (copy == Copy::kWriteFailed) ShowWithName("Erro na escrita de arquivo ", destination.view());
  interpreter::NoteFailure(state, "REPLICA",
                           copy == Copy::kReadFailed ? source.view() : destination.view(), error);
  return false;
}

bool Busca(State& state, std::string_view args) {
  int slot;
  // With nothing after the target, the current folder is the answer (below).
  if (!interpreter::TakeTarget(state, args, slot)) return false;
  int mask = kArchiveMask;
  if (interpreter::StartsWithFolded(args, "DIR")) {
    args = interpreter::Trim(args.substr(std::min<size_t>(4, args.size())));
    mask = kDirectoryMask;
  }
  if (interpreter::StartsWithFolded(args, "FIM")) {
    EndSearch();
    return true;
  }
  if (interpreter::StartsWithFolded(args, "PR\xD3XIMO") ||
      interpreter::StartsWithFolded(args, "PROXIMO")) {
    if (!interpreter::Trim(args.substr(7)).empty()) return false;
    return SearchNext(state, slot, mask);
  }
  if (args.empty()) {
    const auto here = platform::CurrentDirectory();
    if (!here) return false;
    state.Variable(slot) = Text(platform::HostToScriptPath(*here));
    return true;
  }
  return SearchFirst(state, slot, args, mask);
}

bool TamArq(State& state, std::string_view args) {
  int slot;
  uint64_t size;
  if (!TakeFileSize(state, args, slot, size)) return false;
  state.Variable(slot) = Text(interpreter::Decimal(static_cast<int64_t>(size)));
  return true;
}

bool HTamArq(State& state, std::string_view args) {
  int slot;
  uint64_t size;
  if (!TakeFileSize(state, args, slot, size)) return false;
  state.Variable(slot) = Text(HumanSize(size, LocaleDecimalSeparator()));
  return true;
}

bool Dir(State& state, std::string_view args) {
  const bool no_fail = interpreter::TakeTrailingAmpersand(args);
  static constexpr struct {
    std::string_view word;
    DirAction action;
  } kActions[] = {{"CRIA ", DirAction::kCreate},
                  {"REMOVE ", DirAction::kRemove},
                  {"TROCA ", DirAction::kChange}};
  const auto* chosen = std::find_if(std::begin(kActions), std::end(kActions), [&](const auto& a) {
    return interpreter::StartsWithFolded(args, a.word);
  });
  if (chosen == std::end(kActions)) return false;
  args.remove_prefix(chosen->word.size());
  Text path;
  if (!interpreter::TakeOperand(state, args, path) || !args.empty()) return false;
  if (RunDirAction(chosen->action, platform::MapPath(path.view())) || no_fail) return true;
  ShowWithName("Erro no processamento do diret\xF3rio ", path.view());
  return false;
}

// The keywords of this family.
constexpr interpreter::CommandEntry kFileCommands[] = {
    {"REMOVE", Remove}, {"RENOMEIA", Renomeia}, {"REPLICA", Replica}, {"BUSCA", Busca},
    {"TAMARQ", TamArq}, {"HTAMARQ", HTamArq},   {"DIR", Dir},
};

interpreter::CommandFamily FileCommands() {
  return kFileCommands;
}

}  // namespace commands
