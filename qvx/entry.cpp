// Library entry points: initialisation, the run of one design, version and delay-selection
// directives, and the statistics of a verbose run.

#include "entry.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "codespace.h"
#include "compile.h"
#include "include/qvx.h"
#include "platform.h"
#include "schedule.h"
#include "vthread.h"
#include "vpi/vpi_priv.h"

extern "C" {
// These flags are visible to C callers and are cleared by qvx_reset_library.
bool verbose_flag = false;
bool stop_is_finish = false;
int stop_is_finish_exit_code = 0;
unsigned int compile_errors = 0;
}
std::ofstream debug_file;

namespace {
const int qvx_major = 14;
const int qvx_minor = 0;
const char* const qvx_version_text = "14.0 (devel)";

// Counts qvx_init and qvx_run calls: 1 after init and 2 after run. Any other count means the
// library was used again without a reset.
unsigned use_count = 0;
// Set even when initialisation failed, so qvx_run can return init_status.
bool init_proceeded = false;
bool running = false;
int return_value = 0;
bool version_seen = false;
// The status of an initialisation that had to end the run; the run then returns it.
int init_status = 0;
char log_buffer[4096];
FILE* log_file = nullptr;

// Printed only in verbose runs before simulation; the array and memory lines always show zeros.
void print_load_statistics() {
  vpi_mcd_printf(1, " ... %8lu functors (net_fun pool=%zu bytes)\n", count_functors, qvx_net_fun_t::heap_.pool());
  vpi_mcd_printf(1, "           %8lu logic\n", count_functors_logic);
  vpi_mcd_printf(1, "           %8lu bufif\n", count_functors_bufif);
  vpi_mcd_printf(1, "           %8lu resolv\n", count_functors_resolv);
  vpi_mcd_printf(1, "           %8lu signals\n", count_functors_sig);
  vpi_mcd_printf(1, " ... %8lu filters (net_fil pool=%zu bytes)\n", count_filters, qvx_net_fil_t::heap_.pool());
  vpi_mcd_printf(1, " ... %8lu opcodes (%zu bytes)\n", count_opcodes, size_opcodes);
  vpi_mcd_printf(1, " ... %8lu nets\n", count_vpi_nets);
  vpi_mcd_printf(1, " ... %8lu qvx_nets (%zu bytes)\n", count_qvx_nets, size_qvx_nets);
  vpi_mcd_printf(1, " ... %8lu arrays (%lu words)\n", 0ul, 0ul);
  vpi_mcd_printf(1, " ... %8lu memories\n", 0ul);
  vpi_mcd_printf(1, "           %8lu logic (%lu words)\n", 0ul, 0ul);
  vpi_mcd_printf(1, "           %8lu real (%lu words)\n", 0ul, 0ul);
  vpi_mcd_printf(1, " ... %8lu scopes\n", count_vpi_scopes);
}

void print_event_statistics() {
  vpi_mcd_printf(1, "Event counts:\n");
  vpi_mcd_printf(1, "    %8lu time steps (pool=%lu)\n", count_time_events, count_time_pool());
  vpi_mcd_printf(1, "    %8lu thread schedule events\n", count_thread_events);
  vpi_mcd_printf(1, "    %8lu assign events\n", count_assign_events);
  vpi_mcd_printf(1, "             ...assign(vec4) pool=%lu\n", count_assign4_pool());
  vpi_mcd_printf(1, "             ...assign(vec8) pool=%lu\n", count_assign8_pool());
  vpi_mcd_printf(1, "             ...assign(real) pool=%lu\n", count_assign_real_pool());
  vpi_mcd_printf(1, "             ...assign(word) pool=%lu\n", count_assign_aword_pool());
  vpi_mcd_printf(1, "             ...assign(word/r) pool=%lu\n", count_assign_arword_pool());
  vpi_mcd_printf(1, "    %8lu other events (pool=%lu)\n", count_gen_events, count_gen_pool());
}

void end_of_run_cleanup() { load_module_delete(); }
void init_library(const char* logfile_name, int argc, char** argv);
int run_design(const char* design_path);
}  // namespace

extern "C" {

// The flag and exit code are only stored here.
void qvx_set_stop_is_finish(bool flag, int exit_code) {
  stop_is_finish = flag;
  stop_is_finish_exit_code = exit_code;
}
void qvx_set_quiet_flag(bool flag) { vpip_mcd0_disable = flag; }
void qvx_set_verbose_flag(bool flag) { verbose_flag = flag; }
void vpip_set_return_value(int value) { return_value = value; }

// Only the first call after a reset initialises; later ones print a message and return.
void qvx_init(const char* logfile_name, int argc, char** argv) {
  use_count++;
  if (use_count != 1) {
    fprintf(stderr, "This QVX simulation has already run and can not be reused\n");
    return;
  }
  try {
    init_library(logfile_name, argc, argv);
  } catch (const qvx_exit_request& req) {
    // An exit request during initialisation is kept as the run's status, with status 0 turned into
    // 1 so that qvx_run still reports failure.
    init_status = req.status ? req.status : 1;
  }
  init_proceeded = true;
}

int qvx_run(const char* design_path) {
  use_count++;
  // A count of 1 here means qvx_init was never called, since this call made it 1.
  if (use_count == 1) {
    fprintf(stderr, "qvx_init() has not been called\n");
    return 1;
  }
  if (use_count != 2 || !init_proceeded) {
    fprintf(stderr, "This QVX simulation has already run and can not be reused\n");
    return 1;
  }
  // A failed initialisation ends the run with its stored status, without compiling.
  if (init_status) return init_status;
  running = true;
  try {
    return run_design(design_path);
  } catch (const qvx_exit_request& req) {
    // An exit request during compile or simulation flushes all output before its status is
    // returned.
    fflush(stdout);
    fflush(stderr);
    vpi_mcd_flush(1);
    return req.status;
  }
}

}  // extern "C"

