#pragma once
// The model table: every .model card's name with the device kind that implements it (chosen
// from its type word, level and version). A model is created in the circuit, and its card's
// parameters applied, only when the first device card names it. Size-binned models
// (base.1, base.2 ...) are indexed by their base name, so picking a bin never rescans.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "card.h"
#include "ifsim.h"
#include "inp_symtab.h"

struct inp_model {
  char* name = nullptr;     // interned in the string table
  int type = -1;            // device kind, -1 when unknown or not available
  inp_model* next = nullptr;
  card* model_card = nullptr;
  GENmodel* model = nullptr;  // created on first use
  std::string unavailable;    // what to report when this build lacks the card's device kind
};

struct inp_model_table {
  inp_model* list = nullptr;  // newest first
  std::unordered_map<std::string_view, inp_model*> index;
  std::unordered_map<std::string, std::vector<inp_model*>> bins;  // base name -> bins, newest first
};

// The reader's current model table (the current circuit's).
extern inp_model_table* inp_models;

// Reads one .model card into the table; returns an error text for the card (empty: none).
std::string inp_do_model_card(CKTcircuit* ckt, card* c, inp_symtab* tab);
int inp_add_model(char* name, int type, card* c);
// Null text on success with *ENTRY set; else the card's error text and *ENTRY null.
std::string inp_find_model(CKTcircuit* ckt, const char* name, inp_model** entry, inp_symtab* tab);
inp_model* inp_lookup_model(const char* name);
std::string inp_find_binned_model(CKTcircuit* ckt, const char* base, inp_model** entry, inp_symtab* tab,
                                  const char* rest);
bool inp_read_named_values(const char* text, const char* const* names, int count, double* values, bool* found);
int inp_parse_model_params(CKTcircuit* ckt, inp_model* entry, inp_symtab* tab);
std::string inp_get_level(const char* text, int* level);
void inp_get_version(const char* text, std::string* version);
// Frees the current table (and makes it empty).
void inp_free_models();
// Frees TABLE (a circuit's table; when it is the current one, the current becomes empty).
void inp_free_model_table(inp_model_table* table);
