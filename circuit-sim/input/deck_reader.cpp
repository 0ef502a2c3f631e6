/*
 * Runs one netlist through the line reader and then through a fixed chain of preprocessing passes,
 * each rewriting the card list in place, and returns the title card. Expanded decks, scripts and
 * command files are returned right after reading. A pass that rejects the deck frees it and the
 * scopes and returns null. Two debug dumps write the deck to text files.
 */
#include "deck_reader.h"

#include <cstring>
#include <string>
#include <vector>

#include "compat.h"
#include "frontend_services.h"
#include "line_cleanup.h"
#include "line_reader.h"
#include "preprocess.h"
#include "word_helpers.h"

// Set when inp_read_deck returns a fully processed deck or an expanded deck; left unchanged for
// scripts, empty input and rejected decks.
int inp_deck_card_count = 0;

namespace {

// Writes three views of DECK to debug-out.txt: without comments (with .model cards cut to 100
// characters), the same with file information, and complete. A summary of the longest line, the
// most '{' in one line and the card count goes to standard output.
void write_debug_file(const card* deck) {
  FILE* fd = std::fopen("debug-out.txt", "w");
  size_t max_len = 0;
  int max_braces = 0, count = 0;
  for (const card* c = deck; c; c = c->next) {
    ++count;
    max_len = std::max(max_len, c->line.size());
    int b = 0;
    for (char ch : c->line) b += ch == '{';
    max_braces = std::max(max_braces, b);
  }
  if (!fd) {
    fe_err("Warning: Cannot open file debug-out.txt for saving debug info\n");
    return;
  }
  std::fprintf(fd, "\n\n**************** uncommented deck without source file info **************\n\n");
  for (const card* c = deck; c; c = c->next) {
    if (c != deck && c->is_comment()) continue;
    if (ciprefix(".model", c->line)) std::fprintf(fd, "%6d  %.100s ...\n", (int)c->linenum, c->line.c_str());
    else std::fprintf(fd, "%6d  %s\n", (int)c->linenum, c->line.c_str());
  }
  std::fprintf(fd, "\n\n**************** uncommented deck **************\n\n");
  for (const card* c = deck; c; c = c->next) {
    if (c != deck && c->is_comment()) continue;
    std::fprintf(fd, "%6s  %6d  %6d  %s\n", c->source_file ? c->source_file : "", (int)c->file_linenum,
                 (int)c->linenum, c->line.c_str());
  }
  std::fprintf(fd, "\n\n****************** complete deck ***************\n\n");
  for (const card* c = deck; c; c = c->next)
    std::fprintf(fd, "%6s  %6d  %6d  %s\n", c->source_file ? c->source_file : "", (int)c->file_linenum,
                 (int)c->linenum, c->line.c_str());
  std::fclose(fd);
  fe_out("max line length %d, max subst. per line %d, number of lines %d\n", (int)max_len, max_braces, count);
}

}  // namespace

void inp_tprint(const card* deck) {
  // The counter makes each call write a new file: tprint-out0.txt, then tprint-out1.txt, and so
  // on.
  static int counter = 0;
  char name[64];
  std::snprintf(name, sizeof name, "tprint-out%d.txt", counter++);
  FILE* fd = std::fopen(name, "w");
  if (!fd) {
    fe_err("Warning: cannot open debug output file tprint-outxx.txt\n");
    return;
  }
  std::string stars(81, '*');
  auto block = [&]() { std::fprintf(fd, "\n%s\n%s\n%s\n\n", stars.c_str(), stars.c_str(), stars.c_str()); };
  for (const card* c = deck; c; c = c->next)
    if (!c->is_comment()) std::fprintf(fd, "%6d  %6d  %s\n", (int)c->file_linenum, (int)c->linenum, c->line.c_str());
  block();
  for (const card* c = deck; c; c = c->next)
    std::fprintf(fd, "%6d  %6d  %s\n", (int)c->file_linenum, (int)c->linenum, c->line.c_str());
  block();
  for (const card* c = deck; c; c = c->next)
    if (!c->is_comment()) std::fprintf(fd, "%s\n", c->line.c_str());
  std::fclose(fd);
}

