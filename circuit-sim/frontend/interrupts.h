#pragma once
// Interrupts, fatal errors and the one way to end the program.

// Ends the process with STATUS; a non-zero status first writes the fatal-error line.
[[noreturn]] void terminate_program(int status);
// Recovery after an interrupt: prompting on again and every control block cleared.
void cp_recover();
// "WHAT: <the engine's text for CODE>" on the error stream.
void report_sim_error(int code, const char* what);
void report_internal(const char* text);
void report_external(const char* text);
void report_fpe(const char* what);
// Installs the handlers: interrupt only outside batch mode, illegal instruction always.
void install_signal_handlers(bool batch);
// True once when an interrupt arrived since the last call (the loops poll it).
bool cp_take_interrupt();
// True while an interrupt waits for the command loop (loops stop early).
bool cp_interrupt_pending();
