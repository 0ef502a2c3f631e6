// Loaded circuits and the simulator interface: the deck hand-off that builds the engine
// circuit, tasks for run and analysis commands, and the run commands.
#include "simctl.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "alloc.h"
#include "analysis.h"
#include "card.h"
#include "cktdefs.h"
#include "commands.h"
#include "deck_source.h"
#include "dvec.h"
#include "devices.h"
#include "frontend_services.h"
#include "ftstate.h"
#include "inp_core.h"
#include "inp_reader.h"
#include "inp_symtab.h"
#include "lexer.h"
#include "measure.h"
#include "model_table.h"
#include "numparam.h"
#include "outif.h"
#include "params.h"
#include "debug.h"
#include "streams.h"
#include "subckt_expand.h"
#include "tskdefs.h"
#include "variables.h"
#include "wordlist.h"

// ft_curckt is the circuit commands act on, and ft_circuitlist is a list linked by ci_next with
// the newest circuit first. ft_sim is filled by ENGinit in sim_init.
circinfo* ft_curckt = nullptr;
circinfo* ft_circuitlist = nullptr;
IFsimulator* ft_sim = nullptr;
bool ft_batch_rawfile = false;

void sim_install_engine_hooks();

namespace {

// The file the current run writes results to: stdout when the run was given an empty name, and
// null when no raw file is in use. It is reached through get_rawfile.
FILE* rawfile_fp = nullptr;
bool rawfile_binary = true;
// The raw file name of the last run, so that resume can append to it; an empty name means nothing
// to reopen.
std::string last_rawfile;

// The input layer's message is preferred, with the engine's error text as fallback. Trailing
// newlines are stripped so the report ends with exactly one.
void report_sim_error(const char* label, int code) {
  std::string text = inp_error_message(code);
  if (text.empty()) text = errorCodeText(code);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  err_printf("%s: %s\n", label, text.c_str());
}

// Negative when no analysis named "options" is registered; callers then create no options
// analysis.
int options_index() { return inp_analysis_lookup("options"); }

// Closes the raw file of a run; a write that failed (a full disk) is reported and remembered
// for the exit status. A run that wrote nothing leaves no file behind; only a regular file
// is removed, never a device such as /dev/null named as the raw file.
bool close_rawfile(FILE* fp, const std::string& name) {
  struct stat st {};
  // Checked before fclose, while the stream is still open; ftell also counts output still in the
  // buffer.
  bool remove_empty = fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode) && ftell(fp) <= 0;
  // Cleared so the flush error code can be told apart from an old one; EIO stands in when no code
  // was set.
  errno = 0;
  bool ok = fflush(fp) == 0 && !ferror(fp);
  int saved = errno;
  // A close error is recorded only when the flush succeeded, so the first failure is the one
  // reported.
  if (fclose(fp) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    err_printf("Error: writing the raw file %s failed: %s\n", name.c_str(), strerror(saved ? saved : EIO));
    ft_output_failed = true;
  }
  if (ok && remove_empty) unlink(name.c_str());
  return ok;
}

int fe_dodeck(card* deck, const std::string& title, const std::vector<std::string>& dot_commands, card* options,
              const char* file_name) {
  // The new circuit is put at the head of the list and made current before if_inpdeck runs,
  // because if_inpdeck stores the default task through ft_curckt.
  auto* ci = new circinfo;
  ci->ci_name = title;
  if (file_name) ci->ci_filename = file_name;
  ci->ci_next = ft_circuitlist;
  ft_circuitlist = ci;
  ft_curckt = ci;
  ci->ci_dotcards = dot_commands;
  card* params = nullptr;
  card* meas = nullptr;
  // Parameter cards found by the walk are freed at once, while measurement cards are kept on the
  // circuit for later .meas handling.
  inp_entry_card_walk(deck, &params, &meas);
  card_free_list(params);
  ci->ci_measCards = meas;
  // Card errors are cleared first so inp_report_card_errors reports only what this build found.
  for (card* c = deck; c; c = c->next) c->error.clear();
  ci->ci_circuit = if_inpdeck(deck, &ci->ci_symbols);
  // An optran command given before any circuit existed takes effect in this one.
  if (ci->ci_circuit) com_optran(ci->ci_defaultTask, nullptr);
  // Option cards become settings of the circuit; those the engine knows go to its options.
  if (ci->ci_circuit)
    for (card* o = options; o; o = o->next) {
      // The card's first word is skipped, and the rest goes to com_option as if typed.
      const char* rest = o->line.c_str();
      while (*rest && !isspace((unsigned char)*rest)) rest++;
      wordlist* w = cp_split_line(rest);
      if (w) com_option(w);
      wordlist_free(w);
    }
  int result = inp_report_card_errors(deck);
  if (!fe_var_bool("brief") && !ft_batch) {
    out_printf("\nProcessed Netlist\n=================\n");
    for (const card* c = deck; c; c = c->next) out_printf("%s\n", c->line.c_str());
    out_printf("\n");
  }
  // From here the circuit owns the deck and option cards, and free_circuit releases them.
  ci->ci_deck = deck;
  ci->ci_options = options;
  return result;
}

