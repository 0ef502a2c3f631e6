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
extern std::ofstream debug_file;
