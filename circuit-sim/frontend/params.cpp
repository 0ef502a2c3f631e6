// Device and model parameters of the current circuit: lookup of parameter descriptors, asking
// and setting values, @device[parameter] vectors, and the alter and altermod commands.
#include "params.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"
#include "cktdefs.h"
#include "commands.h"
#include "devdefs.h"
#include "dvec.h"
#include "inp_core.h"
#include "inp_number.h"
#include "card.h"
#include "deck_reader.h"
#include "pathresolve.h"
#include "platform.h"
#include "interrupts.h"
#include "variables.h"
#include "simctl.h"
#include "streams.h"
#include "vecexpr.h"
#include "wordlist.h"

namespace {

// Maps a model's type index to its device descriptor in the simulator's table. It gives null when
// no simulator is loaded or the index is outside 0..numDevices-1, so callers can give up instead
// of reading past the table.
SPICEdev* kind_of(int type) {
  if (!ft_sim || type < 0 || type >= ft_sim->numDevices) return nullptr;
  return ft_sim->devices[type];
}

}  // namespace

// Both outputs are cleared first, and a model is only looked up when no instance matched, so at
// most one of them is set. The lowercased name is tried before the name as given: "M1" is looked
// up as "m1", and only when neither an instance nor a model "m1" exists is "M1" tried. With no
// circuit loaded the result is false with both outputs null.
bool if_find_device(const char* name, GENinstance** inst, GENmodel** model) {
  *inst = nullptr;
  *model = nullptr;
  if (!ft_curckt || !ft_curckt->ci_circuit) return false;
  std::string lower = name;
  for (char& c : lower) c = (char)tolower((unsigned char)c);
  *inst = ft_sim->findInstance(ft_curckt->ci_circuit, const_cast<char*>(lower.c_str()));
  if (!*inst) *model = ft_sim->findModel(ft_curckt->ci_circuit, const_cast<char*>(lower.c_str()));
  if (!*inst && !*model) {
    *inst = ft_sim->findInstance(ft_curckt->ci_circuit, const_cast<char*>(name));
    if (!*inst) *model = ft_sim->findModel(ft_curckt->ci_circuit, const_cast<char*>(name));
  }
  return *inst || *model;
}

// Instance tables are matched without regard to case, model tables with it. When MODEL is false
// and the device has a non-empty instance table, only that table is searched. A null keyword
// selects the first IF_PRINCIPAL row, but for model tables it gives null. A matching row flagged
// IF_REDUNDANT is an alias: the search steps back to the nearest earlier row without that flag, or
// to row 0. Example: if rows 4 and 5 are redundant and row 5 matches, row 3 is returned.
const IFparm* if_find_parm(const SPICEdev* dev, const char* keyword, bool model, bool for_setting) {
  const IFdevice& p = dev->DEVpublic;
  auto scan = [&](const IFparm* table, int count, bool nocase) -> const IFparm* {
    for (int i = 0; i < count; i++) {
      const IFparm& row = table[i];
      // A settable row qualifies for setting, and for asking only when it is also askable. An
      // ask-only row qualifies only for asking. A row with neither flag never qualifies.
      bool qualifies = ((row.dataType & IF_SET) && (for_setting || (row.dataType & IF_ASK))) ||
                       (!(row.dataType & IF_SET) && (row.dataType & IF_ASK) && !for_setting);
      if (!qualifies) continue;
      bool match = keyword ? (nocase ? strcasecmp(row.keyword, keyword) == 0 : strcmp(row.keyword, keyword) == 0)
                           : (row.dataType & IF_PRINCIPAL) != 0;
      if (!match) continue;
      int k = i;
      while (k > 0 && (table[k].dataType & IF_REDUNDANT)) k--;
      return &table[k];
    }
    return nullptr;
  };
  // An instance lookup on a device whose instance table is absent or empty falls through to the
  // model table, but only when a keyword is given.
  if (!model && p.numInstanceParms && *p.numInstanceParms > 0)
    return scan(p.instanceParms, *p.numInstanceParms, true);
  if (!keyword || !p.numModelParms) return nullptr;
  return scan(p.modelParms, *p.numModelParms, false);
}

