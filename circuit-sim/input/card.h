#pragma once
// The deck as the netlist input holds it: a singly linked list of cards, one per logical
// line, and the scope records that tie cards to the subcircuit definition they stand in.

#include <string>
#include <string_view>
#include <unordered_map>

struct subckt_scope;

struct card {
  unsigned linenum = 0;        // number of the card in the deck (title = 1 after reading)
  unsigned file_linenum = 0;   // physical line in its source file; 0 for inserted cards
  const char* source_file = nullptr;  // interned, never freed with the card
  std::string line;            // the card's text, no line end
  std::string error;           // error attached to the card (empty: none)
  card* next = nullptr;
  card* actual = nullptr;      // the cards this card was made from (subcircuit expansion)
  subckt_scope* scope = nullptr;
  float w = 0.0f, l = 0.0f, nf = 1.0f;  // instance geometry of X lines in hs/spe mode
  int incpslt = 0;             // read from a file included with .incpslt

  bool is_comment() const { return !line.empty() && line[0] == '*'; }
  void make_comment() {
    if (line.empty()) line.assign(1, '*');
    else line[0] = '*';
  }
};

struct model_ref {
  card* model_card = nullptr;
  std::string name;
  bool used = false;
  char letter = 'a';
  model_ref* next = nullptr;
};

struct subckt_def {
  std::string name;
  card* subckt_card = nullptr;
  subckt_def* next = nullptr;
};

struct subckt_scope {
  subckt_scope* parent = nullptr;
  subckt_def* defs = nullptr;     // newest first
  model_ref* models = nullptr;    // newest first
  // Definitions by name: the first (effective) definition of each name in this scope.
  std::unordered_map<std::string, subckt_def*> def_index;
};

// A new stand-alone card.
card* card_new(std::string text, unsigned linenum, unsigned file_linenum, const char* source_file);
// Frees one card (its text, error and actual list), not the cards after it.
void card_free(card* c);
// Frees a card and every card after it.
void card_free_list(card* c);
// A new card linked directly after C (when given), taking C's scope.
card* card_insert_after(card* c, std::string text, unsigned linenum, unsigned file_linenum,
                        const char* source_file);
// Unlinks and frees the card after PREV; returns PREV's new next card.
card* card_delete_after(card* prev);
// Last card of a list.
card* card_last(card* c);
size_t card_count(const card* c);

// Interns a file name for source_file: equal names share one string that lives until the
// program ends.
const char* inp_intern_file_name(std::string_view name);
