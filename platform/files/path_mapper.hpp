// Maps the scripts' Windows paths ("c:\telvi\lista.tlv") onto host paths, and back.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Host folder that stands for drive `letter` (either case): $ORAVEN_X when set, else
// $XDG_DATA_HOME/oraven/x (XDG_DATA_HOME defaulting to ~/.local/share). UTF-8, no trailing '/'.
std::string DriveFolder(char letter);

// Host path (UTF-8) for a script path (Windows-1252); the empty path stays empty. "\" and "/" both
// separate; "X:" is a drive; a leading "\" is the drive of the current directory (C when the
// current directory is outside every drive); a leading "/" is a host absolute path; anything else
// is relative to the current directory. Where the exact name does not exist, each component is
// matched without case against the existing names; components that match nothing are kept as given,
// so a new file is created in the existing folder whose name matched. Drives keep no current
// folder of their own, so "c:x" is "c:\x"; ".." never climbs above a drive's folder.
std::string MapPath(std::string_view script_path);

// Confines every later MapPath to the host folder `host_root` (absolute): a host absolute
// path, or a path that maps outside the folder, maps to the empty path, which every file
// operation refuses. For running untrusted scripts (the fuzz targets); programs never call it.
void ConfinePaths(std::string_view host_root);

// Host path of the entry `name` (one Windows-1252 name) in the host folder `folder`: the exact
// name when it exists, else the first (in byte order) existing entry whose name matches it
// without case, else `folder` + "/" + name as given.
std::string MatchEntry(std::string_view folder, std::string_view name);

// Script path (Windows-1252) for a host path: "x:\..." (drive letter in lower case,
// backslashes) when it lies in a drive's folder, the innermost when drive folders nest; else
// the host path itself.
std::string HostToScriptPath(std::string_view host_path);

// The settings folder of the environment: $XDG_CONFIG_HOME/oraven (~/.config/oraven).
std::string SettingsFolderHost();

// The Windows directory of the environment: drive C's "windows" folder.
std::string WindowsFolderHost();

// Folder of the running program file (from /proc/self/exe), UTF-8.
std::string ProgramFolderHost();

}  // namespace platform
