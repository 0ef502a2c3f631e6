/*
 * Sources a netlist or a script. inp_source_deck reads a deck, or copies the internal deck for
 * mc_source and reset. It pulls option, control and dot-command cards out, expands subcircuits,
 * and resolves statistical functions, .if blocks, .csparam and .temp, then hands the deck to
 * dodeck. Front-end work goes through the deck_hooks table. Temperature-dependent parameters are
 * cut from the cards and re-applied through alter and altermod after the build. The source,
 * listing, alterparam, edit and circbyline commands sit here too.
 */
#include "deck_source.h"
#include "numparam.h"
#include "parse_tree.h"
#include "subckt_expand.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "compat.h"
#include "deck_commands.h"
#include "deck_reader.h"
#include "frontend_services.h"
#include "inp_number.h"
#include "input_tokens.h"
#include "line_cleanup.h"
#include "line_reader.h"
#include "pathresolve.h"
#include "platform.h"
#include "word_helpers.h"

// Expression trees of temperature-dependent parameters (no node voltages or currents in them).
static void* parse_temper_expression(const char* text) {
  PTtree* t = nullptr;
  PTbuild(&text, &t, nullptr, nullptr);
  return t;
}
static int evaluate_temper_expression(void* tree, double* value) {
  auto* t = static_cast<PTtree*>(tree);
  // A tree with variables is refused with E_PARMVAL, so only constant-and-temperature expressions
  // are evaluated, with no variable values passed.
  if (t->num_vars != 0) return E_PARMVAL;
  return t->eval(t, 0.0, value, nullptr, nullptr);
}
static void free_temper_expression(void* tree) { PTfree(static_cast<PTtree*>(tree)); }

// Subcircuit expansion, the parameter listing and the expression trees are ours; the rest is
// installed by the front end.
deck_services inp_default_deck_hooks() {
  deck_services s;
  s.expand_subcircuits = inp_expand_subckts;
  s.list_parameters = nupa_list_symbols;
  s.parse_expression = parse_temper_expression;
  s.evaluate_expression = evaluate_temper_expression;
  s.free_expression = free_temper_expression;
  return s;
}
// Every use in this file tests its entry first, so an empty entry is skipped or, for dodeck,
// replaced by inp_dodeck.
deck_services deck_hooks = inp_default_deck_hooks();
// Temperature alters of the last circuit sourced, kept so their expression trees stay available
// after inp_source_deck returns.
std::unique_ptr<temper_alters> inp_pending_temper_alters;
// Copy of the last deck read from a file or memory, without comments and .control sections;
// mc_source and reset source copies of it.
card* inp_internal_deck = nullptr;
// One-shot flag read and cleared by the next inp_source_deck: when set, a deck without .control is
// not stored as the internal deck.
bool inp_batch_deck_next = false;
// Set by inp_reset_reload, so the next internal source copies inp_internal_deck instead of asking
// the current_internal_deck hook.
bool inp_reset_reload_pending = false;

namespace {

std::mt19937_64& rng() {
  // Fixed seed 1, so without the random hooks the substituted values are the same on each program
  // run.
  static std::mt19937_64 g(1);
  return g;
}
double gauss() {
  if (deck_hooks.rand_gauss) return deck_hooks.rand_gauss();
  return std::normal_distribution<double>(0.0, 1.0)(rng());
}
double uniform_signed() {
  if (deck_hooks.rand_uniform_signed) return deck_hooks.rand_uniform_signed();
  return std::uniform_real_distribution<double>(-1.0, 1.0)(rng());
}

// Copies text, numbers, error, geometry and incpslt, but not next, actual or scope; callers link
// the copy themselves.
card* copy_one(const card* c) {
  card* n = card_new(c->line, c->linenum, c->file_linenum, c->source_file);
  n->error = c->error;
  n->w = c->w;
  n->l = c->l;
  n->nf = c->nf;
  n->incpslt = c->incpslt;
  return n;
}

void run(const std::string& line) {
  // Without the run_command hook, commands are dropped.
  if (deck_hooks.run_command) deck_hooks.run_command(line.c_str());
}

}  // namespace

// Each card's actual list is copied recursively, so the copy can be freed without touching the
// source.
card* copy_deck(const card* deck) {
  card* head = nullptr;
  card* tail = nullptr;
  for (const card* c = deck; c; c = c->next) {
    card* n = copy_one(c);
    n->actual = copy_deck(c->actual);
    if (tail) tail->next = n;
    else head = n;
    tail = n;
  }
  return head;
}

// The title keeps number 0 and the kept cards are numbered 1, 2, and so on. .control/.endc, the
// cards between them, and comments are left out.
card* copy_internal_deck(const card* deck) {
  if (!deck) return nullptr;
  card* head = copy_one(deck);
  head->linenum = 0;
  card* tail = head;
  unsigned n = 1;
  int control = 0;
  for (const card* c = deck->next; c; c = c->next) {
    if (ciprefix(".control", c->line)) {
      ++control;
      continue;
    }
    if (ciprefix(".endc", c->line)) {
      --control;
      continue;
    }
    if (control > 0 || c->is_comment()) continue;
    card* k = copy_one(c);
    k->linenum = n++;
    tail->next = k;
    tail = k;
  }
  return head;
}

