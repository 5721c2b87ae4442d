// The wait of a command that waits for something outside (a program's end, a lock): the
// console's messages keep running, Esc ends it, and any other key is answered with "Aguarde."
// and dropped, so keys typed during it never act later on a menu the user did not hear.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace commands {

enum class WaitEnd { kDone, kTimeUp, kEscape };

// Waits until `done` answers true (asked first at once) or `limit` passed (nullopt: no limit).
// Keys and `done` are looked at every 50 ms.
WaitEnd WaitAnsweringKeys(const std::function<bool()>& done,
                          std::optional<std::chrono::milliseconds> limit);

}  // namespace commands
