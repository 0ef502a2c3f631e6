// Model cards: type word, level and version to device kind; lazy creation with the card's
// parameters; size bins.

#include "model_table.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alloc.h"
#include "compat.h"
#include "devdefs.h"
#include "frontend_services.h"
#include "inp_core.h"
#include "inp_number.h"
#include "wordlist.h"

// The table that the reader functions below work on. It is created by the first inp_add_model and
// set back to null by inp_free_model_table when that table is freed.
inp_model_table* inp_models = nullptr;

namespace {

// Only blank and tab count as separators here.
bool sp(char c) { return c == ' ' || c == '\t'; }

// True when NAME ends in a dot followed by one or more digits. *BASE then gets everything before
// that last dot: "nch.12" gives "nch" and "a.b.3" gives "a.b". "nch." and "nch.a1" are rejected
// and leave *BASE unchanged.
bool is_bin_name(const std::string& name, std::string* base) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 >= name.size()) return false;
  for (size_t i = dot + 1; i < name.size(); ++i)
    if (!std::isdigit((unsigned char)name[i])) return false;
  *base = name.substr(0, dot);
  return true;
}

// The value after WORD's first occurrence, after blanks and ( ) + , =.
const char* after_word(const char* text, const char* word) {
  // strstr is case-sensitive and matches anywhere, so the first occurrence wins even inside a
  // longer word. With "level = (3)" the result points at "3".
  const char* p = std::strstr(text, word);
  if (!p) return nullptr;
  p += std::strlen(word);
  while (sp(*p) || *p == '(' || *p == ')' || *p == '+' || *p == ',' || *p == '=') ++p;
  return p;
}

// The outcome of choosing a device kind for a card. The kind name is later looked up in the
// simulator's device registry, and the text is stored on the model so device cards can report it.
struct kind_choice {
  const char* kind;     // device kind name (nullptr: none)
  std::string missing;  // text when the kind is missing (or the error when kind is nullptr)
};

// Maps a MOS level to a kind name; only for levels 8/49, 14/54 and 73 does the version value
// decide. The version is read only in those branches, so other levels never print the
// missing-version warning.
kind_choice mos_kind(int level, const char* text) {
  std::string v;
  auto version = [&]() {
    inp_get_version(text, &v);
    return v;
  };
  auto starts = [&](const char* p) { return v.compare(0, std::strlen(p), p) == 0; };
  switch (level) {
    case 0: case 1: return {"Mos1", "Device type MOS1 not available in this binary\n"};
    case 2: return {"Mos2", "Device type MOS2 not available in this binary\n"};
    case 3: return {"Mos3", "Device type MOS3 not available in this binary\n"};
    case 4: return {"BSIM1", "Device type BSIM1 not available in this binary\n"};
    case 5: return {"BSIM2", "Device type BSIM2 not available in this binary\n"};
    case 6: return {"Mos6", "Device type MOS6 not available in this binary\n"};
    case 7: return {"MOS7", "Device type MOS7 not available in this binary\n"};
    case 8: case 49: {
      // Later tests override earlier ones, so "3.24" ends as BSIM3v32, and "default" or anything
      // starting "3.3" ends as BSIM3. A version matching none, such as "2.0", leaves the kind
      // null, and the text below becomes the card's error.
      version();
      const char* k = nullptr;
      if (starts("3.0")) k = "BSIM3v0";
      if (starts("3.1")) k = "BSIM3v1";
      if (starts("3.2")) k = "BSIM3v32";
      if (v.find("default") != std::string::npos || starts("3.3")) k = "BSIM3";
      return {k, "Device type BSIM3 version " + v + " not available in this binary\n"};
    }
    case 9: return {"Mos9", "Device type MOS9 not available in this binary\n"};
    case 10: case 58: return {"B4SOI", "Device type B4SOI V4.0 not available in this binary\n"};
    case 14: case 54: {
      version();
      const char* k = nullptr;
      // Every prefix from 4.0 to 4.5 maps to BSIM4v5, so "4.5.0" gives BSIM4v5. "4.8" or the
      // default gives BSIM4.
      for (const char* p : {"4.0", "4.1", "4.2", "4.3", "4.4", "4.5"})
        if (starts(p)) k = "BSIM4v5";
      if (starts("4.6")) k = "BSIM4v6";
      if (starts("4.7")) k = "BSIM4v7";
      if (v.find("default") != std::string::npos || starts("4.8")) k = "BSIM4";
      return {k, "Device type BSIM4 version " + v + " not available in this binary\n"};
    }
    case 15: return {"BSIM5", "Device type BSIM5 not available in this binary\n"};
    case 55: return {"B3SOIFD", "Device type B3SOIFD not available in this binary\n"};
    case 56: return {"B3SOIDD", "Device type B3SOIDD not available in this binary\n"};
    case 57: return {"B3SOIPD", "Device type B3SOIPD not available in this binary\n"};
    case 60: return {"SOI3", "Device type SOI3 not available in this binary (STAG release)\n"};
    case 68: return {"HiSIM2", "Device type HiSIM2 not available in this binary\n"};
    case 73: {
      version();
      const char* k = nullptr;
      // "1.2.3" picks HiSIMHV1, while "2.2" or the default picks HiSIMHV2.
      if (starts("1.1") || starts("1.2")) k = "HiSIMHV1";
      if (v.find("default") != std::string::npos || starts("2.0") || starts("2.1") || starts("2.2")) k = "HiSIMHV2";
      return {k, "Device type HiSIMHV version " + v + " not available in this binary\n"};
    }
    default:
      // Any other level leaves the kind null, so the card gets type -1 and this text.
      return {nullptr, "Only MOS device levels 1-6,8-10,14,49,54-58,60,68,73 are supported in this binary\n"};
  }
}

