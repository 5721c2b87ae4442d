// Maps the scripts' Windows paths onto host paths, matching names without case, and back.
#include "platform/files/path_mapper.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/text/codepage.hpp"
#include "platform/text/upper_case.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return "/";
}

// An XDG base folder: the variable when it holds an absolute path (relative values are to be
// ignored by that convention), else `fallback` under the home folder.
std::string XdgFolder(const char* variable, const char* fallback) {
  std::string value = Env(variable);
  if (!value.empty() && value.front() == '/') return value;
  return HomeFolder() + "/" + fallback;
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
}

// True when every component of `root` starts `path` (both lexically normal, absolute).
bool IsWithin(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (const fs::path& name : root) {
    if (name.empty()) continue;  // the empty name a trailing "/" leaves
    if (p == path.end() || *p != name) return false;
    ++p;
  }
  return true;
}

struct Drive {
  char letter = 0;
  fs::path folder;  // as `path` spells it: configured or resolved
};

// The drive whose folder holds `path` (absolute, lexically normal). Each folder is tried as
// configured and with its links resolved, since the current directory comes back resolved.
// Nested drive folders give the innermost drive.
std::optional<Drive> DriveHolding(const fs::path& path) {
  std::optional<Drive> best;
  size_t best_depth = 0;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const fs::path configured = fs::path(DriveFolder(letter)).lexically_normal();
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(configured, ec);
    for (const fs::path& folder : {configured, resolved}) {
      if (folder.empty() || !IsWithin(path, folder)) continue;
      const auto depth = static_cast<size_t>(std::distance(folder.begin(), folder.end()));
      if (best && depth <= best_depth) continue;
      best = Drive{letter, folder};
      best_depth = depth;
    }
  }
  return best;
}

fs::path CurrentFolder() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? fs::path("/") : cwd.lexically_normal();
}

// Where a script path starts: the folder its first component is looked up in, the folder that
// ".." never climbs above (a drive's root, as on Windows), and the text after the prefix.
struct Start {
  fs::path folder;
  fs::path floor;
  std::string_view rest;
};

Start StartOf(std::string_view path) {
  if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') {
    const fs::path drive = DriveFolder(path[0]);
    return {drive, drive, path.substr(2)};
  }
  if (path.front() == '/') return {"/", "/", path.substr(1)};
  const fs::path cwd = CurrentFolder();
  const std::optional<Drive> drive = DriveHolding(cwd);
  if (path.front() == '\\') {
    // UNC names have no stand-in: "\\x" is read like "\x", the separators collapsing.
    const fs::path root = drive ? drive->folder : fs::path(DriveFolder('c'));
    return {root, root, path.substr(1)};
  }
  return {cwd, drive ? drive->folder : fs::path("/"), path};
}

// Case-blind listings of folders, so that a repeated match in a large folder costs one stat
// of the folder and a lookup instead of a scan. A listing is used only while the folder is
// the same one (device and inode) with the same change time, which every entry added, removed
// or renamed moves on. A change within the clock's granularity of the listing could keep the
// same change time, so a listing is kept only when the folder had not changed for a while
// before it was read; a folder changed just now is scanned each time until it settles.
class ListingCache {
 public:
  // The host name that a script name folded with UpperCp1252 stands for in `folder`; empty
  // when no entry matches.
  std::string Find(const fs::path& folder, const std::string& wanted) {
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0) return {};
    std::lock_guard lock(mutex_);
    Listing* listing = Lookup(folder.native(), info);
    if (listing == nullptr) {
      const bool settled = Settled(info.st_ctim);
      Listing fresh = Read(folder, info);
      if (!settled) {
        const auto found = fresh.names.find(wanted);
        return found == fresh.names.end() ? std::string() : found->second;
      }
      listing = &Store(folder.native(), std::move(fresh));
    }
    listing->last_use = ++uses_;
    const auto found = listing->names.find(wanted);
    return found == listing->names.end() ? std::string() : found->second;
  }

 private:
  struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    uint64_t last_use = 0;
    // Folded Windows-1252 name -> host name (UTF-8), the first in byte order among equals.
    std::unordered_map<std::string, std::string> names;
  };

  static constexpr size_t kFolders = 8;
  static constexpr int64_t kSettleNanoseconds = 1'000'000'000;

  static bool Settled(const timespec& changed) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t age = (static_cast<int64_t>(now.tv_sec) - changed.tv_sec) * 1'000'000'000 +
                        (now.tv_nsec - changed.tv_nsec);
    return age > kSettleNanoseconds;
  }

  // Entries whose UTF-8 name does not survive the trip through Windows-1252 cannot be named
  // by a script, so they are left out.
  static Listing Read(const fs::path& folder, const struct stat& info) {
    Listing listing;
    listing.device = info.st_dev;
    listing.inode = info.st_ino;
    listing.changed = info.st_ctim;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::string entry = it->path().filename().string();
      const std::string entry_cp = Utf8ToCp1252(entry);
      if (Cp1252ToUtf8(entry_cp) != entry) continue;
      auto [slot, added] = listing.names.try_emplace(UpperCp1252(entry_cp), entry);
      if (!added && entry < slot->second) slot->second = std::move(entry);
    }
    return listing;
  }

  Listing* Lookup(const std::string& folder, const struct stat& info) {
    const auto found = listings_.find(folder);
    if (found == listings_.end()) return nullptr;
    Listing& listing = found->second;
    if (listing.device == info.st_dev && listing.inode == info.st_ino &&
        listing.changed.tv_sec == info.st_ctim.tv_sec &&
        listing.changed.tv_nsec == info.st_ctim.tv_nsec) {
      return &listing;
    }
    listings_.erase(found);
    return nullptr;
  }

  Listing& Store(const std::string& folder, Listing listing) {
    if (listings_.size() == kFolders) {
      auto oldest = listings_.begin();
      for (auto it = listings_.begin(); it != listings_.end(); ++it) {
        if (it->second.last_use < oldest->second.last_use) oldest = it;
      }
      listings_.erase(oldest);
    }
    return listings_[folder] = std::move(listing);
  }

  std::mutex mutex_;
  std::unordered_map<std::string, Listing> listings_;
  uint64_t uses_ = 0;
};

