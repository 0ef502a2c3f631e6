#pragma once
// Process-wide state of the command front end: the run mode chosen at start-up, the settings
// that special shell variables switch, the debug classes and the interrupt flags.

#include <csignal>

// Run mode (set by main).
extern bool ft_batch;
extern bool ft_server;
extern bool ft_pipe;
extern bool cp_prompting;
extern bool cp_no_completion;
extern char* ft_rawfile_name;       // default raw file name ("rawspice.raw")
extern bool ft_rawfile_name_owned;
extern const char ft_rawfile_default[];  // ft_rawfile_name is a heap copy
extern const char* cp_progname;     // program name used in messages
extern char** ft_script_argv;

// Settings switched by special variables.
extern bool ft_acct, ft_noacct, ft_cvdebug, ft_cvinfo, ft_skywaterpdk, ft_noinit, ft_norefvalue,
    ft_list, ft_nopage, ft_nomod, ft_node, ft_opts, ft_strict_numparse, ft_strict_errorhandling;
extern int ft_rawprec;
extern bool cp_unixcom;
extern bool ft_load_error;          // a code-model or compiled-model library failed to load
extern bool ft_output_failed;       // writing results (raw file, standard output) failed

// Flushes standard output; on a write error (a full disk) says so on standard error and
// returns STATUS raised to 1, as it does when an earlier output failed.
int ft_exit_status(int status);

// Shell options.
extern bool cp_noglob, cp_nonomatch, cp_noclobber, cp_no_history_subst, cp_echo;
extern int cp_history_max;
extern const char* cp_promptstring;

// Debug classes.
extern bool dbg_control, dbg_ginterface, dbg_graf, dbg_vecdb, dbg_eval, dbg_parser,
    dbg_siminterface, dbg_async, dbg_cshpar;

// Interrupts (written by the signal handler).
extern volatile sig_atomic_t ft_interrupted;
extern volatile sig_atomic_t ft_interrupt_count;
extern volatile sig_atomic_t ft_sim_running;