// True only for a registered device whose public name is one of the listed size-binned families,
// compared without regard to case. An out-of-range or empty registry slot gives false.
bool is_bin_kind(int type) {
  if (type < 0 || !inp_simulator || type >= inp_simulator->numDevices || !inp_simulator->devices[type]) return false;
  const char* n = inp_simulator->devices[type]->DEVpublic.name;
  for (const char* k : {"BSIM3", "BSIM3v32", "BSIM3v0", "BSIM3v1", "BSIM4", "BSIM4v5", "BSIM4v6", "BSIM4v7", "HiSIM2",
                        "HiSIMHV1", "HiSIMHV2"})
    if (strcasecmp(n, k) == 0) return true;
  return false;
}

// Creates the circuit model for M once, then applies its card's parameters. An empty result means
// success or an already created model.
std::string create_model(CKTcircuit* ckt, inp_model* m, inp_symtab* tab) {
  if (m->model) return {};
  int err = inp_simulator->newModel(ckt, m->type, &m->model, m->name);
  if (err) {
    // After a failed newModel the entry stays uncreated, so a later lookup tries again. E_UNSUPP
    // is reported with the card's stored availability text when there is one.
    m->model = nullptr;
    return err == E_UNSUPP && !m->unavailable.empty() ? m->unavailable : inp_error_message(err);
  }
  err = inp_parse_model_params(ckt, m, tab);
  if (err) return inp_error_message(err);
  return {};
}

}  // namespace

// Level defaults to 1 when the card has no level word, and stays 1 when the value is rejected. The
// returned text is a warning for the card, empty when there is none.
std::string inp_get_level(const char* text, int* level) {
  *level = 1;
  const char* p = after_word(text, "level");
  if (!p) return {};
  int err = 0;
  const char* q = p;
  double d = inp_parse_number(&q, &err, 0);
  // An unparsable value becomes level 0. Rounding adds 0.5 and then truncates, so 3.6 gives 4 and
  // 2.4 gives 2.
  if (err) d = 0;
  int l = (int)(d + 0.5);
  if (l < 0) {
    std::fprintf(stderr, "Illegal value for level.\nLevel must be >0 (Setting level to 1)\n");
    return " illegal (negative) argument to level parameter - level=1 assumed";
  }
  if (l > 99) {
    std::fprintf(stderr, "Illegal value for level.\nLevel must be < 99 (Setting Level to 1)\n");
    return " illegal (too high) argument to level parameter - level=1 assumed";
  }
  *level = l;
  return {};
}

