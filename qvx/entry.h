#pragma once
// Process-wide run flags and counters of the library's entry points.

#include <fstream>

extern "C" {
extern bool verbose_flag;
extern bool stop_is_finish;
extern int stop_is_finish_exit_code;
extern unsigned int compile_errors;
void vpip_set_return_value(int value);
}
// Returns the whole library to its state before qvx_init, so that one process can load and
// run design after design (the fuzz target, and tests that drive the library in-process).
// Objects of earlier designs are abandoned, never touched again.
void qvx_reset_library();
extern std::ofstream debug_file;
