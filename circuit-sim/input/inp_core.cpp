// The reader core: error texts, token readers, typed values and parameters by keyword.

#include "inp_core.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "alloc.h"
#include "devdefs.h"
#include "frontend_services.h"
#include "inp_number.h"
#include "parse_tree.h"
#include "tskdefs.h"
#include "veclimit.h"

// The engine whose device and analysis tables every lookup here searches. While it is null,
// lookups give -1 and parameter setters give E_BADPARM.
IFsimulator* inp_simulator = nullptr;
// Used by inp_new_uid and inp_del_uid, which get no table argument. When it is null they return
// E_PANIC and 0.
inp_symtab* inp_current_tables = nullptr;

extern const char* engine_pending_routine;
// When set, error messages name this routine.
const char* engine_pending_routine = nullptr;

const char* inp_errcode_text(int code) {
  if (code == 0) return nullptr;
  return errorCodeText(code);
}

// Pending text from the engine takes priority over the code's generic text, and it is freed once
// taken. Code 0 with nothing pending gives an empty string, which inp_cat_error ignores, so
// callers may pass the result unconditionally.
std::string inp_error_message(int code) {
  std::string text;
  if (char* pending = takePendingErrorText()) {
    text = pending;
    std::free(pending);
  } else if (const char* t = inp_errcode_text(code)) {
    text = t;
  } else {
    return {};
  }
  if (engine_pending_routine) return text + " detected in routine \"" + engine_pending_routine + "\"\n";
  return text + "\n";
}

// Joins separate messages with a newline and ignores empty text.
void inp_cat_error(std::string& error, const std::string& text) {
  if (text.empty()) return;
  if (error.empty()) error = text;
  else error += "\n" + text;
}

namespace {

bool sp(char c) { return c == ' ' || c == '\t'; }

// Runs after a token. gobble adds '=' and ',' to the skipped characters, and cr adds '\r'.
void skip_after(const char*& p, bool gobble, bool cr) {
  while (sp(*p) || (cr && *p == '\r') || (gobble && (*p == '=' || *p == ','))) ++p;
}

// Runs before a token and also skips parentheses, commas and '='. So in "v(out)", the read after
// "v" starts at "out".
void skip_lead(const char*& p, bool cr) {
  while (sp(*p) || (cr && *p == '\r') || *p == '(' || *p == ')' || *p == ',' || *p == '=') ++p;
}

// The sign state machine shared by the name and value token readers: true when C ends the token.
bool sign_ends(char c, int* state) {
  // state is 0 at the start, 1 in the mantissa, 2 right after an exponent 'e' and 3 in other text.
  // A sign is part of the token in state 0 or 2, and it ends the token in state 1 or 3. So
  // "1e-3+x" gives "1e-3", and "a-b" gives "a".
  if (std::isdigit((unsigned char)c) || c == '.') {
    *state = (*state == 0 || *state == 1) ? 1 : 3;
    return false;
  }
  if ((c == 'e' || c == 'E') && *state == 1) {
    *state = 2;
    return false;
  }
  if (c == '+' || c == '-') {
    if (*state == 1 || *state == 3) return true;
    ++*state;
    return false;
  }
  *state = 3;
  return false;
}

}  // namespace

// Ends only at blanks, '\r', ')', ',' or '=', so "a*b" or "x(1" stay whole. A leading '(' was
// already skipped.
std::string inp_get_token(const char** line, bool gobble) {
  const char* p = *line;
  skip_lead(p, false);
  const char* b = p;
  while (*p && !sp(*p) && *p != '\r' && *p != ')' && *p != ',' && *p != '=') ++p;
  std::string tok(b, p);
  skip_after(p, gobble, true);
  *line = p;
  return tok;
}

// Also ends at '(', '*', '/', '^' and at signs ruled by sign_ends. A null line gives an empty
// token.
std::string inp_get_name_token(const char** line, bool gobble) {
  const char* p = *line;
  if (!p) return {};
  skip_lead(p, true);
  const char* b = p;
  int state = 0;
  while (*p) {
    char c = *p;
    if (sp(c) || c == '\r' || c == '(' || c == ')' || c == '*' || c == ',' || c == '/' || c == '=' || c == '^') break;
    if (sign_ends(c, &state)) break;
    ++p;
  }
  if (p == b && *p) ++p;  // a terminator in first position is a token of its own
  std::string tok(b, p);
  skip_after(p, gobble, true);
  *line = p;
  return tok;
}

