// The three reader passes and the shunt capacitors.

#include <cstdio>
#include <cstring>

#include "cktdefs.h"
#include "frontend_services.h"
#include "inp_core.h"
#include "inp_reader.h"
#include "model_table.h"
#include "parse_tree.h"

// Hook that handles 'A' (code model) cards in inp_pass_devices. While it is null, every such card
// gets a "not supported" error instead.
void (*inp_codemodel_card)(CKTcircuit* ckt, inp_symtab* tab, card* c) = nullptr;

// Blanks and tabs before the keyword are skipped, but the match is a plain 6-character prefix
// compare against ".model". Whatever inp_do_model_card returns is appended to that card's error
// text.
void inp_pass_models(CKTcircuit* ckt, card* first, inp_symtab* tab) {
  for (card* c = first; c; c = c->next) {
    const char* p = c->line.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    if (std::strncmp(p, ".model", 6) == 0) inp_cat_error(c->error, inp_do_model_card(ckt, c, tab));
  }
}

int inp_pass_devices(CKTcircuit* ckt, card* first, inp_symtab* tab, TSKtask* task) {
  CKTnodeEntry* ground = nullptr;
  // The ground node "0" is inserted before any card is read so that dot-card and device handlers
  // can use it. E_EXISTS means it is already there and is not an error. Any other failure is
  // reported on the first card, and the pass still goes on.
  int err = inp_ground_insert(ckt, tab, "0", nullptr, &ground);
  if (err && err != E_EXISTS && first) inp_cat_error(first->error, "can't insert internal ground node in symbol table!\n");
  for (card* c = first; c; c = c->next) {
    // These globals are set for each card so that messages raised inside the handlers refer to the
    // card being processed.
    inp_cur_line = (int)c->file_linenum;
    inp_cur_file = c->source_file ? c->source_file : "";
    char ch = c->line.empty() ? '\0' : (char)std::toupper((unsigned char)c->line[0]);
    switch (ch) {
      case '\0': case '\t': case ' ': case '$': case '*': break;
      case '.': {
        // A nonzero result from a dot card ends the pass at once, and the cards after it are not
        // processed.
        int r = inp_do_dot_card(ckt, tab, c, task, ground);
        if (r) return r;
        break;
      }
      case 'A':
        if (inp_codemodel_card) {
          inp_codemodel_card(ckt, tab, c);
          // The circuit is flagged only when the hook ran, so later code can tell that code models
          // are present.
          if (ckt) ckt->CKTflags |= CKTF_HAS_CODE_MODELS;
        } else {
          inp_cat_error(c->error, "Device type code model not supported by this binary\n");
        }
        break;
      case 'B': case 'C': case 'D': case 'E': case 'F': case 'G': case 'H': case 'I': case 'J': case 'K': case 'L':
      case 'M': case 'N': case 'O': case 'P': case 'Q': case 'R': case 'S': case 'T': case 'U': case 'V': case 'W':
      // Letters not listed here, such as 'X', reach the unknown-device error below.
      case 'Y': case 'Z':
        inp_device_card(ch, ckt, tab, c, ground);
        break;
      default: inp_cat_error(c->error, " unknown device type - error \n"); break;
    }
  }
  return 0;
}