namespace {

void init_library(const char* logfile_name, int argc, char** argv) {
  // With QVX_WAIT_FOR_DEBUGGER set, the process sleeps forever after announcing that it waits.
  if (getenv("QVX_WAIT_FOR_DEBUGGER")) {
    fprintf(stderr, "Waiting for debugger...\n");
    for (;;) sleep(1);
  }
  vpip_add_env_and_default_module_paths();
  // QVX_DEBUG names a file that is opened empty for debug output.
  if (const char* dbg = getenv("QVX_DEBUG")) debug_file.open(dbg, std::ios::out | std::ios::trunc);
  if (logfile_name) {
    // A log name of "-" sends the log to stderr. Any other name is opened for writing,
    // line-buffered through the static log_buffer, and exits with status 1 if it cannot be opened.
    if (strcmp(logfile_name, "-") == 0) {
      log_file = stderr;
    } else {
      log_file = fopen(logfile_name, "w");
      if (!log_file) {
        perror(logfile_name);
        qvx_exit(1);
      }
      setvbuf(log_file, log_buffer, _IOLBF, sizeof log_buffer);
    }
  }
  // The log file, which stays null without a log name, is handed to the output channels before
  // anything is printed.
  vpip_mcd_init(log_file);
  if (verbose_flag) vpi_mcd_printf(1, "Compiling QVX ...\n");
  qvx_vpi_init();
  vpi_set_vlog_info(argc, argv);
  compile_init();
}

int run_design(const char* design_path) {
  // A nonzero compile result is returned at once, after any VPI call errors are printed.
  int ret = compile_design(design_path);
  print_vpi_call_errors();
  if (ret != 0) return ret;
  // version_seen is set by verify_version; a design without a version directive gets only a
  // warning.
  if (!version_seen) {
    if (verbose_flag) vpi_mcd_printf(1, "... ");
    vpi_mcd_printf(1, "Warning: qvx input file may not be correct version!\n");
  }
  if (verbose_flag) vpi_mcd_printf(1, "Compile cleanup...\n");
  compile_cleanup();
  if (compile_errors > 0) {
    vpi_mcd_printf(1, "%s: Program not runnable, %u errors.\n", design_path, compile_errors);
    end_of_run_cleanup();
    // The count is the status; a count that would wrap to 0 as an exit status stays nonzero.
    return int(compile_errors);
  }
  if (verbose_flag) {
    print_load_statistics();
    vpi_mcd_printf(1, "Running ...\n");
  }
  schedule_simulate();
  if (verbose_flag) print_event_statistics();
  end_of_run_cleanup();
  vpi_mcd_flush(1);
  // The value last passed to vpip_set_return_value, or 0 if none was.
  return return_value;
}

}  // namespace

void qvx_reset_library() {
  compile_reset();
  codespace_reset();
  schedule_reset();
  stop_reset();
  vpip_reset();
  running_thread = nullptr;
  show_file_line = false;
  verbose_flag = false;
  stop_is_finish = false;
  stop_is_finish_exit_code = 0;
  compile_errors = 0;
  if (debug_file.is_open()) debug_file.close();
  // stderr is never closed here, since it may have served as the log.
  if (log_file && log_file != stderr) fclose(log_file);
  log_file = nullptr;
  use_count = 0;
  init_proceeded = false;
  running = false;
  return_value = 0;
  version_seen = false;
  init_status = 0;
}

void verify_version(const std::string& version, const std::string* text) {
  version_seen = true;
  if (verbose_flag) {
    vpi_mcd_printf(1, " ... QVX file version %s", version.c_str());
    if (text) vpi_mcd_printf(1, " %s", text->c_str());
    vpi_mcd_printf(1, "\n");
  }
  int major = 0, minor = 0, minor2 = 0;
  char word[128];
  int n = sscanf(version.c_str(), "%d.%d.%d %127s", &major, &minor, &minor2, word);
  // Two fields means there was no third number, so the version is rescanned to take the trailing
  // word after the minor, and minor2 is 0.
  if (n == 2) {
    n = sscanf(version.c_str(), "%d.%d %127s", &major, &minor, word);
    minor2 = 0;
  }
  if (n < 2) {
    vpi_mcd_printf(1, "Error: QVX input file version \"%s\" is not a version number\n", version.c_str());
    qvx_exit(1);
  }
  // A leading 0 shifts the fields: 0.14.0 reads as major 14, minor 0.
  if (major == 0) {
    major = minor;
    minor = minor2;
  }
  if (major != qvx_major) {
    vpi_mcd_printf(1, "Error: QVX input file %d.%d can not be run with run time version %s\n", major, minor, qvx_version_text);
    qvx_exit(1);
  }
  if (minor > qvx_minor) {
    vpi_mcd_printf(1, "Warning: QVX input file sub version %d.%d is greater than the run time version %s.\n", qvx_major, minor,
                   qvx_version_text);
  }
}

void set_delay_selection(const std::string& value) {
  // MINIMUM, TYPICAL and MAXIMUM map to 1, 2 and 3; any other name is fatal.
  if (value == "TYPICAL")
    vpip_delay_selection = 2;
  else if (value == "MINIMUM")
    vpip_delay_selection = 1;
  else if (value == "MAXIMUM")
    vpip_delay_selection = 3;
  else {
    vpi_mcd_printf(1, "Error: Unknown delay selection \"%s\"!", value.c_str());
    qvx_exit(1);
  }
}
