// Node records of the single lossy lines, one table per circuit: lines of one circuit
// whose terminals carry the same node name share a record; lines of other circuits never
// see it. A table lives while lines of its circuit use it.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "txldefs.h"

struct TXLnodeTable {
  CKTcircuit* ckt;
  int family;
  int users;
  std::map<std::string, std::unique_ptr<TXLnode>> nodes;
};

namespace {
std::vector<std::unique_ptr<TXLnodeTable>>& tables() {
  static std::vector<std::unique_ptr<TXLnodeTable>> all;
  return all;
}
}  // namespace

TXLnodeTable* TXLtableOf(CKTcircuit* ckt, int family) {
  for (auto& t : tables())
    if (t->ckt == ckt && t->family == family) {
      t->users++;
      return t.get();
    }
  tables().push_back(std::make_unique<TXLnodeTable>());
  TXLnodeTable* t = tables().back().get();
  t->ckt = ckt;
  t->family = family;
  t->users = 1;
  return t;
}

void TXLreleaseTable(TXLnodeTable* table) {
  if (!table || --table->users > 0) return;
  auto& all = tables();
  for (size_t i = 0; i < all.size(); i++)
    if (all[i].get() == table) {
      all.erase(all.begin() + static_cast<long>(i));
      return;
    }
}

TXLnode* TXLfindNode(TXLnodeTable* table, const char* name) {
  std::string key(name ? name : "");
  if (key.size() > 255) key.resize(255);
  auto& slot = table->nodes[key];
  if (!slot) slot = std::make_unique<TXLnode>(TXLnode{0.0, 0.0});
  return slot.get();
}
