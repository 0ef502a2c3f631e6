// Help commands: the help texts come from the command table and the alias list.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commands.h"
#include "dvec.h"
#include "lexer.h"
#include "streams.h"
#include "variables.h"
#include "wordlist.h"

namespace {

// Prints the command name, then uses the entry's help text as a printf format with the program
// name as its argument. The name comes from the "program" variable and falls back to "corvane"
// when that variable is unset.
void print_entry(const CommandEntry* e) {
  char prog[256];
  if (!cp_getvar("program", CP_STRING, prog, sizeof prog - 1)) strcpy(prog, "corvane");
  page_printf("%s ", e->name);
  page_printf(e->help, prog);
  page_printf("\n");
}

// Stops at the first entry lacking a name or a handler, then sorts by command_name_order, so "help
// all" lists commands in that order rather than in table order.
std::vector<const CommandEntry*> sorted_entries() {
  std::vector<const CommandEntry*> v;
  for (const CommandEntry* e = cp_command_table; e->name && e->handler; e++) v.push_back(e);
  qsort(v.data(), v.size(), sizeof v[0], command_name_order);
  return v;
}

}  // namespace

void com_oldhelp(wordlist* words) {
  page_init();
  if (!words) {
    page_printf("For a list of all commands type \"help all\", for a short\ndescription of \"command\", type \"help command\".\n");
    return;
  }
  // Only the first word is compared with "all"; any words after it are then ignored.
  if (strcmp(words->wl_word, "all") == 0) {
    for (const CommandEntry* e : sorted_entries())
      if (e->help) print_entry(e);
  } else {
    for (; words; words = words->wl_next) {
      const CommandEntry* found = nullptr;
      // Unlike sorted_entries, this scan stops only at a null name, so an entry without a handler
      // can still be found here.
      for (const CommandEntry* e = cp_command_table; e->name; e++)
        if (strcmp(e->name, words->wl_word) == 0) {
          found = e;
          break;
        }
      if (found) {
        if (found->help) print_entry(found);
      } else if (const wordlist* aw = cp_alias_words(words->wl_word)) {
        page_printf("%s is aliased to ", words->wl_word);
        for (const wordlist* w = aw; w; w = w->wl_next) page_printf(w->wl_next ? "%s " : "%s", w->wl_word ? w->wl_word : "");
        page_printf("\n");
      } else {
        // This message bypasses the pager and goes straight to cp_cur_out.
        fprintf(cp_cur_out, "Sorry, no help for %s.\n", words->wl_word);
      }
    }
  }
  page_printf("\n");
}

void com_help(wordlist* words) {
  com_oldhelp(words);
  page_printf("The user manual is installed with the program as:\n    PDF:  share/doc/corvane/manual.pdf\n"
              "    HTML: share/doc/corvane/manual/index.html\n\n");
}

void com_newhelp(wordlist* words) {
  if (words) {
    com_oldhelp(words);
    return;
  }
  page_init();
  char level[32];
  // An entry prints only when its whole help_mask is below this bound. The bound is 0x2000 by
  // default, 0x4000 when "level" starts with 'i' and 0x8000 when it starts with 'a'; for example,
  // a mask of 0x3001 shows only at those two higher levels.
  unsigned mask = 0x2000;
  if (cp_getvar("level", CP_STRING, level, sizeof level - 1)) {
    if (level[0] == 'a') mask = 0x8000;
    else if (level[0] == 'i') mask = 0x4000;
  }
  page_printf("For a complete description read the Tolva3 User's Manual manual.\n");
  page_printf("For a list of all commands type \"help all\", for a short\n");
  page_printf("description of \"command\", type \"help command\".\n");
  // The situation is 0x001 when more than one plot exists, otherwise 0x002. An entry whose low 12
  // bits are set prints only if one of them matches; an entry with no such bits always qualifies.
  unsigned situation = (plot_list && plot_list->pl_next) ? 0x001 : 0x002;
  for (const CommandEntry* e : sorted_entries()) {
    unsigned cond = e->help_mask & 0xfff;
    if (e->help_mask < mask && (cond == 0 || (cond & situation)) && e->help) print_entry(e);
  }
  page_printf("\n");
}
