// The command table, expanded from commands.def.
#include <cstring>

#include "commands.h"
#include "rng.h"

// Each line of commands.def expands to one initializer: s and m become bools, and m0 to m3 form
// the completion array.
#define CMD(name, handler, s, m, m0, m1, m2, m3, hm, mn, mx, prompt, help) \
  {#name, handler, s != 0, m != 0, {m0, m1, m2, m3}, hm, mn, mx, prompt, help},

// The table ends with an entry whose name is null, which is where cp_find_command stops.
const CommandEntry cp_command_table[] = {
#include "commands.def"
    {nullptr, nullptr, false, false, {0, 0, 0, 0}, 0x2000, 0, 1000, nullptr, nullptr},
};
#undef CMD

// The count leaves out the end entry.
const int cp_command_count = static_cast<int>(sizeof cp_command_table / sizeof cp_command_table[0]) - 1;

// A linear search that ignores case; with no match it returns the end entry, never null.
const CommandEntry* cp_find_command(const char* name) {
  const CommandEntry* e = cp_command_table;
  for (; e->name; e++)
    if (strcasecmp(e->name, name) == 0) return e;
  return e;
}

// A qsort comparator over an array of entry pointers that orders entries by name, with case.
int command_name_order(const void* a, const void* b) {
  const auto* x = *static_cast<const CommandEntry* const*>(a);
  const auto* y = *static_cast<const CommandEntry* const*>(b);
  return strcmp(x->name, y->name);
}
