#pragma once
// Internal consistency checks of the run time. A failed check names the condition, the
// source file and the line, and ends the process: these guard contracts between the
// loader, the interpreter and the net graph that a well-formed design never breaks.

[[noreturn]] void qvx_check_failed(const char* cond, const char* file, int line);

#define QVX_CHECK(cond) \
  do {                  \
    if (!(cond)) qvx_check_failed(#cond, __FILE__, __LINE__); \
  } while (0)

// For the few places that end the process with a plain exit status after a message.
[[noreturn]] void qvx_exit(int status);
