// Dot cards of pass 2: analyses become jobs of the task, .options set the task's options,
// .end ends the pass, obsolete and unsupported cards are marked.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "alloc.h"
#include "cktdefs.h"
#include "frontend_services.h"
#include "inp_core.h"
#include "inp_reader.h"
#include "tskdefs.h"
#include "veclimit.h"

// Holds the words found between the output part and an "ac" or "dc" word on the latest .sens card.
// Each .sens card clears it before filling it, so earlier cards leave nothing behind.
std::vector<std::string> sens_words;

namespace {

// Carries the state of one dot card. kind and job stay at -1 and null until begin() is called.
// Every set helper routes its keyword through inp_set_analysis_param for that job.
struct dot_ctx {
  CKTcircuit* ckt;
  inp_symtab* tab;
  card* c;
  TSKtask* task;
  CKTnodeEntry* ground;
  int kind = -1;
  JOB* job = nullptr;

  // A failed parameter only appends its message to the card's error text. Parsing goes on, so the
  // later parameters on the card are still set.
  void set(const char* keyword, IFvalue* v) {
    int err = inp_set_analysis_param(ckt, kind, job, keyword, v);
    if (err) inp_cat_error(c->error, inp_error_message(err));
  }
  // Reads the next number and advances the cursor. inp_get_value returns one shared static value
  // that the next read overwrites, so the value is passed on at once.
  void set_int(const char* keyword, const char** p) {
    IFvalue* v = inp_get_value(ckt, p, IF_INTEGER, tab);
    set(keyword, v);
  }
  void set_real(const char* keyword, const char** p) {
    IFvalue* v = inp_get_value(ckt, p, IF_REAL, tab);
    set(keyword, v);
  }
  // A flag is sent as an integer value of 1.
  void set_flag(const char* keyword) {
    IFvalue v;
    v.iValue = 1;
    set(keyword, &v);
  }
  void set_node(const char* keyword, CKTnodeEntry* n) {
    IFvalue v;
    v.nValue = n;
    set(keyword, &v);
  }
  // The source name is interned in the symbol table, so the stored pointer does not depend on the
  // card's line text.
  void set_source(const char* keyword, const char** p) {
    IFvalue v;
    v.uValue = inp_string_insert(tab, inp_get_name_token(p, true));
    set(keyword, &v);
  }
  // The sweep word itself, such as "dec", becomes the flag keyword. A word the analysis table
  // lacks is reported through set().
  void sweep_word(const char** p) {
    std::string w = inp_get_name_token(p, true);
    set_flag(w.c_str());
  }
  // Inserts the node, or finds it if it exists, and returns its entry. gobble decides whether '='
  // and ',' after the name are skipped.
  CKTnodeEntry* node(const char** p, bool gobble) {
    std::string n = inp_get_token(p, gobble);
    CKTnodeEntry* e = nullptr;
    inp_node_insert(ckt, tab, n, nullptr, &e);
    return e;
  }
  // Returns false only when the analysis name is not registered. A failure inside newAnalysis is
  // recorded but still returns true, so callers go on setting parameters.
  bool begin(const char* kind_name, const char* job_name, const char* missing) {
    kind = inp_analysis_lookup(kind_name);
    if (kind < 0) {
      inp_cat_error(c->error, missing);
      return false;
    }
    int err = inp_simulator->newAnalysis(ckt, kind, inp_string_insert(tab, job_name), &job, task);
    if (err) inp_cat_error(c->error, inp_error_message(err));
    return true;
  }
  // v(out) or v(out,ref) with the names of .tf and .sens.
  void output_voltage(const char** p) {
    // The '(' before the node was left by the caller's name read and is skipped here. The token
    // stops at ',' or ')', and since gobble is false a comma stays in place.
    std::string pos = inp_get_token(p, false);
    CKTnodeEntry* np = nullptr;
    inp_node_insert(ckt, tab, pos, nullptr, &np);
    set_node("outpos", np);
    std::string name;
    while (**p == ' ' || **p == '\t') ++*p;
    // With one node the cursor now sits on ')', so ground is the reference and the name is
    // "V(out)". Otherwise it sits on the comma, which the next token read skips; for example
    // "v(3,5)" gives "V(3,5)".
    if (**p == ')') {
      set_node("outneg", ground);
      name = "V(" + pos + ")";
    } else {
      std::string neg = inp_get_token(p, true);
      CKTnodeEntry* nn = nullptr;
      inp_node_insert(ckt, tab, neg, nullptr, &nn);
      set_node("outneg", nn);
      name = "V(" + pos + "," + neg + ")";
    }
    IFvalue v;
    v.sValue = copy_string(name.c_str());  // string values pass to the receiver
    set("outname", &v);
  }
};

// True when the next character starts a number (a digit, or '.' and a digit).
bool number_follows(const char* p) {
  while (*p == ' ' || *p == '\t' || *p == ',' || *p == '=') ++p;
  // Skips the same separators that the value reader gobbles. So ", .5" counts as a number, while
  // "-1" or a parameter name does not.
  return std::isdigit((unsigned char)p[0]) || (p[0] == '.' && std::isdigit((unsigned char)p[1]));
}

// Tells whether only blanks remain, which marks an absent optional trailing field.
bool text_ends(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return *p == '\0';
}

}  // namespace