// The variable is named after the descriptor's keyword, or its description when USE_DESCRIPTION is
// set. A complex value keeps only its real part, and a null string becomes an empty one. On an
// unknown scalar type the name is freed and null is returned after a message.
variable* parmtovar(const IFvalue& v, const IFparm* d, bool use_description) {
  char* name = copy_string(use_description ? d->description : d->keyword);
  switch (d->dataType & 0x80ff) {
    case IF_FLAG:
      return var_new_bool(name, v.iValue != 0, nullptr);
    case IF_INTEGER:
      return var_new_num(name, v.iValue, nullptr);
    case IF_REAL:
      return var_new_real(name, v.rValue, nullptr);
    case IF_COMPLEX:
      return var_new_real(name, v.cValue.real, nullptr);
    case IF_STRING:
      return var_new_string(name, copy_string(v.sValue ? v.sValue : ""), nullptr);
    default:
      // Vector values become a named list of unnamed elements. The element type comes from
      // IF_VARTYPES, and elements of any other type are skipped, so the list can be shorter than
      // numValue or empty.
      if (d->dataType & IF_VECTOR) {
        variable *head = nullptr, *tail = nullptr;
        for (int i = 0; i < v.v.numValue; i++) {
          variable* e;
          int t = d->dataType & IF_VARTYPES;
          if (t == IF_INTEGER || t == IF_FLAG)
            e = var_new_num(nullptr, v.v.vec.iVec[i], nullptr);
          else if (t == IF_REAL)
            e = var_new_real(nullptr, v.v.vec.rVec[i], nullptr);
          else if (t == IF_COMPLEX)
            e = var_new_real(nullptr, v.v.vec.cVec[i].real, nullptr);
          else
            continue;
          if (tail)
            tail->var_next = e;
          else
            head = e;
          tail = e;
        }
        return var_new_list(name, head, nullptr);
      }
      err_printf("parmtovar: Internal Error: bad PARM type %#x for %s (%s).\n", d->dataType, d->keyword,
                 d->description);
      tfree(name);
      return nullptr;
  }
}

variable* if_getparam(const char* device, const char* param, int index) {
  GENinstance* inst;
  GENmodel* model;
  if (!if_find_device(device, &inst, &model)) {
    err_printf("Error: no such device or model name %s\n", device);
    return nullptr;
  }
  // When only a model matched, INST is null and the model's own type is used. An instance's type
  // is read through its model.
  int type = inst ? inst->GENmodPtr->GENmodType : model->GENmodType;
  SPICEdev* dev = kind_of(type);
  if (!dev) return nullptr;
  // A null or empty PARAM asks for the principal parameter. Passing !inst selects the model table
  // exactly when a model, not an instance, matched.
  const IFparm* d = if_find_parm(dev, param && *param ? param : nullptr, !inst, false);
  if (!d) {
    err_printf("Error: no such parameter %s.\n", param ? param : "");
    return nullptr;
  }
  IFvalue v{};
  // INDEX reaches the ask routines as the selector's integer value.
  IFvalue sel{};
  sel.iValue = index;
  int err = inst ? ft_sim->askInstanceParm(ft_curckt->ci_circuit, inst, d->id, &v, &sel)
                 : ft_sim->askModelParm(ft_curckt->ci_circuit, model, d->id, &v, &sel);
  // The engine's message text is used with its trailing newlines trimmed. When that text is empty,
  // errorCodeText supplies the message.
  if (err) {
    std::string text = inp_error_message(err);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    err_printf("%s: %s\n", "if_getparam", text.empty() ? errorCodeText(err) : text.c_str());
    return nullptr;
  }
  return parmtovar(v, d, false);
}

