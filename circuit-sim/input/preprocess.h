#pragma once
// The whole-deck preprocessing passes of the deck reader, in the order the reader runs them
// (see inp_read_deck). Each edits the card list in place: a card is deleted by turning it into
// a comment, replacement lines are inserted right after it, lines inside .control ... .endc
// are left alone.

#include <string>
#include <vector>

#include "card.h"

// ---- deck checks -------------------------------------------------------------------------
void inp_check_utf8(card* deck);
void inp_check_lines(card* deck);
extern bool inp_if_seen;  // a .if card was met since the program started

// ---- compatibility dialects ----------------------------------------------------------------
card* inp_ps_rewrite(card* first);
void inp_ps_rewrite_after(card* title);
card* inp_lt_rewrite(card* first);
void inp_lt_rewrite_after(card* title);
void inp_braces_to_parens(card* first);

// ---- subcircuit scopes and parameters ---------------------------------------------------
subckt_scope* inp_build_scopes(card* deck);
void inp_free_scopes(subckt_scope* root);
void inp_collect_subckt_params(std::vector<std::string>& names, card* deck);
card* inp_gather_subckt_params(std::vector<std::string>& names, card* subckt_card);

// ---- probes, models, subcircuits ------------------------------------------------------------
void inp_probe(card* deck);
int inp_vdmos_fix(card* deck);
void inp_unused_subckt_drop(card* deck);
void inp_check_models(subckt_scope* root, card* deck);

// ---- parameters and functions -------------------------------------------------------------
unsigned inp_param_line_split(card* deck, unsigned next_linenum);
void inp_macro_paren_param_fix(card* deck);
void inp_brace_param_values(card* deck);
void inp_temper_param_funcs(card* deck);
card* inp_func_pass(struct func_scope* outer, card* first);
void inp_func_pass_deck(card* deck);
void inp_param_order(card* params, card* anchor, card* region_start, card* region_end);
std::string call_parens_add(const std::string& text, const char* name);
// Records NAME for the per-depth reference rewrite and replaces CARD by ".func NAME() EXPR".
struct temper_param {
  std::string name;
  int depth = 0;
  int ordinal = 0;
};
void param_func_card(std::vector<temper_param>& recs, const std::string& name, const std::string& expr,
                     card* c, const int* counters, int depth);

// ---- subcircuit instances ----------------------------------------------------------------
void inp_xcall_geometry(card* deck);
void inp_subckt_m(std::vector<std::string>& names, card* deck);
int line_param_pairs(const char* text, std::vector<std::string>& names, std::vector<std::string>& values);

// ---- run-time expressions and behavioural rewrites ------------------------------------------
std::string expr_for_numparam(std::string& text);
void inp_bsource_prepare(card* deck);
int inp_temper_device_exprs(card* deck);
void inp_behavioural_rewrite(card* deck);
int inp_multi_input_vcvs(card* c, unsigned* next_linenum);
void inp_freq_response(card* c, unsigned* next_linenum);
card* inp_append_run_block(card* deck, unsigned* next_linenum);

// ---- the reader's own rewrites --------------------------------------------------------------
void inp_remove_unsupported_model_params(card* deck);
void inp_split_subckt_params(card* deck);
void inp_random_param_funcs(card* deck);
void inp_move_top_params(std::vector<std::string>& names, card* title);
void inp_auto_gnd(card* deck);
bool inp_gain_lists(card* deck);  // false: the deck is rejected
void inp_dc_temper_sweep(card* deck);
void inp_current_refs(card* deck);
void inp_if_parens(card* deck);
void inp_meas_exprs(card* deck);
void inp_option_rseries(card* deck);
