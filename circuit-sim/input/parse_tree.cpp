// Expression trees: constructors with use counting and constant folding, building a tree
// record from text, the structural check, evaluation with derivatives, printing and freeing.

#include "parse_tree.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "cktdefs.h"
#include "enghooks.h"
#include "frontend_services.h"
#include "inp_symtab.h"
#include "rng.h"

// Read only by the messages of the fatal paths in this file, which print a null file as empty
// text.
int inp_cur_line = 0;
const char* inp_cur_file = "";

namespace {

// The variable list and context of the tree being built.
struct build_state {
  // Parallel lists: entry i of types, values and names all describe variable i, and var_node
  // appends to all three together, so they always have the same length.
  std::vector<int> types;
  std::vector<IFvalue> values;
  std::vector<const char*> names;
  CKTcircuit* ckt = nullptr;
  inp_symtab* tables = nullptr;
  std::unique_ptr<inp_symtab> own_tables;  // names only, when the caller has none
};
// Points at the state of the PTbuild call in progress, which saves the previous value and restores
// it on every exit; PTmkNodeVar and PTmkBranchVar dereference it, so they may be called only while
// a build is running.
build_state* g_build = nullptr;
// Only validate sets this and nothing in this file clears it, so the failed-check message is
// printed at most once per process.
bool g_check_message_printed = false;

// The caller's tables win; otherwise a private table is made on first use and owned by the build
// state, so it disappears when PTbuild returns.
inp_symtab* build_tables() {
  if (g_build->tables) return g_build->tables;
  if (!g_build->own_tables) g_build->own_tables.reset(inp_symtab_new(nullptr, 8));
  return g_build->own_tables.get();
}

struct op_row {
  int kind;
  const char* name;
};
// PTmkOp maps operator text to a kind through this table and op_name maps a kind back for
// printing; PTN_COND has no row, so it has no operator text.
constexpr op_row kOps[] = {{PTN_LIST, ","}, {PTN_ADD, "+"}, {PTN_SUB, "-"}, {PTN_MUL, "*"}, {PTN_DIV, "/"}, {PTN_POW, "^"}};

const char* op_name(int kind) {
  for (const auto& r : kOps)
    if (r.kind == kind) return r.name;
  return nullptr;
}

// FMT must take the line number (%d) and then the file (%s), in that order; the process ends here.
[[noreturn]] void fatal_form(const char* fmt) {
  std::fprintf(stderr, fmt, inp_cur_line, inp_cur_file ? inp_cur_file : "");
  fe_terminate(1);
}

// A new node has use_count 0: it is unattached until a parent links it or a holder increments the
// count.
PTnode* new_node(int type) {
  auto* n = new PTnode;
  n->type = type;
  return n;
}

// Each child's use_count counts its parents, so one subtree can sit under several nodes; the new
// node itself starts unattached.
PTnode* link_op(int kind, PTnode* l, PTnode* r) {
  PTnode* n = new_node(kind);
  n->name = kind == PTN_COND ? nullptr : op_name(kind);
  n->left = l;
  n->right = r;
  l->use_count++;
  r->use_count++;
  return n;
}

}  // namespace

// Drops one reference and frees the subtree when none is left. An unattached node (count 0) goes
// to -1 here, is clamped back to 0 to meet free_tree's precondition, and is freed.
void PTrelease(PTnode* node) {
  if (!node) return;
  if (--node->use_count <= 0) {
    node->use_count = 0;
    free_tree(node);
  }
}

// Frees SECOND if no parent holds it and returns FIRST. FIRST is bumped for the duration because
// it may lie inside SECOND: with FIRST held only by SECOND, its count goes 1 to 2, freeing SECOND
// brings it to 1, and the restore leaves it at 0, alive and unattached.
PTnode* PTkeepFirst(PTnode* first, PTnode* second) {
  if (second && second->use_count <= 0) {
    if (first) first->use_count++;
    free_tree(second);
    if (first) first->use_count--;
  }
  return first;
}