// Returns 0 on success and 1 after a message. With MODEL_FLAG set and an instance matched, the
// value goes to that instance's model instead.
int if_setparam(const char* device, const char* param, const dvec* value, bool model_flag) {
  GENinstance* inst;
  GENmodel* model;
  if (!if_find_device(device, &inst, &model)) {
    err_printf("Error: no such device or model name %s\n", device);
    return 1;
  }
  bool to_model = model_flag || !inst;
  if (to_model && inst) model = inst->GENmodPtr;
  SPICEdev* dev = kind_of(to_model ? model->GENmodType : inst->GENmodPtr->GENmodType);
  if (!dev) return 1;
  const IFparm* d = if_find_parm(dev, param && *param ? param : nullptr, to_model, true);
  if (!d) {
    if (param && *param)
      err_printf("Error: no such parameter %s.\n", param);
    else
      err_printf("Error: no default parameter.\n");
    return 1;
  }
  IFvalue v{};
  int t = d->dataType & IF_VARTYPES;
  std::vector<int> ints;
  std::vector<double> reals;
  if (d->dataType & IF_VECTOR) {
    if (!isreal(value)) {
      err_printf("Can't assign value to \"%s\" (unsupported vector type)\n", d->keyword);
      return 1;
    }
    // Integer and flag values are rounded with floor(x + 0.5). For example, 2.5 becomes 3 and -2.5
    // becomes -2.
    if (t == IF_FLAG || t == IF_INTEGER) {
      for (int i = 0; i < value->v_length; i++) ints.push_back((int)std::floor(value->v_realdata[i] + 0.5));
      v.v.numValue = (int)ints.size();
      // The buffers have one spare element. They are handed to the set routine and are not freed
      // here.
      v.v.vec.iVec = TMALLOC(int, ints.size() + 1);
      memcpy(v.v.vec.iVec, ints.data(), ints.size() * sizeof(int));
    } else if (t == IF_REAL) {
      v.v.numValue = value->v_length;
      v.v.vec.rVec = TMALLOC(double, value->v_length + 1);
      memcpy(v.v.vec.rVec, value->v_realdata, (size_t)value->v_length * sizeof(double));
    } else {
      err_printf("Can't assign value to \"%s\" (unsupported vector type)\n", d->keyword);
      return 1;
    }
  } else {
    // A scalar parameter takes only the first element of VALUE. An empty or complex vector is
    // refused.
    if (!isreal(value) || value->v_length < 1) {
      err_printf("Unable to determine the value\n");
      return 1;
    }
    double x = value->v_realdata[0];
    if (t == IF_FLAG || t == IF_INTEGER)
      v.iValue = (int)std::floor(x + 0.5);
    else if (t == IF_REAL)
      v.rValue = x;
    else {
      err_printf("Can't assign value to \"%s\" (unsupported type)\n", d->keyword);
      return 1;
    }
  }
  int err = to_model ? ft_sim->setModelParm(ft_curckt->ci_circuit, model, d->id, &v, nullptr)
                     : ft_sim->setInstanceParm(ft_curckt->ci_circuit, inst, d->id, &v, nullptr);
  if (err) {
    err_printf("%s: %s\n", to_model ? "setModelParm" : "setInstanceParm", errorCodeText(err));
    return 1;
  }
  // Once the simulation time has advanced past 0, a model change is followed by CKTtemperature,
  // which recomputes values derived from the model. If that fails, the program ends with status 1.
  if (to_model && ft_curckt->ci_circuit->CKTcurTime > 0) {
    if (CKTtemperature(ft_curckt->ci_circuit)) {
      err_printf("Error during changing a device model parameter!\n");
      terminate_program(1);
    }
  }
  return 0;
}

// "@q1" names the device's principal parameter, because PARM stays empty. "@r1[resistance]" names
// one parameter. The ']' must be the last character, otherwise null is returned.
dvec* if_param_vector(const char* word) {
  // @device[parameter] or @device
  if (!word || word[0] != '@' || !ft_curckt || !ft_curckt->ci_circuit) return nullptr;
  std::string s(word + 1);
  std::string dev = s, parm;
  size_t lb = s.find('[');
  if (lb != std::string::npos) {
    size_t rb = s.find(']', lb);
    if (rb == std::string::npos || rb != s.size() - 1) return nullptr;
    dev = s.substr(0, lb);
    parm = s.substr(lb + 1, rb - lb - 1);
  }
  variable* v = if_getparam(dev.c_str(), parm.c_str(), 0);
  if (!v) return nullptr;
  std::vector<double> values;
  // A real, an integer or each list element becomes one double, and a boolean counts as 1. A list
  // element that is not real is read through its integer field.
  if (v->var_kind == CP_REAL)
    values.push_back(v->var_real);
  else if (v->var_kind == CP_NUM)
    values.push_back(v->var_int);
  else if (v->var_kind == CP_BOOL)
    values.push_back(1);
  else if (v->var_kind == CP_LIST)
    for (variable* e = v->var_list; e; e = e->var_next) values.push_back(e->var_kind == CP_REAL ? e->var_real : e->var_int);
  var_free_one(v);
  if (values.empty()) return nullptr;
  // The vector is named by the whole word, '@' included. It is one real element per value and is
  // registered with vec_new.
  dvec* d = dvec_create(copy_string(word), SV_NOTYPE, DV_REAL, (int)values.size(), nullptr);
  memcpy(d->v_realdata, values.data(), values.size() * sizeof(double));
  vec_new(d);
  return d;
}