card* inp_read_deck(FILE* fp, const char* dir, const char* file_name, bool comfile, bool intfile,
                    bool* expr_w_temper) {
  if (expr_w_temper) *expr_w_temper = false;
  fe_refresh_flags();
  // 1. library cache, dialects
  inp_library_cache_clear();
  inp_select_compat();
  // 2. lines, includes, libraries, .end, .title, comments, continuations
  unsigned next_linenum = 0;
  // next_linenum is the number for the next card; passes that add cards take their numbers from it
  // and advance it.
  card* deck = inp_read_lines(fp, 0, dir, file_name, comfile, intfile, &next_linenum);
  // 3.
  if (!deck) {
    // The library cache is cleared on each return path up to step 4, so no cached library outlives
    // this read.
    inp_library_cache_clear();
    return nullptr;
  }
  // A deck written by the runnable listing, which starts with this header, is returned as read,
  // with no preprocessing.
  if (ciprefix("* expanded deck of", deck->line)) {
    inp_deck_card_count = (int)card_count(deck);
    inp_library_cache_clear();
    return deck;
  }
  if (ciprefix("*cv_script", deck->line) || comfile) {
    inp_library_cache_clear();
    return deck;
  }
  // 4.
  inp_print_compat();
  inp_library_cache_clear();
  // 5.
  inp_check_utf8(deck);
  // 6.
  bool has_cards = deck->next && deck->next->next;
  if (has_cards) {
    fe_remove("probe_alli_given");
    for (card* c = deck->next; c; c = c->next) {
      if (ciprefix(".probe", c->line) && find_whole_word(c->line.c_str(), "alli")) {
        fe_set_bool("probe_alli_given", true);
        break;
      }
    }
    inp_check_lines(deck);
  } else {
    fe_err("\nWarning: Empty netlist!\n\n");
  }
  // 7. whole-deck dialect rewrites
  if (newcompat.lt && newcompat.a) inp_lt_rewrite_after(deck);
  if (newcompat.ps && newcompat.a) inp_ps_rewrite_after(deck);
  // 8.
  subckt_scope* root = inp_build_scopes(deck->next);
  // 9.
  inp_probe(deck->next);
  // 10.
  std::vector<std::string> subckt_names;
  inp_collect_subckt_params(subckt_names, deck->next);
  // 11.
  {
    // Squeezes blanks in every non-comment card except echo commands inside .control, so echo text
    // keeps its spacing.
    int control = 0;
    for (card* c = deck->next; c; c = c->next) {
      if (ciprefix(".control", c->line)) ++control;
      else if (ciprefix(".endc", c->line)) --control;
      if (c->is_comment()) continue;
      if (control > 0 && ciprefix("echo", c->line)) continue;
      inp_squeeze_blanks(c->line);
    }
  }
  // 12.
  if (inp_vdmos_fix(deck->next)) {
    // Both rejection exits free the root scope together with the deck.
    inp_free_scopes(root);
    card_free_list(deck);
    return nullptr;
  }
  // 13.
  if (!inp_if_seen) {
    // Unused subcircuits and model checks are skipped when any .if was seen, because .if blocks
    // are resolved only after expansion in inp_source_deck.
    inp_unused_subckt_drop(deck->next);
    inp_check_models(root, deck->next);
  }
  // 14.
  if (newcompat.lt || newcompat.ps) inp_remove_unsupported_model_params(deck->next);
  // 15.
  inp_split_subckt_params(deck->next);
  // 16.
  next_linenum = inp_param_line_split(deck->next, next_linenum);
  // 17.
  inp_macro_paren_param_fix(deck->next);
  // 18.
  inp_random_param_funcs(deck->next);
  // 19.
  inp_temper_param_funcs(deck->next);
  // 20.
  inp_func_pass_deck(deck->next);
  // 21.
  inp_brace_param_values(deck->next);
  // 22.
  inp_move_top_params(subckt_names, deck);
  // 23.
  inp_xcall_geometry(deck);
  // 24.
  inp_subckt_m(subckt_names, deck->next);
  subckt_names.clear();
  // 25.
  if (!fe_var_bool("no_auto_gnd")) inp_auto_gnd(deck->next);
  // 26.
  {
    int control = 0;
    for (card* c = deck->next; c; c = c->next) {
      if (ciprefix(".control", c->line)) ++control;
      else if (ciprefix(".endc", c->line)) --control;
      if (control > 0 || c->is_comment()) continue;
      // An E card that inp_multi_input_vcvs handles is not passed to inp_freq_response.
      if (c->line[0] == 'e' && inp_multi_input_vcvs(c, &next_linenum)) continue;
      if (c->line[0] == 'e' || c->line[0] == 'g') inp_freq_response(c, &next_linenum);
    }
  }
  // 27.
  if (fe_var_bool("addcontrol")) {
    inp_append_run_block(deck, &next_linenum);
    fe_remove("addcontrol");
  }
  // 28.
  if (!inp_gain_lists(deck)) {
    inp_free_scopes(root);
    card_free_list(deck);
    return nullptr;
  }
  // 29.
  if (newcompat.ps) inp_dc_temper_sweep(deck->next);
  // 30.
  if (!newcompat.s3) {
    // Behavioural rewrites run only without s3; *expr_w_temper reports whether any device
    // expression uses the temperature.
    inp_current_refs(deck);
    inp_behavioural_rewrite(deck->next);
    inp_bsource_prepare(deck->next);
    if (deck->next) {
      inp_if_parens(deck);
      int t = inp_temper_device_exprs(deck->next);
      if (expr_w_temper) *expr_w_temper = t != 0;
      inp_meas_exprs(deck);
    }
  }
  // 31.
  inp_option_rseries(deck);
  // 32.
  unsigned n = 1;
  // Final numbering: 1 for the title, then consecutive numbers; inp_deck_card_count becomes the
  // card count.
  for (card* c = deck; c; c = c->next) c->linenum = n++;
  inp_deck_card_count = (int)(n - 1);
  // 33.
  if (fe_flags.cvdebug) write_debug_file(deck);
  // 34.
  inp_free_scopes(root);
  // The scopes were freed just above, so every card's scope pointer is cleared to leave none
  // pointing into them.
  for (card* c = deck; c; c = c->next) c->scope = nullptr;
  return deck;
}