// Requires use_count 0 or the process ends. Children are released rather than freed, so subtrees
// shared with other trees survive until their last parent goes.
void free_tree(PTnode* node) {
  if (!node) return;
  if (node->use_count != 0) {
    std::fprintf(stderr, "ERROR: fatal internal error, %s\n", "free_tree");
    fe_terminate(1);
  }
  switch (node->type) {
    case PTN_ADD: case PTN_SUB: case PTN_MUL: case PTN_DIV: case PTN_POW: case PTN_LIST: case PTN_COND:
      PTrelease(node->right);
      PTrelease(node->left);
      break;
    case PTN_FUNC:
      PTrelease(node->left);
      // Only pwl and ddt nodes own their data; pwl_derivative nodes borrow a pwl node's table and
      // are not listed here.
      if (node->func_number == PTF_PWL) delete static_cast<pt_pwl_table*>(node->data);
      else if (node->func_number == PTF_DDT) delete static_cast<pt_ddt_state*>(node->data);
      break;
    case PTN_CONST: case PTN_VAR: case PTN_TIME: case PTN_TEMP: case PTN_FREQ: break;
    default: std::printf("oops "); break;
  }
  delete node;
}

PTnode* PTmkConst(double value) {
  PTnode* n = new_node(PTN_CONST);
  n->constant = value;
  return n;
}

// Finds or adds the variable for a type and name. Names are compared by pointer, so equal text
// must come back from the symbol table as one pointer. Example: v(a)*v(a)+i(vx) yields variable 0
// for node a, shared by both v(a) leaves, and variable 1 for vx. A node and a branch with the same
// name stay separate variables.
static PTnode* var_node(int type, const char* interned, CKTnodeEntry* node) {
  build_state* b = g_build;
  int index = -1;
  for (size_t i = 0; i < b->types.size(); ++i)
    if (b->types[i] == type && b->names[i] == interned) {
      index = (int)i;
      break;
    }
  if (index < 0) {
    IFvalue v{};
    // A node variable carries its node entry; a branch variable carries only its interned name.
    if (type == IF_NODE) v.nValue = node;
    else v.uValue = const_cast<char*>(interned);
    b->types.push_back(type);
    b->values.push_back(v);
    b->names.push_back(interned);
    index = (int)b->types.size() - 1;
  }
  PTnode* n = new_node(PTN_VAR);
  n->var_index = index;
  return n;
}

PTnode* PTmkNodeVar(const char* name) {
  char* interned = nullptr;
  CKTnodeEntry* node = nullptr;
  // inp_node_insert fills in both the interned name and the node entry.
  inp_node_insert(g_build->ckt, build_tables(), name, &interned, &node);
  return var_node(IF_NODE, interned, node);
}

PTnode* PTmkBranchVar(const char* name) {
  char* interned = inp_string_insert(build_tables(), name);
  return var_node(IF_INSTANCE, interned, nullptr);
}

// The keyword test uses a lowercased copy capped at 127 characters. time, temper and hertz become
// nodes carrying CKT for evaluation; e and pi fold to constants.
PTnode* PTmkName(const char* name, CKTcircuit* ckt) {
  std::string low(name, strnlen(name, 127));
  for (char& c : low) c = (char)std::tolower((unsigned char)c);
  PTnode* n;
  if (low == "time") n = new_node(PTN_TIME);
  else if (low == "temper") n = new_node(PTN_TEMP);
  else if (low == "hertz") n = new_node(PTN_FREQ);
  else if (low == "e") return PTmkConst(2.718281828459045);
  else if (low == "pi") return PTmkConst(3.141592653589793);
  else {
    // Any other name stays a PTN_NAME with its original spelling; validate rejects such nodes, so
    // a tree that still holds one fails PTbuild.
    n = new_node(PTN_NAME);
    n->owned_name = name;
    // name points into this node's own string, so it must be set again if a node is ever copied.
    n->name = n->owned_name.c_str();
    return n;
  }
  n->data = ckt;
  return n;
}

// Looks the operator up by text and links without the folding of PTmkBinary. A null operand makes
// the result null, and the other operand is freed if nothing else holds it, so errors travel up as
// null.
PTnode* PTmkOp(const char* op, PTnode* left, PTnode* right) {
  for (const auto& r : kOps)
    if (std::strcmp(r.name, op) == 0) {
      if (!left || !right) {
        PTkeepFirst(nullptr, left);
        PTkeepFirst(nullptr, right);
        return nullptr;
      }
      return link_op(r.kind, left, right);
    }
  std::fprintf(stderr, "Internal Error: no such op num %s\n", op);
  PTkeepFirst(nullptr, left);
  PTkeepFirst(nullptr, right);
  return nullptr;
}

