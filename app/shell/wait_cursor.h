// Shows the wait cursor for the lifetime of the object. Nested objects
// stack, so a reopen (two toggles) keeps one wait cursor throughout.
#pragma once

class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};
