#pragma once
// What the simulator's fuzz targets share: a sandbox around one input and the start-up of the
// front end.
//
// The targets are linked with --wrap for the C library calls through which the simulator
// reaches outside its own memory (opening, removing and renaming files, running programs,
// loading libraries, changing directory) and for exit(). While an input runs, the wrappers
// refuse the outside calls as a failing call would, and turn exit() into an exception that
// fuzz_run() catches, so the fatal-error paths of the program are exercised instead of ending
// the fuzzer. Outside fuzz_run() every wrapper passes through (libFuzzer itself opens files).
// Each target calls fuzz_sandbox_init() from LLVMFuzzerInitialize.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>

// Reads libFuzzer's options: the files it writes for a failing input stay allowed while
// that input runs (they are written before the process ends).
void fuzz_sandbox_init(int argc, char** argv);

// Runs BODY as one input: sandboxed, with exit() caught, and with a time budget after which
// the command loops see an interrupt (a script's endless loop then ends like a user's
// interrupted one).
void fuzz_run(double budget_seconds, const std::function<void()>& body);

// True while an input runs past its time budget.
bool fuzz_over_budget();
// True once per input when it runs past its budget (an interrupt is taken once).
bool fuzz_take_budget();
// A routine run after every input (state a fatal path may have left behind).
void fuzz_set_after_input(void (*after)());
// open() past the sandbox, for the targets' own set-up.
int fuzz_open_real(const char* path, int flags);

// fuzz_run() over the input's bytes as a read-only stream, which is closed however BODY ends.
void fuzz_run_stream(double budget_seconds, const uint8_t* data, size_t size, const std::function<void(FILE*)>& body);

// Start-up of the command front end with the real engine, as the program does it, without
// a start-up script; the program's standard streams go to /dev/null unless
// KORVEX_FUZZ_VERBOSE is set.
void fuzz_frontend_init();
