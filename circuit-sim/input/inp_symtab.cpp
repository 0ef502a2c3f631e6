// The reader's interned strings and node table.

#include "inp_symtab.h"

#include <cstring>

#include "ifsim.h"

// SIZE only reserves hash room, twice as many strings as nodes; zero or less keeps the defaults.
inp_symtab* inp_symtab_new(IFsimulator* sim, int size) {
  auto* t = new inp_symtab;
  t->sim = sim;
  if (size > 0) {
    t->strings.reserve((size_t)size * 2);
    t->nodes.reserve((size_t)size);
  }
  return t;
}

void inp_symtab_free(inp_symtab* tab) { delete tab; }

char* inp_string_insert(inp_symtab* tab, std::string_view name) {
  std::string key(name);
  auto it = tab->strings.find(key);
  if (it != tab->strings.end()) return it->second.get();
  // The array is owned by the map through unique_ptr, so the pointer returned stays valid across
  // rehashes until the table is freed.
  std::unique_ptr<char[]> p(new char[name.size() + 1]);
  std::memcpy(p.get(), name.data(), name.size());
  p[name.size()] = '\0';
  char* r = p.get();
  tab->strings.emplace(std::move(key), std::move(p));
  return r;
}

int inp_node_insert(CKTcircuit* ckt, inp_symtab* tab, std::string_view name, char** interned, CKTnodeEntry** node) {
  char* s = inp_string_insert(tab, name);
  if (interned) *interned = s;
  // Node keys are views of interned strings, which live as long as the table.
  auto it = tab->nodes.find(std::string_view(s));
  if (it != tab->nodes.end()) {
    *node = it->second;
    return 0;
  }
  CKTnodeEntry* n = nullptr;
  int err = 0;
  if (ckt && tab->sim) {
    // Only the exact name "0" is sent to groundNode here.
    bool ground = std::strcmp(s, "0") == 0;
    err = ground ? tab->sim->groundNode(ckt, &n, s) : tab->sim->newNode(ckt, &n, s);
    // An engine E_EXISTS counts as success, so the name still gets its table entry.
    if (err == E_EXISTS) err = 0;
  }
  // The entry is stored even with no engine, where n stays nullptr, so later lookups return the
  // same node without asking the engine again.
  tab->nodes.emplace(std::string_view(s), n);
  *node = n;
  return err;
}

int inp_ground_insert(CKTcircuit* ckt, inp_symtab* tab, std::string_view name, char** interned, CKTnodeEntry** node) {
  char* s = inp_string_insert(tab, name);
  if (interned) *interned = s;
  auto it = tab->nodes.find(std::string_view(s));
  if (it != tab->nodes.end()) {
    *node = it->second;
    // Unlike inp_node_insert, an existing name yields E_EXISTS, with *node still set.
    return E_EXISTS;
  }
  CKTnodeEntry* n = nullptr;
  int err = 0;
  if (ckt && tab->sim) {
    err = tab->sim->groundNode(ckt, &n, s);
    if (err == E_EXISTS) err = 0;
    // On an engine error nothing is stored and *node is left as it was.
    if (err) return err;
  }
  tab->nodes.emplace(std::string_view(s), n);
  *node = n;
  return 0;
}

int inp_node_find(inp_symtab* tab, std::string_view name, CKTnodeEntry** node) {
  auto it = tab->nodes.find(name);
  if (it == tab->nodes.end()) return 0;
  *node = it->second;
  // *node is written only when the name is found.
  return 2;
}