card* expand(card* after_title) { return inp_expand_subckts(after_title); }

// Tasks are deleted before the circuit. The current task is deleted only when it differs from the
// default, so the same task is never deleted twice.
void free_circuit(circinfo* ci) {
  if (!ci) return;
  if (ft_sim && ci->ci_circuit) {
    if (ci->ci_curTask && ci->ci_curTask != ci->ci_defaultTask) ft_sim->deleteTask(ci->ci_circuit, ci->ci_curTask);
    if (ci->ci_defaultTask) ft_sim->deleteTask(ci->ci_circuit, ci->ci_defaultTask);
    ft_sim->deleteCircuit(ci->ci_circuit);
  }
  // The global symbol table pointer is dropped if it points at this circuit's table, which is
  // freed below.
  if (inp_current_tables == ci->ci_symbols) inp_current_tables = nullptr;
  inp_free_model_table(ci->ci_models);
  if (ci->ci_symbols) inp_symtab_free(ci->ci_symbols);
  card_free_list(ci->ci_deck);
  card_free_list(ci->ci_options);
  card_free_list(ci->ci_measCards);
  debug_list_free(ci->ci_debuglist);
  while (ci->ci_vars) {
    // Each variable is detached from its successor before var_free_one, so each call is handed a
    // single variable.
    variable* n = ci->ci_vars->var_next;
    ci->ci_vars->var_next = nullptr;
    var_free_one(ci->ci_vars);
    ci->ci_vars = n;
  }
  delete ci;
}

// "binary" or "ascii" in the filetype variable decides, and any other value warns and uses ASCII.
// Without the variable, SPICE_ASCIIRAWFILE set to a nonzero number selects ASCII. The result goes
// to *BINARY; the return value is always null.
const char* file_type_binary(bool* binary) {
  char ft[513] = "";
  if (cp_getvar("filetype", CP_STRING, ft, sizeof ft)) {
    if (strcmp(ft, "binary") == 0)
      *binary = true;
    else if (strcmp(ft, "ascii") == 0)
      *binary = false;
    else {
      err_printf("Warning: strange file type \"%s\" (using \"ascii\")\n", ft);
      *binary = false;
    }
  } else {
    const char* e = getenv("SPICE_ASCIIRAWFILE");
    *binary = !(e && atoi(e) != 0);
  }
  return nullptr;
}

}  // namespace

// Devices are registered before ENGinit and analyses after it, and then the hooks are installed.
// Through those hooks the deck reader reaches fe_dodeck, the .save handling and subcircuit
// expansion.
void sim_init() {
  DEVregisterBasicDevices();
  ENGinit(out_frontend_record(), &ft_sim);
  ANALregisterAll();
  inp_simulator = ft_sim;
  sim_install_engine_hooks();
  deck_hooks.dodeck = fe_dodeck;
  deck_hooks.apply_dot_saves = dotcards_save_cards;
  deck_hooks.expand_subcircuits = expand;
  deck_hooks.store_deck_stats = [](const deck_stats& stats) {
    if (ft_curckt) ft_curckt->ci_stats = stats;
  };
  fe_param_vector = if_param_vector;
  fe_circuit_loaded = []() { return ft_curckt != nullptr; };
  fe_circuit_vars = []() -> variable** { return ft_curckt ? &ft_curckt->ci_vars : nullptr; };
  // The circuit argument is ignored; options always go to the current circuit's default options
  // analysis.
  fe_if_option = [](void* circuit, const char* name, int kind, const void* value) -> int {
    (void)circuit;
    return if_option_set(name, kind, value);
  };
}