// Takes the token after "version" up to the next blank or tab, so "version=4.5.0 ..." yields
// "4.5.0". Without the word, or with nothing after it, the result is "default" and a warning is
// printed.
void inp_get_version(const char* text, std::string* version) {
  const char* p = after_word(text, "version");
  if (!p) {
    std::printf("Warning -- Version not specified on line \"%s\"\nSetting version to 'default'.\n", text);
    *version = "default";
    return;
  }
  const char* b = p;
  while (*p && !sp(*p)) ++p;
  if (p == b) {
    std::printf("Warning -- Version not specified correct on line \"%s\"\nSetting version to 'default'.\n", text);
    *version = "default";
    return;
  }
  version->assign(b, p);
  // Longer values are cut to 111 characters.
  if (version->size() > 111) version->resize(111);
}

// Records a model without creating it. A name already in the index is ignored, so the first card
// with a given name stays in effect. Returns 0 in every case.
int inp_add_model(char* name, int type, card* c) {
  if (!inp_models) inp_models = new inp_model_table;
  if (inp_models->index.count(std::string_view(name))) return 0;
  auto* m = new inp_model;
  m->name = name;
  m->type = type;
  m->model_card = c;
  // The list owns the entry; index and bins hold further pointers to the same object.
  m->next = inp_models->list;
  inp_models->list = m;
  inp_models->index.emplace(std::string_view(name), m);
  std::string base;
  if (is_bin_name(name, &base)) {
    auto& v = inp_models->bins[base];
    // Inserting at the front keeps each base's bins newest first, matching the list order.
    v.insert(v.begin(), m);
  }
  return 0;
}

