// Counts what keeps a component library loaded: live objects and
// IClassFactory::LockServer calls. DllCanUnloadNow answers from it. One
// counter per library is what the component model asks for, so it is a
// single object of the library.
#pragma once

#include <atomic>

class ModuleLock {
 public:
  static void Lock() { count_.fetch_add(1); }
  static void Unlock() { count_.fetch_sub(1); }
  static bool Unlocked() { return count_.load() == 0; }

 private:
  static inline std::atomic<long> count_{0};
};