void inp_deck_options(card* options) {
  bool seed_seen = false, cshunt_seen = false;
  for (card* c = options; c; c = c->next) {
    const std::string& s = c->line;
    if (s.find("seedinfo") != std::string::npos) fe_set_bool("seedinfo", true);
    // Only the first seed= of each card is read; a later card overrides the earlier value and
    // triggers the multiple-seed warning.
    size_t sp = s.find("seed=");
    if (sp != std::string::npos) {
      if (seed_seen) fe_err("Warning: Multiple 'option seed=val|random' found!\n");
      seed_seen = true;
      const char* v = s.c_str() + sp + 5;
      std::string w(v, itok_skip_nonws(v));
      long seed = -1;
      if (w == "random" || w == "{random}") {
        // seed=random takes the wall clock times 1e6 modulo 2147483647, raised to 1 if that gives
        // zero or less.
        seed = (long)std::fmod(plat_clock_wall() * 1e6, 2147483647.0);
        if (seed <= 0) seed = 1;
      } else {
        char* end = nullptr;
        long x = std::strtol(w.c_str(), &end, 10);
        // A number counts only if the whole word converts and is positive, so "12x" and "0" are
        // rejected with a warning.
        if (end && *end == '\0' && x > 0) seed = x;
      }
      if (seed > 0) fe_set_int("rndseed", (int)seed);
      else fe_err("Warning: Cannot convert 'option seed=%s' to seed value, skipped!\n", w.c_str());
    }
    size_t cp = s.find("cshunt=");
    if (cp != std::string::npos) {
      if (cshunt_seen) fe_err("Warning: Multiple '.option cshunt=val' found!\n");
      cshunt_seen = true;
      const char* v = s.c_str() + cp + 7;
      int err = 0;
      double x = inp_parse_number(&v, &err, 1);
      if (!err && x > 0) {
        fe_set_real("cshunt_value", x);
      } else {
        std::string w(s.c_str() + cp + 7);
        fe_err("Warning: Cannot convert 'option cshunt=%s' to capacitor value, skipped!\n", w.c_str());
      }
    }
  }
}

void inp_replace_stat_functions(card* deck) {
  for (const char* fn : {"agauss", "gauss", "aunif", "unif", "limit"}) {
    bool stop = false;
    int control = 0;
    size_t fl = std::strlen(fn);
    for (card* c = deck; c && !stop; c = c->next) {
      std::string& s = c->line;
      if (ciprefix(".control", s)) ++control;
      else if (ciprefix(".endc", s)) --control;
      if (control > 0 || s.empty() || s[0] != 'b') continue;
      size_t from = 0;
      while (true) {
        size_t p = s.find(std::string(fn) + "(", from);
        if (p == std::string::npos) break;
        // A match preceded by an identifier character belongs to a longer name, so in the unif
        // pass "aunif(" is skipped.
        if (p > 0 && itok_ident_char(s[p - 1])) {
          from = p + 1;
          continue;
        }
        // The call ends at the first ')', so an argument holding parentheses does not parse as a
        // number and reports an incomplete function.
        size_t close = s.find(')', p);
        std::vector<double> args;
        bool ok = close != std::string::npos;
        if (ok) {
          std::string inner = s.substr(p + fl + 1, close - p - fl - 1);
          const char* q = inner.c_str();
          std::string w;
          while (itok_get_token(&q, &w)) {
            const char* t = w.c_str();
            int err = 0;
            double v = inp_parse_number(&t, &err, 0);
            if (err) {
              ok = false;
              break;
            }
            args.push_back(v);
          }
          // gauss and agauss need three numbers and the others two; extra numbers are ignored.
          size_t need = (std::strcmp(fn, "agauss") == 0 || std::strcmp(fn, "gauss") == 0) ? 3 : 2;
          if (args.size() < need) ok = false;
        }
        if (!ok) {
          fe_err("ERROR: Incomplete function %s in line %s\n", fn, s.c_str());
          stop = true;
          break;
        }
        double nom = args[0], a = args[1], v = nom;
        if (std::strcmp(fn, "agauss") == 0 || std::strcmp(fn, "gauss") == 0) {
          double n = args[2];
          // With a deviation or divisor of zero or less, the nominal value is written unchanged.
          if (a > 0 && n > 0) {
            double g = gauss();
            v = std::strcmp(fn, "agauss") == 0 ? nom + a * g / n : nom + a * nom * g / n;
          }
        } else if (std::strcmp(fn, "aunif") == 0) {
          v = nom + a * uniform_signed();
        } else if (std::strcmp(fn, "unif") == 0) {
          v = nom + a * nom * uniform_signed();
        } else {
          // limit picks nom+a or nom-a by the sign of one uniform draw in [-1, 1).
          v = uniform_signed() > 0 ? nom + a : nom - a;
        }
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", v);
        s.replace(p, close - p + 1, buf);
        from = p + std::strlen(buf);
      }
    }
  }
}

namespace {

// hs and spe dialects: option scale= sets the instance and model scale, scalm= is reported.
void scale_options(card* options) {
  for (card* c = options; c; c = c->next) {
    const std::string& s = c->line;
    size_t p = s.find("scale=");
    if (p != std::string::npos) {
      const char* v = s.c_str() + p + 6;
      int err = 0;
      double x = inp_parse_number(&v, &err, 1);
      if (err) {
        fe_err("\nError: Could not set 'scale' variable\n");
      } else {
        fe_set_real("scale", x);
        fe_out("option SCALE: Scale is set to %g for instance and model parameters\n", x);
      }
    }
    p = s.find("scalm=");
    if (p != std::string::npos) {
      const char* v = s.c_str() + p + 6;
      int err = 0;
      inp_parse_number(&v, &err, 1);
      if (err) fe_err("\nError: Could not set 'scalm' variable\n");
      else fe_err("Warning: option SCALM is not supported\n");
    }
  }
}

void write_debug_out2(const card* deck) {
  FILE* f = std::fopen("debug-out2.txt", "w");
  if (!f) {
    fe_err("Warning: Cannot open file debug-out2.txt for saving debug info\n");
    return;
  }
  std::fprintf(f, "\n\n**************** uncommented deck without source file info **************\n\n");
  for (const card* c = deck; c; c = c->next) {
    if (c != deck && c->is_comment()) continue;
    if (ciprefix(".model", c->line)) std::fprintf(f, "%6d  %.100s ...\n", (int)c->linenum, c->line.c_str());
    else std::fprintf(f, "%6d  %s\n", (int)c->linenum, c->line.c_str());
  }
  std::fprintf(f, "**************** uncommented deck **************\n\n");
  for (const card* c = deck; c; c = c->next)
    if (!c->is_comment())
      std::fprintf(f, "%6s  %6d  %6d  %s\n", c->source_file ? c->source_file : "", (int)c->file_linenum,
                   (int)c->linenum, c->line.c_str());
  std::fprintf(f, "\n****************** complete deck ***************\n\n");
  for (const card* c = deck; c; c = c->next)
    std::fprintf(f, "%6s  %6d  %6d  %s\n", c->source_file ? c->source_file : "", (int)c->file_linenum,
                 (int)c->linenum, c->line.c_str());
  std::fclose(f);
}

}  // namespace