// Skips the leading word, interns the name, then picks the device kind from the type word and, for
// some types, the level. The returned text is the card's error: the availability text when no kind
// resolved, otherwise any level warning.
std::string inp_do_model_card(CKTcircuit*, card* c, inp_symtab* tab) {
  const char* p = c->line.c_str();
  inp_get_name_token(&p, true);
  char* name = inp_string_insert(tab, inp_get_token(&p, true));
  std::string type = inp_get_name_token(&p, true);
  const char* text = c->line.c_str();
  std::string msg;
  kind_choice ch{nullptr, ""};
  int level = 1;
  // Each branch sets both the kind name and the text reported when this build lacks that kind.
  // Levels outside the listed ones keep a null kind.
  if (type == "npn" || type == "pnp") {
    msg = inp_get_level(text, &level);
    if (level >= 0 && level <= 2) ch = {"BJT", "Device type BJT not available in this binary\n"};
    else if (level == 4 || level == 9) ch = {"VBIC", "Device type VBIC not available in this binary\n"};
    else if (level == 8) ch = {"hicum2", "Device type HICUM2 not available in this binary\n"};
    else ch = {nullptr, "Only BJT levels 1-2, 4, 8, 9 are supported in this binary\n"};
  } else if (type == "d") {
    ch = {"Diode", "Device type Diode not available in this binary\n"};
  } else if (type == "njf" || type == "pjf") {
    msg = inp_get_level(text, &level);
    if (level >= 0 && level <= 1) ch = {"JFET", "Device type JFET not available in this binary\n"};
    else if (level == 2) ch = {"JFET2", "Device type JFET2 not available in this binary\n"};
    else ch = {nullptr, "Only JFET device levels 1-2 are supported in this binary\n"};
  } else if (type == "nmf" || type == "pmf" || type == "nhfet" || type == "phfet") {
    msg = inp_get_level(text, &level);
    if (level == 0 || level == 1) ch = {"MES", "Device type MES not available\n"};
    else if (level == 2 || level == 3) ch = {"MESA", "Device type MESA not available\n"};
    else if (level == 4) ch = {"MESA", " Device type MESA not available\n"};
    else if (level == 5) ch = {"HFET1", " Device type HFET1 not available\n"};
    else if (level == 6) ch = {"HFET2", " Device type HFET2 not available in this binary\n"};
    else ch = {nullptr, "only mesfet device level 1-4 and hfet level 5-6 supported\n"};
  } else if (type == "urc") {
    ch = {"URC", "Device type URC not available in this binary\n"};
  } else if (type == "vdmos" || type == "vdmosn" || type == "vdmosp") {
    ch = {"VDMOS", "Device type VDMOS not available in this binary\n"};
  } else if (type == "nmos" || type == "pmos" || type == "nsoi" || type == "psoi") {
    msg = inp_get_level(text, &level);
    ch = mos_kind(level, text);
  } else if (type == "r") {
    msg = inp_get_level(text, &level);
    ch = {"Resistor", "Device type Resistor not available in this binary\n"};
  } else if (type == "res") {
    ch = {"Resistor", "Device type Resistor not available in this binary\n"};
  } else if (type == "txl") {
    // A "txl" card chooses between two kinds by the ratio of its r and l values, and any word
    // starting with r sets r. With r=5 and l=1e-9 the ratio is 5e9, inside (1.6e9, 1.6e10], so the
    // kind is CplLines. With l zero the ratio is r itself.
    double r = 0, l = 0;
    const char* q = p;
    while (*q) {
      std::string t = inp_get_name_token(&q, true);
      if (t.empty()) break;
      int err = 0;
      if (t[0] == 'r' || t[0] == 'R') r = inp_read_number(&q, &err, true);
      else if (t == "l" || t == "L") l = inp_read_number(&q, &err, true);
    }
    double ratio = l != 0 ? r / l : r;
    if (ratio > 1.6e9 && ratio <= 1.6e10) ch = {"CplLines", "Device type CplLines not available in this binary\n"};
    else ch = {"TransLine", "Device type TransLine not available in this binary\n"};
  } else if (type == "cpl") {
    ch = {"CplLines", "Device type CplLines not available in this binary\n"};
  } else if (type == "c") {
    ch = {"Capacitor", "Device type Capacitor not available in this binary\n"};
  } else if (type == "l") {
    ch = {"Inductor", "Device type Inductor not available in this binary\n"};
  } else if (type == "sw") {
    ch = {"Switch", "Device type Switch not available in this binary\n"};
  } else if (type == "csw") {
    ch = {"CSwitch", "Device type CSwitch not available in this binary\n"};
  } else if (type == "ltra") {
    ch = {"LTRA", "Device type LTRA not available in this binary\n"};
  } else if (type == "poly" || type == "POLY") {
    ch = {"POLY", "Device type POLY not available in this binary\n"};
  } else {
    // Type words not listed above are taken as a device name, and no availability text is stored
    // for them.
    int k = inp_device_lookup(type.c_str());
    if (k < 0) return "Unknown model type " + type + " - ignored\n";
    inp_add_model(name, k, c);
    return {};
  }
  // A registry miss also gives -1, so the model is still recorded, and device cards naming it get
  // the stored text through inp_find_model.
  int kind = ch.kind ? inp_device_lookup(ch.kind) : -1;
  inp_add_model(name, kind, c);
  // Kept for the device cards that use the model: they report it when this build has no such
  // kind, or only its registry slot without the model code.
  if (inp_model* m = inp_lookup_model(name)) m->unavailable = ch.missing;
  if (kind < 0) return ch.missing;
  return msg;
}

inp_model* inp_lookup_model(const char* name) {
  if (!inp_models) return nullptr;
  auto it = inp_models->index.find(std::string_view(name));
  return it == inp_models->index.end() ? nullptr : it->second;
}