// ---- alter and altermod ----------------------------------------------------------------------

namespace {

// Normalises the words into "device [parameter] = value..." and evaluates the value. It then hands
// the result to if_setparam, whose result is not checked because it has already printed any
// message.
void alter_command(wordlist* words, bool model) {
  if (!ft_curckt) {
    fprintf(stderr, "Error: no circuit loaded\n");
    return;
  }
  std::vector<std::string> w;
  for (wordlist* x = words; x; x = x->wl_next) w.emplace_back(x->wl_word);
  char* joined = wordlist_join(words);
  std::string line = joined ? joined : "";
  tfree(joined);
  auto fail = [](const char* msg) {
    fprintf(stderr, "%s", msg);
    fprintf(stderr, "Cannot alter parameters.\n");
  };
  // Split the first "a=b" word.
  bool has_eq = false;
  // Only the first word holding '=' is split. For example, "rload=1k" becomes "rload", "=", "1k",
  // while a lone "=" stays as it is.
  for (size_t i = 0; i < w.size(); i++) {
    size_t eq = w[i].find('=');
    if (eq == std::string::npos) continue;
    has_eq = true;
    if (w[i].size() > 1) {
      std::string before = w[i].substr(0, eq), after = w[i].substr(eq + 1);
      std::vector<std::string> repl;
      if (!before.empty()) repl.push_back(before);
      repl.push_back("=");
      if (!after.empty()) repl.push_back(after);
      w.erase(w.begin() + (long)i);
      w.insert(w.begin() + (long)i, repl.begin(), repl.end());
    }
    break;
  }
  // Without any '=', one is inserted before the value. A bracketed list ending in "]" starts at
  // its '[', which must be at most the third word: "r1 [ 1 2 ]" becomes "r1 = [ 1 2 ]". Otherwise
  // at most three words are allowed and the last is the value: "r1 resistance 2k" becomes "r1
  // resistance = 2k".
  if (!has_eq) {
    size_t value_at;
    if (!w.empty() && w.back() == "]") {
      size_t lb = w.size();
      for (size_t i = w.size(); i-- > 0;)
        if (w[i] == "[") {
          lb = i;
          break;
        }
      if (lb == w.size()) {
        fail("Error: '[' is missing.\n");
        return;
      }
      if (lb > 2) {
        fail("Error: Only a single param - value pair supported.\n");
        return;
      }
      value_at = lb;
    } else {
      if (w.size() > 3) {
        fail("Error: Only a single param - value pair supported.\n");
        return;
      }
      if (w.empty()) {
        fail("Error: no assignment found.\n");
        return;
      }
      value_at = w.size() - 1;
    }
    w.insert(w.begin() + (long)value_at, "=");
  }
  size_t eq = w.size();
  // The search stops before the last word, so an '=' with nothing after it counts as no
  // assignment. This also guarantees VALUE below is non-empty.
  for (size_t i = 0; i + 1 < w.size(); i++)
    if (w[i] == "=") {
      eq = i;
      break;
    }
  if (eq == w.size()) {
    fail("Error: no assignment found.\n");
    return;
  }
  std::string dev, parm;
  if (eq == 0) {
    fail("Error: no model or device name provided.\n");
    return;
  }
  size_t next = 1;
  // The "@r1[resistance]" or "#r1[resistance]" form carries both names in the first word. A
  // missing ']' takes the rest of the word as the parameter.
  if (w[0][0] == '@' || w[0][0] == '#') {
    dev = w[0].substr(1);
    size_t lb = dev.find('[');
    if (lb != std::string::npos) {
      size_t rb = dev.find(']', lb);
      parm = dev.substr(lb + 1, rb == std::string::npos ? std::string::npos : rb - lb - 1);
      dev.resize(lb);
    }
  } else {
    dev = w[0];
    // In the plain form the second word, if it comes before '=', is the parameter. "r1 = 1k"
    // leaves it empty, which selects the principal one.
    if (eq > 1) {
      parm = w[1];
      next = 2;
    }
  }
  for (size_t i = next; i < eq; i++) {
    fprintf(stderr, "Warning: excess parameter name \"%s\" ignored.\n", w[i].c_str());
    fprintf(stderr, "    in line: %s\n", line.c_str());
  }
  if (dev.empty()) {
    fail("Error: no model or device name provided.\n");
    return;
  }
  for (char& c : dev) c = (char)tolower((unsigned char)c);
  for (char& c : parm) c = (char)tolower((unsigned char)c);
  std::vector<std::string> value(w.begin() + (long)eq + 1, w.end());
  dvec* result = nullptr;
  bool own = false;
  // A value not starting with '[' is parsed and evaluated as an expression. A parse that yields no
  // tree falls through to plain number reading below, but a failed evaluation ends the command.
  if (value[0] != "[") {
    wordlist *head = nullptr, *tail = nullptr;
    for (const std::string& s : value) wordlist_append_word(&head, &tail, copy_string(s.c_str()));
    pnode* tree = ft_words_to_pnodes(head, true);
    wordlist_free(head);
    if (tree) {
      result = ft_evaluate(tree);
      pnode_release(tree);
      if (!result) {
        err_printf("Error: cannot evaluate new parameter value.\n");
        return;
      }
    }
  }
  // Brackets are dropped and numbers are read with inp_parse_number until the end or the first
  // error, keeping those before it. For example, "[ 1 2 3 ]" gives a three-element vector.
  if (!result) {
    std::vector<double> nums;
    std::string text;
    for (const std::string& s : value)
      if (s != "[" && s != "]") text += s + " ";
    const char* p = text.c_str();
    for (;;) {
      while (*p == ' ') p++;
      if (!*p) break;
      int err = 0;
      double x = inp_parse_number(&p, &err, 1);
      if (err) break;
      nums.push_back(x);
    }
    if (nums.empty()) {
      err_printf("Error: cannot evaluate new parameter value.\n");
      return;
    }
    result = dvec_create(copy_string("real vector"), SV_NOTYPE, DV_REAL, (int)nums.size(), nullptr);
    memcpy(result->v_realdata, nums.data(), nums.size() * sizeof(double));
    own = true;
  }
  if_setparam(dev.c_str(), parm.c_str(), result, model);
  // Only the vector built here is released. An evaluated result is not.
  if (own) dvec_release(result);
}

}  // namespace