// Runs only when an option card mentions savecurrents. It adds .save all unless a save command or
// .save card exists. Then it adds one .save line per device, listing current vectors chosen by the
// first letter and, for m, by a savecurrents_bsim3/bsim4/mos1 variant on that option card.
// Example: "r1 a b 1k" adds ".save @r1[i]".
void inp_savecurrents(card* deck, card* options, const std::vector<std::string>& commands,
                      std::vector<std::string>& dot_commands) {
  const card* opt = nullptr;
  for (const card* c = options; c && !opt; c = c->next)
    if (c->line.find("savecurrents") != std::string::npos) opt = c;
  if (!opt) return;
  bool have_save = false;
  // A command counts only when save is its whole first word, so saveall or savecurrents commands
  // do not.
  for (const std::string& c : commands)
    if (ciprefix("save", c) && (c.size() == 4 || itok_blank(c[4]))) have_save = true;
  for (const std::string& d : dot_commands)
    if (ciprefix(".save", d)) have_save = true;
  if (!have_save) dot_commands.push_back(".save all");
  const std::string& o = opt->line;
  for (card* c = deck ? deck->next : nullptr; c; c = c->next) {
    const std::string& s = c->line;
    if (s.empty() || s[0] == '*' || s[0] == '.') continue;
    std::string n(s.c_str(), itok_skip_nonws(s.c_str()));
    auto at = [&](std::initializer_list<const char*> ks) {
      std::string r = ".save";
      for (const char* k : ks) r += " @" + n + "[" + k + "]";
      return r;
    };
    std::string line;
    switch (s[0]) {
      case 'b': case 'c': case 'f': case 'g': case 'l': case 'r': case 's': case 'w': line = at({"i"}); break;
      case 'd': line = at({"id"}); break;
      case 'i': line = at({"current"}); break;
      case 'j': line = at({"id", "is", "ig", "igd"}); break;
      case 'm':
        if (o.find("savecurrents_bsim3") != std::string::npos) line = at({"id", "ibd", "ibs"});
        else if (o.find("savecurrents_bsim4") != std::string::npos)
          line = at({"id", "ibd", "ibs", "isub", "igidl", "igisl", "igs", "igb", "igd", "igcs", "igcd"});
        else if (o.find("savecurrents_mos1") != std::string::npos) line = at({"id", "is", "ig", "ib", "ibd", "ibs"});
        else line = at({"id", "is", "ig", "ib"});
        break;
      case 'q': line = at({"ic", "ie", "ib", "is"}); break;
      default: break;
    }
    if (!line.empty()) dot_commands.push_back(line);
  }
}

