#pragma once
// Entry points of the Verilog run time library for the host program that drives it:
// initialise once, set options, run one qvx design file.

#ifdef __cplusplus
extern "C" {
#endif

void qvx_init(const char* logfile_name, int argc, char** argv);
int qvx_run(const char* design_path);
void qvx_set_stop_is_finish(bool flag, int exit_code);
void qvx_set_quiet_flag(bool flag);
void qvx_set_verbose_flag(bool flag);
void vpip_set_return_value(int value);
void qvx_no_signals(void);
// Module search path control for hosts with their own module directories.
void vpip_clear_module_paths(void);
void vpip_add_module_path(const char* path);

#ifdef __cplusplus
}
#endif
