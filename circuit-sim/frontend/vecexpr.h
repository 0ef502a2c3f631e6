#pragma once
// The vector expression language: parse trees, the parser, the evaluator and user-defined
// functions.

#include <cstdint>
#include <cstdio>

struct dvec;
struct wordlist;
struct pnode;

using op_unary_fn = dvec* (*)(pnode* arg);
using op_binary_fn = dvec* (*)(pnode* left, pnode* right);

struct op {
  int op_num;
  const char* op_name;
  char op_arity;
  void* op_func;  // op_unary_fn or op_binary_fn by arity
};

struct func {
  const char* fu_name;
  void* fu_func;  // vector routine; null for "v"
  int fu_kind;    // 0 plain unary routine, 1 plot-aware routine
};

struct pnode {
  char* pn_name;
  dvec* pn_value;
  const func* pn_func;
  const op* pn_op;
  pnode* pn_left;
  pnode* pn_right;
  pnode* pn_next;
  int pn_use;
};

// Tables (defined in the evaluator).
extern const op binary_ops[];
extern const op unary_ops[];
extern const func func_table[];
const func* find_func(const char* lowered_name);

pnode* ft_words_to_pnodes(const wordlist* words, bool check);
pnode* ft_words_to_pnodes_plain(const wordlist* words, bool check);
pnode* ft_string_to_pnodes(const char* text, bool check);
int PPparse(const char** cursor, pnode** result);
bool checkvalid(const pnode* tree);
// checkvalid without messages.
bool pnode_operands_available(const pnode* tree);
void pnode_release(pnode* node);
void pnode_free(pnode* node);

pnode* pnode_alloc();
pnode* PP_mkbnode(int num, pnode* left, pnode* right);
pnode* PP_mkunode(int num, pnode* arg);
pnode* PP_mknnode(double number);
pnode* PP_mksnode(const char* name);
pnode* PP_mkfnode(const char* name, pnode* arg);

dvec* ft_evaluate(pnode* node);
dvec* eval_func_node(const func* f, pnode* arg);

// User-defined functions.
pnode* user_function_substitute(const char* name, pnode* args);
void com_define(wordlist* words);
void com_undefine(wordlist* words);
void pnode_print(const pnode* node, FILE* out);
// Defines a function from a head such as "f(a,b)" and a body text (start-up definitions).
void user_function_define(const char* head, const char* body);
