// Deck statistics of the current circuit as shell variables.
#include "deckstats.h"

#include <cstring>
#include <iterator>

#include "alloc.h"
#include "deck_source.h"
#include "simctl.h"
#include "variables.h"

namespace {

// deck_stats_query looks up names in this table, and deck_stat_variable uses kind to choose which
// field of the stats to read.
constexpr deck_stat_entry deck_stat_table[] = {
    {"decklineno", 1, "Number of lines in the deck"},
    {"netloadtime", 2, "Netlist loading time"},
    {"netpreptime", 3, "Subckt and Param expansion time"},
    {"netparsetime", 4, "Netlist parsing time"},
};

}  // namespace

// Each kind reads its own field of STATS. The name is copied, so the new variable owns its own
// copy.
variable* deck_stat_variable(const deck_stat_entry* entry, const deck_stats* stats, variable* list) {
  switch (entry->kind) {
    case 1: return var_new_num(copy_string(entry->name), stats->lines, list);
    case 2: return var_new_real(copy_string(entry->name), stats->load_time, list);
    case 3: return var_new_real(copy_string(entry->name), stats->prep_time, list);
    case 4: return var_new_real(copy_string(entry->name), stats->parse_time, list);
    default: return nullptr;
  }
}

variable* deck_stats_query(const circinfo* circuit, const char* name) {
  if (!circuit) return nullptr;
  if (name) {
    for (const deck_stat_entry& e : deck_stat_table)
      if (strcmp(e.name, name) == 0) return deck_stat_variable(&e, &circuit->ci_stats, nullptr);
    return nullptr;
  }
  // Built back to front so that the list reads in table order.
  variable* list = nullptr;
  // Walks the table backwards and prepends each variable, so netparsetime is created first and
  // decklineno ends up at the front.
  for (auto e = std::rbegin(deck_stat_table); e != std::rend(deck_stat_table); ++e)
    list = deck_stat_variable(&*e, &circuit->ci_stats, list);
  return list;
}
