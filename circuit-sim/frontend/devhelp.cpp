// Device help and the parameter-table check: the device records' parameter tables printed and
// checked without a circuit.
#include <strings.h>

#include <cstring>
#include <map>
#include <string>

#include "commands.h"
#include "devdefs.h"
#include "simctl.h"
#include "streams.h"
#include "wordlist.h"

namespace {

// A parameter without IF_SET can only be read ("out"). A settable one is "inout" when it also has
// IF_ASK, and "in" otherwise.
const char* direction(int t) {
  if (!(t & IF_SET)) return "out";
  return (t & IF_ASK) ? "inout" : "in";
}

const char* type_name(int t) {
  // The mask keeps the low eight bits and 0x8000, so other flag bits in dataType do not change the
  // name. Values not listed print as question marks.
  switch (t & 0x80ff) {
    case 1: return "flag";
    case 2: return "integer";
    case 4: return "real";
    case 8: return "complex";
    case 16: return "node";
    case 32: return "string";
    case 64: return "instance";
    case 128: return "parsetree";
    case 0x8000: return "vector";
    case 0x8001: return "flagvec";
    case 0x8002: return "intvec";
    case 0x8004: return "realvec";
    case 0x8008: return "cplxvec";
    case 0x8010: return "nodevec";
    case 0x8020: return "stringvec";
    case 0x8040: return "instvec";
    default: return "?????????";
  }
}

// Appends the letters of each set bit in table order, so two matching bits give e.g. "XQ"; a value
// with none of these bits gives "-".
std::string flag_letters(int t) {
  static const struct {
    int bit;
    const char* letters;
  } flags[] = {{0x200000, "X"}, {0x400000, "Q"}, {0x1000000, "Z"}, {0x800000, "QO"}, {0x40000, "A"},
               {0x20000, "P"},  {0x80000, "AA"}, {0x100000, "N"}, {0x2000000, "U"}, {0x10000, "R"}};
  std::string s;
  for (const auto& f : flags)
    if (t & f.bit) s += f.letters;
  return s.empty() ? "-" : s;
}

struct options {
  bool type = false, flags = false, csv = false;
};

void header(const options& o) {
  if (o.csv) {
    out_printf("id#, Name, Dir, ");
    if (o.type) out_printf("Type, ");
    if (o.flags) out_printf("Flags, ");
    out_printf("Description\n");
    return;
  }
  out_printf("%5s\t %-10s\t Dir\t ", "id#", "Name");
  if (o.type) out_printf("%-10s\t ", "Type");
  if (o.flags) out_printf("%-6s\t ", "Flags");
  out_printf("Description\n");
}

void row(const options& o, const IFparm& p) {
  // In CSV mode the separator is a comma and the widths are 0, so fields are not padded; otherwise
  // tabs and fixed columns are used.
  char s = o.csv ? ',' : '\t';
  int w5 = o.csv ? 0 : 5, w10 = o.csv ? 0 : 10;
  out_printf("%*d%c %-*s%c ", w5, p.id, s, w10, p.keyword, s);
  out_printf("%s%c ", direction(p.dataType), s);
  if (o.type) out_printf("%-*s%c ", w10, type_name(p.dataType), s);
  if (o.flags) out_printf("%-*s%c ", w5, flag_letters(p.dataType).c_str(), s);
  out_printf("%s\n", p.description ? p.description : "n.a.");
}

// A missing count pointer is treated as an empty table.
int count(const int* n) { return n ? *n : 0; }

}  // namespace