PTnode* PTmkBinary(int kind, PTnode* left, PTnode* right) {
  if (!left || !right) {
    PTkeepFirst(nullptr, left);
    PTkeepFirst(nullptr, right);
    return nullptr;
  }
  // Arithmetic with two constants folds to one constant, using plain x / y and std::pow rather
  // than pt_apply_operator; for example 2^3 becomes 8.
  if (kind >= PTN_ADD && kind <= PTN_POW) {
    bool lc = left->type == PTN_CONST, rc = right->type == PTN_CONST;
    if (lc && rc) {
      double x = left->constant, y = right->constant, v;
      switch (kind) {
        case PTN_ADD: v = x + y; break;
        case PTN_SUB: v = x - y; break;
        case PTN_MUL: v = x * y; break;
        case PTN_DIV: v = x / y; break;
        default: v = std::pow(x, y); break;
      }
      PTkeepFirst(nullptr, left);
      PTkeepFirst(nullptr, right);
      return PTmkConst(v);
    }
    // Identities with a constant right side: x+0 and x-0 give x, x*0 gives the 0, x*1, x/1 and x^1
    // give x, x^0 gives 1. The discarded side is freed only if unattached.
    if (rc) {
      double y = right->constant;
      if ((kind == PTN_ADD || kind == PTN_SUB) && y == 0) return PTkeepFirst(left, right);
      if (kind == PTN_MUL && y == 0) return PTkeepFirst(right, left);
      if ((kind == PTN_MUL || kind == PTN_DIV || kind == PTN_POW) && y == 1) return PTkeepFirst(left, right);
      if (kind == PTN_POW && y == 0) {
        PTkeepFirst(nullptr, left);
        PTkeepFirst(nullptr, right);
        return PTmkConst(1);
      }
    } else if (lc) {
      double x = left->constant;
      if (kind == PTN_ADD && x == 0) return PTkeepFirst(right, left);
      // PTmkFunc attaches RIGHT to the new negation node before LEFT is freed.
      if (kind == PTN_SUB && x == 0) return PTkeepFirst(PTmkFunc(PTF_UMINUS, right), left);
      if ((kind == PTN_MUL || kind == PTN_DIV) && x == 0) return PTkeepFirst(left, right);
      if (kind == PTN_MUL && x == 1) return PTkeepFirst(right, left);
    }
    return link_op(kind, left, right);
  }
  // RIGHT must be the LIST of the then and else branches.
  if (kind == PTN_COND) {
    PTnode* a = right->left;
    PTnode* b = right->right;
    if (left->type == PTN_CONST) {
      // A nonzero or NaN constant condition picks the then branch, as eval_node does. KEEP is
      // bumped so that freeing RIGHT, its parent, does not free it, then returned unattached.
      PTnode* keep = left->constant != 0 || std::isnan(left->constant) ? a : b;
      keep->use_count++;
      PTkeepFirst(nullptr, left);
      PTkeepFirst(nullptr, right);
      keep->use_count--;
      return keep;
    }
    // Equal constant branches make the condition irrelevant, so only the constant is returned.
    if (a->type == PTN_CONST && b->type == PTN_CONST && a->constant == b->constant) {
      a->use_count++;
      PTkeepFirst(nullptr, left);
      PTkeepFirst(nullptr, right);
      a->use_count--;
      return a;
    }
    return link_op(PTN_COND, left, right);
  }
  // Lists are never folded.
  if (kind == PTN_LIST) return link_op(PTN_LIST, left, right);
  std::fprintf(stderr, "Internal Error: bad type %d\n", kind);
  PTkeepFirst(nullptr, left);
  PTkeepFirst(nullptr, right);
  return nullptr;
}

// A null argument gives null. A constant argument folds through pt_apply_function with no data,
// and a LIST of two constants folds for the four two-argument functions (PTF_POW through PTF_MAX).
PTnode* PTmkFunc(int number, PTnode* arg) {
  if (!arg) return nullptr;
  const char* name = pt_function_name(number);
  if (!name) {
    std::fprintf(stderr, "Internal Error: bad type %d\n", number);
    PTkeepFirst(nullptr, arg);
    return nullptr;
  }
  if (arg->type == PTN_CONST) {
    double v = pt_apply_function(number, arg->constant, nullptr);
    PTkeepFirst(nullptr, arg);
    return PTmkConst(v);
  }
  if (arg->type == PTN_LIST && number >= PTF_POW && number <= PTF_MAX && arg->left->type == PTN_CONST &&
      arg->right->type == PTN_CONST) {
    double v = pt_apply_function2(number, arg->left->constant, arg->right->constant);
    PTkeepFirst(nullptr, arg);
    return PTmkConst(v);
  }
  PTnode* n = new_node(PTN_FUNC);
  n->name = name;
  n->func_number = number;
  n->left = arg;
  arg->use_count++;
  return n;
}

