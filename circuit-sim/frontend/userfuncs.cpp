// User-defined vector functions: define, undefine, substitution at parse time, listing.
#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"
#include "dvec.h"
#include "keywords.h"
#include "streams.h"
#include "vecexpr.h"
#include "wordlist.h"

namespace {

struct user_function {
  char* uf_name;  // name, NUL, each parameter, NUL, final NUL
  int uf_arity;
  pnode* uf_text;
  user_function* uf_next;
};

user_function* user_functions = nullptr;

const char* param_name(const user_function* uf, int k) {  // k from 1
  const char* p = uf->uf_name;
  p += strlen(p) + 1;
  for (int i = 1; i < k; i++) p += strlen(p) + 1;
  return p;
}

bool is_param_placeholder(const pnode* n) {
  return n->pn_value && n->pn_value->v_length == 0 && !(n->pn_value->v_name && strcmp(n->pn_value->v_name, "list") == 0);
}

// A copy of V that belongs to no plot, so that the garbage collection keeps it and the node
// holding it frees it.
dvec* own_copy(const dvec* v) {
  dvec* c = vec_clone(v);
  c->v_plot = nullptr;
  c->v_scale = nullptr;
  c->v_chain = nullptr;
  return c;
}

// PARAMS: the parameter names; a name that is a parameter stays a placeholder for the
// argument even when a vector of that name exists now. Every expression of the body is
// kept, so every one of them must own its values.
void save_body(pnode* n, const std::vector<std::string>& params) {
  for (; n; n = n->pn_next) {
    if (n->pn_value) {
      dvec* v = n->pn_value;
      bool is_param = false;
      for (const std::string& p : params)
        if (v->v_name && p == v->v_name) is_param = true;
      // A value in a plot is a temporary the garbage collection frees after the command;
      // one in no plot (a name not found) already belongs to the node.
      if (v->v_plot) n->pn_value = is_param ? dvec_create(copy_string(v->v_name), SV_NOTYPE, 0, 0, nullptr) : own_copy(v);
    } else if (n->pn_op) {
      save_body(n->pn_left, params);
      if (n->pn_op->op_arity == 2) save_body(n->pn_right, params);
    } else if (n->pn_func) {
      save_body(n->pn_left, params);
    }
  }
}

pnode* nth_arg(pnode* args, int k, int count) {
  pnode* a = args;
  for (int i = 1; i < k; i++) a = a->pn_right;
  if (k < count && a->pn_op && a->pn_op->op_num == 10) return a->pn_left;
  return a;
}

bool trcopy_failed = false;

pnode* trcopy(pnode* tree, const user_function* uf, pnode* args, int count) {
  if (!tree) return nullptr;
  if (tree->pn_value) {
    if (is_param_placeholder(tree) && tree->pn_value->v_name)
      for (int k = 1; k <= uf->uf_arity; k++)
        if (strcmp(param_name(uf, k), tree->pn_value->v_name) == 0) return nth_arg(args, k, count);
    // An operand is shared with the body (its parent takes a reference); the body's own root
    // is not, since the caller gets the copy as a tree of its own and frees it.
    if (tree != uf->uf_text) return tree;
    pnode* c = pnode_alloc();
    c->pn_value = own_copy(tree->pn_value);
    return c;
  }
  if (tree->pn_func) {
    pnode* c = pnode_alloc();
    c->pn_func = tree->pn_func;
    c->pn_left = trcopy(tree->pn_left, uf, args, count);
    if (c->pn_left) c->pn_left->pn_use++;
    return c;
  }
  if (tree->pn_op) {
    pnode* c = pnode_alloc();
    c->pn_op = tree->pn_op;
    c->pn_left = trcopy(tree->pn_left, uf, args, count);
    if (c->pn_left) c->pn_left->pn_use++;
    if (tree->pn_op->op_arity == 2) {
      c->pn_right = trcopy(tree->pn_right, uf, args, count);
      if (c->pn_right) c->pn_right->pn_use++;
    }
    return c;
  }
  err_printf("trcopy: Internal Error: bad parse node\n");
  trcopy_failed = true;
  return nullptr;
}

void print_node(const pnode* n, FILE* out) {
  if (n->pn_value) {
    fputs(n->pn_value->v_name ? n->pn_value->v_name : "", out);
  } else if (n->pn_func) {
    fprintf(out, "%s (", n->pn_func->fu_name);
    if (n->pn_left) print_node(n->pn_left, out);
    fputc(')', out);
  } else if (n->pn_op && n->pn_op->op_arity == 2) {
    fputc('(', out);
    print_node(n->pn_left, out);
    fprintf(out, ")%s(", n->pn_op->op_name);
    if (n->pn_right) print_node(n->pn_right, out);
    fputc(')', out);
  } else if (n->pn_op && n->pn_op->op_arity == 1) {
    fprintf(out, "%s(", n->pn_op->op_name);
    print_node(n->pn_left, out);
    fputc(')', out);
  } else {
    fputs("<something strange>", out);
  }
}

void user_function_print(const user_function* uf, FILE* out) {
  fprintf(out, "%s (", uf->uf_name);
  for (int k = 1; k <= uf->uf_arity; k++) fprintf(out, k > 1 ? ", %s" : "%s", param_name(uf, k));
  fprintf(out, ") = ");
  print_node(uf->uf_text, out);
  fputc('\n', out);
}

void list_functions(const char* name) {
  for (user_function* uf = user_functions; uf; uf = uf->uf_next)
    if (!name || !*name || strcmp(uf->uf_name, name) == 0) user_function_print(uf, cp_cur_out);
}

// Stores a definition from a head text "f(a,b)" and a parsed body.
void store(const std::string& head, pnode* body) {
  std::vector<char> text(head.begin(), head.end());
  text.push_back('\0');
  text.push_back('\0');
  int arity = 0;
  for (size_t i = 0; i < head.size(); i++) {
    char c = text[i];
    if (c == '(') {
      text[i] = '\0';
      if (i + 1 < head.size() && head[i + 1] != ')') arity++;
    } else if (c == ',') {
      text[i] = '\0';
      arity++;
    } else if (c == ')') {
      text[i] = '\0';
    }
  }
  // Blanks inside the head do not belong to the names.
  std::vector<char> packed;
  for (char c : text)
    if (c != ' ' && c != '\t') packed.push_back(c);
  packed.push_back('\0');
  const char* name = packed.data();
  std::vector<std::string> params;
  {
    const char* p = name + strlen(name) + 1;
    for (int k = 0; k < arity; k++) {
      params.emplace_back(p);
      p += strlen(p) + 1;
    }
  }
  save_body(body, params);
  for (user_function* uf = user_functions; uf; uf = uf->uf_next)
    if (strcmp(uf->uf_name, name) == 0 && uf->uf_arity == arity) {
      pnode_release(uf->uf_text);
      tfree(uf->uf_name);
      uf->uf_name = static_cast<char*>(tmalloc(packed.size()));
      memcpy(uf->uf_name, packed.data(), packed.size());
      uf->uf_text = body;
      cp_addkword(CT_UDFUNCS, name);
      return;
    }
  auto* uf = static_cast<user_function*>(tmalloc(sizeof(user_function)));
  uf->uf_name = static_cast<char*>(tmalloc(packed.size()));
  memcpy(uf->uf_name, packed.data(), packed.size());
  uf->uf_arity = arity;
  uf->uf_text = body;
  uf->uf_next = user_functions;
  user_functions = uf;
  cp_addkword(CT_UDFUNCS, name);
}

}  // namespace

