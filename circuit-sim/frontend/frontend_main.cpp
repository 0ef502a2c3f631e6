// Program entry and start-up of the command front end.
#include "frontend_main.h"
#include "simctl.h"

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"
#include "commands.h"
#include "control.h"
#include "deck_source.h"
#include "dvec.h"
#include "envpaths.h"
#include "ftstate.h"
#include "interrupts.h"
#include "keywords.h"
#include "lexer.h"
#include "platform.h"
#include "rng.h"
#include "source.h"
#include "streams.h"
#include "variables.h"
#include "vecexpr.h"
#include "wordlist.h"

// Called once during start-up, before the front end is initialised.
void mem_check();

namespace {

// Counts entries into corvane_main. Any entry after the first is treated as an internal error and
// ends the program.
int main_entered = 0;

// Exits with status 1 directly, without passing it through ft_exit_status as normal_end does.
[[noreturn]] void main_fatal() {
  free_environment_paths();
  fflush(stdout);
  exit(1);
}

// ft_exit_status decides the final status from the one requested.
[[noreturn]] void normal_end(int status) {
  status = ft_exit_status(status);
  free_environment_paths();
  exit(status);
}

// Runs let with the words "NAME = VALUE". For example, run_let("pi", "3.14...") defines pi as a
// vector.
void run_let(const char* name, const char* value) {
  wordlist* w = wordlist_from_string(name);
  wordlist* tail = w;
  wordlist_append_word(&w, &tail, copy_string("="));
  wordlist_append_word(&w, &tail, copy_string(value));
  com_let(w);
  wordlist_free(w);
}

// Splits and glob-expands the line the way typed input is, then hands it to set. It is used for
// the sourcepath list.
void run_set_line(const char* line) {
  wordlist* w = cp_split_line(line);
  w = cp_glob_expand(w);
  com_set(w);
  wordlist_free(w);
}

// An empty DIR means NAME is taken from the current directory. It returns true only when the file
// is readable and has been sourced, which stops the caller's search.
bool try_user_init(const std::string& dir, const char* name) {
  std::string candidate = dir.empty() ? std::string(name) : dir + "/" + name;
  if (access(candidate.c_str(), R_OK) != 0) return false;
  // The source command reads a file named like a start-up file as a command file.
  wordlist* w = wordlist_from_string(candidate.c_str());
  com_source(w);
  wordlist_free(w);
  return true;
}

// Tries these directories in order: the first circuit file's directory (or "." when there is
// none), SPICE_USERINIT_DIR, the current directory, HOME, then USERPROFILE. In each one,
// .spiceinit is tried before spice.rc. Only the first file found is read.
void read_user_init(const char* first_file) {
  std::vector<std::string> dirs;
  if (first_file) {
    char* d = path_dirname(first_file);
    dirs.emplace_back(d);
    tfree(d);
  } else {
    dirs.emplace_back(".");
  }
  if (const char* e = getenv("SPICE_USERINIT_DIR")) dirs.emplace_back(e);
  dirs.emplace_back("");
  if (const char* h = getenv("HOME")) dirs.emplace_back(h);
  if (const char* u = getenv("USERPROFILE")) dirs.emplace_back(u);
  for (const std::string& d : dirs)
    if (try_user_init(d, ".spiceinit") || try_user_init(d, "spice.rc")) return;
}

// Prints the option summary; an unset bug_address prints as an empty string.
void usage(const char* progname) {
  printf(
      "Usage: %s [OPTION]... [FILE]...\nSimulate the electical circuits in FILE.\n\n  -a  --autorun             "
      "run the loaded netlist\n  -b, --batch               process FILE in batch mode\n  -c, --circuitfile=FILE    "
      "set the circuitfile\n  -D, --define=variable[=value] define variable to true/[value]\n  -i, --interactive       "
      "  run in interactive mode\n  -n, --no-spiceinit        don't load the local or user's config file\n  -o, "
      "--output=FILE         set the outputfile\n  -p, --pipe                run in I/O pipe mode\n  -r, "
      "--rawfile=FILE        set the rawfile output\n      --soa-log=FILE        set the outputfile for SOA "
      "warnings\n  -s, --server              run spice as a server process\n  -t, --term=TERM           set the "
      "terminal type\n  -h, --help                display this help and exit\n  -v, --version             output "
      "version information and exit\n\nReport bugs to %s.\n",
      progname, bug_address ? bug_address : "");
}

}  // namespace

