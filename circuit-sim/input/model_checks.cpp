// Model cards: VDMOS model normalisation with the thermal instance check, and the check that
// every device names a visible model of a fitting type (unused models become comments).

#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "frontend_services.h"
#include "input_tokens.h"
#include "preprocess.h"
#include "word_helpers.h"

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

// Maps a model type, in any case, to the letter of the devices that may use it; every vdmos
// variant gives 'm', any unlisted type gives 'a', and "NPN" gives 'q'.
char model_letter(const std::string& type) {
  std::string t = lower(type);
  static const struct {
    const char* type;
    char letter;
  } table[] = {{"r", 'r'},     {"c", 'c'},      {"l", 'l'},     {"nmos", 'm'},  {"pmos", 'm'},  {"numos", 'm'},
               {"d", 'd'},     {"numd", 'd'},   {"numd2", 'd'}, {"npn", 'q'},   {"pnp", 'q'},   {"nbjt", 'q'},
               {"nbjt2", 'q'}, {"njf", 'j'},    {"pjf", 'j'},   {"nmf", 'z'},   {"pmf", 'z'},   {"nhfet", 'z'},
               {"phfet", 'z'}, {"sw", 's'},     {"csw", 'w'},   {"txl", 'y'},   {"cpl", 'p'},   {"ltra", 'o'},
               {"urc", 'u'},   {"res", 'r'}};
  for (const auto& e : table)
    if (t == e.type) return e.letter;
  if (t.compare(0, 5, "vdmos") == 0) return 'm';
  return 'a';
}

// The model's name matches WORD: equal, or WORD followed by a dot and digits (binned models).
bool model_name_matches(const std::string& model, const std::string& word) {
  // For word "nch", "nch.12" matches but "nch.a" and "nch." do not.
  if (model == word) return true;
  if (model.size() <= word.size() + 1 || model.compare(0, word.size(), word) != 0 || model[word.size()] != '.')
    return false;
  for (size_t i = word.size() + 1; i < model.size(); ++i)
    if (!std::isdigit((unsigned char)model[i])) return false;
  return true;
}

}  // namespace

// In a first pass every .model card outside .control blocks is recorded in its card's scope (or
// ROOT). In a second pass each device card is looked up from its own scope up through the parent
// scopes. The model records are released at the end.
void inp_check_models(subckt_scope* root, card* deck) {
  int control = 0;
  for (card* c = deck; c; c = c->next) {
    if (ciprefix(".control", c->line)) ++control;
    else if (ciprefix(".endc", c->line)) --control;
    if (control > 0 || c->is_comment() || !ciprefix(".model", c->line)) continue;
    const char* s = skip_word(c->line.c_str());
    const char* ne = itok_skip_nonws(s);
    std::string name(s, ne);
    const char* t = itok_skip_ws(ne);
    const char* te = t;
    while (*te && !itok_blank(*te) && *te != '(') ++te;
    // A model with no type word ends the process.
    if (te == t) {
      fe_err("Error: no model type given in line %s!\n", c->line.c_str());
      fe_err("    line no. %d from file %s!\n", (int)c->file_linenum, c->source_file ? c->source_file : "");
      fe_terminate(1);
    }
    subckt_scope* sc = c->scope ? c->scope : root;
    model_ref* m = new model_ref;
    m->model_card = c;
    m->name = name;
    m->letter = model_letter(std::string(t, te));
    // Models are pushed at the front, so a scope's list runs in reverse deck order.
    m->next = sc->models;
    sc->models = m;
  }
  // Models of each scope by base name (a binned model "name.3" under "name"), so that the
  // check of every device is a lookup and not a walk over all models.
  std::unordered_map<subckt_scope*, std::unordered_map<std::string, std::vector<model_ref*>>> index;
  {
    std::vector<subckt_scope*> scopes;
    // Each scope used by a card, plus ROOT, is indexed once; a parent scope with no cards of its
    // own gets no index and is passed over in the lookup.
    for (card* c = deck; c; c = c->next)
      if (c->scope) scopes.push_back(c->scope);
    scopes.push_back(root);
    for (subckt_scope* sc : scopes) {
      if (index.count(sc)) continue;
      auto& m = index[sc];
      for (model_ref* r = sc->models; r; r = r->next) {
        std::string base = r->name;
        size_t dot = base.rfind('.');
        // A binned name is filed under both the base and the full name: "nch.3" under "nch" and
        // "nch.3".
        if (dot != std::string::npos && dot + 1 < base.size() &&
            base.find_first_not_of("0123456789", dot + 1) == std::string::npos)
          m[base.substr(0, dot)].push_back(r);
        m[base].push_back(r);
      }
    }
  }
  control = 0;
  for (card* c = deck; c; c = c->next) {
    const std::string& s = c->line;
    if (ciprefix(".control", s)) ++control;
    else if (ciprefix(".endc", s)) --control;
    if (control > 0 || s.empty()) continue;
    char f = s[0];
    // Comments, dot cards and devices starting with b, e, f, g, h, i, k, v, t or x are not
    // checked.
    if ((unsigned char)f <= '*' || f == '.' || std::strchr("befghikvtx", f)) continue;
    int n = device_terminal_count(s.c_str());
    // Code-model instances (a) take their last word as the model, other devices the word after
    // their terminals; cards with no terminal count are skipped.
    if (n <= 0 && f != 'a') continue;
    std::string word = f == 'a' ? last_word_copy(s.c_str()) : model_word_copy(s.c_str(), n);
    if (!token_can_be_model(word.c_str(), s.c_str())) continue;
    bool found = false;
    for (subckt_scope* sc = c->scope ? c->scope : root; sc && !found; sc = sc->parent) {
      auto si = index.find(sc);
      if (si == index.end()) continue;
      auto it = si->second.find(word);
      if (it == si->second.end()) continue;
      for (model_ref* m : it->second) {
        if (!model_name_matches(m->name, word)) continue;
        // A type mismatch is reported once per card, at the first match, and 'n' devices accept
        // models of letter 'a'. The search stops at the first scope with a matching name, and
        // every match there is marked used.
        if (!found && f != m->letter && !(f == 'n' && m->letter == 'a'))
          fe_err("warning, model type mismatch in line\n    %s\n", s.c_str());
        found = true;
        m->used = true;
      }
    }
    if (!found) fe_err("warning, can't find model '%s' from line\n    %s\n", word.c_str(), s.c_str());
  }
  scope_models_release(root);
}