// Resolves a model by name for a device card, creating it on first use. Errors come back as text,
// with *ENTRY left null.
std::string inp_find_model(CKTcircuit* ckt, const char* name, inp_model** entry, inp_symtab* tab) {
  *entry = nullptr;
  inp_model* m = inp_lookup_model(name);
  if (!m) return std::string("Unable to find definition of model ") + name + "\n";
  if (m->type < 0)
    return !m->unavailable.empty() ? m->unavailable : std::string("Unknown device type for model ") + name + "\n";
  if (!m->model) {
    std::string e = create_model(ckt, m, tab);
    if (!e.empty()) return e;
  }
  *entry = m;
  return {};
}

// Scans TEXT token by token; a token equal to one of the names takes the number after it, and a
// later occurrence overwrites an earlier one. Names that are not found keep the values the caller
// set. Returns true only when every name was found.
bool inp_read_named_values(const char* text, const char* const* names, int count, double* values, bool* found) {
  for (int i = 0; i < count; ++i) found[i] = false;
  const char* p = text;
  while (*p) {
    const char* before = p;
    std::string t = inp_get_token(&p, true);
    int hit = -1;
    for (int i = 0; i < count; ++i)
      if (t == names[i]) hit = i;
    if (hit >= 0) {
      int err = 0;
      double v = inp_read_number(&p, &err, true);
      if (!err) {
        values[hit] = v;
        found[hit] = true;
      }
    }
    // Forces progress when a token read consumes nothing, so the loop always reaches the end of
    // the string.
    if (p == before) ++p;
  }
  for (int i = 0; i < count; ++i)
    if (!found[i]) return false;
  return true;
}

// Picks the size bin of BASE whose length and width ranges hold the device's l and w. An empty
// result with *ENTRY null means that no bin applies or that the chosen one could not be created.
std::string inp_find_binned_model(CKTcircuit* ckt, const char* base, inp_model** entry, inp_symtab* tab,
                                  const char* rest) {
  *entry = nullptr;
  if (!inp_models) return {};
  auto it = inp_models->bins.find(base);
  if (it == inp_models->bins.end()) return {};
  std::string sv;
  // The scale option multiplies instance l and w before they are compared with the bin limits;
  // without the option the factor is 1.
  double scale = fe_var_string("scale", &sv) ? std::atof(sv.c_str()) : 1.0;
  int wnflag = 0;
  if (!fe_var_int("wnflag", &wnflag)) wnflag = (newcompat.hs || newcompat.spe) ? 1 : 0;
  const char* names[4] = {"l", "w", "nf", "wnflag"};
  // nf defaults to 1, so a missing nf never divides the width.
  double v[4] = {0, 0, 1, 0};
  bool found[4];
  inp_read_named_values(rest, names, 4, v, found);
  if (!found[0] || !found[1]) return {};
  double l = v[0], w = v[1];
  // With a nonzero nf, the width is taken per finger when wnflag is set, on the card or else
  // globally: w=10u with nf=4 gives w=2.5u.
  if (found[2] && ((found[3] && v[3] != 0) || (!found[3] && wnflag != 0)) && v[2] != 0) w /= v[2];
  // Bins are tried newest first and the first match wins. A bin of unknown kind stops the search
  // with an error, and other non-binned kinds are skipped.
  for (inp_model* m : it->second) {
    if (!is_bin_kind(m->type)) {
      if (m->type < 0) return std::string("Unknown device type for model ") + m->name + "\n";
      continue;
    }
    const char* bn[4] = {"lmin", "lmax", "wmin", "wmax"};
    double b[4];
    bool bf[4];
    // A bin card lacking any of lmin, lmax, wmin or wmax is never chosen.
    if (!inp_read_named_values(m->model_card->line.c_str(), bn, 4, b, bf)) continue;
    double ls = l * scale, ws = w * scale;
    // Each limit is widened by 1e-9 in absolute units, so a size equal to a bound still matches
    // after rounding.
    if (ls < b[0] - 1e-9 || ls > b[1] + 1e-9 || ws < b[2] - 1e-9 || ws > b[3] + 1e-9) continue;
    if (!m->model && !create_model(ckt, m, tab).empty()) return {};
    *entry = m;
    return {};
  }
  return {};
}

