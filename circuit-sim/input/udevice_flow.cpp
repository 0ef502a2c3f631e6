// The U-device translator's flow: per-deck and per-subcircuit state, the dispatch of an
// instance line by kind, pin bookkeeping, constant drivers and the replacement cards.

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialect_hooks.h"
#include "frontend_services.h"
#include "udevice_internal.h"

// All translator state shared by the deck setup, the per-subcircuit passes and the result builder.
udev_state udev;

namespace {

// Gives def when the front-end variable is not set.
int int_setting(const char* name, int def) {
  int v = 0;
  return fe_var_int(name, &v) ? v : def;
}

// Only space and tab separate words; other whitespace is part of a word.
bool blank(char c) { return c == ' ' || c == '\t'; }

struct kind_row {
  const char* kind;
  const char* code;
};
// Maps each supported U-device kind to its code model by exact match. The array, tristate and
// compound forms share the code model of their base gate.
constexpr kind_row kKinds[] = {
    {"and", "d_and"},       {"nand", "d_nand"},     {"or", "d_or"},         {"nor", "d_nor"},
    {"buf", "d_buffer"},    {"inv", "d_inverter"},  {"xor", "d_xor"},       {"nxor", "d_xnor"},
    {"anda", "d_and"},      {"nanda", "d_nand"},    {"ora", "d_or"},        {"nora", "d_nor"},
    {"bufa", "d_buffer"},   {"inva", "d_inverter"}, {"xora", "d_xor"},      {"nxora", "d_xnor"},
    {"and3", "d_and"},      {"nand3", "d_nand"},    {"or3", "d_or"},        {"nor3", "d_nor"},
    {"buf3", "d_tristate"}, {"inv3", "d_inverter"}, {"xor3", "d_xor"},      {"nxor3", "d_xnor"},
    {"and3a", "d_and"},     {"nand3a", "d_nand"},   {"or3a", "d_or"},       {"nor3a", "d_nor"},
    {"buf3a", "d_tristate"}, {"inv3a", "d_inverter"}, {"xor3a", "d_xor"},   {"nxor3a", "d_xnor"},
    {"ao", "d_and"},        {"aoi", "d_and"},       {"oa", "d_or"},         {"oai", "d_or"},
    {"dff", "d_dff"},       {"jkff", "d_jkff"},     {"dltch", "d_dlatch"},  {"srff", "d_srlatch"},
    {"pullup", "d_pullup"}, {"pulldn", "d_pulldown"}, {"dlyline", "d_buffer"},
};

// Clears only per-subcircuit state. The error count is reset separately in udev_init, and the
// global model lists and subcircuit names survive.
void reset_subckt() {
  udev.open = false;
  udev.out.clear();
  udev.local.clear();
  udev.defaults.clear();
  udev.ports.clear();
  udev.inputs.clear();
  udev.outputs.clear();
  udev.tristates.clear();
  udev.internals.clear();
  udev.need_inverter = false;
  udev.need_hilo = false;
  udev.have_subckt = false;
  udev.subckt_line.clear();
  udev.warnings = 0;
}

bool is_x_line(const char* line) { return line[0] == 'x' || line[0] == 'X'; }

// Names the enclosing .subckt line first, when there is one, so the error can be located.
void syntax_error(const char* line) {
  if (udev.have_subckt) std::fprintf(stderr, "ERROR in %s\n", udev.subckt_line.c_str());
  std::fprintf(stderr, "ERROR U* device syntax error\n");
  std::fprintf(stderr, "ERROR at line  \"%s\"\n", line);
}

// Flushes stdout first, so warnings printed there come out before the process ends.
[[noreturn]] void exit_now() {
  std::fflush(stdout);
  fe_terminate(1);
}

// If any noted subcircuit name appears followed by a blank or the end of the line, the line is
// returned unchanged. Otherwise the first word is kept and any word after a blank that starts
// "dpwr ", "dgnd ", "vdd " or "vss " is dropped, keeping its trailing space. For example, "x1 a
// dpwr dgnd b sub" becomes "x1 a   b sub".
std::string x_line_without_power(const char* line) {
  std::string s = line;
  for (const std::string& name : udev.subckt_names.items) {
    size_t at = s.find(name);
    if (at != std::string::npos) {
      char after = at + name.size() < s.size() ? s[at + name.size()] : '\0';
      if (after == ' ' || after == '\t' || after == '\0') return s;
    }
  }
  std::string out;
  size_t i = 0;
  while (i < s.size() && !blank(s[i])) out += s[i++];
  while (i < s.size()) {
    if (std::isalpha((unsigned char)s[i]) && i > 0 && blank(s[i - 1])) {
      if (s.compare(i, 5, "dpwr ") == 0 || s.compare(i, 5, "dgnd ") == 0) {
        i += 4;
        continue;
      }
      if (s.compare(i, 4, "vdd ") == 0 || s.compare(i, 4, "vss ") == 0) {
        i += 3;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

}  // namespace

// Formats into a 512-byte buffer. When the result is longer, it formats again into a string of the
// exact size, restarting the argument list because the first pass used it up.
std::string udev_fmt(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n < (int)sizeof buf) return std::string(buf, (size_t)n);
  std::string big((size_t)n + 1, '\0');
  va_start(ap, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, ap);
  va_end(ap);
  big.resize((size_t)n);
  return big;
}

// Runs of blanks never produce empty words, and an all-blank string gives an empty vector.
std::vector<std::string> udev_split(const std::string& s) {
  std::vector<std::string> w;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && blank(s[i])) ++i;
    size_t b = i;
    while (i < s.size() && !blank(s[i])) ++i;
    if (i > b) w.emplace_back(s.substr(b, i - b));
  }
  return w;
}

// An empty result means the kind is not a plain device kind; callers use this as the test for
// support.
std::string udev_code_model(const std::string& kind) {
  for (const auto& r : kKinds)
    if (kind == r.kind) return r.code;
  return {};
}

// The kind may carry its sizes in parentheses: "and(3)" gives m = 3 and n = -1, and "anda(2,4)"
// gives m = 2, n = 4 and kind "anda". Sizes that are absent stay -1, and text that is not a number
// reads as 0. It fails only when there are fewer than two words.
bool udev_parse_head(const char* line, udev_head* h) {
  std::vector<std::string> w = udev_split(line);
  if (w.size() < 2) return false;
  h->instance = w[0];
  std::string k = w[1];
  h->m = h->n = -1;
  size_t lp = k.find('(');
  if (lp != std::string::npos) {
    h->m = std::atoi(k.c_str() + lp + 1);
    size_t comma = k.find(',', lp);
    if (comma != std::string::npos) h->n = std::atoi(k.c_str() + comma + 1);
    k.resize(lp);
  }
  h->kind = k;
  return true;
}

// Using either constant sets need_hilo, so the result cards add the subcircuits and instances that
// drive these two nodes.
std::string udev_map_hilo(const std::string& name) {
  if (name == "$d_hi") {
    udev.need_hilo = true;
    return "hilo_drive___1";
  }
  if (name == "$d_lo") {
    udev.need_hilo = true;
    return "hilo_drive___0";
  }
  return name;
}

// Names starting "$d_" are constants, so they are never recorded as pins.
void udev_add_input(const std::string& name) {
  if (name.compare(0, 3, "$d_") == 0) return;
  udev.inputs.add(name);
}
void udev_add_name(const std::string& name) {
  if (name.compare(0, 3, "$d_") == 0) return;
  udev.outputs.add(name);
}
void udev_add_tristate(const std::string& name) {
  if (name.compare(0, 3, "$d_") == 0) return;
  udev.tristates.add(name);
}
// A duplicate internal node is counted as an error, which makes udev_result_cards return nothing
// for this subcircuit.
void udev_add_internal(const std::string& name) {
  if (!udev.internals.add(name)) {
    std::fprintf(stderr, "ERROR udevice name %s already used\n", name.c_str());
    ++udev.errors;
  }
}

// Kind 1 is an input, 2 an output, 3 a tristate output and 4 a port; any other value is ignored.
void udev_add_pin(const std::string& name, int kind) {
  switch (kind) {
    case 1: udev_add_input(name); break;
    case 2: udev_add_name(name); break;
    case 3: udev_add_tristate(name); break;
    case 4: udev.ports.add(name); break;
    default: break;
  }
}

// Lines are dropped unless a subcircuit is open, i.e. between udev_init with a line and cleanup.
void udev_add_line(const std::string& text) {
  if (text.empty() || !udev.open) return;
  udev.out.push_back(text);
}

// A null line sets up deck-wide global model storage, and only when ps_global_tmodels is nonzero.
// Any other line starts a subcircuit pass: it resets state, rereads the settings and the
// min/typ/max choice, and takes ports from a .subckt line.
void udev_init(const char* line) {
  udev.global_tmodels = int_setting("ps_global_tmodels", 0);
  udev.global_hash = int_setting("ps_global_hash_table", 1);
  udev.tpz_delays = int_setting("ps_tpz_delays", 1);
  udev_read_mntymx();
  if (!line) {
    udev.global_list.clear();
    udev.global_index.clear();
    udev.global_store = false;
    if (udev.global_tmodels == 0) return;
    udev.global_store = true;
    udev.use_hash = udev.global_hash != 0;
    if (udev.use_hash) std::printf("NOTE using global models hash table search\n");
    else std::printf("NOTE using global models linear list search\n");
    udev.subckt_names.clear();
    return;
  }
  reset_subckt();
  udev.errors = 0;
  udev.ports_and_pins = int_setting("ps_ports_and_pins", 0);
  udev.udevice_msgs = int_setting("ps_udevice_msgs", 0);
  udev.udevice_exit = int_setting("ps_udevice_exit", 0);
  udev.scan_gates_optimize = int_setting("ps_scan_gates_optimize", 1);
  udev.with_inverters = int_setting("ps_with_inverters", 0);
  udev.with_tri_inverters = int_setting("ps_with_tri_inverters", 0);
  if (std::strncmp(line, ".subckt", 7) == 0) {
    if (udev.ports_and_pins & 4) std::printf("TRANS_IN  %s\n", line);
    else if (udev.ports_and_pins & 1) std::printf("%s\n", line);
    // Ports are the words after the name, up to "optional:", "params:" or "text:". For example
    // ".subckt f a b params: w=1" gives ports a and b.
    std::string cut = line;
    size_t at = cut.find("optional:");
    if (at == std::string::npos) at = cut.find("params:");
    if (at == std::string::npos) at = cut.find("text:");
    if (at != std::string::npos) cut.resize(at);
    std::vector<std::string> w = udev_split(cut);
    for (size_t i = 2; i < w.size(); ++i) udev.ports.add(w[i]);
    udev.subckt_line = line;
    udev.have_subckt = true;
  }
  // Default timing parameters for each timing-model kind, with a code model where one kind (ugff)
  // serves two devices.
  udev.defaults = {
      {"(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)", "ugate", "", "d0_gate"},
      {"(data_delay=1.0e-12 enable_delay=1.0e-12 set_delay=1.0e-12 reset_delay=1.0e-12 rise_delay=1.0e-12 "
       "fall_delay=1.0e-12)",
       "ugff", "d_dlatch", "d0_gff"},
      {"(sr_delay=1.0e-12 enable_delay=1.0e-12 set_delay=1.0e-12 reset_delay=1.0e-12 rise_delay=1.0e-12 "
       "fall_delay=1.0e-12)",
       "ugff", "d_srlatch", "d0_gff"},
      {"(clk_delay=1.0e-12 set_delay=1.0e-12 reset_delay=1.0e-12 rise_delay=1.0e-12 fall_delay=1.0e-12)", "ueff", "",
       "d0_eff"},
      {"(inertial_delay=true delay=1.0e-12)", "utgate", "", "d0_tgate"},
  };
  // Set last, so only a fully initialized pass accepts lines.
  udev.open = true;
}

void udev_cleanup(bool global) {
  if (global) {
    udev.global_list.clear();
    udev.global_index.clear();
    udev.global_store = false;
    udev.subckt_names.clear();
    return;
  }
  reset_subckt();
}

void udev_note_subckt(const char* line) {
  // Subcircuits with "optional:" are not noted; the prefix test ignores case.
  if (strncasecmp(line, ".subckt", 7) != 0 || std::strstr(line, "optional:")) return;
  std::vector<std::string> w = udev_split(line);
  if (w.size() >= 2) udev.subckt_names.add(w[1]);
}

// Accepts X lines, kinds in the table, logicexp, pindly and constraint. Anything else is rejected,
// with a warning when ps_udevice_msgs > 0; the subcircuit header is printed only before its first
// warning.
bool udev_check_instance(const char* line) {
  if (is_x_line(line)) return true;
  udev_head h;
  if (!udev_parse_head(line, &h)) return false;
  if (!udev_code_model(h.kind).empty() || h.kind == "logicexp" || h.kind == "pindly" || h.kind == "constraint")
    return true;
  if (udev.udevice_msgs > 0) {
    if (udev.have_subckt && udev.warnings == 0) std::printf("\nWARNING in %s\n", udev.subckt_line.c_str());
    ++udev.warnings;
    std::printf("WARNING ");
    std::printf("Instance %s type %s is not supported\n", h.instance.c_str(), h.kind.c_str());
    if (udev.udevice_msgs > 1) std::printf("%s\n", line);
  }
  return false;
}

bool udev_translate_instance(const char* line) {
  if (is_x_line(line)) {
    // With global timing models on, power-pin words are taken out of subcircuit calls.
    std::string out = udev.global_tmodels == 0 ? std::string(line) : x_line_without_power(line);
    if (udev.ports_and_pins & 4) std::printf("TRANS_IN  %s\n", line);
    udev.out.push_back(out);
    return true;
  }
  udev_head h;
  if (!udev_parse_head(line, &h)) return false;
  if (!udev_code_model(h.kind).empty()) {
    if (udev.ports_and_pins & 4) std::printf("TRANS_IN  %s\n", line);
    const char* p = line;
    while (blank(*p)) ++p;
    // Skips the instance name, the kind and the two words after them; the rest of the line is the
    // pin list handed to the translators.
    for (int i = 0; i < 4; ++i) {
      while (*p && !blank(*p)) ++p;
      while (blank(*p)) ++p;
    }
    if (!*p) return false;
    std::string pins = p;
    std::optional<udev_lines> r;
    const std::string& k = h.kind;
    if (k == "dff" || k == "jkff" || k == "dltch" || k == "srff") r = udev_translate_ff(h, pins);
    else if (k == "pullup" || k == "pulldn") r = udev_translate_pull(h, pins);
    else if (k == "dlyline") r = udev_translate_dlyline(h, pins);
    else r = udev_parse_gate(h, pins);
    // Translated lines are appended only on success, so a failed instance adds nothing to the
    // output.
    if (r) {
      for (auto& l : *r) udev.out.push_back(std::move(l));
      return true;
    }
    syntax_error(line);
    if (udev.udevice_exit) exit_now();
    return false;
  }
  if (h.kind == "logicexp" || h.kind == "pindly") {
    if (udev.ports_and_pins & 4) std::printf("TRANS_IN  %s\n", line);
    bool ok = h.kind == "logicexp" ? translate_logicexp(line, udev.scan_gates_optimize) : translate_pindly(line);
    if (ok) return true;
    if (udev.have_subckt) std::fprintf(stderr, "ERROR in %s\n", udev.subckt_line.c_str());
    if (udev.udevice_exit) {
      std::fprintf(stderr, h.kind == "logicexp" ? "ERROR bad syntax in logicexp\n" : "ERROR bad syntax in pindly\n");
      exit_now();
    }
    return false;
  }
  // A constraint is accepted but produces no lines; any other kind fails.
  return h.kind == "constraint";
}

// Builds the replacement card list from the collected lines. It returns null when no subcircuit is
// open or when any error was counted, including the name collisions found here.
card* udev_result_cards() {
  if (!udev.open) return nullptr;
  for (const std::string& name : udev.internals.items) {
    for (const udev_names* l : {&udev.inputs, &udev.outputs, &udev.tristates, &udev.ports})
      if (l->has(name)) {
        std::fprintf(stderr, "ERROR name collision: internal node %s collides with a pin or port\n", name.c_str());
        ++udev.errors;
      }
  }
  if (udev.errors > 0) return nullptr;
  // One shared inverter model serves every inverter added by active_low.
  if (udev.need_inverter)
    udev.out.push_back(".model d_zero_inv99 d_inverter(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)");
  // Adds two small subcircuits and their instances that drive hilo_drive___1 and hilo_drive___0,
  // used wherever "$d_hi" or "$d_lo" was mapped.
  if (udev.need_hilo) {
    for (const char* l : {".subckt hilo_dollar___lo drive___0", "a1 0 drive___0 dbuf1",
                          ".model dbuf1 d_buffer(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)",
                          ".ends hilo_dollar___lo", ".subckt hilo_dollar___hi drive___1", "a2 0 drive___1 dinv1",
                          ".model dinv1 d_inverter(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)",
                          ".ends hilo_dollar___hi", "x8100000 hilo_drive___1 hilo_dollar___hi",
                          "x8100001 hilo_drive___0 hilo_dollar___lo"})
      udev.out.emplace_back(l);
  }
  bool trace = (udev.ports_and_pins & 2) != 0;
  if (udev.have_subckt && trace) {
    std::string cut = udev.subckt_line;
    size_t op = cut.find("optional:");
    if (op != std::string::npos) {
      // For the trace, "optional:" and what follows it are cut, but a later "params:" part is
      // kept.
      size_t pp = cut.find("params:");
      cut = cut.substr(0, op) + (pp != std::string::npos ? cut.substr(pp) : std::string());
    }
    std::printf("\nTRANS_OUT  %s\n", cut.c_str());
  }
  card* head = nullptr;
  card* tail = nullptr;
  for (const std::string& l : udev.out) {
    if (trace) std::printf("TRANS_OUT  %s\n", l.c_str());
    // Cards are linked in output order and carry line number 0.
    card* c = card_new(l, 0, 0, nullptr);
    if (tail) tail->next = c;
    else head = c;
    tail = c;
  }
  if (udev.have_subckt && trace) {
    std::vector<std::string> w = udev_split(udev.subckt_line);
    std::printf("TRANS_OUT  .ends %s\n\n", w.size() > 1 ? w[1].c_str() : "");
  }
  return head;
}

static void hook_begin(const char* line) { udev_init(line); }
static void hook_end(int final_flag) { udev_cleanup(final_flag != 0); }

// The deck reader calls begin with a line per subcircuit (or null for the deck), then check,
// translate and model hooks, then the translated cards, then end.
u_translator_hooks udev_hooks() {
  u_translator_hooks h;
  h.begin = hook_begin;
  h.end = hook_end;
  h.check_instance = udev_check_instance;
  h.add_subckt_ports = udev_note_subckt;
  h.translate_instance = udev_translate_instance;
  h.add_model = udev_translate_model;
  h.translated_cards = udev_result_cards;
  return h;
}