// Works on ft_curckt, which fe_dodeck has already made current. The symbol table is sized at the
// card count plus 16 and becomes the global current table. Null is returned only when the engine
// cannot create a circuit. Later failures return the circuit without a default task, models or
// devices.
CKTcircuit* if_inpdeck(card* deck, inp_symtab** symbols) {
  circinfo* ci = ft_curckt;
  inp_symtab* tab = inp_symtab_new(ft_sim, (int)card_count(deck) + 16);
  *symbols = tab;
  inp_current_tables = tab;
  // Each circuit has its own models: those of another circuit name its cards and strings.
  inp_models = nullptr;
  CKTcircuit* ckt = nullptr;
  int err = ft_sim->newCircuit(&ckt);
  if (err) {
    report_sim_error("CKTinit", err);
    return nullptr;
  }
  IFuid name = nullptr;
  err = inp_new_uid(ckt, &name, nullptr, const_cast<char*>("default"), UID_TASK, nullptr);
  if (err) {
    report_sim_error("newUid", err);
    return ckt;
  }
  err = ft_sim->newTask(ckt, &ci->ci_defaultTask, name, nullptr);
  if (err) {
    report_sim_error("newTask", err);
    return ckt;
  }
  int opt = options_index();
  if (opt >= 0) {
    IFuid oname = nullptr;
    inp_new_uid(ckt, &oname, nullptr, const_cast<char*>("options"), UID_ANALYSIS, nullptr);
    err = ft_sim->newAnalysis(ckt, opt, oname, &ci->ci_defaultOpt, ci->ci_defaultTask);
    // A failed options analysis is reported but does not stop the build; ci_defaultOpt then stays
    // as the engine left it.
    if (err) report_sim_error("createOptions", err);
  }
  ci->ci_useOpt = ci->ci_defaultOpt;
  ci->ci_runTask = ci->ci_defaultTask;
  // The first card is the title and is not parsed.
  card* first = deck ? deck->next : nullptr;
  // Models are read before devices so device cards can refer to them, and initial conditions come
  // last.
  inp_pass_models(ckt, first, tab);
  ci->ci_models = inp_models;
  inp_pass_devices(ckt, first, tab, ci->ci_defaultTask);
  inp_pass_initial_conditions(ckt, first, tab, ci->ci_defaultTask, ft_sim->nodeParms, ft_sim->numNodeParms);
  // Stored again so ci_models holds inp_models as it stands after every pass.
  ci->ci_models = inp_models;
  return ckt;
}

const char* if_job_kind_name(const JOB* job) {
  // Returns an empty string for a null job, no engine, or a job type outside the engine's
  // analyses.
  if (!job || !ft_sim || job->JOBtype < 0 || job->JOBtype >= ft_sim->numAnalyses) return "";
  return ft_sim->analyses[job->JOBtype]->name;
}

// Returns 1 when the default options analysis has a settable parameter of that name and the value
// kind fits; a failed engine set is reported but still returns 1. Returns 0 with no circuit, no
// options analysis, no such keyword, or a kind that does not fit. Flags are set to 1 whatever the
// value. A real given for an integer is truncated, so 2.7 becomes 2.
int if_option_set(const char* name, int kind, const void* value) {
  circinfo* ci = ft_curckt;
  if (!ci || !ci->ci_circuit || !ci->ci_defaultOpt) return 0;
  int opt = options_index();
  if (opt < 0) return 0;
  const SPICEanalysis* an = ft_sim->analyses[opt];
  for (int i = 0; i < an->numParms; i++) {
    const IFparm& p = an->analysisParms[i];
    if (strcasecmp(p.keyword, name) != 0 || !(p.dataType & IF_SET)) continue;
    IFvalue v{};
    int t = p.dataType & IF_VARTYPES;
    switch (t) {
      case IF_FLAG:
        v.iValue = 1;
        break;
      case IF_INTEGER:
        if (kind == CP_NUM) v.iValue = *static_cast<const int*>(value);
        else if (kind == CP_REAL) v.iValue = (int)*static_cast<const double*>(value);
        else return 0;
        break;
      case IF_REAL:
        if (kind == CP_NUM) v.rValue = *static_cast<const int*>(value);
        else if (kind == CP_REAL) v.rValue = *static_cast<const double*>(value);
        else return 0;
        break;
      case IF_STRING:
        if (kind != CP_STRING) return 0;
        v.sValue = copy_string(static_cast<const char*>(value));
        break;
      default:
        return 0;
    }
    int err = ft_sim->setAnalysisParm(ci->ci_circuit, ci->ci_defaultOpt, p.id, &v, nullptr);
    if (err) report_sim_error("setAnalysisParm", err);
    return 1;
  }
  return 0;
}

