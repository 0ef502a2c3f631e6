// After a deck with .probe current requests is parsed, the zero-volt sources the reader
// inserted ("vcurr_<device>:<terminal>:...") take the name of what they measure.

#include <cstring>

#include "devdefs.h"
#include "inp_core.h"
#include "inp_reader.h"

void inp_restore_probe_names(inp_symtab* tab) {
  if (!tab) return;
  GENmodel* model = tab->default_models['V' - 'A'];
  if (!model) return;
  for (GENinstance* inst = model->GENinstances; inst; inst = inst->GENnextInstance) {
    char* name = inst->GENname;
    if (!name || std::strncmp(name, "vcurr_", 6) != 0) continue;
    char* first = std::strchr(name + 6, ':');
    if (!first) continue;
    char* second = std::strchr(first + 1, ':');
    char* end = second ? second : first;
    size_t n = (size_t)(end - (name + 6));
    std::memmove(name, name + 6, n);
    name[n] = '\0';
  }
}
