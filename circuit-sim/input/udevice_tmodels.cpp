// Timing models of U devices: reading min/typ/max delays, choosing and combining them, the
// local, default and global stores, and the .model line of an instance.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend_services.h"
#include "udevice_internal.h"

namespace {

// Holds the min, typ and max texts read for one delay prefix, plus a computed typical value in
// slot 3; chosen is the slot estimate_typ picked, or -1 when none qualifies.
struct udev_delay {
  std::string v[4];  // min, typ, max, estimate (empty: absent)
  int chosen = -1;
};

// A value counts as given only when it is non-empty and does not begin with '-', so "-1ns" is
// treated the same as an absent value.
bool given(const std::string& s) { return !s.empty() && s[0] != '-'; }

// Only the first occurrence of KEY is examined, and it may sit inside a longer word; it must be
// followed by optional blanks and '='. The value runs to the next blank or ')', so key "tplhty" in
// "(tplhty = 2ns tphlty=3ns)" gives "2ns". A missing key or a missing '=' gives an empty string.
std::string param_value(const std::string& text, const std::string& key) {
  size_t at = text.find(key);
  if (at == std::string::npos) return {};
  size_t p = at + key.size();
  while (p < text.size() && std::isspace((unsigned char)text[p])) ++p;
  if (p >= text.size() || text[p] != '=') return {};
  ++p;
  while (p < text.size() && std::isspace((unsigned char)text[p])) ++p;
  size_t b = p;
  while (p < text.size() && !std::isspace((unsigned char)text[p]) && text[p] != ')') ++p;
  return text.substr(b, p - b);
}

// Builds the three keys by appending "mn", "ty" and "mx" to P; slot 3 is left empty for
// estimate_typ to fill.
udev_delay read_delay(const std::string& p, const std::string& text) {
  udev_delay d;
  d.v[0] = param_value(text, p + "mn");
  d.v[1] = param_value(text, p + "ty");
  d.v[2] = param_value(text, p + "mx");
  return d;
}

// A number and the unit text after it.
float number_unit(const std::string& s, std::string* unit) {
  // When strtof converts nothing, end points at the start, so the whole string becomes the unit:
  // "ns" gives 0 and "ns".
  char* end = nullptr;
  float f = std::strtof(s.c_str(), &end);
  *unit = end ? std::string(end) : std::string();
  return f;
}

// With matching units the result is the average: "1ns" and "3ns" give "2.00ns". On a mismatch only
// the first unit letters are compared. Min in p with max in n scales max by 1000, so "100ps" and
// "1ns" give (100+1000)/2 = "550.00ps". Min in n with max in p keeps min alone, and any other
// mismatch keeps min with its own unit.
std::string estimate(const std::string& mn, const std::string& mx) {
  std::string u1, u2;
  float a = number_unit(mn, &u1), b = number_unit(mx, &u2);
  if (u1 == u2) return udev_fmt("%.2f%s", (a + b) / 2, u1.c_str());
  std::printf("WARNING estimate_typ units do not match min %s max %s", mn.c_str(), mx.c_str());
  std::string r;
  if (!u1.empty() && !u2.empty() && u1[0] == u2[0]) r = udev_fmt("%.2f%cs", (a + b) / 2, u1[0]);
  else if (!u1.empty() && !u2.empty() && u1[0] == 'p' && u2[0] == 'n') r = udev_fmt("%.2fps", (a + 1000 * b) / 2);
  else if (!u1.empty() && !u2.empty() && u1[0] == 'n' && u2[0] == 'p') r = udev_fmt("%.2fns", a);
  else r = udev_fmt("%.2f%s", a, u1.c_str());
  // current_model is non-empty only while udev_translate_model handles a .model line, so the
  // warning names that model when it is set.
  if (!udev.current_model.empty()) std::printf(" using delay %s tmodel %s\n", r.c_str(), udev.current_model.c_str());
  else std::printf(" using delay %s\n", r.c_str());
  std::fflush(stdout);
  return r;
}

// Preference 1 takes the first given of min, typ, max, and preference 2 the first of max, typ,
// min. Any other value takes typ, then the min/max average in slot 3, then max, then min. The slot
// is stored in chosen and returned, with -1 when nothing is given.
int estimate_typ(udev_delay& d) {
  int c = -1;
  switch (udev.mntymx.preferred) {
    case 1: c = given(d.v[0]) ? 0 : given(d.v[1]) ? 1 : given(d.v[2]) ? 2 : -1; break;
    case 2: c = given(d.v[2]) ? 2 : given(d.v[1]) ? 1 : given(d.v[0]) ? 0 : -1; break;
    default:
      if (given(d.v[1])) c = 1;
      else if (given(d.v[0]) && given(d.v[2])) {
        d.v[3] = estimate(d.v[0], d.v[2]);
        c = 3;
      } else if (given(d.v[2])) c = 2;
      else if (given(d.v[0])) c = 0;
      break;
  }
  d.chosen = c;
  return c;
}

// Reduces one prefix to a single string, or to empty when none of its three variants is given;
// "(tplhmn=1ns tplhmx=3ns)" with preference 0 gives "2.00ns".
std::string value_of(const std::string& p, const std::string& text) {
  udev_delay d = read_delay(p, text);
  int c = estimate_typ(d);
  return c < 0 ? std::string() : d.v[c];
}

// Only the numbers are compared and units are ignored; a unit mismatch just prints a warning. With
// prefer_smaller the smaller value is returned, otherwise the larger, and ties return FIRST. So
// "2ns" and "3ns" give "2ns" when preferring smaller.
std::string select_delay(const std::string& first, const std::string& second) {
  std::string u1, u2;
  float a = number_unit(first, &u1), b = number_unit(second, &u2);
  bool mismatch = u1 != u2;
  if (mismatch) {
    std::printf("WARNING select_delay units do not match min %s max %s", first.c_str(), second.c_str());
    if (!udev.current_model.empty()) std::printf(" tmodel %s", udev.current_model.c_str());
  }
  const std::string& r = udev.mntymx.prefer_smaller ? (b >= a ? first : second) : (a >= b ? first : second);
  if (mismatch) {
    std::printf(" using delay %s\n", r.c_str());
    std::fflush(stdout);
  }
  return r;
}

// When only one side is non-empty it is returned unchanged; two empty sides give an empty string.
std::string combine(const std::string& x, const std::string& y) {
  if (!x.empty() && !y.empty()) return select_delay(x, y);
  return x.empty() ? y : x;
}

// Each prefix is resolved through value_of, then the two results are merged by combine.
std::string pair(const std::string& a, const std::string& b, const std::string& text) {
  return combine(value_of(a, text), value_of(b, text));
}

// Key of global_index: the name alone, or the name, "___" and the qualifier; kind is not part of
// it.
std::string key_of(const udev_tmodel& t) { return t.qualifier.empty() ? t.name : t.name + "___" + t.qualifier; }

// A stored model is identified by name, kind and qualifier; params take no part in the match.
bool same(const udev_tmodel& a, const udev_tmodel& b) {
  return a.name == b.name && a.kind == b.kind && a.qualifier == b.qualifier;
}

// The global search needs both a non-zero global_tmodels and global_store, and uses global_index
// when use_hash is set, otherwise a linear scan. The local search tries local before defaults. The
// result points into a vector, so use it before storing another model.
const udev_tmodel* find_tmodel(const udev_tmodel& e, bool global) {
  if (global) {
    if (udev.global_tmodels == 0 || !udev.global_store) return nullptr;
    if (udev.use_hash) {
      auto it = udev.global_index.find(key_of(e));
      return it == udev.global_index.end() ? nullptr : &udev.global_list[it->second];
    }
    for (const auto& t : udev.global_list)
      if (same(t, e)) return &t;
    return nullptr;
  }
  for (const auto& t : udev.local)
    if (same(t, e)) return &t;
  for (const auto& t : udev.defaults)
    if (same(t, e)) return &t;
  return nullptr;
}

// Global adds need global_store and local adds need udev.open. An entry that find_tmodel already
// finds is never replaced, so the first definition wins; a local add also counts a match in
// defaults. The index stores the position in global_list, which holds because entries are only
// appended here.
void store_tmodel(const udev_tmodel& e, bool global) {
  if (global) {
    if (!udev.global_store) return;
  } else if (!udev.open) {
    return;
  }
  if (find_tmodel(e, global)) return;
  if (global) {
    udev.global_list.push_back(e);
    if (udev.use_hash) udev.global_index.emplace(key_of(e), udev.global_list.size() - 1);
  } else {
    udev.local.push_back(e);
  }
}

// Each side falls back to the other, so on return set and reset are either both empty or both
// non-empty.
std::string set_reset(const std::string& text, std::string* reset) {
  std::string set = value_of("tppcqlh", text);
  *reset = value_of("tppcqhl", text);
  if (set.empty()) set = *reset;
  if (reset->empty()) *reset = set;
  return set;
}

// The data pair is written under DATA_WORD and the enable pair under enable_delay; set and reset
// are added when present, and rise and fall are always 1.0ns. A data value of "2ns" with
// "data_delay" gives "(data_delay = 2ns rise_delay = 1.0ns fall_delay = 1.0ns)".
std::string ugff_params(const std::string& text, const char* data_word) {
  std::string data = pair("tpdqlh", "tpdqhl", text);
  std::string enable = pair("tpgqlh", "tpgqhl", text);
  std::string reset;
  std::string set = set_reset(text, &reset);
  std::string first;
  if (!data.empty() && !enable.empty()) first = udev_fmt("%s = %s enable_delay = %s", data_word, data.c_str(), enable.c_str());
  else if (!data.empty()) first = udev_fmt("%s = %s", data_word, data.c_str());
  else if (!enable.empty()) first = udev_fmt("enable_delay = %s", enable.c_str());
  std::string second = set.empty() ? std::string("rise_delay = 1.0ns fall_delay = 1.0ns")
                                   : udev_fmt("set_delay = %s reset_delay = %s rise_delay = 1.0ns fall_delay = 1.0ns",
                                              set.c_str(), reset.c_str());
  return first.empty() ? "(" + second + ")" : "(" + first + " " + second + ")";
}

}  // namespace