void com_devhelp(wordlist* words) {
  if (!ft_sim) return;
  options o;
  wordlist* w = words;
  // Leading -type, -flags and -csv words set options, and the first other word is taken as the
  // device name.
  for (; w; w = w->wl_next) {
    if (strcmp(w->wl_word, "-type") == 0) o.type = true;
    else if (strcmp(w->wl_word, "-flags") == 0) o.flags = true;
    else if (strcmp(w->wl_word, "-csv") == 0) o.csv = true;
    else break;
  }
  // Devices are listed only when no words are given at all. Options with no device name print
  // nothing.
  if (!words) {
    out_printf("\nDevices available in the simulator\n\n");
    for (int i = 0; i < ft_sim->numDevices; i++) {
      const SPICEdev* d = ft_sim->devices[i];
      if (d) out_printf("%-*s:\t%s\n", 21, d->DEVpublic.name, d->DEVpublic.description);
    }
    out_printf("\n");
    return;
  }
  if (!w) return;
  const SPICEdev* dev = nullptr;
  // Devices are matched by name, case-insensitively; the first match wins.
  for (int i = 0; i < ft_sim->numDevices && !dev; i++)
    if (ft_sim->devices[i] && strcasecmp(ft_sim->devices[i]->DEVpublic.name, w->wl_word) == 0) dev = ft_sim->devices[i];
  if (!dev) {
    out_printf("Error: Device %s not found\n", w->wl_word);
    return;
  }
  const IFdevice& p = dev->DEVpublic;
  int nm = count(p.numModelParms), ni = count(p.numInstanceParms);
  // Without a parameter name, both tables are printed in full.
  if (!w->wl_next) {
    out_printf("%s - %s\n\n", p.name, p.description);
    out_printf("Model Parameters\n");
    header(o);
    for (int i = 0; i < nm; i++) row(o, p.modelParms[i]);
    out_printf("\n");
    out_printf("Instance Parameters\n");
    header(o);
    for (int i = 0; i < ni; i++) row(o, p.instanceParms[i]);
    out_printf("\n");
    return;
  }
  const char* name = w->wl_next->wl_word;
  bool found = false;
  // Every model parameter whose keyword matches is printed. The instance table is searched only
  // when no model parameter matched.
  for (int i = 0; i < nm; i++)
    if (strcasecmp(p.modelParms[i].keyword, name) == 0) {
      out_printf("Model Parameters\n");
      header(o);
      row(o, p.modelParms[i]);
      out_printf("\n");
      found = true;
    }
  if (found) return;
  for (int i = 0; i < ni; i++)
    if (strcasecmp(p.instanceParms[i].keyword, name) == 0) {
      out_printf("Instance Parameters\n");
      row(o, p.instanceParms[i]);
      out_printf("\n");
      found = true;
    }
  if (!found) out_printf("Error: Parameter %s not found\n", name);
}

void com_check_ifparm(wordlist*) {
  if (!ft_sim) return;
  for (int k = 0; k < ft_sim->numDevices; k++) {
    const SPICEdev* d = ft_sim->devices[k];
    if (!d) continue;
    const IFdevice& p = d->DEVpublic;
    struct table {
      const IFparm* rows;
      int n;
      const char* what;
    } tables[] = {{p.modelParms, count(p.numModelParms), "modelParams"},
                  {p.instanceParms, count(p.numInstanceParms), "instanceParams"}};
    for (const table& t : tables) {
      if (!t.rows) continue;
      fprintf(stderr, " checking %s %s\n", p.name, t.what);
      // The map keeps the first row of each id, so each later row with that id is compared against
      // it.
      std::map<int, int> first;  // id -> index of its first row
      for (int i = 0; i < t.n; i++) {
        const IFparm& r = t.rows[i];
        auto [it, inserted] = first.emplace(r.id, i);
        const IFparm& f = t.rows[it->second];
        // XOR picks out the dataType bits that differ from the first row with the same id,
        // ignoring 0x10000; any remaining difference is printed in hex.
        unsigned diff = (unsigned)(r.dataType ^ f.dataType) & ~0x10000u;
        if (diff) fprintf(stderr, " ERROR, dataType mismatch \"%s\" \"%s\" %08x\n", f.keyword, r.keyword, diff);
        // A row flagged IF_REDUNDANT must directly follow a row with the same id; otherwise it is
        // reported along with its predecessor's keyword.
        if (r.dataType & IF_REDUNDANT) {
          if (i > 0 && t.rows[i - 1].id == r.id) continue;
          fprintf(stderr, "ERROR, alias \"%s\" has non matching predecessor \"%s\"\n", r.keyword,
                  i > 0 ? t.rows[i - 1].keyword : "");
          continue;
        }
        if (i == 0) continue;
        // A non-alias row that repeats its predecessor's id is an error, and so is one that
        // repeats an earlier, non-adjacent id.
        if (t.rows[i - 1].id == r.id)
          fprintf(stderr, "ERROR: non R duplicate id: \"%s\" \"%s\"\n", t.rows[i - 1].keyword, r.keyword);
        else if (!inserted)
          fprintf(stderr, "ERROR: non neighbored duplicate id: \"%s\" \"%s\"\n", f.keyword, r.keyword);
      }
    }
  }
}
