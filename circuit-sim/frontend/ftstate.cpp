/*
 * Defines the process-wide front-end flags and settings with their start-up values: the run-mode
 * and debug flags begin false, prompting begins on, and history substitution begins off. The three
 * interrupt flags are sig_atomic_t, so the signal handler may write them while the command loop
 * reads them.
 */
#include "ftstate.h"

bool ft_batch = false;
bool ft_server = false;
bool ft_pipe = false;
bool cp_prompting = true;
bool cp_no_completion = false;
const char ft_rawfile_default[] = "rawspice.raw";
// Starts out pointing at the read-only default while ft_rawfile_name_owned is false; the
// const_cast only fits the char* type, and writing through this pointer would modify a const
// array.
char* ft_rawfile_name = const_cast<char*>(ft_rawfile_default);
bool ft_rawfile_name_owned = false;
const char* cp_progname = "corvane";
char** ft_script_argv = nullptr;

bool ft_acct = false, ft_noacct = false, ft_cvdebug = false, ft_cvinfo = false,
     ft_skywaterpdk = false, ft_noinit = false, ft_norefvalue = false, ft_list = false,
     ft_nopage = false, ft_nomod = false, ft_node = false, ft_opts = false,
     ft_strict_numparse = false, ft_strict_errorhandling = false;
int ft_rawprec = -1;
bool cp_unixcom = false;
bool ft_load_error = false;
bool ft_output_failed = false;

bool cp_noglob = false, cp_nonomatch = false, cp_noclobber = false, cp_no_history_subst = true,
     cp_echo = false;
int cp_history_max = 10000;
const char* cp_promptstring = "-> ";

bool dbg_control = false, dbg_ginterface = false, dbg_graf = false, dbg_vecdb = false,
     dbg_eval = false, dbg_parser = false, dbg_siminterface = false, dbg_async = false,
     dbg_cshpar = false;

volatile sig_atomic_t ft_interrupted = 0;
volatile sig_atomic_t ft_interrupt_count = 0;
volatile sig_atomic_t ft_sim_running = 0;