// Each keyword is looked up in the parameter table of the "options" analysis. The value is set on
// the task itself, with the task pointer passed where a job is expected.
void inp_do_options(CKTcircuit* ckt, TSKtask* task, card* c, inp_symtab* tab) {
  int kind = inp_analysis_lookup("options");
  if (kind < 0) {
    inp_cat_error(c->error, "error:  analysis options table not found\n");
    return;
  }
  const SPICEanalysis* a = inp_simulator->analyses[kind];
  const char* p = c->line.c_str();
  // Skips the ".options" word itself.
  inp_get_name_token(&p, true);
  while (*p) {
    const char* before = p;
    std::string kw = inp_get_name_token(&p, true);
    if (kw.empty()) {
      // Keeps the loop moving: an empty token that consumed nothing steps over one character.
      if (p == before) ++p;
      continue;
    }
    const IFparm* parm = nullptr;
    for (int i = 0; i < a->numParms; ++i)
      if (kw == a->analysisParms[i].keyword) {
        parm = &a->analysisParms[i];
        break;
      }
    // The parameter is known but can be neither set nor asked. Its value is still read and freed,
    // so the cursor moves past it.
    if (parm && !(parm->dataType & (IF_ASK | IF_SET))) {
      inp_cat_error(c->error, " Warning: " + kw + " not yet implemented - ignored \n");
      IFvalue* v = inp_get_value(ckt, &p, parm->dataType, tab);
      inp_free_value(v, parm->dataType);
      continue;
    }
    if (parm && (parm->dataType & IF_SET)) {
      // The value is read with the parameter's own type, and a null result counts as a bad value.
      // Only vector values own storage that inp_free_value releases.
      IFvalue* v = inp_get_value(ckt, &p, parm->dataType, tab);
      int err = v ? inp_simulator->setAnalysisParm(ckt, reinterpret_cast<JOB*>(task), parm->id, v, nullptr) : E_PARMVAL;
      inp_free_value(v, parm->dataType);
      if (err) inp_cat_error(c->error, "Warning:  can't set option " + kw + "\n");
      continue;
    }
    // Only the keyword was consumed. In "foo=3", the "3" is read as the next keyword and reported
    // as unknown too. The whole error text gathered so far is printed each time.
    inp_cat_error(c->error, " Error: unknown option - ignored\n");
    std::fprintf(stderr, "%s\n", c->error.c_str());
  }
}