int inp_source_deck(FILE* fp, bool comfile, const char* file_name, bool in_memory) {
  // The batch flag is consumed at once, so it applies to this call only.
  const bool batch_deck = inp_batch_deck_next;
  inp_batch_deck_next = false;
  std::string dir = file_name ? plat_dirname(file_name) : std::string(".");
  card* deck = nullptr;
  bool temper = false;
  bool from_internal = false;
  deck_stats stats;
  double started = plat_clock_monotonic();
  // A file or memory lines are read fresh. Otherwise the deck is a copy of the internal deck
  // (reset reload) or of what the current_internal_deck hook returns, and temperature alters are
  // collected for it in every case.
  if (fp || in_memory) {
    deck = inp_read_deck(fp, file_name ? dir.c_str() : nullptr, file_name, comfile, in_memory, &temper);
    if (!deck) {
      if (file_name) fe_set_string("inputdir", dir);
      return 0;
    }
    bool script = comfile || ciprefix("*cv_script", deck->line);
    if (!script) {
      card_free_list(inp_internal_deck);
      inp_internal_deck = nullptr;
      bool control = false;
      for (const card* c = deck; c && !control; c = c->next) control = ciprefix(".control", c->line);
      // The stored internal deck is dropped on each non-script read but stored again only for
      // non-batch decks or batch decks that contain .control.
      if (!batch_deck || control) inp_internal_deck = copy_internal_deck(deck);
    }
    if (file_name) fe_set_string("inputdir", dir);
  } else {
    from_internal = true;
    if (inp_reset_reload_pending && inp_internal_deck) {
      inp_reset_reload_pending = false;
      deck = copy_deck(inp_internal_deck);
      fe_out("Reset re-loads circuit %s\n", deck ? deck->line.c_str() : "");
      if (!deck) return 0;
    } else {
      card* src = deck_hooks.current_internal_deck ? deck_hooks.current_internal_deck() : nullptr;
      if (!src) src = inp_internal_deck;
      if (!src) {
        fe_err("Error: No circuit loaded, cannot copy internally using mc_source or reset\n");
        fe_terminate(1);
      }
      deck = copy_deck(src);
    }
    if (fe_flags.cvdebug) {
      FILE* f = std::fopen("debug-out-mc.txt", "w");
      if (!f) fe_err("Warning: Cannot open file debug-out-mc.txt for saving debug info\n");
      else {
        std::fprintf(f, "****************** complete mc deck ***************\n\n");
        for (card* c = deck; c; c = c->next)
          std::fprintf(f, "%6s  %6d  %6d  %s\n", c->source_file ? c->source_file : "", (int)c->file_linenum,
                       (int)c->linenum, c->line.c_str());
        std::fclose(f);
      }
    }
    temper = true;
  }
  bool script = comfile || ciprefix("*cv_script", deck->line);
  for (const card* c = deck; c; c = c->next) stats.lines++;
  stats.load_time = plat_clock_monotonic() - started;
  card* options = nullptr;
  std::string title = deck->line;
  if (!script) {
    // option cards out of the deck (folded to lower case), most recent first
    card* prev = deck;
    for (card* c = deck->next; c;) {
      // Option cards holding '{' stay in the deck; the others are unlinked, folded and pushed onto
      // options, which ends up in reverse deck order.
      if (ciprefix(".opt", c->line) && c->line.find('{') == std::string::npos) {
        prev->next = c->next;
        inp_line_casefold(c->line);
        c->next = options;
        options = c;
        c = prev->next;
        continue;
      }
      prev = c;
      c = c->next;
    }
    inp_deck_options(options);
    if (!deck->next) fe_out("Warning: no lines in input\n");
  }
  if (script) {
    // *cv_script_with_params sets argc and argv from the remaining program arguments for the
    // script's commands and removes both afterwards. Arguments that are empty or start with a
    // digit, '+' or '-' are quoted, so arguments a and -v give: set argc = 2 argv = (  a "-v" ).
    bool set_args = ciprefix("*cv_script_with_params", deck->line);
    if (set_args) {
      std::vector<std::string> args;
      if (deck_hooks.remaining_program_args) args = deck_hooks.remaining_program_args();
      std::string cmd = "set argc = " + std::to_string(args.size()) + " argv = ( ";
      for (const std::string& a : args) {
        bool quote = a.empty() || std::isdigit((unsigned char)a[0]) || a[0] == '+' || a[0] == '-';
        cmd += quote ? " \"" + a + "\"" : " " + a;
      }
      cmd += " )";
      run(cmd);
    }
    for (card* c = deck->next; c; c = c->next) {
      const std::string& s = c->line;
      // In a script, a *# comment is run as a command without its marker; other comments, .control
      // and .endc are skipped, and every other card is run.
      if (ciprefix("*#", s)) {
        run(itok_skip_ws(s.c_str() + 2));
        continue;
      }
      if (s.empty() || s[0] == '*' || ciprefix(".control", s) || ciprefix(".endc", s)) continue;
      run(s);
    }
    if (set_args) {
      fe_remove("argc");
      fe_remove("argv");
    }
    card_free_list(deck);
    card_free_list(options);
    if (deck_hooks.apply_dot_saves) deck_hooks.apply_dot_saves();
    return 0;
  }
  // control section and dot commands
  std::vector<std::string> commands, pre_commands, dot_commands;
  {
    // One pass unlinks and frees .control/.endc, the cards between them, *# cards and empty cards.
    // Their commands are collected, with pre_ commands kept apart without the prefix. Other
    // non-comment cards are case-folded, and listed dot commands are collected.
    bool in_control = false;
    card* prev = deck;
    for (card* c = deck->next; c;) {
      std::string& s = c->line;
      bool remove = false;
      if (ciprefix(".control", s)) {
        if (in_control) fe_out("Warning: redundant .control card\n");
        in_control = true;
        remove = true;
      } else if (ciprefix(".endc", s)) {
        if (!in_control) fe_out("Warning: misplaced .endc card\n");
        in_control = false;
        remove = true;
      } else if (in_control || ciprefix("*#", s)) {
        std::string cmd = in_control ? s : std::string(itok_skip_ws(s.c_str() + 2));
        if (ciprefix("pre_", cmd)) pre_commands.push_back(cmd.substr(4));
        else if (!cmd.empty()) commands.push_back(cmd);
        remove = true;
      } else if (s.empty()) {
        remove = true;
      } else if (s[0] != '*') {
        // Only the keyword of .plot and .print is folded; the rest of the card keeps its case.
        if (ciprefix(".plot", s) || ciprefix(".print", s)) {
          size_t e = (size_t)(itok_skip_nonws(s.c_str()) - s.c_str());
          std::string head = s.substr(0, e);
          inp_line_casefold(head);
          s = head + s.substr(e);
        } else {
          inp_line_casefold(s);
        }
        std::string first(s.c_str(), itok_skip_nonws(s.c_str()));
        bool dot = first == ".width" || first == ".plot" || first == ".print" || first == ".op" || first == ".tf" ||
                   ciprefix(".four", first) || ciprefix(".meas", first);
        if (dot) {
          dot_commands.push_back(s);
          // .op, .tf and .meas cards are collected and also stay in the deck; the other collected
          // dot commands leave it.
          if (!(first == ".op" || first == ".tf" || ciprefix(".meas", first))) remove = true;
        }
      }
      if (remove) {
        prev->next = c->next;
        card_free(c);
        c = prev->next;
        continue;
      }
      prev = c;
      c = c->next;
    }
  }
  if (deck_hooks.set_source_dir) deck_hooks.set_source_dir(dir.c_str());
  // pre_ commands run before expansion, with the deck's directory set as the source directory only
  // while they run.
  for (const std::string& p : pre_commands) run(p);
  if (deck_hooks.set_source_dir) deck_hooks.set_source_dir(nullptr);
  int result = 0;
  if (deck->next) {
    fe_out("\nCircuit: %s\n\n", title.c_str());
    if (newcompat.hs || newcompat.spe) scale_options(options);
    started = plat_clock_monotonic();
    if (!fe_var_bool("nosubckt") && deck_hooks.expand_subcircuits) {
      // The expansion takes the cards after the title and returns a new list; null frees deck and
      // options and ends the call with 1.
      card* rest = deck->next;
      deck->next = nullptr;  // the expansion takes the cards
      card* expanded = deck_hooks.expand_subcircuits(rest);
      if (!expanded) {
        card_free_list(options);
        card_free_list(deck);
        return 1;
      }
      deck->next = expanded;
    }
    stats.prep_time = plat_clock_monotonic() - started;
    // statlocal decides whether statistical functions are replaced before .save, .if and .csparam
    // handling or after it.
    if (!fe_var_bool("statlocal")) inp_replace_stat_functions(deck->next);
    for (card* c = deck->next; c; c = c->next) {
      if (ciprefix(".save", c->line)) {
        dot_commands.push_back(c->line);
        c->make_comment();
      }
    }
    if (deck_hooks.translate_poly_sources) deck->next = deck_hooks.translate_poly_sources(deck->next);
    for (card* c = deck->next; c; c = c->next) {
      if (c->is_comment()) continue;
      // Only .if followed by a non-letter (or nothing) opens a block, so .ifdef-like words are
      // left alone.
      if (ciprefix(".if", c->line) && (c->line.size() == 3 || !std::isalpha((unsigned char)c->line[3])))
        inp_eval_if(c);
    }
    for (card* c = deck->next; c; c = c->next) {
      if (c->is_comment() || !ciprefix(".csparam", c->line)) continue;
      std::string rest = itok_skip_ws(itok_skip_nonws(c->line.c_str()));
      std::string whole = c->line;
      c->make_comment();
      const char* p = rest.c_str();
      std::string w;
      while (itok_get_token(&p, &w)) {
        // Each word must be name=value and accepted by the let hook. The first bad word ends the
        // card with a warning, and the words before it stay set.
        bool ok = w.find('=') != std::string::npos && deck_hooks.let_command && deck_hooks.let_command(w.c_str());
        if (!ok) {
          fe_out("Warning: bad csparam definition, %s skipped!\n", w.c_str());
          fe_out("    See line %d, .%s\n\n", (int)c->linenum, whole.c_str() + 1);
          break;
        }
      }
    }
    if (fe_var_bool("statlocal")) inp_replace_stat_functions(deck->next);
  }
  // .temp cards: the last one gives the circuit temperature. The value is set once the new
  // circuit exists, so that it reaches that circuit's options and not an earlier circuit's.
  bool temp_given = false;
  double temp_value = 27;
  {
    for (card* c = deck->next; c; c = c->next) {
      if (ciprefix(".temp", c->line)) {
        const char* p = itok_skip_ws(c->line.c_str() + 5);
        if (*p == '=') p = itok_skip_ws(p + 1);
        int err = 0;
        const char* q = p;
        // Text after the number, or no number, falls back to 27 with a warning; every .temp card
        // is commented and the last one wins.
        double t = inp_parse_number(&q, &err, 0);
        if (err || *itok_skip_ws(q)) {
          fe_out("Warning: Could not set temperature to %s\n   Set to default 27 C instead.\n", p);
          t = 27;
        }
        temp_given = true;
        temp_value = t;
        c->make_comment();
      }
    }
  }
  auto alters = std::make_unique<temper_alters>();
  // Collected before dodeck takes the deck, because collecting blanks the temper assignments out
  // of the card text.
  if (deck->next && (temper || from_internal)) inp_collect_temper_alters(deck, alters.get());
  if (deck->next) {
    inp_savecurrents(deck, options, commands, dot_commands);
    if (fe_flags.cvdebug) write_debug_out2(deck);
    started = plat_clock_monotonic();
    // Deck and options pass to dodeck whatever its result, so the local pointers are cleared and
    // the frees below do nothing.
    if (deck_hooks.dodeck) result = deck_hooks.dodeck(deck, title, dot_commands, options, file_name);
    else result = inp_dodeck(deck, title, dot_commands, options, file_name);
    stats.parse_time = plat_clock_monotonic() - started;
    if (deck_hooks.store_deck_stats) deck_hooks.store_deck_stats(stats);
    deck = nullptr;
    options = nullptr;
  }
  card_free_list(deck);
  card_free_list(options);
  // A failed build returns before .temp, the alters, the saves and the control commands take
  // effect.
  if (result) return result;
  if (temp_given) fe_set_real("temp", temp_value);
  inp_parse_temper_alters(alters.get());
  inp_apply_temper_alters(alters.get());
  inp_pending_temper_alters = std::move(alters);
  if (deck_hooks.apply_dot_saves) deck_hooks.apply_dot_saves();
  if (deck_hooks.set_source_dir) deck_hooks.set_source_dir(dir.c_str());
  for (const std::string& c : commands) run(c);
  if (deck_hooks.set_source_dir) deck_hooks.set_source_dir(nullptr);
  return 0;
}