std::string inp_get_value_token(const char** line, bool gobble) {
  const char* p = *line;
  skip_lead(p, false);
  std::string tok;
  // Quoted text is returned without its quotes, and the closing quote is consumed when present.
  // Unlike name tokens, '\r' does not end an unquoted token here.
  if (*p == '"' || *p == '\'') {
    char q = *p++;
    const char* b = p;
    while (*p && *p != q) ++p;
    tok.assign(b, p);
    if (*p) ++p;
  } else {
    const char* b = p;
    int state = 0;
    while (*p) {
      char c = *p;
      if (sp(c) || c == '(' || c == ')' || c == '*' || c == ',' || c == '/' || c == '=' || c == '^') break;
      if (sign_ends(c, &state)) break;
      ++p;
    }
    if (p == b && *p) ++p;
    tok.assign(b, p);
  }
  skip_after(p, gobble, false);
  *line = p;
  return tok;
}

std::string inp_get_string_token(const char** line, bool gobble) {
  const char* p = *line;
  skip_lead(p, false);
  char quote = 0;
  if (*p == '"' || *p == '\'') quote = *p++;
  const char* b = p;
  while (*p && !sp(*p) && *p != '(' && *p != ')' && *p != ',' && *p != '=' && !(quote && *p == quote)) ++p;
  std::string tok(b, p);
  if (quote && *p == quote) ++p;
  skip_after(p, gobble, false);
  *line = p;
  return tok;
}

double inp_read_number(const char** line, int* err, bool gobble) {
  const char* save = *line;
  const char* p = *line;
  std::string tok = inp_get_value_token(&p, gobble);
  const char* t = tok.c_str();
  double v = inp_parse_number(&t, err, 0);
  // On failure the cursor is put back, so the same text can be read another way. The optional
  // .tran fields and the vector loop rely on this.
  if (*err) {
    *line = save;
    return 0.0;
  }
  *line = p;
  return v;
}

IFvalue* inp_get_value(CKTcircuit* ckt, const char** line, int type, inp_symtab* tab) {
  // Every call returns this one static object, so each result must be used or copied before the
  // next call. A missing number gives 0 and leaves the cursor where it was.
  static IFvalue value;
  int kind = type & 0x80FF;
  int err = 0;
  switch (kind) {
    case IF_FLAG: value.iValue = 1; return &value;
    case IF_INTEGER: {
      double d = inp_read_number(line, &err, true);
      // Rounds half up: 2.5 gives 3 and -2.5 gives -2.
      value.iValue = cx_count(std::floor(d + 0.5));  // saturates out-of-range counts
      return &value;
    }
    case IF_REAL: value.rValue = inp_read_number(line, &err, true); return &value;
    case IF_NODE: {
      std::string t = inp_get_token(line, true);
      CKTnodeEntry* n = nullptr;
      inp_node_insert(ckt, tab, t, nullptr, &n);
      value.nValue = n;
      return &value;
    }
    case IF_STRING: value.sValue = copy_string(inp_get_string_token(line, true).c_str()); return &value;
    case IF_INSTANCE: value.uValue = inp_string_insert(tab, inp_get_token(line, true)); return &value;
    case IF_PARSETREE: {
      PTtree* t = nullptr;
      PTbuild(line, &t, ckt, tab);
      // Returns null when no parse tree could be built.
      if (!t) return nullptr;
      value.tValue = reinterpret_cast<IFparseTree*>(t);
      return &value;
    }
    case IF_VECTOR | IF_INTEGER:
    case IF_VECTOR | IF_REAL: {
      // Elements grow geometrically (long PWL lists).
      std::vector<double> v;
      const char* start = *line;
      // Reads numbers until the first one that fails. The cursor then sits at that text, and an
      // empty list gives null.
      for (;;) {
        double d = inp_read_number(line, &err, true);
        if (err) break;
        v.push_back(d);
      }
      if (v.empty()) {
        if (kind == (IF_VECTOR | IF_REAL) && fe_var_bool("cvdebug"))
          std::fprintf(stderr, "\nError: Could not read parameter in front of\n    %s\n", *line);
        return nullptr;
      }
      if (v.size() > 1 && **line && **line != ')' && fe_var_bool("cvdebug")) {
        std::fprintf(stderr, "\nWarning: Reading a vector without limiting parens may be dangerous\n%s\nat\n", start);
        std::fprintf(stderr, "%*s%s\n", (int)(*line - start), " ", *line);
      }
      // The element storage is allocated here, and inp_free_value releases it.
      value.v.numValue = (int)v.size();
      if (kind == (IF_VECTOR | IF_INTEGER)) {
        value.v.vec.iVec = TMALLOC(int, v.size());
        for (size_t i = 0; i < v.size(); ++i) value.v.vec.iVec[i] = cx_count(std::floor(v[i] + 0.5));
      } else {
        value.v.vec.rVec = TMALLOC(double, v.size());
        std::memcpy(value.v.vec.rVec, v.data(), v.size() * sizeof(double));
      }
      return &value;
    }
    default: return nullptr;
  }
}

