#pragma once
// Expression parse trees of behavioural sources and expression-valued parameters: the text
// becomes a tree of reference-counted, shared nodes plus one derivative tree per variable
// (node voltage or branch current), so the owning device can stamp the exact Jacobian.
// Evaluation walks the trees and allocates nothing.

#include <string>
#include <vector>

#include "ifsim.h"

struct CKTcircuit;
struct inp_symtab;

enum : int {
  PTN_NAME = 0,
  PTN_ADD = 1,
  PTN_SUB = 2,
  PTN_MUL = 3,
  PTN_DIV = 4,
  PTN_POW = 5,
  PTN_FUNC = 6,
  PTN_CONST = 7,
  PTN_VAR = 8,
  PTN_LIST = 10,
  PTN_COND = 11,
  PTN_TIME = 12,
  PTN_TEMP = 13,
  PTN_FREQ = 14,
};

// Function numbers.
enum : int {
  PTF_ACOS = 0, PTF_ACOSH, PTF_ASIN, PTF_ASINH, PTF_ATAN, PTF_ATANH, PTF_COS, PTF_COSH, PTF_EXP, PTF_LN,
  PTF_LOG10, PTF_SIN, PTF_SINH, PTF_SQRT, PTF_TAN, PTF_TANH, PTF_UMINUS, PTF_ABS, PTF_SGN, PTF_USTEP,
  PTF_URAMP, PTF_USTEP2, PTF_PWL, PTF_PWL_DERIVATIVE, PTF_EQ0, PTF_NE0, PTF_GT0, PTF_LT0, PTF_GE0, PTF_LE0,
  PTF_POW, PTF_PWR, PTF_MIN, PTF_MAX, PTF_CEIL, PTF_FLOOR, PTF_NINT, PTF_DDT,
};

struct PTnode {
  int type = PTN_NAME;
  PTnode* left = nullptr;
  PTnode* right = nullptr;
  double constant = 0.0;
  int var_index = 0;
  const char* name = nullptr;  // table text, or owned_name for PTN_NAME
  int func_number = 0;  // value routine: dispatched on the kind and this number
  void* data = nullptr;
  int use_count = 0;
  std::string owned_name;
};

// Point table of pwl: n values X0 Y0 X1 Y1 ...
struct pt_pwl_table {
  int n = 0;
  std::vector<double> v;
};
// History of ddt.
struct pt_ddt_state {
  int count = 0;
  double t_now = 0, x_now = 0, t_prev = 0, x_prev = 0, t_prev2 = 0, x_prev2 = 0, result = 0;
};

struct PTtree;
using pt_eval_fn = int (*)(PTtree* tree, double gmin, double* result, const double* values, double* derivs);

struct PTtree {
  int num_vars = 0;
  int* var_types = nullptr;   // IF_NODE or IF_INSTANCE
  IFvalue* vars = nullptr;    // node or interned device name
  pt_eval_fn eval = nullptr;  // PTevalAll
  PTnode* tree = nullptr;
  PTnode** derivs = nullptr;
  std::vector<const char*> var_names;  // interned names, in variable order
};

// Builds the tree of the expression at *LINE; *TREE is nullptr on failure. TABLES may be null
// when the expression holds no v() and no i(). Syntax errors end the program.
void PTbuild(const char** line, PTtree** tree, CKTcircuit* ckt, inp_symtab* tables);
int PTevalAll(PTtree* tree, double gmin, double* result, const double* values, double* derivs);
int PTeval(PTnode* node, double gmin, double* result, const double* values);
bool PTvalidate(PTnode* node, const char* text);
void PTprint(const char* message, PTtree* tree);
// The text form of one subtree (what PTprint writes).
std::string PTnode_text(const PTnode* node);
void PTfree(PTtree* tree);
void free_tree(PTnode* node);

PTnode* PTmkConst(double value);
PTnode* PTmkNodeVar(const char* name);
PTnode* PTmkBranchVar(const char* name);
PTnode* PTmkName(const char* name, CKTcircuit* ckt);
PTnode* PTmkOp(const char* op, PTnode* left, PTnode* right);
PTnode* PTmkBinary(int kind, PTnode* left, PTnode* right);
PTnode* PTmkFunc(int number, PTnode* arg);
PTnode* PTmkFuncNamed(const char* name, PTnode* arg);
PTnode* PTkeepFirst(PTnode* first, PTnode* second);
void PTrelease(PTnode* node);
PTnode* PTderive(PTnode* node, int var_index);

// The parser (grammar and lexer): 0 on success, 1 when a function form was rejected.
int PTparseText(const char** line, PTnode** tree, CKTcircuit* ckt);

// Line number and file of the card being parsed, for the fatal messages.
extern int inp_cur_line;
extern const char* inp_cur_file;

// Function table access (for the parser and tests): number of NAME, or -1.
int pt_function_number(const char* name);
const char* pt_function_name(int number);
double pt_apply_function(int number, double x, void* data);
double pt_apply_function2(int number, double x, double y);
double pt_apply_operator(int kind, double x, double y);
extern double pt_division_guard;
