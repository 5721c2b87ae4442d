// Opening things the way the desktop does: a program with a parameter, or a document or web
// address with the desktop's default handler (xdg-open). The program runs on its own; the
// caller does not wait for it.
#pragma once

#include <string>

#include "platform/result.hpp"

namespace platform {

// Starts `program` (a host path, or a name looked up in PATH) with `parameter` (none when
// empty) in the folder `working_folder`. A program that cannot be found fails with ENOENT.
Status StartDetached(const std::string& program, const std::string& parameter,
                     const std::string& working_folder);

// Opens a document or web address (host path or URL, UTF-8) with its default handler.
Status OpenWithDefaultHandler(const std::string& target, const std::string& working_folder);

// True for an existing regular file that may be executed.
bool IsExecutableFile(const std::string& path);

}  // namespace platform