// Each stored tree is released through the free_expression hook; without the hook, none is.
temper_alters::~temper_alters() {
  for (auto* list : {&instances, &models})
    for (temper_alter& a : *list)
      if (a.tree && deck_hooks.free_expression) deck_hooks.free_expression(a.tree);
}

// Scans non-comment cards outside .control that are neither sources (v b i e g f h) nor dot cards
// other than .model. Each assignment whose expression holds the whole word temper becomes a
// temper_alter, with words element, parameter, "=", "0", and the assignment is blanked out of the
// card. Example: "r1 a b r={1k*temper}" gives element r1, parameter r and expression {1k*temper}.
void inp_collect_temper_alters(card* deck, temper_alters* out) {
  int control = 0;
  for (card* c = deck ? deck->next : nullptr; c; c = c->next) {
    std::string& s = c->line;
    if (ciprefix(".control", s)) ++control;
    else if (ciprefix(".endc", s)) --control;
    if (control > 0 || s.empty() || std::strchr("*vbiegfh", s[0])) continue;
    bool model = ciprefix(".model", s);
    if (s[0] == '.' && !model) continue;
    if (!find_whole_word(s.c_str(), "temper")) continue;
    std::string element;
    {
      const char* p = model ? skip_word(s.c_str()) : s.c_str();
      element.assign(itok_skip_ws(p), itok_skip_nonws(itok_skip_ws(p)));
    }
    size_t from = 0;
    while (true) {
      const char* t = find_whole_word(s.c_str() + from, "temper");
      if (!t) break;
      size_t at = (size_t)(t - s.c_str());
      // the assignment the expression belongs to
      const char* eq = locate_equals_backward(t, s.c_str());
      if (!eq) {
        from = at + 6;
        continue;
      }
      size_t eq_at = (size_t)(eq - s.c_str());
      // The parameter name runs back from the '=' over blanks to the previous blank or '(', so "(w
      // = ..." yields w.
      size_t nb = eq_at, ne = eq_at;
      while (ne > 0 && itok_blank(s[ne - 1])) --ne;
      nb = ne;
      while (nb > 0 && !itok_blank(s[nb - 1]) && s[nb - 1] != '(') --nb;
      std::string param = s.substr(nb, ne - nb);
      // the expression runs to the next assignment (or the end, or a closing parenthesis)
      size_t ex_b = eq_at + 1;
      size_t ex_e = s.size();
      const char* next_eq = locate_equals(s.c_str() + at);
      // When another assignment follows, the expression ends before that assignment's name: the
      // scan steps back over blanks and then over the name.
      if (next_eq) {
        size_t q = (size_t)(next_eq - s.c_str());
        while (q > at && itok_blank(s[q - 1])) --q;
        while (q > at && !itok_blank(s[q - 1])) --q;
        ex_e = q;
      }
      std::string expr = s.substr(ex_b, ex_e - ex_b);
      int depth = 0;
      size_t cut = expr.size();
      // An unmatched ')' ends the expression, so a value inside a model's parenthesised list stops
      // at the list's closing parenthesis.
      for (size_t k = 0; k < expr.size(); ++k) {
        if (expr[k] == '(') ++depth;
        else if (expr[k] == ')' && --depth < 0) {
          cut = k;
          break;
        }
      }
      ex_e = ex_b + cut;
      expr.resize(cut);
      temper_alter a;
      a.expression = expr;
      a.words = {element, param, "=", "0"};
      (model ? out->models : out->instances).push_back(std::move(a));
      // Blanking from the parameter name to the end of the expression removes the assignment, and
      // the search resumes after it.
      for (size_t k = nb; k < ex_e; ++k) s[k] = ' ';
      from = ex_e;
    }
  }
}