// Sets the default streams, the history size and the transient operating-point defaults before any
// other front-end set-up uses them.
void cp_interp_init() {
  cp_set_num("history", cp_history_max);
  cp_def_in = stdin;
  cp_def_out = stdout;
  cp_def_err = stderr;
  if (cp_isset("histsubst")) cp_no_history_subst = false;
  cp_io_reset();
  cp_set_num("oscompiled", 1);
  // The transient operating point is the last fall-back of every operating point by default.
  wordlist* optran = nullptr;
  wordlist* tail = nullptr;
  for (const char* w : {"1", "1", "1", "100n", "10u", "0"}) wordlist_append_word(&optran, &tail, copy_string(w));
  com_optran_command(optran);
  wordlist_free(optran);
}

// Later steps rely on earlier ones: the interpreter and constant plot come first, then completion
// words, variables, aliases, constants, user functions, and finally sourcepath and spinit, which
// may use all of them.
void ft_frontend_init() {
  cp_interp_init();
  const_plot_init();
  if (!cp_no_completion) {
    // The command table ends at the first entry that lacks a name or a handler.
    for (const CommandEntry* e = cp_command_table; e->name && e->handler; e++) {
      cp_add_command_word(e->name, e->completion[0], e->completion[1], e->completion[2], e->completion[3]);
      cp_addkword(CT_COMMANDS, e->name);
    }
    for (const char* w : {"deck", "logical", "physical", "expand"}) cp_addkword(CT_LISTINGARGS, w);
    for (const char* w : {"when", "after"}) cp_addkword(CT_STOPARGS, w);
    cp_addkword(CT_PLOT, "new");
    for (const char* w : {"xlimit", "ylimit", "vs", "xindices", "xcompress", "xdelta", "ydelta", "lingrid", "loglog",
                          "linear", "xlog", "ylog", "polar", "smith", "smithgrid", "nointerp", "title", "xlabel",
                          "ylabel", "linplot", "combplot", "pointplot"})
      cp_addkword(CT_PLOTKEYWORDS, w);
    for (const char* w : {"time", "space", "faults", "elapsed", "totiter", "traniter", "tranpoints", "accept",
                          "rejected", "time", "trantime", "lutime", "solvetime", "transolvetime", "loadtime", "all"})
      cp_addkword(CT_RUSEARGS, w);
    cp_addkword(CT_VECTOR, "all");
    for (int i = 0; type_names(i); i++) cp_addkword(CT_TYPENAMES, type_names(i));
  }
  cp_set_string("program", cp_progname);
  {
    // Builds the prompt from the program name without its directory and without everything from
    // the first dot. For example, "corvane" or "/bin/corvane.exe" both give "corvane ! -> ".
    std::string p = cp_progname;
    size_t slash = p.find_last_of("\\/");
    if (slash != std::string::npos) p = p.substr(slash + 1);
    size_t dot = p.find('.');
    if (dot != std::string::npos) p.resize(dot);
    p += " ! -> ";
    cp_set_string("prompt", p.c_str());
  }
  cp_set_bool("brief", true);
  auto alias = [](const char* name, std::initializer_list<const char*> words) {
    wordlist *head = nullptr, *tail = nullptr;
    for (const char* w : words) wordlist_append_word(&head, &tail, copy_string(w));
    cp_set_alias(name, head);
    wordlist_free(head);
  };
  alias("begin", {"if", "1"});
  for (const char* e : {"endif", "endwhile", "endforeach", "endrepeat", "enddowhile"}) alias(e, {"end"});
  alias("?", {"help"});
  static const char* const consts[][2] = {
      {"yes", "1"}, {"TRUE", "1"}, {"no", "0"}, {"FALSE", "0"},
      {"pi", "3.1415926535897932384626433832795"}, {"e", "2.7182818284590452353602874713527"},
      {"c", "299792458"}, {"i", "0,1"}, {"kelvin", "-273.15"}, {"echarge", "1.6021766208e-19"},
      {"boltz", "1.38064852e-23"}, {"planck", "6.626070040e-34"}};
  // Constants are created through let, so they are ordinary vectors; "i" is given as the complex
  // pair 0,1.
  for (const auto& c : consts) run_let(c[0], c[1]);
  static const char* const funcs[][2] = {
      {"max(x,y)", "(x gt y) * x + (x le y) * y"}, {"min(x,y)", "(x lt y) * x + (x ge y) * y"},
      {"vdb(x)", "db(v(x))"}, {"vdb(x,y)", "db(v(x) - v(y))"}, {"vi(x)", "im(v(x))"}, {"vi(x,y)", "im(v(x) - v(y))"},
      {"vm(x)", "mag(v(x))"}, {"vm(x,y)", "mag(v(x) - v(y))"}, {"vg(x)", "group_delay(v(x))"},
      {"gd(x)", "group_delay(v(x))"}, {"vp(x)", "ph(v(x))"}, {"vp(x,y)", "ph(v(x) - v(y))"}, {"vr(x)", "re(v(x))"},
      {"vr(x,y)", "re(v(x) - v(y))"}};
  // max and min pick a value by multiplying it with comparison results of 1 or 0.
  for (const auto& f : funcs) user_function_define(f[0], f[1]);
  cp_set_bool("win_console", true);
  // Both sourcepath and the spinit search need a non-empty scripts_dir; without one, neither is
  // set up.
  if (scripts_dir && *scripts_dir) {
    std::string line;
    if (input_dir && *input_dir)
      line = std::string("sourcepath = ( . ") + scripts_dir + " " + input_dir + " )";
    else
      line = std::string("sourcepath = ( . ") + scripts_dir + " )";
    run_set_line(line.c_str());
    if (cp_isset("no_spinit")) {
      printf("Note: Start without reading file 'spinit'.\n");
    } else {
      // Looks for spinit in the tilde-expanded scripts directory first, then in the current
      // directory.
      char* dir = cp_tilde_name(scripts_dir);
      std::string first = std::string(dir) + "/spinit";
      tfree(dir);
      std::string found;
      if (access(first.c_str(), R_OK) == 0)
        found = first;
      else if (access("./spinit", R_OK) == 0)
        found = "./spinit";
      if (found.empty()) {
        if (dbg_control) fprintf(stderr, "Warning: can't open \"%s\".\n", first.c_str());
        fprintf(stderr, "Warning: can't find the initialization file spinit.\n");
      } else {
        // Prompting is off while spinit is read and is then restored to its earlier value.
        bool saved = cp_prompting;
        cp_prompting = false;
        source_command_file(found.c_str());
        cp_prompting = saved;
      }
    }
  }
  term_size_defaults();
}