void pnode_print(const pnode* node, FILE* out) { print_node(node, out); }

pnode* user_function_substitute(const char* name, pnode* args) {
  int count = 0;
  if (args) {
    count = 1;
    for (pnode* a = args; a->pn_op && a->pn_op->op_num == 10; a = a->pn_right) count++;
  }
  if (!user_functions) return nullptr;
  const user_function* same_name = nullptr;
  for (user_function* uf = user_functions; uf; uf = uf->uf_next) {
    if (strcmp(uf->uf_name, name) != 0) continue;
    if (uf->uf_arity == count) {
      trcopy_failed = false;
      pnode* r = trcopy(uf->uf_text, uf, args, count);
      if (trcopy_failed) return nullptr;
      return r;
    }
    same_name = uf;
  }
  if (same_name) err_printf("Warning: the user-defined function %s has %d args\n", name, same_name->uf_arity);
  return nullptr;
}

void com_define(wordlist* words) {
  if (!words) {
    list_functions(nullptr);
    return;
  }
  std::string head;
  wordlist* body_start = nullptr;
  std::string first_body;
  bool closed = false;
  for (wordlist* w = words; w; w = w->wl_next) {
    const char* word = w->wl_word ? w->wl_word : "";
    const char* close = strchr(word, ')');
    if (!close) {
      head += word;
      continue;
    }
    head.append(word, close);
    head += ')';
    closed = true;
    if (close[1]) {
      first_body = close + 1;
      body_start = w->wl_next;
    } else {
      body_start = w->wl_next;
      if (!body_start) closed = false;  // no body: list
    }
    if (!first_body.empty() || body_start) break;
    break;
  }
  if (!closed || (first_body.empty() && !body_start)) {
    std::string n = head.substr(0, head.find('('));
    while (!n.empty() && (n.back() == ' ' || n.back() == '\t')) n.pop_back();
    list_functions(n.c_str());
    return;
  }
  std::string name = head.substr(0, head.find_first_of(" \t("));
  if (find_func(name.c_str())) {
    err_printf("Error: %s is a predefined function.\n", name.c_str());
    return;
  }
  wordlist* body = wordlist_copy(body_start);
  if (!first_body.empty()) body = wordlist_cons(copy_string(first_body.c_str()), body);
  pnode* tree = ft_words_to_pnodes_plain(body, false);
  wordlist_free(body);
  if (!tree) return;
  store(head, tree);
}

void user_function_define(const char* head, const char* body) {
  pnode* tree = ft_string_to_pnodes(body, false);
  if (tree) store(head, tree);
}

void com_undefine(wordlist* words) {
  if (!words) return;
  bool all = words->wl_word && words->wl_word[0] == '*';
  for (user_function** pp = &user_functions; *pp;) {
    user_function* uf = *pp;
    bool remove = all;
    for (wordlist* w = words; w && !remove; w = w->wl_next)
      if (w->wl_word && strcmp(w->wl_word, uf->uf_name) == 0) remove = true;
    if (!remove) {
      pp = &uf->uf_next;
      continue;
    }
    *pp = uf->uf_next;
    cp_remkword(CT_UDFUNCS, uf->uf_name);
    pnode_release(uf->uf_text);
    tfree(uf->uf_name);
    tfree(uf);
  }
}
