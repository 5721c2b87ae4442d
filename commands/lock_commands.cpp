// Locks held by this run, by their lock files.
#include "commands/lock_commands.hpp"

#include <map>
#include <string>

#include "commands/key_wait.hpp"
#include "interpreter/readers.hpp"
#include "interpreter/run_end.hpp"
#include "platform/files/path_lock.hpp"
#include "platform/files/path_mapper.hpp"

namespace commands {
namespace {

using interpreter::State;
using interpreter::Text;

std::map<std::string, platform::FileDescriptor>& HeldLocks() {
  static std::map<std::string, platform::FileDescriptor> held;
  return held;
}

void ReleaseAll(State&) {
  HeldLocks().clear();
}

void ReleaseAtRunEnd() {
  static const bool registered = (interpreter::AtRunEnd(ReleaseAll), true);
  (void)registered;
}

// The lock file of the path operand; false when the operand is missing or maps to nothing.
bool TakeLockFile(State& state, std::string_view& args, std::string& lock_file) {
  Text path;
  if (!interpreter::TakeOperand(state, args, path) || !args.empty()) return false;
  const std::string_view name = interpreter::Trim(path.view());
  if (name.empty()) return false;
  platform::Result<std::string> file = platform::PathLockFile(platform::MapPath(name));
  if (!file) return false;
  lock_file = std::move(*file);
  return true;
}

}  // namespace

// TRAVA path: waits for the lock (Esc gives up, and the line fails). A lock this run already
// holds is simply kept.
bool Trava(State& state, std::string_view args) {
  std::string lock_file;
  if (!TakeLockFile(state, args, lock_file)) return false;
  if (HeldLocks().count(lock_file) != 0) return true;
  ReleaseAtRunEnd();
  platform::Result<platform::FileDescriptor> lock = platform::OpenPathLock(lock_file);
  if (!lock) return false;
  bool failed = false;
  auto taken = [&] {
    const platform::Result<bool> tried = platform::TryTakePathLock(*lock);
    failed = !tried.ok();
    return failed || *tried;
  };
  if (WaitAnsweringKeys(taken, std::nullopt) != WaitEnd::kDone || failed) return false;
  HeldLocks().emplace(lock_file, std::move(*lock));
  return true;
}

// DESTRAVA path: releases the lock; a path not locked needs nothing.
bool Destrava(State& state, std::string_view args) {
  std::string lock_file;
  if (!TakeLockFile(state, args, lock_file)) return false;
  HeldLocks().erase(lock_file);
  return true;
}

// The keywords of this family.
constexpr interpreter::CommandEntry kLockCommands[] = {
    {"TRAVA", Trava},
    {"DESTRAVA", Destrava},
};

interpreter::CommandFamily LockCommands() {
  return kLockCommands;
}

}  // namespace commands