// Parses options, decides between batch, interactive and server mode, initialises the front end,
// reads and joins the circuit input, and then either enters the command loop or runs one batch
// simulation. It never returns; every path exits.
int corvane_main(int argc, char** argv) {
  if (main_entered++) {
    fprintf(stderr, "main: Internal Error: jump to zero\n");
    main_fatal();
  }
  // Shared data (the start-up script) is found from where the program itself lies, also when
  // it was started through the search path.
  const std::string self = plat_self_exe_path();
  // Falls back to argv[0] when the platform cannot report the executable's path.
  init_environment_paths(self.empty() ? argv[0] : self.c_str());
  cp_cur_in = cp_def_in = stdin;
  cp_cur_out = cp_def_out = stdout;
  cp_cur_err = cp_def_err = stderr;
  FILE* circuit_stream = stdin;
  timer_stamp(&timer_startup);
  source_install_hooks();
  sim_init();
  cp_progname = "corvane";
  // Fixes the random seed at 1, so repeated runs draw the same numbers unless a script changes
  // rndseed.
  cp_set_num("rndseed", 1);
  sim_srand(1);
  rand_init_state();
  cp_set_bool("plexa_enabled", true);
  cp_set_bool("osdi_enabled", true);

  bool read_init = true;
  bool input_is_terminal = isatty(0);
  bool interactive_asked = false;
  bool log_wanted = false, soa_wanted = false, rawfile_given = false;
  std::string log_name, soa_name;
  // --soa-log has no short letter, so getopt_long returns 1 for it.
  static const option long_options[] = {
      {"define", required_argument, nullptr, 'D'}, {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'v'},      {"batch", no_argument, nullptr, 'b'},
      {"autorun", no_argument, nullptr, 'a'},      {"circuitfile", required_argument, nullptr, 'c'},
      {"interactive", no_argument, nullptr, 'i'},  {"no-spiceinit", no_argument, nullptr, 'n'},
      {"output", required_argument, nullptr, 'o'}, {"pipe", no_argument, nullptr, 'p'},
      {"completion", no_argument, nullptr, 'q'},   {"rawfile", required_argument, nullptr, 'r'},
      {"server", no_argument, nullptr, 's'},       {"terminal", required_argument, nullptr, 't'},
      {"soa-log", required_argument, nullptr, 1},  {nullptr, 0, nullptr, 0}};
  for (;;) {
    int c = getopt_long(argc, argv, "D:hvbac:ino:pqr:st:", long_options, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'D': {
        std::string d = optarg;
        size_t eq = d.find('=');
        // "-D foo" sets foo to true; "-D foo=3" sets foo to the string "3".
        if (eq == std::string::npos)
          cp_set_bool(d.c_str(), true);
        else
          cp_set_string(d.substr(0, eq).c_str(), d.substr(eq + 1).c_str());
        break;
      }
      case 'h':
        // -h and -v exit at once, so options after them are never processed.
        usage(cp_progname);
        normal_end(0);
      case 'v':
        com_version(nullptr);
        normal_end(0);
      case 'b':
        cp_set_bool("addcontrol", false);
        cp_set_bool("batchmode", true);
        ft_batch = true;
        break;
      case 'a':
        // Option order matters. "-b -a" ignores -a, while "-a -b" ends with addcontrol false
        // because -b clears it.
        if (!ft_batch) cp_set_bool("addcontrol", true);
        break;
      case 'c': {
        // The named file holds the circuit.
        FILE* f = fopen(optarg, "r");
        if (!f) {
          fprintf(stderr, "%s: %s\n", optarg, strerror(errno));
          main_fatal();
        }
        circuit_stream = f;
        // A circuit read from a file counts as non-terminal input, which later selects batch mode
        // unless -i is given.
        input_is_terminal = false;
        break;
      }
      case 'i':
        interactive_asked = true;
        break;
      case 'n':
        read_init = false;
        break;
      case 'o':
        setvbuf(stdout, nullptr, _IOLBF, 512);
        log_name = optarg;
        log_wanted = true;
        break;
      case 'p':
        // Pipe mode acts as an interactive terminal session, with stdout line-buffered so each
        // line reaches the other end.
        input_is_terminal = true;
        ft_pipe = true;
        setvbuf(stdout, nullptr, _IOLBF, 512);
        interactive_asked = true;
        break;
      case 'q':
        fprintf(stderr, "Warning: Command completion is not supported, 'q' is ignored\n");
        break;
      case 'r':
        cp_set_string("rawfile", optarg);
        rawfile_given = true;
        break;
      case 's':
        ft_server = true;
        break;
      case 't':
        cp_set_string("term", optarg);
        break;
      case 1:
        soa_name = optarg;
        soa_wanted = true;
        break;
      // getopt_long has already reported the unknown option; parsing goes on.
      case '?':
        break;
      default:
        printf("?? getopt returned character code 0%o ??\n", c);
        break;
    }
  }
  std::vector<std::string> files;
  for (int i = optind; i < argc; i++) files.emplace_back(argv[i]);

  // The banner goes to the original stdout. Then stdout is reopened on the log file and stderr is
  // duplicated onto it, so both streams end up in the log.
  if (log_wanted) {
    com_version(nullptr);
    if (ft_server)
      printf("\nServer mode\n\n");
    else if (ft_batch)
      printf("\nBatch mode\n\n");
    else
      printf("\nInteractive mode, better used without -o option\n\n");
    if (rawfile_given) printf("Simulation output goes to rawfile: %s\n", ft_rawfile_name);
    printf("Comments and warnings go to log-file: %s\n\n", log_name.c_str());
    fflush(stdout);
    if (!freopen(log_name.c_str(), "w", stdout)) {
      fprintf(stderr, "%s: %s\n", log_name.c_str(), strerror(errno));
      main_fatal();
    }
    dup2(fileno(stdout), fileno(stderr));
    setvbuf(stdout, nullptr, _IOLBF, 512);
  }
  FILE* soa_log = nullptr;
  if (soa_wanted) {
    printf("\nSOA warnings go to log-file: %s\n", soa_name.c_str());
    soa_log = fopen(soa_name.c_str(), "w");
    if (!soa_log) {
      fprintf(stderr, "%s: %s\n", soa_name.c_str(), strerror(errno));
      main_fatal();
    }
  }
  // -i together with -s runs as a batch server without start-up files. -i alone is interactive
  // unless -b was given. Without -i, non-terminal input or server mode forces batch.
  if (interactive_asked && ft_server) {
    ft_batch = true;
    cp_no_completion = !input_is_terminal;
    read_init = false;
  } else if (interactive_asked) {
    cp_no_completion = !input_is_terminal;
    if (!ft_batch) cp_set_bool("interactive", true);
  } else {
    if (!input_is_terminal || ft_server) ft_batch = true;
    cp_no_completion = false;
    if (ft_server) read_init = false;
    if (input_is_terminal && !ft_server && !ft_batch) cp_set_bool("interactive", true);
  }
  mem_check();
  ft_frontend_init();
  // Signal handlers are installed only after the mode is final, because they depend on ft_batch.
  install_signal_handlers(ft_batch);
  // The user start-up search uses the first circuit file's directory.
  if (read_init) read_user_init(files.empty() ? nullptr : files[0].c_str());
  // Only interactive sessions print the version, the graphics warning and the news file.
  if (!ft_batch) {
    com_version(nullptr);
    printf("Warning: no graphics interface!\n");
    if (news_file && *news_file) {
      char* n = cp_tilde_name(news_file);
      if (FILE* f = fopen(n, "r")) {
        char line[512];
        while (fgets(line, sizeof line, f)) fputs(line, stdout);
        fclose(f);
      }
      tfree(n);
    }
  }
  cp_prompting = false;
  if (ft_cvdebug) {
    printf("\nNote: corvane start command line:\n");
    for (int i = 0; i < argc; i++) printf(" %s", argv[i]);
    printf("\n\n");
  }
  bool deck_read = false;
  // Only a batch server reads its deck here, from stdin or the -c file.
  if (ft_server) {
    if (ft_batch) {
      deck_read = true;
      if (inp_source_deck(circuit_stream, false, nullptr, false) != 0) {
        fprintf(stderr, "    Simulation interrupted due to error!\n\n");
        if (ft_strict_errorhandling) main_fatal();
      }
    }
  } else {
    // The circuit files are joined into one temporary deck.
    FILE* tmp = tmpfile();
    if (!tmp) {
      fprintf(stderr, "Could not open a temporary file to save and use optional arguments.\n");
      main_fatal();
    }
    FILE* deck = tmp;
    bool error = false;
    std::string last_name;
    if (files.empty()) {
      // With no file arguments, stdin is copied only when it is not a terminal or when -c replaced
      // it.
      if (!input_is_terminal || circuit_stream != stdin) {
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, circuit_stream)) > 0) fwrite(buf, 1, n, tmp);
      }
    }
    for (size_t i = 0; i < files.size(); i++) {
      char* name = strip_outer_quotes(files[i].c_str());
      FILE* f = fopen(name, "rb");
      if (!f) {
        // Tries each name as given, then under CORVANE_INPUT_DIR, then along sourcepath.
        const char* indir = getenv("CORVANE_INPUT_DIR");
        if (indir && *indir) f = fopen((std::string(indir) + "/" + name).c_str(), "rb");
      }
      std::string found;
      if (!f && source_path_find(name, &found)) f = fopen(found.c_str(), "rb");
      if (!f) {
        // errno may be 0 when the sourcepath lookup failed, so ENOENT is reported in that case.
        fprintf(stderr, "%s: %s\n", name, strerror(errno ? errno : ENOENT));
        tfree(name);
        error = true;
        // The first missing file stops the joining. Batch mode then exits, while interactive mode
        // goes on with the files already copied.
        break;
      }
      last_name = name;
      if (i == 0) {
        char first[256] = "";
        // Checks only the first file, and compares its first 22 characters (the length of the
        // marker) without regard to case. A match makes that file the deck and drops the temporary
        // file; later files are not read.
        if (fgets(first, sizeof first, f) && strncasecmp(first, "*cv_script_with_params", 22) == 0) {
          fclose(tmp);
          tmp = nullptr;
          ft_script_argv = argv;
          // The reader recognises the script by its first line, so it reads it again.
          rewind(f);
          deck = f;
          tfree(name);
          break;
        }
        rewind(f);
      }
      char buf[512];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, f)) > 0) fwrite(buf, 1, n, tmp);
      fclose(f);
      tfree(name);
    }
    // The joined deck is rewound so the reader starts at its first line.
    if (deck == tmp) rewind(tmp);
    if (error && ft_batch) main_fatal();
    deck_read = true;
    inp_batch_deck_next = ft_batch && !ft_server;
    // last_name is the last file copied, or null when the deck came only from stdin.
    int r = inp_source_deck(deck, false, last_name.empty() ? nullptr : last_name.c_str(), false);
    if (r != 0) {
      fprintf(stderr, "    Simulation interrupted due to error!\n\n");
      // A deck error ends the program under strict error handling, or when output goes to a log
      // and the session is not interactive.
      if (ft_strict_errorhandling || (log_wanted && !cp_isset("interactive"))) main_fatal();
    }
    // Closes whichever stream was read, either the temporary deck or the script file.
    fclose(deck);
  }
  (void)deck_read;
  // Each return from the event loop is handled as quit, so the loop body runs again only if quit
  // does not exit.
  if (!ft_batch) {
    cp_prompting = true;
    cp_io_reset();
    for (;;) {
      cp_evloop(nullptr);
      // End of input ends the program as quit would.
      com_quit(nullptr);
    }
  }
  // Batch run.
  cp_prompting = false;
  // With no circuit work done in server mode, the run ends here with status 1.
  if (ft_server) {
    fprintf(stderr, "Error: no circuit loaded!\n");
    main_fatal();
  }
  // Defaults to 1. Only a sim_status of 0, as left by a simulation run from the .control section,
  // skips the batch run below.
  int sim_status = 1;
  cp_getvar("sim_status", CP_NUM, &sim_status, 0);
  // A simulation run from the deck's .control section is not repeated here.
  if (sim_status != 0 && ft_curckt && (rawfile_given || dotcards_have_output())) {
    ft_batch_rawfile = rawfile_given;
    bool failed = sim_batch_run(rawfile_given ? ft_rawfile_name : nullptr) != 0;
    // Deck output commands are run after the simulation, whether or not it failed.
    ft_cktcoms(rawfile_given);
    normal_end(failed ? 1 : 0);
  }
  if (sim_status != 0) {
    fprintf(stderr,
            "Error: incomplete or empty netlist\n       or no \".plot\", \".print\", or \".fourier\" lines in batch "
            "mode;\nno simulations run!\n");
    main_fatal();
  }
  printf("Note: Simulation executed from .control section \n");
  normal_end(0);
}
