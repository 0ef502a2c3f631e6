#pragma once
// The compiler driver: turns its command line, command files and environment into the
// temporary files of the preprocessor and the compiler proper, then runs them.

#include <cstdio>
#include <string>
#include <vector>

struct qbc_state {
  std::string prog = "quibarc";
  FILE* srclist = nullptr;  // source list
  FILE* defines = nullptr;  // preprocessor defines file
  FILE* config = nullptr;   // compiler configuration file
  std::string srclist_path, defines_path, config_path, precomp_path;
  std::vector<std::string> created;  // temporary files made so far, removed on exit
  bool keep_config = false;          // QUIBARC_ICONFIG names the configuration file
  unsigned sources = 0;
  // Settings changed by command files.
  std::string vhdl_work;
  std::vector<std::string> vhdl_libdirs;
  unsigned iwidth = 32, widthcap = 65536;
};
extern qbc_state qbc;

// The source argument rule (module, deprecated function table or source, maybe library).
void qbc_source_argument(const std::string& name, bool library);

// Reads a base command file; false when reading failed or counted errors.
bool qbc_read_command_file(FILE* f, const std::string& name);
// Replaces $(NAME) and ${NAME} with the environment's values.
std::string qbc_substitute_env(const std::string& text);

// Every exit of the driver goes through here: the temporary files made so far are closed and
// removed (a configuration file named by QUIBARC_ICONFIG is kept when KEEP_NAMED is set).
[[noreturn]] void qbc_exit(int status, bool keep_named = true);

// Runs a program with its standard output on a file (or inherited when OUT_PATH is empty).
// Returns the decoded status: the exit code, or 128 + signal for a child that was killed.
int qbc_run_to_file(const std::vector<std::string>& argv, const std::string& out_path, bool* signaled);
// Runs FIRST with its standard output piped into SECOND. Returns non-zero when either
// failed or was killed (the compiler's status first).
int qbc_run_pipeline(const std::vector<std::string>& first, const std::vector<std::string>& second);

int qbc_main(int argc, char** argv);
