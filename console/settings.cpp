// The environment's settings file (Oraven.ini): where it is, the shared reader with its "@"
// shorthands and legacy fallback, the raw reads, and the registry stand-in.
//
// On Windows the per-user candidate folder is the registry's "AppData" shell folder +
// "\Oraven". Here it is the host's per-user configuration folder (SettingsFolderHost), so
// SettingsFolder reads no registry; ReadRegistryText remains for the engines that need it.
#include "console/settings.hpp"

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

#include "console/console_parts.hpp"
#include "platform/files/file_system.hpp"
#include "platform/files/path_mapper.hpp"
#include "platform/profile/profile_file.hpp"
#include "platform/text/codepage.hpp"
#include "platform/text/upper_case.hpp"

namespace console {
namespace {

constexpr std::string_view kFileName = "Oraven.ini";
constexpr std::string_view kRegistryFileName = "registry.ini";
constexpr size_t kSharedBufferSize = 255;

// Whether a setting missing from Oraven.ini is looked for in the older settings files.
struct LegacySetting {
  bool on = true;
};

bool& LegacyFallbackOn() {
  return ConsolePart<LegacySetting>().on;
}

// Host path of Oraven.ini in `folder` when such a file exists there (any case of the name).
std::optional<std::string> SettingsFileIn(const std::string& folder) {
  std::string path = platform::MatchEntry(folder, kFileName);
  if (!platform::IsRegularFile(path)) return std::nullopt;
  return path;
}

// Folders go into values as Windows-1252 text, like every other text inside the system.
std::string ProgramFolderText() {
  return platform::Utf8ToCp1252(platform::ProgramFolderHost());
}

bool IsProgramFolderSetting(std::string_view section, std::string_view key) {
  return platform::EqualIgnoringCase(section, "ORAVEN") &&
         platform::EqualIgnoringCase(key, "PGMORAVEN");
}

// A value being expanded, with a mark on every byte that an expansion inserted. Shorthands
// are looked for only in the text as it was read: a folder that ends in "@" must not form a
// new "@\" with the backslash after it. Every pass that goes on then removes at least one
// "@" read from the file, so the passes always end.
class Expansion {
 public:
  explicit Expansion(std::string value) : text_(std::move(value)), inserted_(text_.size()) {}

  const std::string& text() const { return text_; }

  size_t Find(std::string_view shorthand) const {
    for (size_t at = text_.find(shorthand); at != std::string::npos;
         at = text_.find(shorthand, at + 1)) {
      const auto first = inserted_.begin() + static_cast<std::ptrdiff_t>(at);
      if (std::none_of(first, first + static_cast<std::ptrdiff_t>(shorthand.size()),
                       [](bool b) { return b; })) {
        return at;
      }
    }
    return std::string::npos;
  }

  void Replace(size_t at, size_t length, const std::string& folder) {
    text_.replace(at, length, folder);
    const auto first = inserted_.begin() + static_cast<std::ptrdiff_t>(at);
    inserted_.insert(inserted_.erase(first, first + static_cast<std::ptrdiff_t>(length)),
                     folder.size(), true);
  }

 private:
  std::string text_;
  std::vector<bool> inserted_;  // one mark per byte of text_
};

// The "@" passes over `value`, in the order the environment has always applied them: per
// pass one "@@\" and then one "@\". `pgm_folder` gives the text that "@\" stands for.
std::string ExpandAt(std::string value, const std::function<std::string()>& pgm_folder) {
  Expansion expansion(std::move(value));
  while (true) {
    if (expansion.text() == "@") return ProgramFolderText();
    if (const size_t at = expansion.Find("@@\\"); at != std::string::npos) {
      expansion.Replace(at, 2, platform::Utf8ToCp1252(SettingsFolder()));
    }
    const size_t at = expansion.Find("@\\");
    if (at == std::string::npos) return expansion.text();
    expansion.Replace(at, 1, pgm_folder());
  }
}

// What "@\" stands for in other settings: PGMORAVEN as the shared reader gives it, or the
// program folder when that is empty or still starts with "@".
std::string PgmOravenFolder() {
  std::string folder = ReadSetting("ORAVEN", "PGMORAVEN");
  if (folder.empty() || folder.front() == '@') return ProgramFolderText();
  return folder;
}

}  // namespace

std::string SettingsFolder() {
  const std::string per_user = platform::SettingsFolderHost();
  if (SettingsFileIn(per_user)) return per_user;
  const std::string windows = platform::WindowsFolderHost();
  if (SettingsFileIn(windows)) return windows;
  return per_user;
}

std::string SettingsFilePath() {
  return platform::MatchEntry(SettingsFolder(), kFileName);
}

std::string ReadRawSetting(std::string_view section, std::string_view key,
                           std::string_view fallback, size_t buffer_size) {
  return platform::ReadProfileString(section, key, fallback, buffer_size, SettingsFilePath());
}

// PGMORAVEN cannot stand for itself: inside its own value "@\" means the program folder. That
// cuts the only cycle the shorthands can form, and gives "@\sub" there a useful meaning.
std::string ReadSetting(std::string_view section, std::string_view key) {
  std::string value = ReadRawSetting(section, key, "", kSharedBufferSize);
  if (value.empty() && LegacyFallbackOn()) {
    const std::string windows_file = platform::MatchEntry(platform::WindowsFolderHost(), kFileName);
    value = platform::ReadProfileString(section, key, "", kSharedBufferSize, windows_file);
  }
  if (IsProgramFolderSetting(section, key)) return ExpandAt(std::move(value), ProgramFolderText);
  return ExpandAt(std::move(value), PgmOravenFolder);
}

// The registry stand-in lives in the per-user settings folder whether or not Oraven.ini was
// found there: one section per key path ("HKEY_CURRENT_USER\Software\..."), one line per
// value, and "@" for a key's default value (the empty name), as .reg files write it.
std::optional<std::string> ReadRegistryText(std::string_view root, std::string_view path) {
  const size_t last = path.rfind('\\');
  if (last == std::string_view::npos) return std::nullopt;
  const std::string section = std::string(root) + "\\" + std::string(path.substr(0, last));
  const std::string_view value_name = path.substr(last + 1);
  const std::string name(value_name.empty() ? std::string_view("@") : value_name);
  const std::string file = platform::MatchEntry(platform::SettingsFolderHost(), kRegistryFileName);
  return platform::FindProfileValue(section, name, file);
}

void SetLegacyFallback(bool on) {
  LegacyFallbackOn() = on;
}

bool LegacyFallback() {
  return LegacyFallbackOn();
}

int SettingNumber(std::string_view value, int fallback) {
  size_t i = value.find_first_not_of(" \t");
  if (i == std::string_view::npos) return fallback;
  const bool negative = value[i] == '-';
  if (value[i] == '-' || value[i] == '+') ++i;
  if (i >= value.size() || value[i] < '0' || value[i] > '9') return fallback;
  long long number = 0;  // held at INT_MAX + 1 so that a long text of digits cannot overflow
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    number = std::min<long long>(number * 10 + (value[i] - '0'), 1LL + INT_MAX);
  }
  if (negative) return static_cast<int>(std::max<long long>(-number, INT_MIN));
  return static_cast<int>(std::min<long long>(number, INT_MAX));
}

}  // namespace console