// Returns 0 on success, 1 when the engine reports -1 (interrupted), 2 on an error, and 3 when run
// finds no analysis outside batch mode. An analysis command turns its words into a card, so "tran
// 1n 10n" becomes ".tran 1n 10n". That card is parsed into a fresh task named "special", which
// replaces any earlier one.
int if_run(CKTcircuit* ckt, const char* what, wordlist* words, inp_symtab* symbols) {
  circinfo* ci = ft_curckt;
  inp_current_tables = symbols;
  bool analysis = strcmp(what, "run") != 0 && strcmp(what, "resume") != 0;
  if (analysis) {
    char* joined = wordlist_join(words);
    std::string text = std::string(".") + (joined ? joined : "");
    tfree(joined);
    // Device and node names are case-insensitive: the deck reader folds the analysis cards
    // of a deck, and a typed analysis command is folded the same way.
    for (char& ch : text) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    if (ci->ci_curTask) {
      if (ci->ci_curTask == ci->ci_defaultTask)
        out_printf("Oh dear...something bad has happened to the options.\n");
      int err = ft_sim->deleteTask(ckt, ci->ci_curTask);
      ci->ci_curTask = nullptr;
      ci->ci_curOpt = nullptr;
      if (err) {
        report_sim_error("deleteTask", err);
        return 2;
      }
    }
    IFuid name = nullptr;
    int err = inp_new_uid(ckt, &name, nullptr, const_cast<char*>("special"), UID_TASK, nullptr);
    if (err) {
      report_sim_error("newUid", err);
      return 2;
    }
    // The new task gets its own options analysis below, which is deleted together with it on the
    // next analysis command.
    err = ft_sim->newTask(ckt, &ci->ci_curTask, name, &ci->ci_defaultTask);
    if (err) {
      report_sim_error("newTask", err);
      return 2;
    }
    int opt = options_index();
    if (opt >= 0) {
      IFuid oname = nullptr;
      inp_new_uid(ckt, &oname, nullptr, const_cast<char*>("options"), UID_ANALYSIS, nullptr);
      err = ft_sim->newAnalysis(ckt, opt, oname, &ci->ci_curOpt, ci->ci_curTask);
      if (err) {
        report_sim_error("createOptions", err);
        return 2;
      }
      ci->ci_useOpt = ci->ci_curOpt;
    }
    ci->ci_runTask = ci->ci_curTask;
    card* c = card_new(text, 0, 0, nullptr);
    inp_pass_devices(ckt, c, symbols, ci->ci_curTask);
    // A card the device pass rejected stops the command before anything runs.
    if (!c->error.empty()) {
      err_printf("Error: %sin   %s\n\n", c->error.c_str(), c->line.c_str());
      card_free_list(c);
      return 2;
    }
    card_free_list(c);
  } else if (strcmp(what, "run") == 0) {
    ci->ci_runTask = ci->ci_defaultTask;
    ci->ci_useOpt = ci->ci_defaultOpt;
    if (!ci->ci_defaultTask || !ci->ci_defaultTask->jobs) {
      // In batch mode a deck without analyses still goes on to doAnalyses.
      if (!ft_batch) {
        err_printf("Warning: No job (tran, ac, op etc.) defined:\n");
        return 3;
      }
    }
  }
  int err;
  // resume calls doAnalyses with 0 on the task last run, and every other command calls it with 1.
  if (strcmp(what, "resume") == 0) {
    err = ft_sim->doAnalyses(ckt, 0, ci->ci_runTask);
  } else {
    // Before the analyses run, the default options are in use again, also after an analysis
    // command set ci_curOpt above.
    ci->ci_useOpt = ci->ci_defaultOpt;
    err = ft_sim->doAnalyses(ckt, 1, ci->ci_runTask);
  }
  if (err) {
    if (err == -1) return 1;
    report_sim_error("doAnalyses", err);
    return 2;
  }
  return 0;
}

bool get_rawfile(FILE** fp, bool* binary) {
  // False when the current command opened no raw file; true with stdout when run was given an
  // empty name.
  if (!rawfile_fp) return false;
  *fp = rawfile_fp;
  *binary = rawfile_binary;
  return true;
}