ListingCache& Listings() {
  static ListingCache* cache = new ListingCache;  // never destroyed: used until the end
  return *cache;
}

// The host name in `folder` that stands for `name` (Windows-1252): the exact name when it
// exists, else an entry that matches it without case, else the name as given.
std::string MatchName(const fs::path& folder, std::string_view name) {
  std::string exact = Cp1252ToUtf8(name);
  std::error_code ec;
  if (fs::exists(fs::symlink_status(folder / exact, ec))) return exact;
  std::string found = Listings().Find(folder, UpperCp1252(name));
  return found.empty() ? exact : found;
}

fs::path MapComponents(Start start) {
  fs::path current = start.folder;
  std::string_view rest = start.rest;
  while (!rest.empty()) {
    size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view name = rest.substr(0, end);
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (current != start.floor && current.has_relative_path()) current = current.parent_path();
      continue;
    }
    current /= MatchName(current, name);
  }
  return current;
}

}  // namespace

std::string DriveFolder(char letter) {
  if (!IsAsciiLetter(letter)) return {};
  const char lower = LowerAscii(letter);
  const std::string variable = std::string("ORAVEN_") + static_cast<char>(lower - 0x20);
  std::string configured = Env(variable.c_str());
  if (!configured.empty()) return WithoutTrailingSlash(configured);
  return WithoutTrailingSlash(XdgFolder("XDG_DATA_HOME", ".local/share")) + "/oraven/" + lower;
}

std::string MapPath(std::string_view script_path) {
  if (script_path.empty()) return {};
  return WithoutTrailingSlash(MapComponents(StartOf(script_path)).string());
}

std::string MatchEntry(std::string_view folder, std::string_view name) {
  const fs::path host(folder);
  return (host / MatchName(host, name)).string();
}

std::string HostToScriptPath(std::string_view host_path) {
  fs::path path(host_path);
  if (path.is_relative()) path = CurrentFolder() / path;
  path = fs::path(WithoutTrailingSlash(path.lexically_normal().string()));
  const std::optional<Drive> drive = DriveHolding(path);
  if (!drive) return Utf8ToCp1252(host_path);
  std::string script = std::string(1, drive->letter) + ":";
  const fs::path inside = path.lexically_relative(drive->folder);
  for (const fs::path& name : inside) {
    if (name != ".") script += "\\" + name.string();
  }
  if (script.size() == 2) script += "\\";
  return Utf8ToCp1252(script);
}

std::string SettingsFolderHost() {
  return WithoutTrailingSlash(XdgFolder("XDG_CONFIG_HOME", ".config")) + "/oraven";
}

std::string WindowsFolderHost() {
  return MapPath("c:\\windows");
}

std::string ProgramFolderHost() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : program.parent_path().string();
}

}  // namespace platform
