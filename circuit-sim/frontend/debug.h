#pragma once
// Stop conditions, traces, incremental plots and save requests of the current circuit.

#include <string>
#include <vector>

struct plot;
struct wordlist;

struct debug_entry {
  unsigned number = 0;
  int kind = 0;  // 1 trace, 2 trace all, 3 stop after, 4 stop when, 5 iplot, 6 iplot all, 7 save, 8 save all, 9 iplot closed
  std::string name, second;
  bool has_name = false, has_second = false;
  std::string analysis;
  int count = 0;
  unsigned comparison = 0;
  double left = 0, right = 0;
  unsigned graph = 0;
  debug_entry* chain = nullptr;
  debug_entry* next = nullptr;
};

struct save_request {
  std::string name, analysis;
  bool used = false;
};

// The current circuit's list (null when none).
debug_entry* debug_list_head();
void debug_list_free(debug_entry* list);
// 0: the run must stop after this point; 1: it goes on.
int ft_bpcheck(plot* pl, long long points);
// The save entries in list order.
std::vector<save_request> saves_collect();
// Save entries for the output cards of a deck.
void save_for_analysis(wordlist* words, const char* analysis);
// Prints the traced vectors of PL after a point.
void trace_update(plot* pl);
// The next trace output prints its heading again.
void trace_reset_header();

void com_stop(wordlist* words);
void com_trace(wordlist* words);
void com_save(wordlist* words);
void com_iplot(wordlist* words);
void com_step(wordlist* words);
void com_status(wordlist* words);
void com_delete(wordlist* words);
void com_where(wordlist* words);