// Applies the model card's words to the created model. Model parameters are set, level and m are
// consumed and ignored, writable instance parameters become model defaults, bare numbers are
// skipped, and any other word is added to one complaint text. A failed setModelParm returns its
// error at once.
int inp_parse_model_params(CKTcircuit* ckt, inp_model* entry, inp_symtab* tab) {
  card* c = entry->model_card;
  const char* p = c->line.c_str();
  inp_get_name_token(&p, true);
  inp_get_token(&p, true);
  SPICEdev* dev = inp_simulator->devices[entry->type];
  // Skips the leading word, the name and the type word. Devices with an osdi entry have one more
  // leading token to skip.
  if (dev->DEVpublic.osdi_entry) inp_get_token(&p, true);
  const IFdevice& d = dev->DEVpublic;
  int nmod = d.numModelParms ? *d.numModelParms : 0;
  int ninst = d.numInstanceParms ? *d.numInstanceParms : 0;
  std::string complaints;
  while (*p) {
    const char* before = p;
    std::string kw = inp_get_name_token(&p, true);
    if (kw.empty()) {
      // An empty keyword that consumed nothing advances one character, so the loop cannot stall.
      if (p == before) ++p;
      continue;
    }
    const IFparm* mp = nullptr;
    for (int i = 0; i < nmod; ++i)
      if (kw == d.modelParms[i].keyword) {
        mp = &d.modelParms[i];
        break;
      }
    if (mp) {
      IFvalue* val = inp_get_value(ckt, &p, mp->dataType, tab);
      int err = inp_simulator->setModelParm(ckt, entry->model, mp->id, val, nullptr);
      inp_free_value(val, mp->dataType);
      if (err) return err;
      continue;
    }
    if (kw == "level" || kw == "m") {
      int e = 0;
      inp_read_number(&p, &e, true);
      continue;
    }
    const IFparm* ip = nullptr;
    for (int i = 0; i < ninst; ++i)
      if (kw == d.instanceParms[i].keyword) {
        ip = &d.instanceParms[i];
        break;
      }
    if (ip) {
      std::string value = inp_get_name_token(&p, true);
      if (ip->dataType & IF_SET) {
        // Defaults form a word list of keyword then value, pushed at the front, so words later on
        // the card come first.
        entry->model->defaults = wordlist_cons(copy_string(kw.c_str()),
                                               wordlist_cons(copy_string(value.c_str()), entry->model->defaults));
      } else {
        std::fprintf(stderr, "Ignoring attempt to set a default for read-only instance parameter %s in:\n  %s\n",
                     kw.c_str(), c->line.c_str());
      }
      continue;
    }
    // errno is cleared first so that only this conversion's range error ends the program.
    errno = 0;
    char* endp = nullptr;
    std::strtod(kw.c_str(), &endp);
    if (errno == ERANGE) {
      std::fprintf(stderr, "strtod: %s\n", std::strerror(errno));
      fe_terminate(1);
    }
    // A token that strtod can read as a number is dropped silently; only non-numeric words are
    // reported.
    if (endp == kw.c_str()) {
      if (!complaints.empty()) complaints += "\n";
      complaints += "unrecognized parameter (" + kw + ") - ignored";
    }
  }
  // The complaints join what pass 1 said about the card (level, availability), so neither is lost.
  inp_cat_error(c->error, complaints);
  return 0;
}

// Only the list is walked, because index and bins point at the same entries. Freeing the current
// table also clears inp_models.
void inp_free_model_table(inp_model_table* table) {
  if (!table) return;
  if (inp_models == table) inp_models = nullptr;
  for (inp_model* m = table->list; m;) {
    inp_model* n = m->next;
    delete m;
    m = n;
  }
  delete table;
}

void inp_free_models() { inp_free_model_table(inp_models); }