void inp_free_value(IFvalue* v, int type) {
  // Only integer and real vectors own storage here. Other values and null are left untouched.
  if (!v) return;
  if ((type & IF_VECTOR) && ((type & 0xff) == IF_INTEGER || (type & 0xff) == IF_REAL)) {
    tfree(v->v.vec.rVec);
    v->v.vec.rVec = nullptr;
  }
}

int inp_set_instance_param(const char* keyword, IFvalue* value, CKTcircuit* ckt, int kind, GENinstance* inst) {
  // A kind outside the device table, or a missing engine, gives E_BADPARM.
  if (!inp_simulator || kind < 0 || kind >= inp_simulator->numDevices || !inp_simulator->devices[kind]) return E_BADPARM;
  const IFdevice& d = inp_simulator->devices[kind]->DEVpublic;
  int n = d.numInstanceParms ? *d.numInstanceParms : 0;
  // Finds the parameter by exact keyword and sets it by its id. When no keyword matches, the
  // result is E_BADPARM.
  for (int i = 0; i < n; ++i)
    if (std::strcmp(d.instanceParms[i].keyword, keyword) == 0)
      return inp_simulator->setInstanceParm(ckt, inst, d.instanceParms[i].id, value, nullptr);
  return E_BADPARM;
}

int inp_set_analysis_param(CKTcircuit* ckt, int analysis, JOB* job, const char* keyword, IFvalue* value) {
  if (!keyword || !inp_simulator || analysis < 0 || analysis >= inp_simulator->numAnalyses ||
      !inp_simulator->analyses[analysis])
    return E_BADPARM;
  const SPICEanalysis* a = inp_simulator->analyses[analysis];
  for (int i = 0; i < a->numParms; ++i)
    if (std::strcmp(a->analysisParms[i].keyword, keyword) == 0)
      return inp_simulator->setAnalysisParm(ckt, job, a->analysisParms[i].id, value, nullptr);
  // The unknown keyword is also printed to the error stream, besides the code returned to the
  // caller.
  fe_err("\n%s\n", keyword);
  return E_BADPARM;
}

int inp_device_lookup(const char* name) {
  if (!inp_simulator) return -1;
  for (int i = 0; i < inp_simulator->numDevices; ++i) {
    SPICEdev* d = inp_simulator->devices[i];
    // Device names match regardless of case, and the first match wins.
    if (d && d->DEVpublic.name && strcasecmp(d->DEVpublic.name, name) == 0) return i;
  }
  return -1;
}

int inp_analysis_lookup(const char* name) {
  if (!inp_simulator) return -1;
  for (int i = 0; i < inp_simulator->numAnalyses; ++i) {
    SPICEanalysis* a = inp_simulator->analyses[i];
    // Analysis names must match exactly, case included.
    if (a && a->name && std::strcmp(a->name, name) == 0) return i;
  }
  return -1;
}

int inp_new_uid(CKTcircuit* ckt, IFuid* uid, IFuid parent, IFuid name, int kind, CKTnodeEntry** node) {
  inp_symtab* tab = inp_current_tables;
  if (!tab) return E_PANIC;
  // A parent gives a name like "x1#r2" for parent "x1" and name "r2".
  std::string text = parent ? std::string(parent) + "#" + name : std::string(name);
  switch (kind) {
    case UID_ANALYSIS: case UID_TASK: case UID_INSTANCE: case UID_MODEL: case UID_OTHER:
      *uid = inp_string_insert(tab, text);
      return 0;
    case UID_SIGNAL: {
      // A signal name is interned and looked up in the node table. An existing entry is returned
      // through node; otherwise the name is added with *node, or with null when node is null.
      char* s = inp_string_insert(tab, text);
      auto it = tab->nodes.find(std::string_view(s));
      if (it != tab->nodes.end()) {
        if (node) *node = it->second;
      } else {
        tab->nodes.emplace(std::string_view(s), node ? *node : nullptr);
      }
      *uid = s;
      return 0;
    }
    default: return E_BADPARM;
  }
}

int inp_del_uid(CKTcircuit*, IFuid uid, int kind) {
  inp_symtab* tab = inp_current_tables;
  if (!tab) return 0;
  switch (kind) {
    // Only signals leave a table entry to remove. Other kinds need nothing, and a missing table
    // returns 0.
    case UID_SIGNAL: tab->nodes.erase(std::string_view(uid)); return 0;
    case UID_ANALYSIS: case UID_TASK: case UID_INSTANCE: case UID_MODEL: case UID_OTHER: return 0;
    default: return E_BADPARM;
  }
}