// Alters that already hold a tree are not parsed again, so repeated calls parse each expression
// once.
void inp_parse_temper_alters(temper_alters* alters) {
  if (!deck_hooks.parse_expression) return;
  for (auto* list : {&alters->instances, &alters->models})
    for (temper_alter& a : *list)
      if (!a.tree) a.tree = deck_hooks.parse_expression(a.expression.c_str());
}

void inp_apply_temper_alters(temper_alters* alters) {
  if (!deck_hooks.evaluate_expression) return;
  char buf[64];
  for (temper_alter& a : alters->instances) {
    double v = 0;
    if (!a.tree || deck_hooks.evaluate_expression(a.tree, &v) != 0) continue;
    std::snprintf(buf, sizeof buf, "%g", v);
    // The evaluated number, formatted with %g, replaces the word at value_word before the words go
    // to the alter hook.
    a.words[a.value_word] = buf;
    if (deck_hooks.alter) deck_hooks.alter(a.words);
  }
  for (temper_alter& a : alters->models) {
    // A model alter is skipped when the model_exists hook reports that the circuit has no such
    // model.
    if (deck_hooks.model_exists && !deck_hooks.model_exists(a.words[0].c_str())) continue;
    double v = 0;
    if (!a.tree || deck_hooks.evaluate_expression(a.tree, &v) != 0) continue;
    std::snprintf(buf, sizeof buf, "%g", v);
    a.words[a.value_word] = buf;
    if (deck_hooks.altermod) deck_hooks.altermod(a.words);
  }
}

// Detaches the first run of consecutive .para cards as *params, and every .meas card, in deck
// order, as *meas, leaving the rest linked; a later .para run stays in the deck.
void inp_entry_card_walk(card* deck, card** params, card** meas) {
  *params = nullptr;
  *meas = nullptr;
  card* meas_tail = nullptr;
  card* prev = deck;
  for (card* c = deck ? deck->next : nullptr; c;) {
    if (ciprefix(".para", c->line) && !*params) {
      card* last = c;
      while (last->next && ciprefix(".para", last->next->line)) last = last->next;
      prev->next = last->next;
      // A .para run that ends the deck means no .end card followed it.
      if (!last->next) fe_out("Warning: Missing .end card!\n");
      last->next = nullptr;
      *params = c;
      c = prev->next;
      continue;
    }
    if (ciprefix(".meas", c->line)) {
      // autostop is turned off when a .meas uses max, min, avg, rms or integ as a blank-separated
      // word.
      if (fe_var_bool("autostop")) {
        for (const char* k : {" max ", " min ", " avg ", " rms ", " integ "}) {
          if (c->line.find(k) != std::string::npos) {
            fe_err("Warning: .OPTION AUTOSTOP will not be effective because one of 'max|min|avg|rms|integ' is used in .meas\n");
            fe_err("         AUTOSTOP being disabled...\n");
            fe_remove("autostop");
            break;
          }
        }
      }
      prev->next = c->next;
      c->next = nullptr;
      if (meas_tail) meas_tail->next = c;
      else *meas = c;
      meas_tail = c;
      c = prev->next;
      continue;
    }
    prev = c;
    c = c->next;
  }
  if (!fe_flags.cvdebug) return;
  FILE* f = std::fopen("debug-out3.txt", "w");
  if (!f) {
    fe_err("Warning: Cannot open file debug-out3.txt for saving debug info\n");
    return;
  }
  std::fprintf(f, "**************** uncommented deck **************\n\n");
  for (const card* c = deck; c; c = c->next)
    if (!c->is_comment()) std::fprintf(f, "%6d  %6d  %s\n", (int)c->file_linenum, (int)c->linenum, c->line.c_str());
  std::fprintf(f, "\n****************** complete deck ***************\n\n");
  for (const card* c = deck; c; c = c->next)
    std::fprintf(f, "%6d  %6d  %s\n", (int)c->file_linenum, (int)c->linenum, c->line.c_str());
  std::fclose(f);
}

// Prints each card's error: the first line with the card text, then the remaining lines. Errors on
// .model cards are warnings and do not count. Any other error makes the result 1 and, with strict
// error handling, terminates.
int inp_report_card_errors(const card* deck) {
  int bad = 0;
  for (const card* c = deck; c; c = c->next) {
    if (c->error.empty()) continue;
    if (deck_hooks.mark_ipc_error) deck_hooks.mark_ipc_error();
    std::string first = c->error, rest;
    size_t nl = first.find('\n');
    if (nl != std::string::npos) {
      rest = first.substr(nl + 1);
      first.resize(nl);
    }
    if (ciprefix(".model", c->line)) {
      if (c->file_linenum)
        fe_err("Warning: Model issue on line %d :\n  %.*s ...\n%s\n", (int)c->file_linenum, 72, c->line.c_str(),
               first.c_str());
      else
        fe_err("Warning: Model issue on line:\n  %.*s ...\n%s\n", 72, c->line.c_str(), first.c_str());
    } else {
      if (c->file_linenum)
        fe_err("Error on line %d or its substitute:\n  %s\n%s\n", (int)c->file_linenum, c->line.c_str(), first.c_str());
      else
        fe_err("Error on line:\n  %s\n%s\n", c->line.c_str(), first.c_str());
      bad = 1;
    }
    while (!rest.empty()) {
      size_t k = rest.find('\n');
      fe_err("%s\n", rest.substr(0, k).c_str());
      rest = k == std::string::npos ? std::string() : rest.substr(k + 1);
    }
    fe_err("\n");
    if (bad && fe_flags.strict_errorhandling) fe_terminate(1);
  }
  return bad;
}