// For an analysis command, or run without arguments, the command name and its words are joined
// into a new list for if_run. For run with a file name, the words are passed unchanged, and if_run
// ignores them for run. Every early return frees that list.
int sim_command(const char* name, wordlist* words) {
  wordlist* job = nullptr;
  bool is_run = strcmp(name, "run") == 0;
  if (!is_run || !words) job = wordlist_cons(copy_string(name), wordlist_copy(words));
  bool binary = true;
  file_type_binary(&binary);
  if (!ft_curckt) {
    err_printf("Error: there aren't any circuits loaded.\n");
    wordlist_free(job);
    return 1;
  }
  if (!ft_curckt->ci_circuit) {
    err_printf("Error: circuit not parsed.\n");
    wordlist_free(job);
    return 1;
  }
  // Only the current circuit may stay resumable; others are marked not running with a warning.
  for (circinfo* c = ft_circuitlist; c; c = c->ci_next)
    if (c != ft_curckt && c->ci_running) {
      err_printf("Warning: losing old state for circuit '%s'\n", c->ci_name.c_str());
      c->ci_running = false;
    }
  ft_sim_running = 1;
  ft_interrupted = 0;
  std::string raw_name;
  // Without a raw file the remembered name is cleared, so a later resume appends nowhere.
  if (!is_run || !words) {
    rawfile_fp = nullptr;
    last_rawfile.clear();
  } else {
    raw_name = words->wl_word;
    if (!raw_name.empty()) {
      rawfile_fp = fopen(raw_name.c_str(), binary ? "wb" : "w");
      if (!rawfile_fp) {
        err_printf("%s: %s\n", raw_name.c_str(), strerror(errno));
        ft_sim_running = 0;
        wordlist_free(job);
        return 1;
      }
      out_printf("%s raw file \"%s\"\n", binary ? "binary" : "ASCII", raw_name.c_str());
    } else {
      rawfile_fp = stdout;
    }
    rawfile_binary = binary;
    last_rawfile = raw_name;
  }
  ft_curckt->ci_running = true;
  measure_begin_run();
  cp_set_num("sim_status", 0);
  int r = if_run(ft_curckt->ci_circuit, name, job ? job : words, ft_curckt->ci_symbols);
  int result;
  // An interrupt leaves ci_running set and returns 0, so resume can continue the run. Abort and
  // not-started set sim_status to 1.
  switch (r) {
    case 1:
      err_printf("%s simulation interrupted\n", name);
      result = 0;
      break;
    case 2:
      err_printf("%s simulation(s) aborted\n", name);
      ft_curckt->ci_running = false;
      cp_set_num("sim_status", 1);
      result = 1;
      break;
    case 3:
      err_printf("%s simulation not started\n", name);
      ft_curckt->ci_running = false;
      cp_set_num("sim_status", 1);
      result = 1;
      break;
    default:
      ft_curckt->ci_running = false;
      result = r;
      break;
  }
  // A failed write or close of the raw file turns a success into 1; stdout is never closed.
  if (rawfile_fp && rawfile_fp != stdout && !close_rawfile(rawfile_fp, raw_name)) result = 1;
  rawfile_fp = nullptr;
  ft_sim_running = 0;
  ft_curckt->ci_hasRun = true;
  wordlist_free(job);
  // Each analysis measured its .meas cards when its plot closed; a batch run into a raw file
  // kept no vectors to measure, which is said once here.
  if (result == 0 && ft_batch && ft_batch_rawfile && ft_curckt->ci_measCards)
    measure_after_run(ft_curckt->ci_lastAnalysis.c_str(), false);
  return result;
}

// A null name is a plain run; otherwise a one-word list on the stack carries the file name.
int sim_batch_run(const char* rawfile) {
  if (!rawfile) return sim_command("run", nullptr);
  wordlist w{};
  w.wl_word = const_cast<char*>(rawfile);
  return sim_command("run", &w);
}

// ---- command handlers ----------------------------------------------------------------------

void com_analysis(wordlist* words) { sim_command(cp_current_command, words); }

void com_run(wordlist* words) { sim_command("run", words); }

void com_optran_command(wordlist* words) {
  com_optran(ft_curckt && ft_curckt->ci_circuit ? ft_curckt->ci_defaultTask : nullptr, words);
}