// An unset ps_use_mntymx counts as 4. Values 1, 2, 4, 5 and 6 each map to their own pair, and
// every other value, 0 and 3 included, gives {0, false}.
void udev_read_mntymx() {
  int v = 0;
  if (!fe_var_int("ps_use_mntymx", &v)) v = 4;
  switch (v) {
    case 1: udev.mntymx = {1, false}; break;
    case 2: udev.mntymx = {2, false}; break;
    case 4: udev.mntymx = {0, true}; break;
    case 5: udev.mntymx = {1, true}; break;
    case 6: udev.mntymx = {2, true}; break;
    default: udev.mntymx = {0, false}; break;
  }
}

udev_mntymx udev_delay_choice() { return udev.mntymx; }

bool udev_translate_model(const char* line_in, bool global) {
  std::string line = line_in;
  // Drops a single trailing newline, but only from lines longer than one character, so a line that
  // is just "\n" stays as it is.
  if (line.size() > 1 && line.back() == '\n') line.pop_back();
  if (line.compare(0, 7, ".model ") != 0) return false;
  if (udev.ports_and_pins & 4) std::printf("TRANS_IN  %s\n", line.c_str());
  std::vector<std::string> w = udev_split(line);
  if (w.size() < 3) return false;
  std::string name = w[1];
  std::string kind = w[2].substr(0, w[2].find('('));
  size_t lp = line.find('(');
  // The kind is the third word cut at '(', and the parameter text runs from the first '(' in the
  // line; a line without either is rejected.
  if (lp == std::string::npos || kind.empty()) return false;
  std::string text = line.substr(lp);
  // The guard's destructor clears current_model on every return below, so later warnings that come
  // from other callers never name this model.
  udev.current_model = name;
  struct clear_name {
    ~clear_name() { udev.current_model.clear(); }
  } guard;
  // A missing rise or fall delay is filled with 1.0e-12, and if both are missing both are.
  if (kind == "ugate") {
    std::string rise = value_of("tplh", text), fall = value_of("tphl", text);
    std::string p;
    if (!rise.empty() && !fall.empty())
      p = udev_fmt("(inertial_delay=true rise_delay = %s fall_delay = %s)", rise.c_str(), fall.c_str());
    else if (!rise.empty()) p = udev_fmt("(inertial_delay=true rise_delay = %s fall_delay = 1.0e-12)", rise.c_str());
    else if (!fall.empty()) p = udev_fmt("(inertial_delay=true rise_delay = 1.0e-12 fall_delay = %s)", fall.c_str());
    else p = "(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)";
    store_tmodel({p, kind, "", name}, global);
  } else if (kind == "utgate") {
    std::string d = pair("tplh", "tphl", text);
    // When no tplh/tphl value is given and bit 0 of tpz_delays is set, the tplz/tphz and tpzl/tpzh
    // pairs are combined instead.
    if (d.empty() && (udev.tpz_delays & 1)) d = combine(pair("tplz", "tphz", text), pair("tpzl", "tpzh", text));
    std::string p = d.empty() ? std::string("(inertial_delay=true delay=1.0e-12)")
                              : udev_fmt("(inertial_delay=true delay = %s)", d.c_str());
    store_tmodel({p, kind, "", name}, global);
  } else if (kind == "ueff") {
    std::string clk = pair("tpclkqlh", "tpclkqhl", text);
    std::string reset;
    std::string set = set_reset(text, &reset);
    std::string p;
    if (!clk.empty() && !set.empty())
      p = udev_fmt("(clk_delay = %s set_delay = %s reset_delay = %s rise_delay = 1.0ns fall_delay = 1.0ns)", clk.c_str(),
                   set.c_str(), reset.c_str());
    else if (!clk.empty()) p = udev_fmt("(clk_delay = %s rise_delay = 1.0ns fall_delay = 1.0ns)", clk.c_str());
    else if (!set.empty())
      p = udev_fmt("(set_delay = %s reset_delay = %s rise_delay = 1.0ns fall_delay = 1.0ns)", set.c_str(), reset.c_str());
    else p = "(rise_delay = 1.0ns fall_delay = 1.0ns)";
    store_tmodel({p, kind, "", name}, global);
  } else if (kind == "ugff") {
    // Two entries are stored under the same name and kind, with qualifiers d_dlatch and d_srlatch;
    // they differ only in the data keyword. udev_emit_model picks between them through its
    // code_model argument.
    store_tmodel({ugff_params(text, "data_delay"), kind, "d_dlatch", name}, global);
    store_tmodel({ugff_params(text, "sr_delay"), kind, "d_srlatch", name}, global);
  } else if (kind == "uio") {
    // uio is accepted as a known kind, but nothing is stored for it.
    return true;
  } else if (kind == "udly") {
    std::string d = value_of("dly", text);
    std::string p = d.empty() ? std::string("(inertial_delay=false rise_delay = 1.0e-12 fall_delay = 1.0e-12)")
                              : udev_fmt("(inertial_delay=false rise_delay = %s fall_delay = %s)", d.c_str(), d.c_str());
    store_tmodel({p, kind, "", name}, global);
  } else {
    return false;
  }
  return true;
}