// True when every non-empty card after the title starts with '*', '.' or one of c e f g h i k l r
// v.
bool inp_deck_is_linear(const card* deck) {
  for (const card* c = deck ? deck->next : nullptr; c; c = c->next) {
    if (c->line.empty()) continue;
    if (!std::strchr("*.cefghiklrv", c->line[0])) return false;
  }
  return true;
}

int inp_dodeck(card* deck, const std::string& title, const std::vector<std::string>& dot_commands, card* options,
               const char* file_name) {
  // Errors left from an earlier build are cleared, so only this build's errors are reported.
  for (card* c = deck; c; c = c->next) c->error.clear();
  if (deck_hooks.build_circuit) deck_hooks.build_circuit(deck);
  int result = inp_report_card_errors(deck);
  if (!fe_var_bool("brief")) {
    fe_out("\nProcessed Netlist\n=================\n");
    bool prot = false;
    for (const card* c = deck; c; c = c->next) {
      // Cards from .prot through .unprot, both included, are left out of the printed netlist.
      if (ciprefix(".prot", c->line)) prot = true;
      if (!prot) fe_out("%s\n", c->line.c_str());
      if (prot && ciprefix(".unprot", c->line)) prot = false;
    }
    fe_out("\n");
  }
  // make_entry takes deck and options; without it, both are freed here.
  if (deck_hooks.make_entry) {
    deck_hooks.make_entry(deck, title, dot_commands, options, file_name);
  } else {
    card_free_list(deck);
    card_free_list(options);
  }
  return result;
}

// Collects a netlist handed over one line at a time, ignoring blank lines. A .end line, alone or
// followed by a blank, moves the lines to the memory reader and sources them as a deck. reset
// drops lines collected before, and last only reports a missing .end.
void circbyline_add(const char* line, bool reset, bool last) {
  static std::vector<std::string> lines;
  if (reset) lines.clear();
  const char* s = itok_skip_ws(line);
  if (!*s) return;
  if (fe_flags.cvdebug) {
    if (lines.empty()) fe_out("**** circuit array: circuit netlist sent to shared corvane ****\n");
    fe_out("%d   %s\n", (int)lines.size(), s);
  }
  lines.emplace_back(s);
  if (ciprefix(".end", s) && (s[4] == '\0' || itok_blank(s[4]))) {
    inp_memory_lines() = std::move(lines);
    lines.clear();
    inp_source_deck(nullptr, false, nullptr, true);
    return;
  }
  if (last) fe_err("Error: .end statement is missing in netlist!\n");
}

const char* (*inp_current_circuit_file)() = nullptr;

std::vector<std::string> inp_editor_argv() {
  std::string ed;
  // The editor comes from the editor variable, then the EDITOR environment variable, then
  // /usr/bin/vi, and is split at blanks, so "ed -s" gives program ed with argument -s.
  if (!fe_var_string("editor", &ed) || ed.empty()) ed = plat_getenv("EDITOR").value_or("");
  if (ed.empty()) ed = "/usr/bin/vi";
  std::vector<std::string> argv;
  const char* p = ed.c_str();
  std::string w;
  while (*(p = itok_skip_ws(p))) {
    const char* e = itok_skip_nonws(p);
    argv.emplace_back(p, e);
    p = e;
  }
  return argv;
}

int inp_run_editor(const std::string& file) {
  plat_spawn_opts o;
  o.argv = inp_editor_argv();
  o.argv.push_back(file);
  std::string err;
  long pid = plat_spawn(o, &err);
  if (pid < 0) {
    fe_err("Error: cannot start the editor %s: %s\n", o.argv[0].c_str(), err.c_str());
    return -1;
  }
  return plat_wait(pid);
}

// Edits the named file, else the current circuit's file, else a temporary file holding the
// internal deck in deck form. After the editor exits with 0, the file is sourced, any temporary
// file is removed, and the circuit runs unless the answer starts with 'n'.
int inp_edit_command(const std::vector<std::string>& args) {
  if (!fe_var_bool("interactive")) {
    fe_err("Warning: `edit' is disabled because 'interactive' has not been set.\n  perhaps you want to 'set interactive'\n");
    return 1;
  }
  std::string file;
  std::string temp;
  if (!args.empty()) {
    file = args[0];
  } else if (inp_current_circuit_file && inp_current_circuit_file()) {
    file = inp_current_circuit_file();
  } else {
    FILE* t = plat_temp_file(nullptr, "sp", ".cir", &temp);
    if (!t) {
      fe_err("Error: cannot create a temporary file\n");
      return 1;
    }
    card* deck = deck_hooks.current_internal_deck ? deck_hooks.current_internal_deck() : nullptr;
    if (!deck) {
      std::fputs("TOLVA 3 test deck\n", t);
    } else {
      inp_list(t, deck, nullptr, LS_DECK);
      fe_out("Warning: editing a temporary file -- circuit not saved\n");
    }
    std::fclose(t);
    file = temp;
  }
  if (inp_run_editor(file) != 0) {
    if (!temp.empty()) std::remove(temp.c_str());
    return 1;
  }
  FILE* fp = std::fopen(file.c_str(), "rb");
  int r = 1;
  if (fp) {
    r = inp_source_deck(fp, false, file.c_str(), false);
    std::fclose(fp);
  }
  if (!temp.empty()) std::remove(temp.c_str());
  fe_out("run circuit? ");
  char answer[128] = {};
  // Any answer not starting with 'n', including end of input, runs the circuit.
  if (std::fgets(answer, sizeof answer, stdin) && answer[0] == 'n') return r;
  fe_out("running circuit\n");
  if (deck_hooks.run_command) deck_hooks.run_command("run");
  return r;
}

// When set, every file given to source is read as a command file.
bool inp_pavlon_mode = false;