void com_resume(wordlist*) {
  if (!ft_curckt) {
    err_printf("Error: there aren't any circuits loaded.\n");
    return;
  }
  if (!ft_curckt->ci_circuit) {
    err_printf("Error: circuit not parsed.\n");
    return;
  }
  // A circuit that is not running is started from the beginning instead.
  if (!ft_curckt->ci_running) {
    err_printf("Note: run starting\n");
    sim_command("run", nullptr);
    return;
  }
  ft_sim_running = 1;
  trace_reset_header();
  bool reopened = false;
  // The previous run's raw file is reopened for appending, so resumed output follows the earlier
  // data. A close failure here is only recorded through close_rawfile, not returned.
  if (!last_rawfile.empty()) {
    bool binary = true;
    file_type_binary(&binary);
    rawfile_fp = fopen(last_rawfile.c_str(), binary ? "ab" : "a");
    if (!rawfile_fp) {
      err_printf("%s: %s\n", last_rawfile.c_str(), strerror(errno));
      ft_sim_running = 0;
      return;
    }
    rawfile_binary = binary;
    reopened = true;
  } else {
    rawfile_fp = nullptr;
  }
  int r = if_run(ft_curckt->ci_circuit, "resume", nullptr, ft_curckt->ci_symbols);
  if (reopened) {
    close_rawfile(rawfile_fp, last_rawfile);
    rawfile_fp = nullptr;
  }
  // After an interrupt the circuit stays running; any other outcome ends it.
  if (r == 1) {
    err_printf("simulation interrupted\n");
  } else if (r == 2) {
    err_printf("simulation aborted\n");
    ft_curckt->ci_running = false;
  } else {
    ft_curckt->ci_running = false;
  }
  ft_sim_running = 0;
}

// Without arguments, lists the circuits numbered from 1 in list order, newest first. A number N
// selects the Nth circuit and makes its symbol table and models current. The unsigned comparison
// rejects negative numbers and numbers above the count. For example, -1 becomes a huge value and
// is refused, while 0 passes and selects the first circuit.
void com_setcirc(wordlist* words) {
  if (!ft_circuitlist) {
    err_printf("Error: there aren't any circuits loaded.\n");
    return;
  }
  if (!words) {
    out_printf("List of circuits loaded:\n\n");
    int i = 1;
    for (circinfo* c = ft_circuitlist; c; c = c->ci_next, i++)
      out_printf("%s\t%d\t%s\n", c == ft_curckt ? "Current" : "", i, c->ci_name.c_str());
    return;
  }
  int n = 0, count = 0;
  for (circinfo* c = ft_circuitlist; c; c = c->ci_next) count++;
  if (sscanf(words->wl_word, " %d ", &n) != 1 || (unsigned)n > (unsigned)count) {
    err_printf("Warning: no such circuit \"%s\"\n", words->wl_word);
    return;
  }
  circinfo* c = ft_circuitlist;
  for (int i = 1; i < n && c; i++) c = c->ci_next;
  out_printf("\t%s\n", c->ci_name.c_str());
  ft_curckt = c;
  inp_current_tables = c->ci_symbols;
  inp_models = c->ci_models;
}

namespace {
// The current circuit is unlinked and the list head becomes current. The global tables are
// switched before free_circuit, so they never point at the freed circuit. A circuit not found in
// the list is not freed.
void remove_current() {
  circinfo* ci = ft_curckt;
  circinfo** link = &ft_circuitlist;
  while (*link && *link != ci) link = &(*link)->ci_next;
  bool found = *link != nullptr;
  if (found) *link = ci->ci_next;
  ft_curckt = ft_circuitlist;
  inp_current_tables = ft_curckt ? ft_curckt->ci_symbols : nullptr;
  inp_models = ft_curckt ? ft_curckt->ci_models : nullptr;
  if (found) free_circuit(ci);
}
}  // namespace

void com_remcirc(wordlist*) {
  if (!ft_curckt) {
    err_printf("Warning: there is no circuit loaded.\n    Command 'remcirc' is ignored.\n");
    return;
  }
  remove_current();
}

void com_reset(wordlist*) {
  if (!ft_curckt) {
    err_printf("Warning: there is no circuit loaded.\n    Command 'reset' is ignored.\n");
    return;
  }
  // The deck is copied first, because removing the circuit frees ci_deck.
  card* saved = copy_internal_deck(ft_curckt->ci_deck);
  remove_current();
  keep_removed_deck(saved);
  inp_reset_reload();
}
