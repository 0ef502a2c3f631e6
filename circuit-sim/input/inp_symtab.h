#pragma once
// The reader's symbol tables of one circuit: interned strings (names that the engine keeps by
// pointer) and circuit nodes by name. Lookups are hashed.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct CKTcircuit;
struct CKTnodeEntry;
struct IFsimulator;

struct inp_symtab {
  IFsimulator* sim = nullptr;  // creates the nodes (nullptr: names only, no engine nodes)
  std::unordered_map<std::string, std::unique_ptr<char[]>> strings;
  std::unordered_map<std::string_view, CKTnodeEntry*> nodes;  // keys point into `strings`
  struct GENmodel* default_models[26] = {};                  // per element letter
};

// Tables for a deck of about SIZE cards.
inp_symtab* inp_symtab_new(IFsimulator* sim, int size);
void inp_symtab_free(inp_symtab* tab);
// The interned copy of NAME (the same pointer for equal names, alive with the tables).
char* inp_string_insert(inp_symtab* tab, std::string_view name);
// The node of NAME: an existing entry, or a new engine node ("0" and "gnd" are ground).
// Returns 0 or an engine error code; *NODE may be null when no engine is attached.
int inp_ground_insert(CKTcircuit* ckt, inp_symtab* tab, std::string_view name, char** interned, CKTnodeEntry** node);
// The node of NAME when it exists (nothing is created): 2 with *NODE set, else 0.
int inp_node_find(inp_symtab* tab, std::string_view name, CKTnodeEntry** node);
int inp_node_insert(CKTcircuit* ckt, inp_symtab* tab, std::string_view name, char** interned, CKTnodeEntry** node);