void com_alter(wordlist* words) {
  if (!words) {
    fprintf(stderr, "usage: alter dev param = expression\n");
    fprintf(stderr, "  or   alter @dev[param] = expression\n");
    fprintf(stderr, "  or   alter dev = expression\n");
    return;
  }
  alter_command(words, false);
}

namespace {

// altermod model ... file=name: the named models take every parameter of their cards in the
// model file.
void altermod_file(wordlist* words) {
  constexpr int kMaxModels = 16;
  std::vector<std::string> models;
  wordlist* w = words;
  // Model names are the words before the first word that starts with "file", case ignored, so
  // "filename=x" also ends them. More than 16 names end the program.
  for (; w && strncasecmp(w->wl_word, "file", 4) != 0; w = w->wl_next) models.emplace_back(w->wl_word);
  if ((int)models.size() > kMaxModels) {
    fprintf(stderr, "Error: too many model names in altermod command\n");
    terminate_program(1);
  }
  char* rest = wordlist_join(w);
  std::string text = rest ? rest : "";
  tfree(rest);
  size_t eq = text.find('=');
  // The file name is whatever follows the first '=' of the joined remaining words, or what follows
  // the first four characters when there is no '='. It is trimmed of blanks and tabs. "file =
  // m.lib" gives "m.lib".
  std::string name = eq != std::string::npos ? text.substr(eq + 1) : text.substr(4);
  size_t b = name.find_first_not_of(" \t");
  name = b == std::string::npos ? "" : name.substr(b);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  if (name.empty()) {
    fprintf(stderr, "Error: no filename given\n");
    terminate_program(1);
  }
  FILE* fp = inp_open_resolved(name.c_str(), "r");
  if (!fp) {
    fprintf(stderr, "Warning: Could not open file %s, altermod ignored\n", name.c_str());
    return;
  }
  std::string dir = plat_dirname(name.c_str());
  // The deck is read with the file's own directory as the base for names it refers to.
  card* deck = inp_read_deck(fp, dir.c_str(), name.c_str(), false, false, nullptr);
  fclose(fp);
  std::vector<std::string> cards;
  for (card* c = deck; c; c = c->next) {
    // Only ".model" and "*model" cards are kept, at most 16. Later ones are dropped with a
    // message.
    if (strncasecmp(c->line.c_str(), "*model", 6) != 0 && strncasecmp(c->line.c_str(), ".model", 6) != 0) continue;
    if ((int)cards.size() == kMaxModels) {
      fprintf(stderr, "Error: more than %d models in deck, rest ignored\n", kMaxModels);
      break;
    }
    cards.push_back(c->line);
  }
  card_free_list(deck);
  // Splits on blanks, tabs, commas and parentheses. For example, ".model nch nmos (level=54
  // vth0=0.4)" gives ".model", "nch", "nmos", "level=54", "vth0=0.4".
  auto split = [](const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : line) {
      if (ch == ' ' || ch == '\t' || ch == ',' || ch == '(' || ch == ')') {
        if (!cur.empty()) out.push_back(cur);
        cur.clear();
      } else {
        cur += ch;
      }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
  };
  std::vector<std::vector<std::string>> chosen;
  for (const std::string& m : models) {
    const std::vector<std::string>* found = nullptr;
    std::vector<std::vector<std::string>> split_cards;
    for (const std::string& c : cards) split_cards.push_back(split(c));
    // Each name takes the first card whose second word equals it, case ignored. A name with no
    // card ends the program, so chosen[k] always belongs to models[k].
    for (const auto& sc : split_cards)
      if (sc.size() > 1 && strcasecmp(sc[1].c_str(), m.c_str()) == 0) {
        chosen.push_back(sc);
        found = &chosen.back();
        break;
      }
    if (!found) {
      fprintf(stderr, "Error: could not find model %s in input deck\n", m.c_str());
      terminate_program(1);
    }
  }
  for (size_t k = 0; k < models.size(); k++) {
    const std::vector<std::string>& sc = chosen[k];
    // Words from the fourth on are parameters, after the keyword, name and type. Words starting
    // with version, level, mfg or type are skipped. Each remaining word is applied as its own
    // altermod, "nch vth0=0.4", which alter_command splits at '='.
    for (size_t i = 3; i < sc.size(); i++) {
      const std::string& word = sc[i];
      if (strncasecmp(word.c_str(), "version", 7) == 0 || strncasecmp(word.c_str(), "level", 5) == 0 ||
          strncasecmp(word.c_str(), "mfg", 3) == 0 || strncasecmp(word.c_str(), "type", 4) == 0)
        continue;
      wordlist *head = nullptr, *tail = nullptr;
      wordlist_append_word(&head, &tail, copy_string(models[k].c_str()));
      wordlist_append_word(&head, &tail, copy_string(word.c_str()));
      alter_command(head, true);
      wordlist_free(head);
    }
  }
}

}  // namespace

void com_altermod(wordlist* words) {
  // A word starting with "file" anywhere in the command switches to reading a model file, and the
  // whole word list is passed on.
  for (wordlist* w = words; w; w = w->wl_next)
    if (strncasecmp(w->wl_word, "file", 4) == 0) {
      altermod_file(words);
      return;
    }
  if (!words) {
    fprintf(stderr, "usage: altermod model param = expression\n");
    return;
  }
  alter_command(words, true);
}
