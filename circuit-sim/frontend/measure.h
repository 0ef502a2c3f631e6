#pragma once
// Measurements: the meas command and the .meas cards of a circuit evaluated after a run.

#include <string>
#include <vector>

struct wordlist;

// Evaluates the current circuit's .meas cards of the analysis kind AN ("TRAN", "AC", "DC",
// "SP"...). CHECK_ONLY: only tells whether every card could be measured. True when all were.
bool measure_after_run(const char* an, bool check_only);
// True when the current circuit has .meas cards of the analysis kind AN (any case).
bool measure_cards_for(const char* an);
// Starts a run: its first measured analysis writes the results file afresh.
void measure_begin_run();
// One measurement from its words (analysis, name, kind, ...); on success *RESULT holds the
// value. Returns 0, or 1 after a message.
int measure_words(const std::vector<std::string>& words, double* result, std::string* name);
void com_meas(wordlist* words);
// Save requests for the vectors a .meas card uses; true when it added any.
bool meas_save_vectors(const std::string& card_text);