// Returns 1 only for .end and for a .dc card with bad syntax. Every other card returns 0, with any
// problem appended to c->error.
int inp_do_dot_card(CKTcircuit* ckt, inp_symtab* tab, card* c, TSKtask* task, CKTnodeEntry* ground) {
  const char* p = c->line.c_str();
  std::string w = inp_get_name_token(&p, true);
  dot_ctx d{ckt, tab, c, task, ground};
  // Compares words exactly, so the case must match.
  auto is = [&](std::initializer_list<const char*> words) {
    for (const char* x : words)
      if (w == x) return true;
    return false;
  };
  // These cards need no action in this pass. Any word beginning with ".para", in any case, is also
  // accepted silently.
  if (is({".model", ".param", ".temp", ".nodeset", ".ic", ".probe", ".meas", ".measure", ".prot", ".unprot"}) ||
      strncasecmp(w.c_str(), ".para", 5) == 0)
    return 0;
  if (is({".width", ".print", ".plot"})) {
    inp_cat_error(c->error, " obsolete dot command '" + w + "' - ignored \n");
    return 0;
  }
  if (is({".four", ".fourier"})) {
    inp_cat_error(c->error, "Use fourier command to obtain fourier analysis\n");
    return 0;
  }
  if (is({".subckt", ".ends"})) {
    inp_cat_error(c->error, " Warning: Subcircuits not yet implemented - ignored \n");
    return 0;
  }
  if (w == ".global") {
    inp_cat_error(c->error, " Warning: .global not yet implemented - ignored \n");
    return 0;
  }
  if (w == ".end") return 1;
  if (is({".options", ".option", ".opt"})) {
    inp_do_options(ckt, task, c, tab);
    return 0;
  }
  if (w == ".op") {
    // .op has no parameters, so the result of begin() is not needed.
    d.begin("OP", "Operating Point", "DC operating point analysis unsupported\n");
    return 0;
  }
  if (w == ".disto") {
    if (!d.begin("DISTO", "Distortion Analysis", "Small signal distortion analysis unsupported.\n")) return 0;
    d.sweep_word(&p);
    d.set_int("numsteps", &p);
    d.set_real("start", &p);
    d.set_real("stop", &p);
    // The fifth field is optional and is read only when text remains.
    if (!text_ends(p)) d.set_real("f2overf1", &p);
    return 0;
  }
  if (w == ".noise") {
    if (!d.begin("NOISE", "Noise Analysis", "Noise analysis unsupported.\n")) return 0;
    std::string v = inp_get_name_token(&p, false);
    // Only a voltage output is accepted here. The output name is read without gobble so that the
    // '(' stays for node().
    if (v != "v" && v != "V") {
      inp_cat_error(c->error, "bad syntax [.noise v(OUT) SRC {DEC OCT LIN} NP FSTART FSTOP <PTSPRSUM>]\n");
      return 0;
    }
    d.set_node("output", d.node(&p, false));
    while (*p == ' ' || *p == '\t') ++p;
    // When a comma follows the output node, a reference node is read, with skip_lead skipping the
    // comma. A ')' means the reference is ground, and the source read then skips the ')'.
    if (*p != ')') d.set_node("outputref", d.node(&p, true));
    else d.set_node("outputref", ground);
    d.set_source("input", &p);
    d.sweep_word(&p);
    d.set_int("numsteps", &p);
    d.set_real("start", &p);
    d.set_real("stop", &p);
    // The last field is optional. When it is absent, 0 is set explicitly.
    if (!text_ends(p)) {
      d.set_int("ptspersum", &p);
    } else {
      IFvalue v0;
      v0.iValue = 0;
      d.set("ptspersum", &v0);
    }
    return 0;
  }
  if (w == ".ac") {
    if (!d.begin("AC", "AC Analysis", "AC small signal analysis unsupported.\n")) return 0;
    std::string sw = inp_get_name_token(&p, true);
    // Only the first three letters are compared, ignoring case. The full word is then passed as
    // the flag keyword, so it must match the table's spelling exactly.
    if (strncasecmp(sw.c_str(), "dec", 3) && strncasecmp(sw.c_str(), "oct", 3) && strncasecmp(sw.c_str(), "lin", 3)) {
      inp_cat_error(c->error, "Missing DEC, OCT, or LIN.\n");
      return 0;
    }
    d.set_flag(sw.c_str());
    bool warn = false;
    // warn is raised when a field does not start with a number, whether it is missing or given as
    // a name. The value read is still used.
    if (!number_follows(p)) warn = true;
    IFvalue* v = inp_get_value(ckt, &p, IF_INTEGER, tab);
    IFvalue steps = *v;
    // Defaults replace values out of range: steps at or below 0 become 10, a negative start
    // becomes 1, and a stop below start becomes start*1000. For example, ".ac dec 0 10 5" gives 10
    // steps from 10 to 10000, with a warning.
    if (steps.iValue <= 0) {
      steps.iValue = 10;
      warn = true;
    }
    d.set("numsteps", &steps);
    if (!number_follows(p)) warn = true;
    double start = inp_get_value(ckt, &p, IF_REAL, tab)->rValue;
    if (start < 0) {
      start = 1;
      warn = true;
    }
    if (!number_follows(p)) warn = true;
    double stop = inp_get_value(ckt, &p, IF_REAL, tab)->rValue;
    if (stop < start) {
      stop = start * 1000;
      warn = true;
    }
    IFvalue a, b;
    a.rValue = start;
    b.rValue = stop;
    d.set("start", &a);
    d.set("stop", &b);
    if (warn) {
      // Re-reads the card from its start to quote the text after ".ac" in the warning.
      const char* rest = c->line.c_str();
      inp_get_name_token(&rest, true);
      std::fprintf(stderr, "Warning, corvane assumes default parameter(s) for ac simulation\n");
      std::fprintf(stderr, "    Check your input line '.ac %s'\n\n", rest);
    }
    return 0;
  }
  if (w == ".pz") {
    if (!d.begin("PZ", "Pole-Zero Analysis", "Pole-zero analysis unsupported.\n")) return 0;
    // Four nodes are read in the order i, g, j, k. Each read gobbles the separators after it.
    for (const char* k : {"nodei", "nodeg", "nodej", "nodek"}) d.set_node(k, d.node(&p, true));
    // The next two words are each set as a flag keyword.
    d.sweep_word(&p);
    d.sweep_word(&p);
    return 0;
  }
  if (w == ".dc") {
    if (!d.begin("DC", "DC transfer characteristic", "DC transfer curve analysis unsupported\n")) return 0;
    // bad gathers any missing field. The lambda sets it instead of reading when the text has
    // ended, and later fields are then skipped.
    bool bad = false;
    auto real_or_bad = [&](const char* kw, bool* zero) {
      if (text_ends(p)) {
        bad = true;
        return;
      }
      IFvalue* v = inp_get_value(ckt, &p, IF_REAL, tab);
      if (zero) *zero = v->rValue == 0;
      d.set(kw, v);
    };
    std::string name1 = inp_get_name_token(&p, true);
    if (name1.empty()) bad = true;
    IFvalue n1;
    n1.uValue = inp_string_insert(tab, name1);
    if (!bad) d.set("name1", &n1);
    bool zero = false;
    if (!bad) real_or_bad("start1", nullptr);
    if (!bad) real_or_bad("stop1", nullptr);
    if (!bad) real_or_bad("step1", &zero);
    // A step of exactly zero is bad syntax.
    if (!bad && zero) bad = true;
    // A second sweep is read only when text remains after the first one.
    if (!bad && !text_ends(p)) {
      IFvalue n2;
      n2.uValue = inp_string_insert(tab, inp_get_name_token(&p, true));
      d.set("name2", &n2);
      real_or_bad("start2", nullptr);
      if (!bad) real_or_bad("stop2", nullptr);
      if (!bad) real_or_bad("step2", &zero);
      if (!bad && zero) bad = true;
    }
    if (bad) {
      // Replaces the error text instead of appending, and returns 1 as .end does.
      c->error = "Bad syntax! ";
      return 1;
    }
    return 0;
  }
  if (w == ".tf") {
    if (!d.begin("TF", "Transfer Function", "Transfer Function analysis unsupported.\n")) return 0;
    std::string t = inp_get_name_token(&p, false);
    if (t == "v" || t == "V") {
      d.output_voltage(&p);
    } else if (t == "i" || t == "I") {
      // Handles forms like "i(vsrc)": the name reader skips the '(' and stops before the ')'.
      d.set_source("outsrc", &p);
    } else {
      inp_cat_error(c->error, "Syntax error: voltage or current expected.\n");
      return 0;
    }
    while (*p == ' ' || *p == ')' || *p == '\t') ++p;
    // The loop above has stepped past the ')' of the output part, so the input source name comes
    // next.
    d.set_source("insrc", &p);
    return 0;
  }
  if (w == ".tran") {
    if (!d.begin("TRAN", "Transient Analysis", "Transient analysis unsupported.\n")) return 0;
    d.set_real("tstep", &p);
    d.set_real("tstop", &p);
    // tstart and tmax are optional. inp_read_number leaves the cursor unchanged when it fails, so
    // a word such as "uic" stays for the next check. tmax is tried only after tstart was read.
    if (!text_ends(p)) {
      int err = 0;
      IFvalue v;
      v.rValue = inp_read_number(&p, &err, true);
      if (!err) {
        d.set("tstart", &v);
        v.rValue = inp_read_number(&p, &err, true);
        if (!err) d.set("tmax", &v);
      }
    }
    if (!text_ends(p)) {
      std::string t = inp_get_name_token(&p, true);
      // Only lowercase "uic" is accepted.
      if (t == "uic") {
        IFvalue v;
        v.iValue = 1;
        d.set("uic", &v);
      } else {
        inp_cat_error(c->error, " Error: unknown parameter on .tran - ignored\n");
      }
    }
    return 0;
  }
  if (w == ".sp") {
    if (!d.begin("SP", "SP Analysis", "S-Params analysis unsupported.\n")) return 0;
    d.sweep_word(&p);
    d.set_int("numsteps", &p);
    d.set_real("start", &p);
    d.set_real("stop", &p);
    IFvalue v;
    int err = 0;
    // The optional last number turns noise on. When the number is missing, the value is 0.
    double dn = inp_read_number(&p, &err, true);
    v.iValue = err ? 0 : cx_count(dn);
    d.set("donoise", &v);
    return 0;
  }
  if (w == ".sens") {
    if (!d.begin("SENS", "Sensitivity Analysis", "Sensitivity unsupported.\n")) return 0;
    std::string t = inp_get_name_token(&p, false);
    if (t == "v" || t == "V") {
      // Here the '(' must come right after the "v", with no blank between.
      if (*p != '(') {
        inp_cat_error(c->error, "Syntax error: '(' expected after 'v'\n");
        return 0;
      }
      d.output_voltage(&p);
    } else if (t == "i" || t == "I") {
      d.set_source("outsrc", &p);
    } else {
      inp_cat_error(c->error, "Syntax error: voltage or current expected.\n");
      return 0;
    }
    sens_words.clear();
    while (*p && *p != ' ' && *p != '\t') ++p;
    // The loop above stepped over the rest of the output word, normally its ')'. The words that
    // follow, up to "ac" or "dc", are collected.
    std::string after;
    for (;;) {
      while (*p && (unsigned char)*p <= ' ') ++p;
      if (!*p) break;
      const char* b = p;
      while ((unsigned char)*p > ' ') ++p;
      std::string word(b, p);
      // Only lowercase "ac" or "dc" ends the list. For "dc", or when neither word appears, no
      // sweep parameters are set.
      if (word == "ac" || word == "dc") {
        after = word;
        break;
      }
      sens_words.push_back(word);
    }
    // Reads the same sweep fields as .ac, but without its defaults or warning.
    if (after == "ac") {
      d.sweep_word(&p);
      d.set_int("numsteps", &p);
      d.set_real("start", &p);
      d.set_real("stop", &p);
    }
    return 0;
  }
  // Any other dot word is reported, and the pass goes on.
  inp_cat_error(c->error, " unimplemented dot command '" + w + "'\n");
  return 0;
}
