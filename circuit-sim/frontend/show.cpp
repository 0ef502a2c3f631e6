// show and showmod: the parameters of the instances and models of the current circuit, in
// columns or one per line.
#include <strings.h>

#include <fnmatch.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cktdefs.h"
#include "commands.h"
#include "devdefs.h"
#include "params.h"
#include "simctl.h"
#include "streams.h"
#include "variables.h"
#include "wordlist.h"

namespace {

struct match {
  int kind;
  GENmodel* model;
  GENinstance* inst;  // null for a model without instances
};

enum selection { SEL_NONE = 0, SEL_DEFAULT = 32, SEL_ALL = 64 };

// One device specification against an instance name N and its model name M.
bool spec_matches(const std::string& spec, const char* n, const char* m, bool model_walk) {
  // An empty specification never matches anything.
  if (spec.empty()) return false;
  char letter = 0;
  std::string rest = spec;
  if (spec[0] != ':' && spec[0] != '#') {
    letter = spec[0];
    rest = spec.substr(1);
  }
  size_t sep = rest.find_last_of(":#");
  if (sep != std::string::npos && rest[sep] == '#') {
    std::string model = rest.substr(sep + 1);
    if (!m || strcasecmp(model.c_str(), m) != 0) return false;
    // A bare "#name" accepts every instance of that model, and also a model without instances,
    // where N is null.
    if (!letter) return true;
    return n && tolower((unsigned char)n[0]) == tolower((unsigned char)letter) && n[1] != ':';
  }
  (void)model_walk;
  // Without a model part an instance is required, so a model walked without instances never
  // matches here.
  if (!n) return false;
  std::string name = sep != std::string::npos ? rest.substr(sep + 1) : rest;
  if (tolower((unsigned char)n[0]) != tolower((unsigned char)letter)) return false;
  // A lone letter such as "q" accepts every instance whose name starts with that letter.
  if (name.empty()) return true;
  if (sep != std::string::npos && n[1] == ':') return false;
  return strcmp(n + 1, name.c_str()) == 0;
}

// With no specifications the selection alone decides: SEL_ALL accepts everything, SEL_DEFAULT only
// devices with bit 1 of their public flags set, and SEL_NONE nothing. Otherwise the first
// specification that matches is enough.
bool candidate_ok(const SPICEdev* dev, const char* n, const char* m, const std::vector<std::string>& specs, int sel,
                  bool model_walk) {
  if (specs.empty()) {
    if (sel & SEL_ALL) return true;
    if (sel & SEL_DEFAULT) return (dev->DEVpublic.flags & 1) != 0;
    return false;
  }
  for (const std::string& s : specs)
    if (spec_matches(s, n, m, model_walk)) return true;
  return false;
}

// Results are grouped by device kind in ft_sim->devices order, and show_group depends on that when
// it cuts runs of equal kind into blocks. In instance mode each matching instance gives an entry.
// In model mode each model gives at most one entry, carrying its first matching instance or a null
// instance.
std::vector<match> walk(CKTcircuit* ckt, const std::vector<std::string>& specs, int sel, bool models) {
  std::vector<match> out;
  for (int k = 0; k < ft_sim->numDevices; k++) {
    const SPICEdev* dev = ft_sim->devices[k];
    if (!dev) continue;
    for (GENmodel* m = ckt->CKTmodelHeads[k]; m; m = m->GENnextModel) {
      if (!models) {
        for (GENinstance* i = m->GENinstances; i; i = i->GENnextInstance)
          if (candidate_ok(dev, i->GENname, m->GENmodName, specs, sel, false)) out.push_back({k, m, i});
        continue;
      }
      bool shown = false;
      // The loop stops at the first match, so a model with many matching instances is listed once.
      for (GENinstance* i = m->GENinstances; i && !shown; i = i->GENnextInstance)
        if (candidate_ok(dev, i->GENname, m->GENmodName, specs, sel, true)) {
          out.push_back({k, m, i});
          shown = true;
        }
      // Only a model with no instances is tested by its name alone; a model whose instances all
      // fail is not listed.
      if (!m->GENinstances && candidate_ok(dev, nullptr, m->GENmodName, specs, sel, true)) out.push_back({k, m, nullptr});
    }
  }
  return out;
}

// The text lines of one value (one per vector element, two per complex value).
std::vector<std::string> cell_lines(const IFvalue& v, int type, bool columns) {
  std::vector<std::string> lines;
  char buf[128];
  auto real = [&](double x) {
    if (columns)
      snprintf(buf, sizeof buf, " % *.6g", 21, x);
    else
      snprintf(buf, sizeof buf, " %.6g", x);
    return std::string(buf);
  };
  auto integer = [&](int x) {
    if (columns)
      snprintf(buf, sizeof buf, " % *d", 21, x);
    else
      snprintf(buf, sizeof buf, " %d", x);
    return std::string(buf);
  };
  auto text = [&](const char* s) {
    if (columns)
      snprintf(buf, sizeof buf, " %*.*s", 21, 21, s ? s : "");
    else
      snprintf(buf, sizeof buf, " %s", s ? s : "");
    return std::string(buf);
  };
  // IF_VARTYPES keeps the base value type, and IF_VECTOR separately chooses the element-by-element
  // branch.
  int t = type & IF_VARTYPES;
  if (type & IF_VECTOR) {
    // An empty vector still yields one line, so its cell is not blank.
    if (v.v.numValue == 0) {
      lines.push_back("         -");
      return lines;
    }
    for (int i = 0; i < v.v.numValue; i++) {
      switch (t) {
        case IF_FLAG:
        case IF_INTEGER: lines.push_back(integer(v.v.vec.iVec[i])); break;
        case IF_REAL: lines.push_back(real(v.v.vec.rVec[i])); break;
        case IF_COMPLEX:
          lines.push_back(real(v.v.vec.cVec[i].real));
          lines.push_back(real(v.v.vec.cVec[i].imag));
          break;
        default: lines.push_back(" ******** "); break;
      }
    }
    return lines;
  }
  switch (t) {
    case IF_FLAG:
    case IF_INTEGER: lines.push_back(integer(v.iValue)); break;
    case IF_REAL: lines.push_back(real(v.rValue)); break;
    case IF_COMPLEX:
      lines.push_back(real(v.cValue.imag));
      lines.push_back(real(v.cValue.real));
      break;
    case IF_STRING:
    case IF_INSTANCE: lines.push_back(text(v.sValue)); break;
    default: lines.push_back(" ******** "); break;
  }
  return lines;
}

// The engine is asked for a model parameter in model mode or when the match has no instance, and
// for an instance parameter otherwise. The engine's code is left in ERR, and the result is true
// only when that code is 0.
bool ask(CKTcircuit* ckt, const match& mt, const IFparm& p, bool models, IFvalue* v, int* err) {
  *v = IFvalue{};
  IFvalue sel{};
  if (models || !mt.inst)
    *err = ft_sim->askModelParm(ckt, mt.model, p.id, v, &sel);
  else
    *err = ft_sim->askInstanceParm(ckt, mt.inst, p.id, v, &sel);
  return *err == 0;
}

// The parameters to list: the selected defaults/all of the table, then the named ones.
struct parm_choice {
  // Named keywords not found in the table keep a null row and are printed as unknown.
  const IFparm* row;     // null: not in the table
  std::string keyword;   // as named
  bool named;
};

// When PSEL is set, table rows are taken first: rows that can be asked and are not redundant. Rows
// that cannot be set are taken only once the circuit is set up, and SEL_DEFAULT also drops
// uninteresting ones. Each named keyword is then looked up without case and appended, even when
// unknown or already taken from the table.
std::vector<parm_choice> choose(const IFparm* table, int n, int psel, const std::vector<std::string>& names,
                                bool set_up) {
  std::vector<parm_choice> out;
  if (psel) {
    for (int i = 0; i < n; i++) {
      const IFparm& p = table[i];
      if (!(p.dataType & IF_ASK) || (p.dataType & IF_REDUNDANT)) continue;
      if (!(p.dataType & IF_SET) && !set_up) continue;
      if (psel == SEL_DEFAULT && (p.dataType & IF_UNINTERESTING)) continue;
      out.push_back({&p, p.keyword, false});
    }
  }
  for (const std::string& name : names) {
    const IFparm* found = nullptr;
    for (int i = 0; i < n && !found; i++)
      if (strcasecmp(table[i].keyword, name.c_str()) == 0) found = &table[i];
    out.push_back({found, name, true});
  }
  return out;
}

// Returns false only when the walk finds nothing; otherwise it returns true, even if every block
// was skipped. Matches are printed in blocks of consecutive equal kind, up to NCOLS wide in column
// mode and 1 otherwise. For example, 5 resistors with NCOLS 3 print as a block of 3, then a block
// of 2, each with its own header.
bool show_group(CKTcircuit* ckt, const std::vector<std::string>& specs, int sel, const std::vector<std::string>& pnames,
                int psel, bool models, bool columns, int ncols) {
  std::vector<match> all = walk(ckt, specs, sel, models);
  if (all.empty()) return false;
  // The circuit counts as set up once CKTrhs exists, and only then are output-only parameters
  // asked.
  bool set_up = ckt->CKTrhs != nullptr;
  bool printed = false;
  size_t i = 0;
  while (i < all.size()) {
    int kind = all[i].kind;
    const SPICEdev* dev = ft_sim->devices[kind];
    const IFdevice& pub = dev->DEVpublic;
    int per = columns ? ncols : 1;
    size_t j = i;
    while (j < all.size() && all[j].kind == kind && (int)(j - i) < per) j++;
    std::vector<match> block(all.begin() + (long)i, all.begin() + (long)j);
    i = j;
    const IFparm* table = models ? pub.modelParms : pub.instanceParms;
    int n = models ? (pub.numModelParms ? *pub.numModelParms : 0) : (pub.numInstanceParms ? *pub.numInstanceParms : 0);
    bool has_model_parms = pub.numModelParms && *pub.numModelParms > 0;
    if (models && !has_model_parms) continue;
    std::vector<parm_choice> parms = choose(table, n, psel, pnames, set_up);
    printed = true;
    auto value_rows = [&](const parm_choice& pc) {
      std::vector<std::vector<std::string>> cells;
      for (const match& mt : block) {
        if (!pc.row || !(pc.row->dataType & IF_ASK)) {
          cells.push_back({columns ? "             ?????????" : " ?????????"});
          continue;
        }
        if (!(pc.row->dataType & IF_SET) && !set_up) {
          cells.push_back({columns ? "             ---------" : " ---------"});
          continue;
        }
        IFvalue v;
        int err;
        if (!ask(ckt, mt, *pc.row, models, &v, &err)) {
          char b[64];
          snprintf(b, sizeof b, " <<NAN, error = %d>>", err);
          cells.push_back({columns ? b : ""});
          continue;
        }
        cells.push_back(cell_lines(v, pc.row->dataType, columns));
      }
      return cells;
    };
    // The label is right-aligned in 11 columns on the first line only. The row is as tall as its
    // tallest cell, so a complex value makes every cell of that row take two lines, with shorter
    // cells padded by spaces.
    auto print_row = [&](const char* label, const std::vector<std::vector<std::string>>& cells) {
      size_t lines = 1;
      for (const auto& c : cells) lines = std::max(lines, c.size());
      for (size_t l = 0; l < lines; l++) {
        out_printf("%*.*s", 11, 11, l == 0 ? label : "");
        for (const auto& c : cells) out_printf("%s", l < c.size() ? c[l].c_str() : "          ");
        out_printf("\n");
      }
    };
    if (columns || models) {
      if (models)
        out_printf(" %s models (%s)\n", pub.name, pub.description);
      else
        out_printf(" %s: %s\n", pub.name, pub.description);
      if (!models) {
        std::vector<std::vector<std::string>> names;
        char b[64];
        for (const match& mt : block) {
          snprintf(b, sizeof b, " %*.*s", 21, 21, mt.inst && mt.inst->GENname ? mt.inst->GENname : "<?\?\?\?\?\?\?>");
          names.push_back({b});
        }
        print_row("device", names);
      }
      // The model-name row also appears for instances, when their device kind has model
      // parameters.
      if (has_model_parms || models) {
        std::vector<std::vector<std::string>> names;
        char b[64];
        for (const match& mt : block) {
          snprintf(b, sizeof b, " %*.*s", 21, 21, mt.model->GENmodName ? mt.model->GENmodName : "<?\?\?\?\?\?\?>");
          names.push_back({b});
        }
        print_row("model", names);
      }
      if (models) out_printf("\n");
      for (const parm_choice& pc : parms) print_row(pc.keyword.c_str(), value_rows(pc));
      out_printf("\n");
    } else {
      // Here each block holds one match, since PER is 1 outside column mode.
      const match& mt = block[0];
      out_printf("%s:\n", mt.inst ? mt.inst->GENname : "");
      out_printf("    %-19s= %s\n", "model", mt.model->GENmodName ? mt.model->GENmodName : "");
      for (const parm_choice& pc : parms) {
        // Only named keywords can lack an askable row. Table rows always have one, so PC.row is
        // non-null at the ask below.
        if (pc.named && (!pc.row || !(pc.row->dataType & IF_ASK))) {
          print_row(pc.keyword.c_str(), value_rows(pc));
          continue;
        }
        IFvalue v;
        int err;
        // A parameter the engine fails to report is left out of this layout without a message.
        if (!ask(ckt, mt, *pc.row, models, &v, &err)) continue;
        out_printf("    %-19s=", pc.keyword.c_str());
        for (const std::string& l : cell_lines(v, pc.row->dataType, false)) out_printf("%s", l.c_str());
        out_printf("\n");
      }
    }
  }
  // In model mode this is reached when every matched kind had no model parameters.
  if (!printed) out_printf(models ? "No matching models\n" : "No matching elements\n");
  return true;
}

// show -v: named devices (all, or names matched with * ? [ ]) with parameter values.
void verbose_listing(CKTcircuit* ckt, const std::vector<std::string>& w) {
  std::vector<std::string> devs, parms;
  bool after = false;
  for (const std::string& x : w) {
    if (x == ":") {
      after = true;
      continue;
    }
    (after ? parms : devs).push_back(x);
  }
  std::vector<std::string> names;
  for (std::string d : devs) {
    for (char& c : d) c = (char)tolower((unsigned char)c);
    std::vector<std::string> found;
    bool pattern = d == "all" || d.find_first_of("*?[") != std::string::npos;
    if (!pattern) {
      names.push_back(d);
      continue;
    }
    for (int k = 0; k < ft_sim->numDevices; k++)
      for (GENmodel* m = ckt->CKTmodelHeads[k]; m; m = m->GENnextModel)
        for (GENinstance* i = m->GENinstances; i; i = i->GENnextInstance)
          if (d == "all" || fnmatch(d.c_str(), i->GENname, 0) == 0) found.push_back(i->GENname);
    std::sort(found.begin(), found.end());
    names.insert(names.end(), found.begin(), found.end());
  }
  // No parameter names, or the single name "all", means every askable, non-redundant parameter of
  // the device or model the name resolves to.
  bool all_parms = parms.empty() || (parms.size() == 1 && parms[0] == "all");
  for (const std::string& n : names) {
    out_printf("%s:\n", n.c_str());
    std::vector<std::string> list = parms;
    if (all_parms) {
      list.clear();
      GENinstance* inst;
      GENmodel* model;
      if (!if_find_device(n.c_str(), &inst, &model)) {
        err_printf("Error: no such device or model name %s\n", n.c_str());
        continue;
      }
      // The device kind comes from the instance's model when the name is an instance, else from
      // the model itself.
      const IFdevice& pub = ft_sim->devices[inst ? inst->GENmodPtr->GENmodType : model->GENmodType]->DEVpublic;
      const IFparm* table = inst ? pub.instanceParms : pub.modelParms;
      int cnt = inst ? (pub.numInstanceParms ? *pub.numInstanceParms : 0) : (pub.numModelParms ? *pub.numModelParms : 0);
      for (int i = 0; i < cnt; i++)
        if ((table[i].dataType & IF_ASK) && !(table[i].dataType & IF_REDUNDANT)) list.push_back(table[i].keyword);
    }
    for (const std::string& p : list) {
      variable* v = if_getparam(n.c_str(), p.c_str(), 0);
      // Parameters that if_getparam cannot report are skipped silently.
      if (!v) continue;
      out_printf("\t%s =", p.c_str());
      wordlist* wl = cp_varwl(v);
      for (wordlist* x = wl; x; x = x->wl_next) out_printf(" %s", x->wl_word);
      wordlist_free(wl);
      out_printf("\n");
      var_free_one(v);
    }
  }
}

void show_command(wordlist* words, bool models) {
  if (!ft_curckt || !ft_curckt->ci_circuit) {
    fprintf(stderr, "Error: no circuit loaded\n");
    return;
  }
  CKTcircuit* ckt = ft_curckt->ci_circuit;
  // Column layout is used unless the variable altshow is set.
  bool columns = !cp_isset("altshow");
  int width = 0, ncols = 3;
  // For example, width 80 gives (80 - 11) / 22 = 3 columns; a width below 33 still gives 1.
  if (columns && cp_getvar("width", CP_NUM, &width, 0)) ncols = std::max(1, (width - 11) / 22);
  std::vector<std::string> w;
  for (wordlist* x = words; x; x = x->wl_next) w.emplace_back(x->wl_word);
  // "-v" is only recognized as the first word, and it replaces the whole grouped syntax.
  if (!w.empty() && w[0] == "-v") {
    verbose_listing(ckt, std::vector<std::string>(w.begin() + 1, w.end()));
    return;
  }
  bool any_output = false, last_matched = true;
  size_t i = 0;
  // Words are split into groups at "," or ";", and show_group handles each group alone. The
  // do-while runs one group even when no words were given.
  do {
    std::vector<std::string> specs, pnames;
    int sel = SEL_NONE, psel = SEL_DEFAULT;
    bool parms = false, named_parms = false;
    for (; i < w.size() && w[i] != "," && w[i] != ";"; i++) {
      // "*" is treated exactly like "all".
      std::string word = w[i] == "*" ? "all" : w[i];
      if (word == ":") {
        parms = true;
        // A ":" clears the default, so only named parameters or later selectors are listed.
        psel = SEL_NONE;
        continue;
      }
      if (!parms) {
        if (word == "all" || word == "++") sel = SEL_ALL;
        else if (word == "+") sel = SEL_DEFAULT;
        else specs.push_back(word);
      } else {
        if (word == "all" || word == "++") psel = SEL_ALL;
        else if (word == "+") psel = SEL_DEFAULT;
        else {
          pnames.push_back(word);
          named_parms = true;
        }
      }
    }
    // A ":" with nothing after it falls back to the default parameters.
    if (parms && !named_parms && psel == SEL_NONE) psel = SEL_DEFAULT;
    // A group with neither specifications nor selector shows the default devices.
    if (specs.empty() && sel == SEL_NONE) sel = SEL_DEFAULT;
    last_matched = show_group(ckt, specs, sel, pnames, psel, models, columns, ncols);
    any_output = any_output || last_matched;
    // Steps over the separator so the next group starts after it.
    if (i < w.size()) i++;
  } while (i < w.size());
  // Printed only when no group found any match at all.
  if (!last_matched && !any_output) out_printf("No matching instances or models\n");
}

}  // namespace

void com_show(wordlist* words) { show_command(words, false); }
void com_showmod(wordlist* words) { show_command(words, true); }
