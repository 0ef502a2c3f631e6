#pragma once
// The parameter preprocessor: .param lines, subcircuit parameters and brace expressions.
// Before subcircuit expansion every card is recorded and its brace groups become fixed-width
// placeholders (nupa_copy); after expansion the flat deck is walked once in order
// (nupa_eval_card), opening and closing one parameter scope per subcircuit instance and filling
// every placeholder with the value of its expression in the scope open at that card.

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "card.h"

enum class nupa_type : int { UNKNOWN = 0, SUBCKT, STRING, REAL };
const char* nupa_type_name(nupa_type t);

struct nupa_entry {
  nupa_type kind = nupa_type::UNKNOWN;
  std::string name;
  int level = 0;
  double value = 0.0;
  int line = 0;
  std::string sval;  // NUPA_STRING only
};

using nupa_scope = std::unordered_map<std::string, nupa_entry>;

struct nupa_dictionary {
  int srcline = -1;
  int oldline = 0;
  int errcount = 0;
  int depth = 0;
  std::vector<std::unique_ptr<nupa_scope>> scopes;  // one per depth, made on demand
  std::unique_ptr<nupa_scope> inst_params;          // entries of closed scopes as "inst.name"
  std::vector<std::string> inst_names;              // instance name of each open depth
  std::vector<std::string> lines;                   // lines as read, by line number
  std::vector<char> category;                       // line categories, by line number
  bool hs = false;
  int line_count = 0;
};

// Phases of nupa_phase.
enum : int { NUPA_START = 0, NUPA_STOP = 1 };
enum : int { NUPA_MODE_NEW = 0, NUPA_MODE_SUBCKT = 1 };

// Number of lines of the preprocessed deck (the deck reader sets it before expansion);
// the size of the line tables of a new dictionary.
extern int nupa_line_count;
// True in a batch run: parameter errors end the program at the stop instead of asking.
extern bool nupa_batch_mode;
// The current dictionary (nullptr when none).
extern nupa_dictionary* nupa_current;

void nupa_phase(int phase);
int nupa_register_subckt(const card* c);
std::string nupa_copy(card* c);
int nupa_eval_card(card* c);
void nupa_publish_instance_params();

// Counters of the current expansion.
struct nupa_counters {
  long copies = 0, evals = 0, placeholders = 0;
};
extern nupa_counters nupa_count;

int nupa_substitute(nupa_dictionary* d, const std::string& recorded, std::string& text);
bool nupa_enter_subckt(nupa_dictionary* d, const std::string& def_line, const std::string& inst_line,
                       std::string inst_name);
void nupa_leave_subckt(nupa_dictionary* d);
// 0, or 1 on an error.
int nupa_assign(nupa_dictionary* d, const char* text, int mode);
int nupa_define(nupa_dictionary* d, const std::string& name, int mode, nupa_type kind, double value, int line,
                const std::string* sval);
// The last word of TEXT as a subcircuit name: its definition line number, or 0.
int nupa_find_subckt(nupa_dictionary* d, const char* text);
// Looks NAME up, innermost scope first (nullptr: no scope has it).
const nupa_entry* nupa_find(const nupa_dictionary* d, const std::string& name);

void nupa_define_real(const char* name, double value);
double nupa_lookup_real(const char* name, int* found);
const char* nupa_lookup_string(const char* name);

// The parameter listing on the error stream / output (listing param).
void nupa_list_symbols();
// Keeps the current dictionary; returns its slot. The slot table grows as needed, so every
// kept dictionary gets a valid slot.
int nupa_keep_dictionary();
void nupa_select_dictionary(int slot);
void nupa_release_slot(int slot);
void nupa_drop_dictionary();

// Counted message with the netlist-line header on standard error; always reports an error.
int nupa_message(nupa_dictionary* d, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Character classes of parameter names.
inline bool nupa_is_letter(char c) {
  unsigned char u = (unsigned char)c;
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == '[' || u == ']' || u >= 128;
}
inline bool nupa_is_ident(char c) { return nupa_is_letter(c) || (c >= '0' && c <= '9'); }

// The numeric value of one expression [S, E). *ERR is set on an error (result 1.0).
double Formula(nupa_dictionary* d, const char* s, const char* e, bool* err);
// One binary operator of the evaluator.
double nupa_apply_operator(char op, double x, double y);
// The string value of a string expression, or false when TEXT is none.
bool nupa_string_expression(nupa_dictionary* d, const char* text, std::string* out);

// "% 23.15e  ": 25 characters.
std::string nupa_double_to_string(double x);

// The placeholder prefix and width.
constexpr const char* NUPA_PLACEHOLDER = "numparm__________";
constexpr size_t NUPA_PLACEHOLDER_WIDTH = 25;
