#pragma once
// Loaded circuits and the layer between the command front end and the engine: building the
// engine circuit of a deck, turning run and analysis commands into tasks, simulator options,
// the run commands themselves and the output cards of a deck after a batch run.

#include <cstdio>
#include <string>
#include <vector>

#include "deck_source.h"

struct card;
struct CKTcircuit;
struct TSKtask;
struct JOB;
struct IFsimulator;
struct inp_symtab;
struct inp_model_table;
struct wordlist;
struct variable;
struct debug_entry;

// The front end's record of one loaded circuit.
struct circinfo {
  std::string ci_name;
  std::string ci_filename;
  CKTcircuit* ci_circuit = nullptr;
  inp_symtab* ci_symbols = nullptr;
  inp_model_table* ci_models = nullptr;  // the reader's models of this circuit
  TSKtask* ci_defaultTask = nullptr;
  TSKtask* ci_curTask = nullptr;
  TSKtask* ci_runTask = nullptr;
  JOB* ci_defaultOpt = nullptr;
  JOB* ci_curOpt = nullptr;
  JOB* ci_useOpt = nullptr;
  bool ci_running = false;
  bool ci_hasRun = false;
  card* ci_deck = nullptr;     // the parsed deck
  card* ci_options = nullptr;  // its option cards
  card* ci_measCards = nullptr;
  std::vector<std::string> ci_dotcards;  // output cards in deck order
  std::string ci_lastAnalysis;
  variable* ci_vars = nullptr;
  debug_entry* ci_debuglist = nullptr;  // option variables of the circuit
  deck_stats ci_stats;                   // filled by the deck reader
  circinfo* ci_next = nullptr;
};

extern circinfo* ft_curckt;
extern circinfo* ft_circuitlist;
extern IFsimulator* ft_sim;
// Batch mode with a raw file named on the command line.
extern bool ft_batch_rawfile;

// Engine start-up with the front end's callback record, device and analysis registration, and
// the deck reader's services. Called once by the program entry.
void sim_init();

// Engine side of a deck: a new circuit of the current record; nullptr after a message.
CKTcircuit* if_inpdeck(card* deck, inp_symtab** symbols);
// 0 done, 1 paused, 2 error, 3 no job.
int if_run(CKTcircuit* ckt, const char* what, wordlist* words, inp_symtab* symbols);
// A simulator option offered by a shell-variable setting: 1 when the engine took it.
int if_option_set(const char* name, int kind, const void* value);
// Name of the analysis kind of a job ("TRAN", "AC"...).
const char* if_job_kind_name(const JOB* job);

int sim_command(const char* name, wordlist* words);
int sim_batch_run(const char* rawfile);
bool get_rawfile(FILE** fp, bool* binary);

// Output cards after a batch run; terse when a raw file was written. 0 or 1.
int ft_cktcoms(bool terse);
// Adds save requests for what the output cards need; true when a card asks for output.
bool dotcards_have_output();
// The .save cards of the current circuit as save requests.
void dotcards_save_cards();
// The vector-language name of one .print/.plot output word.
std::string dotcard_fix_name(const std::string& word);