// Rewrites every vdmos .model card to type vdmosp or vdmosn, with its parameters in one "( ... )"
// group and without the channel words and the ron, vds, qg and mfg parameters.
int inp_vdmos_fix(card* deck) {
  std::vector<card*> models;
  bool warned = false;
  for (card* c = deck; c; c = c->next) {
    if (!ciprefix(".model", c->line)) continue;
    const char* s = skip_word(c->line.c_str());
    s = skip_word(s);
    if (std::strncmp(s, "vdmos", 5) != 0) continue;
    // Only 2047 cards are collected; later ones are neither rewritten nor checked, and the warning
    // is printed once.
    if (models.size() >= 2047) {
      if (!warned) fe_err("Warning: Syntax check for VDMOS instances is limited to %d .model cards\n", 2048);
      warned = true;
      continue;
    }
    size_t type_at = (size_t)(s - c->line.c_str());
    bool pchan = find_whole_word(s + 5, "pchan") || std::strncmp(s, "vdmosp", 6) == 0;
    const char* p = s + 5;
    // One character after "vdmos" is passed over: the n or p of vdmosn/vdmosp, a blank, or '('.
    if (*p) ++p;
    while (*p && itok_blank(*p)) ++p;
    if (ciprefix("nchan", p) || ciprefix("pchan", p)) p += 5;
    p = itok_skip_ws(p);
    if (*p == '(') ++p;
    std::string out = c->line.substr(0, type_at) + (pchan ? "vdmosp (" : "vdmosn (");
    std::string w;
    while (*p) {
      p = itok_skip_ws(p);
      if (*p == ')') break;
      if (*p == ',' || *p == '(') {  // pass over separators the word reader stops at
        ++p;
        continue;
      }
      if (!itok_get_token_braces(&p, &w)) break;
      if (w.empty()) continue;
      bool drop = false;
      for (const char* k : {"pchan", "ron=", "vds=", "qg=", "mfg=", "nchan"})
        if (ciprefix(k, w)) drop = true;
      if (!drop) out += " " + w;
    }
    out += " )";
    c->line = out;
    models.push_back(c);
  }
  if (models.empty()) return 0;
  // An instance with a thermal model has five nodes, so its sixth word is the model name, compared
  // as a case-insensitive prefix of each rewritten model's name.
  for (card* c = deck; c; c = c->next) {
    if (c->line.empty() || c->line[0] != 'm' || c->line.find("thermal") == std::string::npos) continue;
    const char* s = c->line.c_str();
    for (int i = 0; i < 6; ++i) s = skip_word(s);
    std::string word(s, itok_skip_nonws(s));
    if (!word.empty()) {
      for (card* m : models) {
        const char* mn = skip_word(m->line.c_str());
        if (ciprefix(word.c_str(), mn)) return 0;
      }
    }
    fe_err("Error: We need exactly 5 nodes\n    drain, gate, source, tjunction, tcase\n"
           "    in VDMOS instance line with thermal model\n    %s\n", c->line.c_str());
    print_line_no(c);
    fe_err("No circuit loaded!\n");
    if (fe_flags.strict_errorhandling) fe_terminate(1);
    return 1;
  }
  return 0;
}
