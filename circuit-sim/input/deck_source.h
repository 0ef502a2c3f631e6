#pragma once
// Deck sourcing: a netlist (file, circbyline lines, or the saved internal deck) becomes a loaded
// circuit. The steps that belong to the card parser, subcircuit expansion, the engine and the
// command interpreter are reached through deck_services hooks, so this layer builds and tests
// on its own; the front end installs the real operations.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "card.h"

// What the reader learnt about one deck: its number of lines as read, and the seconds spent
// reading it, expanding its subcircuits and parameters, and parsing it into a circuit.
struct deck_stats {
  int lines = 0;
  double load_time = 0.0;
  double prep_time = 0.0;
  double parse_time = 0.0;
};

struct deck_services {
  // Subcircuit expansion of the cards after the title; takes them and returns the new list, or
  // nullptr (the cards freed).
  card* (*expand_subcircuits)(card* after_title) = nullptr;
  // POLY controlled sources into code-model instances.
  card* (*translate_poly_sources)(card* deck) = nullptr;
  // Builds the circuit entry and engine circuit; 0 or 1 for an error card. Owns the deck.
  int (*dodeck)(card* deck, const std::string& title, const std::vector<std::string>& dot_commands,
                card* options, const char* file_name) = nullptr;
  // Used by the built-in inp_dodeck when dodeck is not installed: parses every card into
  // the engine circuit (errors go into the cards' error texts); false when no circuit was made.
  bool (*build_circuit)(card* deck) = nullptr;
  // Takes the deck and fills the new circuit entry (name, decks, options, dot commands...).
  void (*make_entry)(card* deck, const std::string& title, const std::vector<std::string>& dot_commands,
                     card* options, const char* file_name) = nullptr;
  // Runs one command line of the control language.
  void (*run_command)(const char* line) = nullptr;
  // The let command on "name=value"; false when it does not parse.
  bool (*let_command)(const char* text) = nullptr;
  // Makes the directory of the deck being sourced known to the command layer while the
  // pre-commands and the commands of the control section run (nullptr: back to none).
  void (*set_source_dir)(const char* dir) = nullptr;
  // listing param: prints the circuit's parameters (the parameter evaluator's listing).
  void (*list_parameters)() = nullptr;
  // Marks the channel to a controlling front end as failed (an error card was reported).
  void (*mark_ipc_error)() = nullptr;
  // The program arguments not yet consumed (for scripts whose title asks for them).
  std::vector<std::string> (*remaining_program_args)() = nullptr;
  // Keeps the statistics of the deck just handed to dodeck with the circuit it made.
  void (*store_deck_stats)(const deck_stats& stats) = nullptr;
  // .save cards of the current circuit.
  void (*apply_dot_saves)() = nullptr;
  // Standard normal and signed uniform deviates of the simulator's generators.
  double (*rand_gauss)() = nullptr;
  double (*rand_uniform_signed)() = nullptr;
  // Expression trees of the engine for the temperature alterations: parse (nullptr on a syntax
  // error), evaluate (0 on success), free.
  void* (*parse_expression)(const char* text) = nullptr;
  int (*evaluate_expression)(void* tree, double* value) = nullptr;
  void (*free_expression)(void* tree) = nullptr;
  // The alter and altermod commands on a word list; model_exists tells whether the circuit has
  // a model of that name.
  void (*alter)(const std::vector<std::string>& words) = nullptr;
  void (*altermod)(const std::vector<std::string>& words) = nullptr;
  bool (*model_exists)(const char* name) = nullptr;
  // The current circuit's internal deck (nullptr when none).
  card* (*current_internal_deck)() = nullptr;
};

extern deck_services deck_hooks;
// The hooks the input library fills itself (what deck_hooks starts with).
deck_services inp_default_deck_hooks();

// The process-wide internal deck (copy of the last circuit deck as read).
extern card* inp_internal_deck;
// Set by the program just before it sources the one deck of a batch run, and cleared by
// that call: when such a deck has no .control section nothing can run after it that reads
// the internal deck (reset, mc_source, alterparam), so no copy is kept.
extern bool inp_batch_deck_next;

// Sources a deck. FP may be null with IN_MEMORY (circbyline lines) or for mc_source / reset
// (no file, no in-memory: the internal deck). Returns 0, 1 when expansion fails, or the error of
// dodeck.
int inp_source_deck(FILE* fp, bool command_file, const char* file_name, bool in_memory);

// Copy of a deck as the internal deck keeps it: the title and every non-comment card outside
// .control ... .endc, renumbered 0, 1, 2 ...
card* copy_internal_deck(const card* deck);
card* copy_deck(const card* deck);

