// A set of objects of distinct types, each made on first use and destroyed with the set, in the
// reverse order of making. It holds the state of modules that must start fresh with each console
// (or each run) without any one of them knowing the others' types.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace platform {

class PartStore {
 public:
  PartStore() = default;
  PartStore(const PartStore&) = delete;
  PartStore& operator=(const PartStore&) = delete;
  ~PartStore() { Clear(); }

  // The part of type T, made by its default constructor the first time it is asked for.
  // Not for several threads at once: parts belong to the thread that owns the store.
  template <class T>
  T& Get() {
    const size_t index = IndexOf<T>();
    if (index >= slots_.size()) slots_.resize(index + 1);
    Slot& slot = slots_[index];
    if (slot.object == nullptr) {
      slot.object = new T();
      slot.destroy = [](void* object) { delete static_cast<T*>(object); };
      made_.push_back(index);
    }
    return *static_cast<T*>(slot.object);
  }

  // Destroys every part, the last made first; a part's destructor may still ask for parts made
  // before it.
  void Clear() {
    while (!made_.empty()) {
      const size_t index = made_.back();
      made_.pop_back();
      const Slot slot = slots_[index];
      slots_[index] = Slot{};
      slot.destroy(slot.object);
    }
  }

 private:
  struct Slot {
    void* object = nullptr;
    void (*destroy)(void*) = nullptr;
  };

  // One small number per part type, the same in every store.
  static size_t NextIndex() {
    static std::atomic<size_t> next{0};
    return next++;
  }
  template <class T>
  static size_t IndexOf() {
    static const size_t index = NextIndex();
    return index;
  }

  std::vector<Slot> slots_;
  std::vector<size_t> made_;
};

}  // namespace platform