// Accepts a constant or a negated constant, writing its value to *V.
static bool is_literal(const PTnode* n, double* v) {
  if (n->type == PTN_CONST) {
    *v = n->constant;
    return true;
  }
  if (n->type == PTN_FUNC && n->func_number == PTF_UMINUS && n->left && n->left->type == PTN_CONST) {
    *v = -n->left->constant;
    return true;
  }
  return false;
}

// The name is lowercased and capped at 127 characters before lookup.
PTnode* PTmkFuncNamed(const char* name_in, PTnode* arg) {
  if (!name_in || !arg) return nullptr;
  std::string name(name_in, strnlen(name_in, 127));
  for (char& c : name) c = (char)std::tolower((unsigned char)c);
  if (name == "ternary_fcn") {
    // ternary_fcn(c, a, b) must arrive as the spine LIST(LIST(c, a), b).
    if (arg->type != PTN_LIST || arg->left->type != PTN_LIST)
      fatal_form("Error: bogus ternary_fcn form at line %d\nfrom file\n  %s\n");
    PTnode* c = arg->left->left;
    PTnode* a = arg->left->right;
    PTnode* b = arg->right;
    PTnode* branches = PTmkBinary(PTN_LIST, a, b);
    // Linked directly, so a constant condition is not folded here as PTmkBinary would do.
    PTnode* n = link_op(PTN_COND, c, branches);
    // Freeing the spine leaves c and the branch list alive, since their new parents now hold them.
    PTkeepFirst(nullptr, arg);
    return n;
  }
  // gauss(nominal, rel, sigmas) is evaluated once, at build time.
  if (name == "gauss") {
    if (arg->type != PTN_LIST || arg->left->type != PTN_LIST) {
      std::fprintf(stderr, "Error: bogus gauss form\n");
      PTkeepFirst(nullptr, arg);
      return nullptr;
    }
    // A non-constant argument reads as 0, which reaches the fatal check for rel and sigmas.
    auto val = [](const PTnode* n) { return n->type == PTN_CONST ? n->constant : 0.0; };
    double nominal = val(arg->left->left), rel = val(arg->left->right), sigmas = val(arg->right);
    if (rel == 0 || sigmas == 0) fatal_form("Error: bogus gauss form at line %d\nfrom file\n  %s\n");
    // Negative rel or sigmas give the nominal value unchanged.
    if (rel <= 0 || sigmas <= 0) return PTmkConst(nominal);
    // The spread is rel*nominal/sigmas: gauss(1000, 0.1, 3) scales the rand_gauss draw by about
    // 33.3.
    return PTmkConst(nominal + rand_gauss() * (rel * nominal / sigmas));
  }
  int number = pt_function_number(name.c_str());
  if (number < 0) {
    std::fprintf(stderr, "Error: no such function '%s' at line %d\nfrom file\n  %s\n", name.c_str(), inp_cur_line,
                 inp_cur_file ? inp_cur_file : "");
    fe_terminate(1);
  }
  bool two = number >= PTF_POW && number <= PTF_MAX;
  // Two-argument functions must get a LIST and all others must not; pwl is exempt because its list
  // length varies.
  if (two != (arg->type == PTN_LIST) && number != PTF_PWL) {
    std::fprintf(stderr, "Error: wrong number of arguments for '%s' at line %d\nfrom file\n  %s\n", name.c_str(),
                 inp_cur_line, inp_cur_file ? inp_cur_file : "");
    fe_terminate(1);
  }
  PTnode* n = new_node(PTN_FUNC);
  n->name = pt_function_name(number);
  n->func_number = number;
  if (number == PTF_PWL) {
    int count = 0;
    // The arguments form a left-leaning spine with one LIST node per point value: pwl(e, x0, y0,
    // x1, y1) is LIST(LIST(LIST(LIST(e, x0), y0), x1), y1), so count is 4.
    for (PTnode* s = arg; s->type == PTN_LIST; s = s->left) ++count;
    if (count < 2 || count % 2 != 0)
      fatal_form("Error: PWL(expr, points...) needs an even and >=2 number of constant args at line %d\nfrom file\n  %s\n\n");
    // One point makes no segment: the order check and every evaluation read a second one.
    if (count < 4) fatal_form("Error: PWL(expr, points...) needs at least two points at line %d\nfrom file\n  %s\n\n");
    auto* t = new pt_pwl_table;
    t->n = count;
    t->v.resize((size_t)count);
    PTnode* s = arg;
    // Walking left fills the table from the end (for count 4: v[3]=y1, v[2]=x1, v[1]=y0, v[0]=x0)
    // and leaves S at the expression.
    for (int k = count - 1; k >= 0; --k, s = s->left) {
      double v;
      if (!is_literal(s->right, &v)) {
        delete t;
        fatal_form("Error: PWL(expr, points...) only *literal* points are supported at line %d\nfrom file\n  %s\n");
      }
      t->v[(size_t)k] = v;
    }
    const double* x = t->v.data();
    // The first two abscissas fix the direction and every later pair must follow it. Equal later
    // neighbours pass, but equal first ones end the program: 0,1,2 is accepted, 0,0,1 is not.
    if (x[0] > x[2]) {
      for (int k = 2; k + 2 < count; k += 2)
        if (x[k + 2] > x[k]) fatal_form("Error: PWL(expr, points...) the abscissa of points must be descending at line %d\nfrom file\n  %s\n");
    } else if (x[0] < x[2]) {
      for (int k = 2; k + 2 < count; k += 2)
        if (x[k + 2] < x[k]) fatal_form("Error: PWL(expr, points...) the abscissa of points must be ascending at line %d\nfrom file\n  %s\n");
    } else {
      fatal_form("Error: PWL(expr, points...) the abscissa of points must be monotonic at line %d\nfrom file\n  %s\n");
    }
    n->left = s;  // the leftmost element of the spine: the expression
    s->use_count++;
    // Freeing the spine drops the point constants; only the expression, held above, survives.
    PTkeepFirst(nullptr, arg);
    n->data = t;
    return n;
  }
  n->left = arg;
  arg->use_count++;
  // Each ddt node has its own history.
  if (number == PTF_DDT) n->data = new pt_ddt_state;
  return n;
}