bool udev_emit_model(const std::string& tmodel, const std::string& kind, const std::string& code_model,
                     const std::string& model_name, udev_lines* lines) {
  // The qualifier is code_model only for ugff, which matches how ugff entries are stored; every
  // other kind is stored and looked up with an empty qualifier.
  udev_tmodel key{"", kind, kind == "ugff" ? code_model : std::string(), tmodel};
  const udev_tmodel* t = find_tmodel(key, false);
  // Local and default models take precedence over global ones with the same identity.
  if (!t) t = find_tmodel(key, true);
  if (!t) return false;
  // With LINES null the call only reports whether the model exists. The params already begin with
  // '(', so they are appended with no blank after the code model.
  if (lines) {
    if (t->params.empty()) lines->push_back(udev_fmt(".model %s %s", model_name.c_str(), code_model.c_str()));
    else lines->push_back(udev_fmt(".model %s %s%s", model_name.c_str(), code_model.c_str(), t->params.c_str()));
  }
  return true;
}

// Lines are first gathered in tmp and passed to udev_add_line only when a model was found.
void udev_add_gate_model(const std::string& tmodel, const std::string& code_model, const std::string& model_name) {
  udev_lines tmp;
  if (udev_emit_model(tmodel, "ugate", code_model, model_name, &tmp))
    for (auto& l : tmp) udev_add_line(l);
}