// The built-in hand-off of a prepared deck: builds the circuit through the hooks, reports the
// cards' errors and prints the processed netlist. Takes the deck and the options; 0 or 1 for an
// error card.
int inp_dodeck(card* deck, const std::string& title, const std::vector<std::string>& dot_commands, card* options,
               const char* file_name);
// One pending alteration of a parameter whose value depends on the circuit temperature.
struct temper_alter {
  std::string expression;          // the expression text
  void* tree = nullptr;            // its parse tree (deck_services::parse_expression)
  std::vector<std::string> words;  // the alter/altermod words: element, parameter, "=", value
  size_t value_word = 3;           // the word that receives the value
};
struct temper_alters {
  std::vector<temper_alter> instances, models;
  ~temper_alters();
};
// Takes every "name=expression" that uses temper out of the device and .model cards (the text is
// blanked) and records it as a pending alteration.
void inp_collect_temper_alters(card* deck, temper_alters* out);
// Parses the expressions of the pending alterations.
void inp_parse_temper_alters(temper_alters* alters);
// Evaluates every pending alteration and runs alter (altermod for models that exist).
void inp_apply_temper_alters(temper_alters* alters);

// The alterations collected by the last inp_source_deck; the front end moves them into the new
// circuit entry and re-applies them before every run.
extern std::unique_ptr<temper_alters> inp_pending_temper_alters;

// The walk over a new circuit entry's deck after the hand-off: the run of consecutive .param
// cards is cut out into *params ("Warning: Missing .end card!" when it ends the deck), .meas
// cards move to *meas (autostop is switched off when one of them uses max, min, avg, rms or
// integ). Both lists are in deck order and owned by the caller.
void inp_entry_card_walk(card* deck, card** params, card** meas);
// Prints the error texts of the cards; 1 when a card other than a .model card has one.
int inp_report_card_errors(const card* deck);
// True when every card after the title is a comment, a dot card or a linear element.
bool inp_deck_is_linear(const card* deck);

// Adds one line to the circbyline array; at an ".end" line the collected netlist is sourced.
void circbyline_add(const char* line, bool reset, bool last);

// The deck options seed=, seedinfo and cshunt=.
void inp_deck_options(card* options);
// Statistical functions agauss/gauss/aunif/unif/limit on B lines replaced by numbers.
void inp_replace_stat_functions(card* deck);

// With an option card holding "savecurrents": .save lines for the currents of every device
// (and ".save all" unless a save exists) added to DOT_COMMANDS.
void inp_savecurrents(card* deck, card* options, const std::vector<std::string>& commands,
                      std::vector<std::string>& dot_commands);

// Marks the saved deck for a re-load on the next mc_source-style sourcing.
extern bool inp_reset_reload_pending;

// The edit command: edits FILE (or, without one, the current circuit's deck in a temporary
// file) with the user's editor, sources it and offers to run it. The editor is started with
// an argument list, never through a shell, so a file name cannot run commands.
// ARGS are the command's arguments. Returns 0, or nonzero when nothing was sourced.
int inp_edit_command(const std::vector<std::string>& args);
// The editor program and its own arguments, from the variable "editor", $EDITOR or
// /usr/bin/vi, split at blanks.
std::vector<std::string> inp_editor_argv();
// Runs the editor on FILE; returns its exit status (-1 when it could not start).
int inp_run_editor(const std::string& file);
// The current circuit's file name (nullptr when none), for edit without arguments.
extern const char* (*inp_current_circuit_file)();

// The source command: one file is sourced as a deck (or as a command file for start-up files);
// several files are concatenated into a temporary file first. Returns 0 or 1.
int inp_source_command(const std::vector<std::string>& files);
// source with one file (start-up files, snapshots).
int source_one_file(const char* name);
// mc_source: sources the internal deck again.
int inp_mc_source();
// The reset re-load: the saved deck of a removed circuit becomes the internal deck and is
// sourced again.
int inp_reset_reload();
// remcirc: DECK (the removed circuit's internal deck, ownership passes) becomes the saved deck.
void keep_removed_deck(card* deck);
void free_saved_deck();
// True while the program runs as the data-analysis program only (command files only).
extern bool inp_pavlon_mode;

// The listing command on the current circuit's decks (nullptr: no circuit loaded).
struct listing_view {
  const char* name = nullptr;
  card* deck = nullptr;          // the parsed (expanded) deck
  card* deck_as_read = nullptr;  // the deck as read
  card* options = nullptr;
  card* further = nullptr;       // a further card list listed with the type expand
};
void inp_listing_command(const listing_view* circuit, const std::vector<std::string>& args);
// The alterparam command on the internal deck given (nullptr: none).
void inp_alterparam_command(bool circuit_loaded, card* internal_deck, const std::vector<std::string>& args);