// ---- evaluation -----------------------------------------------------------------------------

static int report_range2(double a, double b, const char* name, const char* lead) {
  // Returns E_PARMVAL so callers can return the result directly.
  std::fprintf(stderr, "%sError: %g, %g out of range for %s\n", lead, a, b, name);
  return E_PARMVAL;
}

// Recursive evaluation that stops at the first nonzero code; VALUES is indexed by var_index.
static int eval_node(const PTnode* n, double* res, const double* values) {
  switch (n->type) {
    case PTN_ADD: case PTN_SUB: case PTN_MUL: case PTN_DIV: case PTN_POW: {
      double a, b;
      int e = eval_node(n->left, &a, values);
      if (e) return e;
      if ((e = eval_node(n->right, &b, values))) return e;
      *res = pt_apply_operator(n->type, a, b);
      // Infinite or undefined values are reported, not handed on silently.
      if (!std::isfinite(*res)) return report_range2(a, b, n->name, "\n");
      return 0;
    }
    case PTN_FUNC: {
      // Two-argument functions read both operands straight from their LIST child.
      if (n->func_number >= PTF_POW && n->func_number <= PTF_MAX) {
        double a, b;
        int e = eval_node(n->left->left, &a, values);
        if (e) return e;
        if ((e = eval_node(n->left->right, &b, values))) return e;
        *res = pt_apply_function2(n->func_number, a, b);
        if (!std::isfinite(*res)) return report_range2(a, b, n->name, "");
        return 0;
      }
      double a;
      int e = eval_node(n->left, &a, values);
      if (e) return e;
      *res = pt_apply_function(n->func_number, a, n->data);
      if (!std::isfinite(*res)) {
        std::fprintf(stderr, "Error: %g out of range for %s\n", a, n->name);
        return E_PARMVAL;
      }
      return 0;
    }
    case PTN_CONST: *res = n->constant; return 0;
    case PTN_VAR: *res = values[n->var_index]; return 0;
    case PTN_COND: {
      double c;
      int e = eval_node(n->left, &c, values);
      if (e) return e;
      // A zero condition selects the else branch (right->right); anything else, NaN included,
      // selects then.
      return eval_node(c == 0 ? n->right->right : n->right->left, res, values);
    }
    // Trees built without a circuit (temperature-dependent deck parameters) read the current one.
    case PTN_TIME: {
      // The circuit stored by PTmkName wins; with no circuit at all, time reads as 0.
      const CKTcircuit* c = n->data ? static_cast<const CKTcircuit*>(n->data) : ENGcurrentCircuit;
      *res = c ? c->CKTcurTime : 0.0;
      return 0;
    }
    case PTN_TEMP: {
      const CKTcircuit* c = n->data ? static_cast<const CKTcircuit*>(n->data) : ENGcurrentCircuit;
      *res = c ? c->CKTcircTemp - CONSTCtoK : 27.0;
      return 0;
    }
    case PTN_FREQ: {
      const CKTcircuit* c = n->data ? static_cast<const CKTcircuit*>(n->data) : ENGcurrentCircuit;
      *res = c ? c->CKTangularFreq * 0.5 / M_PI : 0.0;
      return 0;
    }
    default:
      std::fprintf(stderr, "Internal Error: bad node type %d\n", n->type);
      return E_PANIC;
  }
}