namespace {

// Reads the rest of an .ic or .nodeset card as a series of "v node value" entries and applies each
// with the simulator parameter id. Only .nodeset accepts "all". It sets every voltage node
// numbered above 0 (ground excluded) to the one value, and nothing else on the card is read.
void initial_conditions(CKTcircuit* ckt, card* c, inp_symtab* tab, int id, bool nodeset, const char* p) {
  const char* what = nodeset ? "Nodeset" : "IC";
  while (*p) {
    std::string t = inp_get_name_token(&p, true);
    if (t.empty()) break;
    if (nodeset && strcasecmp(t.c_str(), "all") == 0) {
      int e = 0;
      IFvalue v;
      v.rValue = inp_read_number(&p, &e, true);
      for (CKTnodeEntry* n = ckt ? ckt->CKTnodeHead : nullptr; n; n = n->next)
        if (n->type == SP_VOLTAGE && n->number > 0) inp_simulator->setNodeParm(ckt, n, id, &v, nullptr);
      return;
    }
    if (t == "v" || t == "V") {
      std::string name = inp_get_token(&p, true);
      CKTnodeEntry* node = nullptr;
      // Only a lookup result of 2 counts as an existing node. Any other result produces the
      // warning branch.
      if (inp_node_find(tab, name, &node) == 2) {
        int e = 0;
        IFvalue v;
        v.rValue = inp_read_number(&p, &e, true);
        int err = inp_simulator->setNodeParm(ckt, node, id, &v, nullptr);
        if (err) inp_cat_error(c->error, inp_error_message(err));
      } else {
        std::fprintf(stderr, "Warning : %s on non-existent node - %s, ignored\n", what, name.c_str());
        std::fprintf(stderr, "   Please check line %s\n\n", c->line.c_str());
        while (*p == ' ' || *p == '\t' || *p == ')' || *p == '=') ++p;
        if (!*p) return;
        std::string skipped = inp_get_token(&p, true);
      }
      continue;
    }
    // Any other token ends the card with a syntax error. Entries applied before it stay set.
    inp_cat_error(c->error, nodeset ? " Error: .nodeset syntax error.\n" : " Error: .ic syntax error.\n");
    return;
  }
}

}  // namespace

// For each .ic or .nodeset card, the parameter id is looked up by keyword in the first count
// entries of nodeparms. If the id is missing, the error goes on that card and the whole pass
// stops, so later cards are never applied.
void inp_pass_initial_conditions(CKTcircuit* ckt, card* first, inp_symtab* tab, TSKtask*, const IFparm* nodeparms,
                                 int count) {
  for (card* c = first; c; c = c->next) {
    const char* p = c->line.c_str();
    std::string t = inp_get_name_token(&p, true);
    bool nodeset = t == ".nodeset";
    if (!nodeset && t != ".ic") continue;
    int id = -1;
    for (int i = 0; i < count; ++i)
      if (std::strcmp(nodeparms[i].keyword, nodeset ? "nodeset" : "ic") == 0) {
        id = nodeparms[i].id;
        break;
      }
    if (id == -1) {
      inp_cat_error(c->error, nodeset ? "nodeset unknown to simulator. \n" : "ic unknown to simulator. \n");
      return;
    }
    initial_conditions(ckt, c, tab, id, nodeset, p);
  }
}

// Runs only when the frontend variable cshunt_value is set. atof turns non-numeric text into 0. If
// no default "C" model exists, one is created. Each voltage node numbered above 0 then gets its
// own instance, and only terminal 1 is bound here. For example, node 5 gives "capac5shunt".
void inp_add_cshunt(CKTcircuit* ckt, inp_symtab* tab) {
  std::string sv;
  if (!fe_var_string("cshunt_value", &sv)) return;
  double value = std::atof(sv.c_str());
  int kind = inp_device_lookup("Capacitor");
  if (kind < 0) {
    std::fprintf(stderr, "Device type Capacitor not supported by this binary\n");
    return;
  }
  GENmodel*& model = tab->default_models['C' - 'A'];
  if (!model) {
    IFuid uid = inp_string_insert(tab, "C");
    inp_simulator->newModel(ckt, kind, &model, uid);
  }
  int count = 0;
  for (CKTnodeEntry* n = ckt->CKTnodeHead; n; n = n->next) {
    if (n->type != SP_VOLTAGE || n->number <= 0) continue;
    char name[64];
    std::snprintf(name, sizeof name, "capac%dshunt", n->number);
    GENinstance* inst = nullptr;
    // If instance creation fails, that node is skipped and left out of the printed count.
    if (inp_simulator->newInstance(ckt, model, &inst, inp_string_insert(tab, name)) || !inst) continue;
    inp_simulator->bindNode(ckt, inst, 1, n);
    IFvalue v;
    v.rValue = value;
    inp_set_instance_param("capacitance", &v, ckt, kind, inst);
    ++count;
  }
  std::printf("Option cshunt: %d capacitors added with %g F each\n", count, value);
}