namespace {

// Deck held by keep_removed_deck; inp_reset_reload copies it into inp_internal_deck.
card* g_saved_deck = nullptr;

// Start-up files are recognised by these name parts and sourced as command files instead of decks.
bool startup_name(const std::string& n) {
  return n.find(".spiceinit") != std::string::npos || n.find("spice.rc") != std::string::npos;
}

void source_failed(const std::string& name, int err_no) {
  fe_err("Command 'source' failed:\n");
  fe_err("%s: %s\n", name.c_str(), std::strerror(err_no));
  fe_err("    Simulation interrupted due to error!\n\n");
  if (!fe_var_bool("interactive")) fe_terminate(1);
}

}  // namespace

int source_one_file(const char* name) { return inp_source_command({name}); }

// One file is sourced under its resolved path. Several files are concatenated into a temporary
// file and sourced without a name, so inputdir is not set, and the first file's name decides
// whether they are commands. A file that cannot be opened ends the command, and also the program
// when interactive is unset.
int inp_source_command(const std::vector<std::string>& files) {
  if (files.empty()) return 0;
  if (files.size() == 1) {
    std::string path;
    FILE* fp = nullptr;
    if (inp_pathresolve(files[0].c_str(), &path)) fp = std::fopen(path.c_str(), "rb");
    if (!fp) {
      source_failed(files[0], errno ? errno : ENOENT);
      return 1;
    }
    int r;
    if (inp_pavlon_mode || startup_name(files[0])) {
      r = inp_source_deck(fp, true, path.c_str(), false);
    } else {
      r = inp_source_deck(fp, false, path.c_str(), false);
      if (r) {
        fe_err("    Simulation interrupted due to error!\n\n");
        if (fe_flags.strict_errorhandling) fe_terminate(1);
      }
    }
    std::fclose(fp);
    return r ? 1 : 0;
  }
  std::string tmpname;
  FILE* tmp = plat_temp_file(nullptr, "sp", "", &tmpname);
  if (!tmp) {
    fe_err("%s: %s\n", "tmpfile", std::strerror(errno));
    fe_err("    Simulation interrupted due to error!\n\n");
    return 1;
  }
  for (const std::string& f : files) {
    std::string path;
    FILE* in = nullptr;
    if (inp_pathresolve(f.c_str(), &path)) in = std::fopen(path.c_str(), "rb");
    if (!in) {
      std::fclose(tmp);
      std::remove(tmpname.c_str());
      source_failed(f, errno ? errno : ENOENT);
      return 1;
    }
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) std::fwrite(buf, 1, n, tmp);
    std::fclose(in);
  }
  std::rewind(tmp);
  // Several files are sourced the way one file would be: start-up files as commands,
  // anything else as a deck.
  bool commands = inp_pavlon_mode || startup_name(files[0]);
  int r = inp_source_deck(tmp, commands, nullptr, false);
  std::fclose(tmp);
  std::remove(tmpname.c_str());
  return r ? 1 : 0;
}

int inp_mc_source() { return inp_source_deck(nullptr, false, nullptr, false); }

// Marks the reload as pending and, if a removed deck is kept, rebuilds the internal deck from it
// before sourcing a copy.
int inp_reset_reload() {
  inp_reset_reload_pending = true;
  if (g_saved_deck) {
    card_free_list(inp_internal_deck);
    inp_internal_deck = copy_deck(g_saved_deck);
  }
  return inp_source_deck(nullptr, false, nullptr, false);
}

// Takes ownership of DECK and frees any deck kept before; null keeps the current one.
void keep_removed_deck(card* deck) {
  if (!deck) return;
  card_free_list(g_saved_deck);
  g_saved_deck = deck;
}

void free_saved_deck() {
  card_free_list(g_saved_deck);
  g_saved_deck = nullptr;
}

// Arguments pick the form by first letter (l, p, d, r) or e for expanded, and param lists
// parameters instead. The runnable form starts with the "* expanded deck of" header that
// inp_read_deck returns unprocessed. Unexpanded listings print deck_as_read when present.
void inp_listing_command(const listing_view* cir, const std::vector<std::string>& args) {
  if (!cir) {
    fe_err("Error: no circuit loaded.\n");
    return;
  }
  int type = LS_LOGICAL;
  bool expand = false, param = false;
  for (const std::string& a : args) {
    if (a == "param") {
      param = true;
      continue;
    }
    switch (std::tolower((unsigned char)a[0])) {
      case 'l': type = LS_LOGICAL; break;
      case 'p': type = LS_PHYSICAL; break;
      case 'd': type = LS_DECK; break;
      case 'e': expand = true; break;
      case 'r': type = LS_RUNNABLE; expand = true; break;
      default: fe_err("Error: bad listing type %s\n", a.c_str()); return;
    }
  }
  if (param) {
    if (deck_hooks.list_parameters) deck_hooks.list_parameters();
    return;
  }
  std::fflush(stdout);
  if (type == LS_RUNNABLE) {
    std::printf("* expanded deck of %s\n", cir->name ? cir->name : "");
    std::printf("* %s\n", cir->deck ? cir->deck->line.c_str() : "");
    inp_list(stdout, cir->deck ? cir->deck->next : nullptr, cir->options, LS_RUNNABLE);
    return;
  }
  if (type == LS_LOGICAL || type == LS_PHYSICAL) std::printf("\t%s\n\n", cir->name ? cir->name : "");
  if (expand) {
    inp_list(stdout, cir->deck, cir->options, type);
    if (cir->further) inp_list(stdout, cir->further, nullptr, type);
  } else {
    inp_list(stdout, cir->deck_as_read ? cir->deck_as_read : cir->deck, cir->options, type);
  }
}

// Needs both a loaded circuit and an internal deck; the result of inp_alterparam_deck is not
// passed on.
void inp_alterparam_command(bool loaded, card* internal_deck, const std::vector<std::string>& args) {
  if (!loaded) {
    fe_err("Warning: No circuit loaded!\n");
    fe_err("    Command 'alterparam' ignored\n");
    return;
  }
  if (!internal_deck) {
    fe_err("Error: No internal deck available\n");
    fe_err("    Command 'alterparam' ignored\n");
    return;
  }
  inp_alterparam_deck(internal_deck, args);
}