int PTeval(PTnode* node, double gmin, double* result, const double* values) {
  // The guard is global and shared by every later division: gmin 1e-12 gives 1e-32.
  pt_division_guard = 1e-20 * gmin;
  return eval_node(node, result, values);
}

// Evaluates the value first, then derivative i into DERIVS[i]; a missing derivative tree counts as
// error 1, and after a failure the later entries are not written. The cvdebug option dumps the
// tree, and strict_errorhandling ends the process instead of returning.
int PTevalAll(PTtree* tree, double gmin, double* result, const double* values, double* derivs) {
  if (!tree || !tree->tree) {
    std::fprintf(stderr, "\nInternal error: No tree to evaluate.\n");
    fe_terminate(1);
  }
  int e = PTeval(tree->tree, gmin, result, values);
  if (e) {
    if (fe_var_bool("cvdebug")) {
      PTprint("calling PTeval, tree = ", tree);
      std::printf("values:");
      for (int i = 0; i < tree->num_vars; ++i) std::printf("\tvar%d = %lg\n", i, values[i]);
    }
    if (fe_var_bool("strict_errorhandling")) fe_terminate(1);
    return e;
  }
  for (int i = 0; i < tree->num_vars; ++i) {
    e = tree->derivs[i] ? PTeval(tree->derivs[i], gmin, &derivs[i], values) : 1;
    if (e) {
      if (fe_var_bool("cvdebug")) {
        PTprint("calling PTeval, tree = ", tree);
        std::printf("results: function = %lg\n", *result);
        for (int j = 0; j < tree->num_vars; ++j) std::printf("\td / d var%d = %lg\n", j, derivs[j]);
      }
      if (fe_var_bool("strict_errorhandling")) fe_terminate(1);
      return e;
    }
  }
  return 0;
}

// Fails on any PTN_NAME left in the tree; the && stops at the first failing child, and the message
// is printed only at the first failure.
static bool validate(PTnode* n, const char* text) {
  bool ok;
  switch (n->type) {
    case PTN_CONST: case PTN_VAR: case PTN_TIME: case PTN_TEMP: case PTN_FREQ: return true;
    case PTN_NAME: return false;
    case PTN_ADD: case PTN_SUB: case PTN_MUL: case PTN_DIV: case PTN_POW: case PTN_LIST:
      ok = validate(n->left, text) && validate(n->right, text);
      break;
    case PTN_COND:
      ok = validate(n->left, text) && validate(n->right->left, text) && validate(n->right->right, text);
      break;
    case PTN_FUNC: ok = validate(n->left, text); break;
    default:
      std::fprintf(stderr, "Internal error: bad node type %d\n", n->type);
      return false;
  }
  if (!ok && !g_check_message_printed) {
    std::fprintf(stderr, "\nError: The internal check of parse tree \n%s\nfailed\n", text);
    g_check_message_printed = true;
  }
  return ok;
}

// A null tree fails without a message.
bool PTvalidate(PTnode* node, const char* text) { return node && validate(node, text); }

