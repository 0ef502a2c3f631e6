#pragma once
// Internal consistency checks of the run time, and the two ways a run ends early.
//
// A failed QVX_CHECK names the condition, the source file and the line, and ends the process:
// these guard contracts between the loader, the interpreter and the net graph that no input
// file can break. Faults that a malformed design file can cause are QVX_REQUIRE instead: the
// message is reported against the running thread's file and line, and the run ends with
// status 1 through qvx_exit.

[[noreturn]] void qvx_check_failed(const char* cond, const char* file, int line);

#define QVX_CHECK(cond) \
  do {                  \
    if (!(cond)) qvx_check_failed(#cond, __FILE__, __LINE__); \
  } while (0)

// What qvx_exit throws: the library's entry points catch it and return the status, so the
// library never ends its host's process itself.
struct qvx_exit_request {
  int status;
};

// Ends the run with a plain status after a message.
[[noreturn]] void qvx_exit(int status);

// Reports a fault of the design found while it loads or runs and ends the run with status 1.
[[noreturn]] void qvx_run_error(const char* msg);

#define QVX_REQUIRE(cond, msg)      \
  do {                              \
    if (!(cond)) qvx_run_error(msg); \
  } while (0)
