// Device-card parsers of pass 2: fixed fields, model choice, instance creation, terminals,
// and the free keyword=value parameters.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cktdefs.h"
#include "compat.h"
#include "devdefs.h"
#include "frontend_services.h"
#include "inp_core.h"
#include "inp_number.h"
#include "inp_reader.h"
#include "model_table.h"
#include "wordlist.h"

// Set by generic_card when the text of a B card contains "hertz" anywhere in it. Nothing in this
// file clears it.
bool inp_hertz_used = false;

namespace {

// Builds the name of a generated element from a prefix, a counter and the instance name. For
// example ("txlres", 2, "y1") gives "txlres2y1". txl_card uses this to name the parts of its
// lumped ladder.
std::string udev_name(const char* prefix, int i, const std::string& inst) { return prefix + std::to_string(i) + inst; }

// MODEL_ALWAYS means a model-name token follows the nodes and controls, and the model card may
// supply the device kind. MODEL_DEFAULT always uses the letter's default model.
enum model_mode { MODEL_DEFAULT, MODEL_ALWAYS };

// One row of the table that drives generic_card. Each row covers a letter whose card is name,
// fixed nodes, controlling names, optional model, then parameters.
struct letter_rule {
  char letter;
  const char* kind;      // device kind (first of the family)
  const char* word;      // word of the missing-kind message
  int nodes;             // fixed nodes
  // With one control the name is set as "control". A K card's two controls become "inductor1" and
  // "inductor2".
  int controls;          // controlling names (IF_INSTANCE) after the nodes
  model_mode model;
  const char* lead;      // keyword of an unlabeled leading number (nullptr: ignored)
  // Further device kinds whose model cards are accepted for this letter. generic_card checks the
  // first three.
  const char* alt_kinds[4];
};

// Searched linearly by inp_device_card, but only for letters that have no dedicated parser. R, C,
// L, M, D and Q are dispatched before this table is consulted.
constexpr letter_rule kRules[] = {
    {'B', "ASRC", "Asource", 2, 0, MODEL_DEFAULT, nullptr, {}},
    {'E', "VCVS", "VCVS", 4, 0, MODEL_DEFAULT, "gain", {}},
    {'F', "CCCS", "CCCS", 2, 1, MODEL_DEFAULT, "gain", {}},
    {'G', "VCCS", "VCCS", 4, 0, MODEL_DEFAULT, "gain", {}},
    {'H', "CCVS", "CCVS", 2, 1, MODEL_DEFAULT, "gain", {}},
    {'I', "Isource", "Isource", 2, 0, MODEL_DEFAULT, "dc", {}},
    {'J', "JFET", "JFET", 3, 0, MODEL_ALWAYS, "area", {"JFET2"}},
    {'K', "mutual", "mutual", 0, 2, MODEL_DEFAULT, "coefficient", {}},
    {'O', "LTRA", "LossyXmissionLine", 4, 0, MODEL_ALWAYS, nullptr, {}},
    {'S', "Switch", "Switch", 4, 0, MODEL_ALWAYS, nullptr, {}},
    {'T', "Tranline", "Tranline", 4, 0, MODEL_DEFAULT, nullptr, {}},
    {'U', "URC", "URC", 3, 0, MODEL_ALWAYS, nullptr, {}},
    {'V', "Vsource", "Vsource", 2, 0, MODEL_DEFAULT, "dc", {}},
    {'W', "CSwitch", "CSwitch", 2, 1, MODEL_ALWAYS, nullptr, {}},
    {'Z', "MES", "MES", 3, 0, MODEL_ALWAYS, "area", {"MESA", "HFET1", "HFET2"}},
};

// Per-card context passed to every parser. err appends text to the card's error string, and code
// turns a nonzero engine error code into its message and appends that.
struct card_ctx {
  CKTcircuit* ckt;
  inp_symtab* tab;
  card* c;
  void err(const std::string& t) { inp_cat_error(c->error, t); }
  void code(int e) {
    if (e) err(inp_error_message(e));
  }
};

// Returns "" for a negative or out-of-range kind, a missing simulator or an empty device slot. So
// a failed device lookup (-1) never matches a real name in kind_is.
const char* kind_name(int kind) {
  if (kind < 0 || !inp_simulator || kind >= inp_simulator->numDevices || !inp_simulator->devices[kind]) return "";
  return inp_simulator->devices[kind]->DEVpublic.name;
}

// Case-insensitive comparison of the kind's public name with each name in the list.
bool kind_is(int kind, std::initializer_list<const char*> names) {
  const char* n = kind_name(kind);
  for (const char* x : names)
    if (strcasecmp(n, x) == 0) return true;
  return false;
}

// The device's terminal count, or 0 when the device publishes none. KIND must be a valid device
// index.
int terminal_count(int kind) {
  const int* t = inp_simulator->devices[kind]->DEVpublic.terms;
  return t ? *t : 0;
}

// One default model per card letter, cached in the symbol table's slot at letter-'A', so LETTER
// must be an upper-case A to Z. On first use it is created under the one-letter name. If newModel
// fails, the error goes on the card and the slot may stay null, which is why callers test the
// result.
GENmodel* default_model(card_ctx& x, char letter, int kind) {
  GENmodel*& slot = x.tab->default_models[letter - 'A'];
  if (!slot) {
    char uid_text[2] = {letter, '\0'};
    IFuid uid = nullptr;
    CKTnodeEntry* unused = nullptr;
    // inp_new_uid works on the current tables, so they must point at this card's table before the
    // uid is made.
    inp_current_tables = x.tab;
    inp_new_uid(x.ckt, &uid, nullptr, uid_text, UID_MODEL, &unused);
    x.code(inp_simulator->newModel(x.ckt, kind, &slot, uid));
  }
  return slot;
}

// Reads the next token as a node name and inserts it into the node table, or finds it there if it
// already exists.
CKTnodeEntry* read_node(card_ctx& x, const char** p) {
  std::string n = inp_get_token(p, true);
  CKTnodeEntry* node = nullptr;
  x.code(inp_node_insert(x.ckt, x.tab, n, nullptr, &node));
  return node;
}

// Marks the terminals from..to (inclusive) as unconnected with -1. Nothing is marked when from >
// to. For example, a B4SOI with four nodes bound gets terminals 5, 6 and 7 set to -1.
void mark_unconnected(GENinstance* inst, int from, int to) {
  for (int t = from; t <= to; ++t) *GENnodePtr(inst, t) = -1;
}

// Any error code from newInstance is appended to the card. Callers test for a null instance before
// binding nodes.
GENinstance* new_instance(card_ctx& x, GENmodel* model, IFuid name) {
  GENinstance* inst = nullptr;
  int e = inp_simulator->newInstance(x.ckt, model, &inst, name);
  x.code(e);
  return inst;
}

// The free parameters and the unlabeled leading number.
void finish(card_ctx& x, const char** p, int kind, GENinstance* inst, const char* lead_kw, const char* lead_error) {
  double lead = 0;
  bool waslead = false;
  x.err(inp_parse_instance_params(p, x.ckt, kind, inst, &lead, &waslead, x.tab));
  if (!waslead) return;
  if (lead_error) {
    x.err(lead_error);
  } else if (lead_kw) {
    IFvalue v;
    v.rValue = lead;
    x.code(inp_set_instance_param(lead_kw, &v, x.ckt, kind, inst));
  }
}

// The table-driven parser. It reads the name, r.nodes nodes and r.controls instance names in that
// order, then picks the model, creates the instance, sets the controls and binds the nodes. finish
// parses the remaining parameters.
void generic_card(const letter_rule& r, card_ctx& x) {
  int kind = inp_device_lookup(r.kind);
  // A missing kind is fatal only when no model card follows, because with MODEL_ALWAYS the model
  // card's own kind can stand in.
  if (kind < 0 && r.model != MODEL_ALWAYS) {
    x.err(std::string("Device type ") + r.word + " not supported by this binary\n");
    return;
  }
  const char* p = x.c->line.c_str();
  IFuid name = inp_string_insert(x.tab, inp_get_token(&p, true));
  std::vector<CKTnodeEntry*> nodes;
  for (int i = 0; i < r.nodes; ++i) nodes.push_back(read_node(x, &p));
  std::vector<IFvalue> controls;
  for (int i = 0; i < r.controls; ++i) {
    IFvalue* v = inp_get_value(x.ckt, &p, IF_INSTANCE, x.tab);
    controls.push_back(*v);
  }
  GENmodel* model = nullptr;
  if (r.model == MODEL_ALWAYS) {
    std::string mname = inp_get_token(&p, true);
    inp_model* m = nullptr;
    std::string e = inp_find_model(x.ckt, mname.c_str(), &m, x.tab);
    if (m) {
      // A model is accepted when its kind is the letter's family or one of the alternate kinds.
      // Null alternates become "" so the list always holds three names. For example, a J card may
      // use a JFET2 model.
      bool ok = kind_is(m->type, {r.kind}) || kind_is(m->type, {r.alt_kinds[0] ? r.alt_kinds[0] : "",
                                                                r.alt_kinds[1] ? r.alt_kinds[1] : "",
                                                                r.alt_kinds[2] ? r.alt_kinds[2] : ""});
      if (!ok) {
        x.err("incorrect model type");
        return;
      }
      // Switches to the model's kind, so the instance parameters are looked up in that device's
      // table, for example JFET2 rather than JFET.
      kind = m->type;
      model = m->model;
    } else {
      // When the model is not found, its error text stays on the card. The instance is still built
      // on the default model if the family kind exists.
      x.err(e);
      if (kind < 0) {
        x.err(std::string("Device type ") + r.word + " not supported by this binary\n");
        return;
      }
      model = default_model(x, r.letter, kind);
    }
  } else {
    model = default_model(x, r.letter, kind);
  }
  if (!model) return;
  if (r.letter == 'B' && x.c->line.find("hertz") != std::string::npos) inp_hertz_used = true;
  GENinstance* inst = new_instance(x, model, name);
  if (!inst) return;
  // For K cards the two controls are the coupled inductor names.
  if (r.letter == 'K') {
    x.code(inp_set_instance_param("inductor1", &controls[0], x.ckt, kind, inst));
    x.code(inp_set_instance_param("inductor2", &controls[1], x.ckt, kind, inst));
  } else if (r.controls == 1) {
    x.code(inp_set_instance_param("control", &controls[0], x.ckt, kind, inst));
  }
  // Nodes are bound to terminals 1, 2 and so on in the order they were read from the card.
  for (size_t i = 0; i < nodes.size(); ++i) x.code(inp_simulator->bindNode(x.ckt, inst, (int)i + 1, nodes[i]));
  // Generic cards never reject a leading number. A row whose lead keyword is null drops it
  // instead.
  const char* lead_error = nullptr;
  const char* lead_kw = r.lead;
  // Z cards on a MES model drop the leading number. Z cards on MESA or HFET models set it as
  // "area".
  if (r.letter == 'Z' && kind_is(kind, {"MES"})) lead_kw = nullptr;
  finish(x, &p, kind, inst, lead_kw, lead_error);
}

// tc = 1m 2u becomes tc = 1m tc2=2u.
void normalise_tc(std::string& line, size_t from) {
  // Trace of "tc=1m 2u": the scan stops at "=", skips blanks, and sees that "1m" starts with a
  // digit. The end of the first value is found at the next blank, the next nonblank starts another
  // number, and "tc2=" is inserted before "2u". Forms such as "tc1=" and "tc2=" are skipped
  // because no '=' follows "tc".
  size_t i = from;
  while ((i = line.find("tc", i)) != std::string::npos) {
    size_t q = i + 2;
    while (q < line.size() && line[q] == ' ') ++q;
    if (q >= line.size() || line[q] != '=') {
      i += 2;
      continue;
    }
    ++q;
    while (q < line.size() && line[q] == ' ') ++q;
    auto num_start = [&](size_t k) {
      return k < line.size() && (std::isdigit((unsigned char)line[k]) || line[k] == '+' || line[k] == '-');
    };
    if (!num_start(q)) {
      i = q;
      continue;
    }
    size_t e = q;
    while (e < line.size() && line[e] != ' ') ++e;
    size_t b2 = e;
    while (b2 < line.size() && line[b2] == ' ') ++b2;
    if (b2 > e && num_start(b2)) {
      line.insert(b2, "tc2=");
      // Resumes at the start of the second number, after the inserted text, so the same "tc" is
      // not matched again.
      i = b2 + 4;
    } else {
      i = e;
    }
  }
}

// Parses R, C and L cards: name, two nodes, an optional value (read before or after a model name),
// then the free parameters.
void rcl_card(char letter, card_ctx& x) {
  const char* kind_word = letter == 'R' ? "Resistor" : letter == 'C' ? "Capacitor" : "Inductor";
  const char* noun = letter == 'R' ? "resistor" : letter == 'C' ? "capacitor" : "inductor";
  const char* param = letter == 'R' ? "resistance" : letter == 'C' ? "capacitance" : "inductance";
  // Device kinds are cached per letter across cards. A negative cached kind is looked up again on
  // every card.
  static int kinds[3] = {-2, -2, -2};
  int& kind = kinds[letter == 'R' ? 0 : letter == 'C' ? 1 : 2];
  if (kind == -2 || kind < 0) kind = inp_device_lookup(kind_word);
  if (kind < 0) {
    x.err(std::string("Device type ") + kind_word + " not supported by this binary\n");
    return;
  }
  const char* p = x.c->line.c_str();
  // Ignored cards get only a warning on stderr and no error text, so they are not counted as card
  // errors.
  auto invalid = [&]() {
    std::fprintf(stderr, "\nWarning: '%s' is not a valid %s instance line, ignored!\n\n", x.c->line.c_str(), noun);
  };
  std::string nm = inp_get_token(&p, true);
  // A card is ignored when its text ends right after the name or after either node, since it has
  // neither a value nor a model.
  if (!*p) return invalid();
  std::string n1 = inp_get_token(&p, true);
  if (!*p) return invalid();
  std::string n2 = inp_get_token(&p, true);
  if (!*p) return invalid();
  IFuid name = inp_string_insert(x.tab, nm);
  CKTnodeEntry* a = nullptr;
  CKTnodeEntry* b = nullptr;
  x.code(inp_node_insert(x.ckt, x.tab, n1, nullptr, &a));
  x.code(inp_node_insert(x.ckt, x.tab, n2, nullptr, &b));
  int err = 1;
  double value = 0;
  {
    const char* save = p;
    // In LT compatibility the value token is read with the LT value parsers, and on failure the
    // read position is rewound so the token can be taken as a model name.
    if (newcompat.lt) {
      std::string tok = inp_get_value_token(&p, true);
      const char* t = tok.c_str();
      value = letter == 'R' ? inp_lt_value_r(&t, &err, 0) : inp_lt_value_c(&t, &err, 0);
      if (err) p = save;
    } else {
      value = inp_read_number(&p, &err, true);
    }
  }
  bool have_value = !err;
  if (letter == 'R') {
    // tc normalisation may insert text and reallocate the line. The position is therefore kept as
    // an offset and the pointer is rebuilt from it afterwards.
    size_t off = (size_t)(p - x.c->line.c_str());
    normalise_tc(x.c->line, off);
    p = x.c->line.c_str() + off;
  }
  GENmodel* model = nullptr;
  const char* before_model = p;
  std::string tok = inp_get_token(&p, true);
  char lower = (char)std::tolower((unsigned char)letter);
  // An empty token, or the lone lower-case card letter, selects the default model. A value may
  // follow it when none came before.
  if (tok.empty() || (tok.size() == 1 && tok[0] == lower)) {
    model = default_model(x, letter, kind);
    if (!have_value) {
      value = inp_read_number(&p, &err, true);
      have_value = !err;
    }
  } else if (inp_lookup_model(tok.c_str())) {
    inp_model* m = nullptr;
    // The model lookup's text replaces the card's error text rather than adding to it. A value may
    // follow the model name, as in "r1 a b rmod 1k".
    x.c->error = inp_find_model(x.ckt, tok.c_str(), &m, x.tab);
    if (!m) return;
    if (m->type != kind) {
      x.err(letter == 'R' ? "incorrect model type for resistor" : "incorrect model type");
      return;
    }
    model = m->model;
    if (!have_value) {
      value = inp_read_number(&p, &err, true);
      have_value = !err;
    }
  } else {
    // The token is neither a model nor the letter, so the position is rewound and finish reads it
    // as a parameter keyword, for example "tc".
    p = before_model;
    model = default_model(x, letter, kind);
  }
  GENinstance* inst = model ? new_instance(x, model, name) : nullptr;
  if (!inst) {
    std::fprintf(stderr, "\nWarning: Instance for %s '%s' could not be set up properly, ignored!\n\n", noun, nm.c_str());
    return;
  }
  if (have_value) {
    IFvalue v;
    v.rValue = value;
    x.code(inp_set_instance_param(param, &v, x.ckt, kind, inst));
  }
  x.code(inp_simulator->bindNode(x.ckt, inst, 1, a));
  x.code(inp_simulator->bindNode(x.ckt, inst, 2, b));
  // param is passed as the lead keyword, so a number still standing at the parameter position is
  // taken as the value.
  finish(x, &p, kind, inst, param, nullptr);
}

// The device kinds an M card may use.
bool mos_kind(int kind) {
  return kind_is(kind, {"Mos1", "Mos2", "Mos3", "Mos5", "Mos6", "Mos8", "Mos9", "BSIM1", "BSIM2", "BSIM3", "BSIM3v32",
                        "BSIM3v0", "BSIM3v1", "BSIM4", "BSIM4v5", "BSIM4v6", "BSIM4v7", "B4SOI", "B3SOIPD", "B3SOIFD",
                        "B3SOIDD", "SOI3", "HiSIM2", "HiSIMHV1", "HiSIMHV2", "VDMOS"});
}

// Model search begins at the fourth token, so n is at least 3 once a model is found. Trace of "m1
// d g s b nmos w=1u": b is tried as a model, fails and becomes a node; nmos is found, leaving four
// nodes.
void mos_card(card_ctx& x) {
  const char* p = x.c->line.c_str();
  IFuid name = inp_string_insert(x.tab, inp_get_token(&p, true));
  std::vector<std::string> nodes;
  inp_model* m = nullptr;
  std::string unavailable;  // a model card whose device kind this build lacks
  for (int i = 1; *p; ++i) {
    std::string t = inp_get_token(&p, true);
    if (i >= 4) {
      inp_model* found = nullptr;
      std::string e = inp_find_model(x.ckt, t.c_str(), &found, x.tab);
      // Binned models are tried when the plain name is not found, with the rest of the line passed
      // to the binned search.
      if (!found) inp_find_binned_model(x.ckt, t.c_str(), &found, x.tab, p);
      if (found) {
        m = found;
        break;
      }
      inp_model* named = inp_lookup_model(t.c_str());
      // The first model name whose kind this build lacks is kept, so the error can name that model
      // rather than report none found.
      if (named && unavailable.empty() && !e.empty() && e == named->unavailable) unavailable = e;
    }
    // The test comes before the push, so at most seven nodes are kept and an eighth token ends the
    // search.
    if (nodes.size() == 7) break;
    nodes.push_back(t);
  }
  if (!m) {
    x.err(unavailable.empty() ? "could not find a valid modelname" : unavailable);
    return;
  }
  int kind = m->type;
  int n = (int)nodes.size();
  bool vdmos = kind_is(kind, {"VDMOS"});
  // The most terminals each kind takes: 7 for the SOI BSIM families, 6 for HiSIM HV and SOI3, 5
  // for VDMOS and 4 otherwise.
  int max = kind_is(kind, {"B4SOI", "B3SOIPD", "B3SOIFD", "B3SOIDD"}) ? 7
            : kind_is(kind, {"HiSIMHV1", "HiSIMHV2", "SOI3"})        ? 6
            : vdmos                                                    ? 5
                                                                       : 4;
  if (n == 3 && !vdmos) {
    x.err("not enough nodes");
    return;
  }
  if (n > max) {
    x.err("too many nodes connected to instance");
    return;
  }
  if (!mos_kind(kind)) {
    x.err("incorrect model type");
    return;
  }
  GENinstance* inst = new_instance(x, m->model, name);
  if (!inst) return;
  for (int i = 0; i < n; ++i) {
    CKTnodeEntry* node = nullptr;
    x.code(inp_node_insert(x.ckt, x.tab, nodes[(size_t)i], nullptr, &node));
    x.code(inp_simulator->bindNode(x.ckt, inst, i + 1, node));
  }
  // Terminals beyond those given, up to the kind's maximum, are left unconnected. For example, a
  // three-node VDMOS gets terminals 4 and 5 set to -1.
  mark_unconnected(inst, n + 1, max);
  finish(x, &p, kind, inst, nullptr, " error:  no unlabeled parameter permitted on mosfet\n");
}

// A diode card has two nodes and a model name, or three nodes when the third token is not a known
// model. The fourth token must then be the model.
void diode_card(card_ctx& x) {
  const char* p = x.c->line.c_str();
  IFuid name = inp_string_insert(x.tab, inp_get_token(&p, true));
  std::vector<std::string> nodes;
  nodes.push_back(inp_get_token(&p, true));
  nodes.push_back(inp_get_token(&p, true));
  std::string t = inp_get_token(&p, true);
  inp_model* m = inp_lookup_model(t.c_str());
  if (!m) {
    nodes.push_back(t);
    t = inp_get_token(&p, true);
    m = inp_lookup_model(t.c_str());
    if (!m) {
      x.err("could not find a valid modelname");
      return;
    }
  }
  inp_model* e = nullptr;
  std::string text = inp_find_model(x.ckt, t.c_str(), &e, x.tab);
  if (!e) {
    x.err(text.empty() ? "Unable to find definition of given model" : text);
    return;
  }
  if (!kind_is(e->type, {"Diode"})) {
    x.err("incorrect model type");
    return;
  }
  GENinstance* inst = new_instance(x, e->model, name);
  if (!inst) return;
  for (size_t i = 0; i < nodes.size(); ++i) {
    CKTnodeEntry* node = nullptr;
    x.code(inp_node_insert(x.ckt, x.tab, nodes[i], nullptr, &node));
    x.code(inp_simulator->bindNode(x.ckt, inst, (int)i + 1, node));
  }
  // A two-node card on a diode kind with three or more terminals leaves terminal 3 unconnected.
  if (nodes.size() == 2 && terminal_count(e->type) >= 3) mark_unconnected(inst, 3, 3);
  finish(x, &p, e->type, inst, "area", nullptr);
}

// A model name is accepted from the fourth token onward. If none has appeared by the sixth token
// the card fails, so at most five nodes are read.
void bjt_card(card_ctx& x, CKTnodeEntry* ground) {
  const char* p = x.c->line.c_str();
  IFuid name = inp_string_insert(x.tab, inp_get_token(&p, true));
  std::vector<std::string> nodes;
  inp_model* m = nullptr;
  std::string mname;
  for (int i = 1; *p; ++i) {
    std::string t = inp_get_token(&p, true);
    if (i >= 4 && inp_lookup_model(t.c_str())) {
      mname = t;
      break;
    }
    if (i >= 6) {
      x.err("could not find a valid modelname");
      return;
    }
    nodes.push_back(t);
  }
  if (mname.empty()) {
    x.err("could not find a valid modelname");
    return;
  }
  std::string text = inp_find_model(x.ckt, mname.c_str(), &m, x.tab);
  if (!m) {
    x.err(text.empty() ? "Unable to find definition of given model" : text);
    return;
  }
  int kind = m->type;
  if (!kind_is(kind, {"BJT", "VBIC", "hicum2"})) {
    x.err("incorrect model type");
    return;
  }
  // BJT takes four terminals, while VBIC and hicum2 take five.
  int max = kind_is(kind, {"BJT"}) ? 4 : 5;
  if ((int)nodes.size() > max) {
    x.err("Too many nodes for this model type");
    return;
  }
  GENinstance* inst = new_instance(x, m->model, name);
  if (!inst) return;
  for (int i = 0; i < max; ++i) {
    // Terminals the card leaves out are bound to the ground node rather than marked -1. For
    // example, "q1 c b e npn" gets its fourth terminal at ground.
    CKTnodeEntry* node = ground;
    if (i < (int)nodes.size()) x.code(inp_node_insert(x.ckt, x.tab, nodes[(size_t)i], nullptr, &node));
    x.code(inp_simulator->bindNode(x.ckt, inst, i + 1, node));
  }
  finish(x, &p, kind, inst, "area", nullptr);
}


// The reference names of a transmission-line model card: R (a word beginning with r), L, C and len.
void txl_model_values(const card* mc, double* r, double* l, double* c, double* len) {
  // The first two tokens of the model card are skipped. Values not named on it keep what the
  // caller put there.
  const char* p = mc->line.c_str();
  inp_get_name_token(&p, true);
  inp_get_token(&p, true);
  while (*p) {
    const char* before = p;
    std::string t = inp_get_name_token(&p, true);
    int err = 0;
    if (t.empty()) {
      // An empty keyword that did not advance the position steps one character, so the scan cannot
      // loop forever.
      if (p == before) ++p;
      continue;
    }
    if (t[0] == 'r' || t[0] == 'R') *r = inp_read_number(&p, &err, true);
    else if (t == "l" || t == "L") *l = inp_read_number(&p, &err, true);
    else if (t == "c" || t == "C") *c = inp_read_number(&p, &err, true);
    else if (t == "len" || t == "length") *len = inp_read_number(&p, &err, true);
  }
}

// Layout: dim positive nodes, a reference node, dim negative nodes, another reference node, the
// model name, then an optional "len" or "length".
void cpl_card(card_ctx& x) {
  const char* p = x.c->line.c_str();
  IFuid name = inp_string_insert(x.tab, inp_get_token(&p, true));
  std::vector<std::string> toks;
  // A look-ahead over a copy of the position counts the tokens up to the end or up to
  // "len"/"length", without consuming them.
  const char* scan = p;
  for (;;) {
    std::string t = inp_get_token(&scan, true);
    if (t.empty() || t == "len" || t == "length") break;
    toks.push_back(t);
  }
  int i = (int)toks.size();
  // i counts 2*dim+2 nodes plus the model name. For "a b 0 c d 0 cmod", i=7 and dim=(7-2)/2=2.
  int dim = (i - 2) / 2;
  std::vector<CKTnodeEntry*> pos, neg;
  if (i >= 4) {
    for (int k = 0; k < dim; ++k) pos.push_back(read_node(x, &p));
    // The reference nodes are only inserted into the node table and are not bound.
    read_node(x, &p);
    for (int k = 0; k < dim; ++k) neg.push_back(read_node(x, &p));
    read_node(x, &p);
  } else {
    if (*p) read_node(x, &p);
    if (*p) read_node(x, &p);
  }
  std::string mname = inp_get_token(&p, true);
  int kind = inp_device_lookup("CplLines");
  if (kind < 0) {
    x.err("Device type CplLines not supported by this binary\n");
    return;
  }
  GENmodel* model = nullptr;
  if (mname.empty()) {
    x.err("model name is not found");
    return;
  }
  inp_model* m = nullptr;
  std::string e = inp_find_model(x.ckt, mname.c_str(), &m, x.tab);
  if (m) {
    if (m->type != kind) {
      x.err("incorrect model type");
      return;
    }
    model = m->model;
  } else {
    x.err(e);
    // An unknown model leaves its error on the card, and the default P model is used if the
    // instance can still be built.
    model = default_model(x, 'P', kind);
  }
  if (!model) return;
  GENinstance* inst = new_instance(x, model, name);
  if (!inst) return;
  IFvalue v;
  // The dimension is set before the node vectors, each of which passes dim node entries.
  v.iValue = dim;
  x.code(inp_set_instance_param("dimension", &v, x.ckt, kind, inst));
  std::vector<IFuid> pn, nn;
  for (auto* n : pos) pn.push_back(n ? n->name : nullptr);
  for (auto* n : neg) nn.push_back(n ? n->name : nullptr);
  IFvalue pv, nv;
  pv.v.numValue = dim;
  pv.v.vec.nVec = pos.data();
  nv.v.numValue = dim;
  nv.v.vec.nVec = neg.data();
  x.code(inp_set_instance_param("pos_nodes", &pv, x.ckt, kind, inst));
  x.code(inp_set_instance_param("neg_nodes", &nv, x.ckt, kind, inst));
  std::string t = inp_get_token(&p, true);
  if (t == "length" || t == "len") {
    int err = 0;
    double len = inp_read_number(&p, &err, true);
    if (!err) {
      IFvalue lv;
      lv.rValue = len;
      x.code(inp_set_instance_param("length", &lv, x.ckt, kind, inst));
    }
  }
}

// Y card layout: node, reference node, node, reference node, model name, then an optional "len"
// value.
void txl_card(card_ctx& x) {
  const char* p = x.c->line.c_str();
  std::string nm = inp_get_token(&p, true);
  IFuid name = inp_string_insert(x.tab, nm);
  std::string n1 = inp_get_token(&p, true), r1 = inp_get_token(&p, true), n2 = inp_get_token(&p, true),
              r2 = inp_get_token(&p, true);
  CKTnodeEntry *a = nullptr, *ra = nullptr, *b = nullptr, *rb = nullptr;
  x.code(inp_node_insert(x.ckt, x.tab, n1, nullptr, &a));
  x.code(inp_node_insert(x.ckt, x.tab, r1, nullptr, &ra));
  x.code(inp_node_insert(x.ckt, x.tab, n2, nullptr, &b));
  x.code(inp_node_insert(x.ckt, x.tab, r2, nullptr, &rb));
  if (!*p) {
    x.err("model name is not found");
    return;
  }
  std::string mname = inp_get_token(&p, true);
  double len = 0;
  bool have_len = false;
  {
    // A copy of the position is used to peek for "len". The position advances only when "len" is
    // found.
    const char* q = p;
    if (inp_get_token(&q, true) == "len") {
      int err = 0;
      len = inp_read_number(&q, &err, true);
      have_len = !err;
      p = q;
    }
  }
  inp_model* m = nullptr;
  // The model lookup's text replaces the card's error text.
  x.c->error = inp_find_model(x.ckt, mname.c_str(), &m, x.tab);
  int kind = inp_device_lookup("TransLine");
  // A coupled-line model makes the whole card be parsed again from the start as a CplLines card,
  // after the lookup text is cleared.
  if (m && kind_is(m->type, {"CplLines"})) {
    x.c->error.clear();
    cpl_card(x);
    return;
  }
  if (m && m->type != kind) {
    x.err("incorrect model type");
    return;
  }
  if (kind < 0) {
    x.err("Device type TransLine not supported by this binary\n");
    return;
  }
  if (m) {
    double R = 0, L = 0, C = 0, mlen = 0;
    txl_model_values(m->model_card, &R, &L, &C, &mlen);
    // A length given on the card wins over the model's.
    double length = have_len ? len : mlen;
    if (R != 0 && L != 0 && length != 0 && R / L > 1.6e10) {
      // A lumped ladder in place of a line whose loss dominates: three resistors in series
      // carrying the line's total resistance (a third each) and four shunt capacitors.
      int rk = inp_device_lookup("Resistor"), ck = inp_device_lookup("Capacitor");
      if (rk < 0 || ck < 0) {
        x.err("Device type Resistor not supported by this binary\n");
        return;
      }
      CKTnodeEntry* n1n = nullptr;
      CKTnodeEntry* n2n = nullptr;
      x.code(inp_node_insert(x.ckt, x.tab, "txlnd1" + nm, nullptr, &n1n));
      x.code(inp_node_insert(x.ckt, x.tab, "txlnd2" + nm, nullptr, &n2n));
      GENmodel* rm = default_model(x, 'R', rk);
      GENmodel* cm = default_model(x, 'C', ck);
      // Three resistors run in series from the first node through two generated internal nodes to
      // the second. Each carries R*length/3.
      CKTnodeEntry* rn[3][2] = {{a, n1n}, {n1n, n2n}, {n2n, b}};
      for (int i = 0; i < 3; ++i) {
        GENinstance* inst = new_instance(x, rm, inp_string_insert(x.tab, udev_name("txlres", i + 1, nm)));
        if (!inst) continue;
        IFvalue v;
        v.rValue = R * length / 3;
        x.code(inp_set_instance_param("resistance", &v, x.ckt, rk, inst));
        x.code(inp_simulator->bindNode(x.ckt, inst, 1, rn[i][0]));
        x.code(inp_simulator->bindNode(x.ckt, inst, 2, rn[i][1]));
      }
      CKTnodeEntry* cn[4] = {a, n1n, n2n, b};
      // The shunt capacitances add up to C*length. For C*length = 3e-11 the end capacitors are
      // 5e-12 and the two middle ones 1e-11 each. Every capacitor returns to the first reference
      // node.
      double cv[4] = {C * length / 6, C * length / 3, C * length / 3, C * length / 6};
      for (int i = 0; i < 4; ++i) {
        GENinstance* inst = new_instance(x, cm, inp_string_insert(x.tab, udev_name("txlcap", i + 1, nm)));
        if (!inst) continue;
        IFvalue v;
        v.rValue = cv[i];
        x.code(inp_set_instance_param("capacitance", &v, x.ckt, ck, inst));
        x.code(inp_simulator->bindNode(x.ckt, inst, 1, cn[i]));
        x.code(inp_simulator->bindNode(x.ckt, inst, 2, ra));
      }
      return;
    }
  }
  // Without a model card the default Y model is used.
  GENmodel* model = m ? m->model : default_model(x, 'Y', kind);
  if (!model) return;
  GENinstance* inst = new_instance(x, model, name);
  if (!inst) return;
  if (have_len) {
    IFvalue v;
    v.rValue = len;
    x.code(inp_set_instance_param("length", &v, x.ckt, kind, inst));
  }
  x.code(inp_simulator->bindNode(x.ckt, inst, 1, a));
  x.code(inp_simulator->bindNode(x.ckt, inst, 2, b));
}

// Tokens are split at blanks, tabs and parentheses, so "(a b c)" gives three nodes. The model name
// is found by position relative to the first token that contains '='.
void osdi_card(card_ctx& x) {
  const char* p = x.c->line.c_str();
  IFuid name = inp_string_insert(x.tab, inp_get_token(&p, true));
  std::vector<std::string> toks;
  const char* scan = p;
  size_t model_at = std::string::npos;
  for (;;) {
    while (*scan == ' ' || *scan == '\t') ++scan;
    if (!*scan) break;
    const char* b = scan;
    while (*scan && *scan != ' ' && *scan != '\t' && *scan != '(' && *scan != ')') ++scan;
    std::string t(b, scan);
    while (*scan == '(' || *scan == ')') ++scan;
    if (t.empty()) continue;
    if (t.find('=') != std::string::npos) {
      // "w=1u" or "w= 1u": the model is the token before; "w =1u": two before.
      size_t back = t[0] == '=' ? 2 : 1;
      model_at = toks.size() >= back ? toks.size() - back : std::string::npos;
      break;
    }
    toks.push_back(t);
  }
  // With no '=' on the line, the last token is taken as the model name.
  if (model_at == std::string::npos && !toks.empty()) model_at = toks.size() - 1;
  // At least one node must come before the model name.
  if (toks.size() < 2 || model_at == std::string::npos || model_at == 0) {
    x.err("could not find a valid modelname");
    return;
  }
  inp_model* m = nullptr;
  std::string e = inp_find_model(x.ckt, toks[model_at].c_str(), &m, x.tab);
  if (!m) {
    x.err(e);
    return;
  }
  if (!inp_simulator->devices[m->type]->DEVpublic.osdi_entry) {
    x.err("incorrect model type! Expected OSDI device");
    return;
  }
  int terms = terminal_count(m->type);
  if ((int)model_at > terms) {
    x.err("too many nodes connected to instance");
    return;
  }
  GENinstance* inst = new_instance(x, m->model, name);
  if (!inst) return;
  for (size_t i = 0; i < model_at; ++i) {
    CKTnodeEntry* node = nullptr;
    x.code(inp_node_insert(x.ckt, x.tab, toks[i], nullptr, &node));
    x.code(inp_simulator->bindNode(x.ckt, inst, (int)i + 1, node));
  }
  mark_unconnected(inst, (int)model_at + 1, terms);
  // Past the nodes and the model name.
  for (size_t i = 0; i <= model_at; ++i) inp_get_token(&p, true);
  finish(x, &p, m->type, inst, nullptr, " error:  no unlabeled parameter permitted on osdi devices\n");
}

}  // namespace