// Fully parenthesised text; a conditional prints its branch LIST as "(a) , (b)".
std::string PTnode_text(const PTnode* n) {
  char buf[64];
  switch (n->type) {
    case PTN_ADD: case PTN_SUB: case PTN_MUL: case PTN_DIV: case PTN_POW: case PTN_LIST:
      return "(" + PTnode_text(n->left) + ") " + n->name + " (" + PTnode_text(n->right) + ")";
    case PTN_COND: return "ternary_fcn (" + PTnode_text(n->left) + ") , (" + PTnode_text(n->right) + ")";
    case PTN_FUNC: return std::string(n->name) + " (" + PTnode_text(n->left) + ")";
    case PTN_CONST: std::snprintf(buf, sizeof buf, "%g", n->constant); return buf;
    case PTN_VAR: std::snprintf(buf, sizeof buf, "v%d", n->var_index); return buf;
    case PTN_TIME: std::snprintf(buf, sizeof buf, "time(ckt = %p)", n->data); return buf;
    case PTN_TEMP: std::snprintf(buf, sizeof buf, "temperature(ckt = %p)", n->data); return buf;
    case PTN_FREQ: std::snprintf(buf, sizeof buf, "frequency(ckt = %p)", n->data); return buf;
    default: return "oops ";
  }
}

void PTprint(const char* message, PTtree* tree) {
  std::printf("%s\n\t%s\n", message, PTnode_text(tree->tree).c_str());
  for (int i = 0; i < tree->num_vars; ++i)
    std::printf("d / d v%d : %s\n", i, tree->derivs[i] ? PTnode_text(tree->derivs[i]).c_str() : "");
}

// The value tree and each derivative tree hold one reference from PTbuild; releasing them frees
// subtrees shared between them only at the last release.
void PTfree(PTtree* tree) {
  if (!tree) return;
  for (int i = 0; i < tree->num_vars; ++i) PTrelease(tree->derivs[i]);
  PTrelease(tree->tree);
  delete[] tree->derivs;
  delete[] tree->var_types;
  delete[] tree->vars;
  delete tree;
}

// While this runs, the maker functions called by the parser record variables in STATE through
// g_build. TEXT is kept before parsing, since the parser advances *LINE, and is used in the
// check's error message.
void PTbuild(const char** line, PTtree** out, CKTcircuit* ckt, inp_symtab* tables) {
  build_state state;
  state.ckt = ckt;
  state.tables = tables;
  build_state* saved = g_build;
  g_build = &state;
  const char* text = *line;
  *out = nullptr;
  PTnode* p = nullptr;
  int rc = PTparseText(line, &p, ckt);
  if (rc != 0 || !p) {
    // An unattached tree from a failed parse is freed here.
    if (p) PTkeepFirst(nullptr, p);
    g_build = saved;
    return;
  }
  if (!PTvalidate(p, text)) {
    PTkeepFirst(nullptr, p);
    g_build = saved;
    return;
  }
  auto* t = new PTtree;
  t->num_vars = (int)state.types.size();
  // Arrays get one extra slot, so a tree with no variables still has non-null arrays.
  t->var_types = new int[(size_t)t->num_vars + 1];
  t->vars = new IFvalue[(size_t)t->num_vars + 1];
  for (int i = 0; i < t->num_vars; ++i) {
    t->var_types[i] = state.types[(size_t)i];
    t->vars[i] = state.values[(size_t)i];
  }
  t->var_names = state.names;
  t->eval = PTevalAll;
  t->tree = p;
  // The tree keeps one reference, so sharing it with derivative trees cannot free it.
  p->use_count++;
  t->derivs = new PTnode*[(size_t)t->num_vars + 1]();
  for (int i = 0; i < t->num_vars; ++i) {
    // One derivative tree per variable; a null entry is kept, and PTevalAll treats it as an error.
    t->derivs[i] = PTderive(p, i);
    if (t->derivs[i]) t->derivs[i]->use_count++;
  }
  // Names interned in our own table would die with it: tie them to tables that outlive the tree.
  if (state.own_tables) {
    // Function-static: made on the first build without caller tables and shared by all later ones.
    static inp_symtab* keep = inp_symtab_new(nullptr, 64);
    for (int i = 0; i < t->num_vars; ++i) {
      char* s = inp_string_insert(keep, t->var_names[(size_t)i]);
      t->var_names[(size_t)i] = s;
      // Branch variables hold the name pointer as their value, so it moves with the name; node
      // variables keep their node entry.
      if (t->var_types[i] == IF_INSTANCE) t->vars[i].uValue = s;
    }
  }
  *out = t;
  g_build = saved;
}