// Reads an optional leading unlabeled number into *lead. Then it applies the model's default
// instance settings, then the keyword/value pairs on the line. Keywords must match the device's
// table exactly. It returns the first error message found, leaving the rest unprocessed, or "" on
// success.
std::string inp_parse_instance_params(const char** line, CKTcircuit* ckt, int kind, GENinstance* inst, double* lead,
                                      bool* waslead, inp_symtab* tab) {
  int err = 0;
  *waslead = false;
  double v = inp_read_number(line, &err, true);
  if (!err) {
    *lead = v;
    *waslead = true;
  }
  const IFdevice& d = inp_simulator->devices[kind]->DEVpublic;
  int n = d.numInstanceParms ? *d.numInstanceParms : 0;
  auto lookup = [&](const std::string& kw) -> const IFparm* {
    for (int i = 0; i < n; ++i)
      if (kw == d.instanceParms[i].keyword) return &d.instanceParms[i];
    return nullptr;
  };
  auto unknown = [](const std::string& kw) {
    if (kw == "$") return std::string("  unknown parameter ($). Check the compatibility flag!\n");
    return "  unknown parameter (" + kw + ") \n";
  };
  // The model's instance defaults first, newest first.
  GENmodel* model = inst->GENmodPtr;
  // The defaults list alternates keyword and value. A keyword with no value after it ends the
  // loop.
  for (wordlist* w = model ? model->defaults : nullptr; w && w->wl_next; w = w->wl_next->wl_next) {
    std::string kw = w->wl_word;
    const IFparm* parm = lookup(kw);
    if (!parm) return unknown(kw);
    const char* vp = w->wl_next->wl_word;
    IFvalue* val = inp_get_value(ckt, &vp, parm->dataType, tab);
    if (!val) return inp_errcode_text(E_PARMVAL);
    int e = inp_simulator->setInstanceParm(ckt, inst, parm->id, val, nullptr);
    inp_free_value(val, parm->dataType);
    if (e) {
      std::string t = inp_error_message(e);
      // Only on defaults does an E_BADPARM message carry its keyword in front.
      return e == E_BADPARM ? kw + ": " + t : t;
    }
  }
  while (**line) {
    const char* before = *line;
    std::string kw = inp_get_name_token(line, true);
    if (kw.empty()) {
      if (*line == before) ++*line;
      continue;
    }
    const IFparm* parm = lookup(kw);
    if (!parm) return unknown(kw);
    IFvalue* val = inp_get_value(ckt, line, parm->dataType, tab);
    if (!val) return inp_errcode_text(E_PARMVAL);
    int e = inp_simulator->setInstanceParm(ckt, inst, parm->id, val, nullptr);
    inp_free_value(val, parm->dataType);
    if (e) return inp_error_message(e);
  }
  return {};
}

// Dispatch by card letter: the dedicated parsers first, then the table rows, then N, P and Y
// cards. Any other letter is an error. ground is used only by Q cards.
void inp_device_card(char letter, CKTcircuit* ckt, inp_symtab* tab, card* c, CKTnodeEntry* ground) {
  card_ctx x{ckt, tab, c};
  // The parsers' symbol-table helpers work on the current tables, so these must point at this
  // circuit's table before any card is parsed.
  inp_current_tables = tab;
  switch (letter) {
    case 'R': case 'C': case 'L': rcl_card(letter, x); return;
    case 'M': mos_card(x); return;
    case 'D': diode_card(x); return;
    case 'Q': bjt_card(x, ground); return;
    default: break;
  }
  for (const auto& r : kRules)
    if (r.letter == letter) {
      generic_card(r, x);
      return;
    }
  switch (letter) {
    case 'N': osdi_card(x); return;
    case 'P': cpl_card(x); return;
    case 'Y': txl_card(x); return;
    default: x.err(" unknown device type - error \n"); return;
  }
}
