// Commands that hand their words to other subsystems: the plot family, matrix dumps,
// library loading and the node-voltage file. This build has neither the plotting subsystem
// nor the simulation engine; the commands report that instead of doing nothing.
#include <cstring>

#include "commands.h"
#include "ftstate.h"
#include "interrupts.h"
#include "platform.h"
#include "streams.h"
#include "variables.h"
#include "wordlist.h"

namespace {

bool batch_guard(const char* name) {
  if (!ft_batch) return false;
  fprintf(stderr, "\nWarning: command '%s' is not available during batch simulation, ignored!\n", name);
  fprintf(stderr, "    You may use Gnuplot instead.\n\n");
  return true;
}

void no_plotting(const char* name) { err_printf("Error: %s: this build has no plotting subsystem.\n", name); }

void load_failed(const char* name) {
  fprintf(stderr, "Error: Library %s couldn't be loaded!\n", name);
  ft_load_error = true;
  if (ft_strict_errorhandling) terminate_program(1);
}

// Loads a library; this build has no engine to register its models with.
void load_library(const char* name) {
  plat_lib lib = plat_dl_open(name);
  if (!lib) {
    load_failed(name);
    return;
  }
  plat_dl_close(lib);
  err_printf("Error: %s: this build has no simulation engine to take the library's models.\n", name);
}

}  // namespace

bool iplot_batch_check(const char* name) { return batch_guard(name); }

void com_plot(wordlist*) {
  if (batch_guard("plot")) return;
  no_plotting("plot");
}
void com_asciiplot(wordlist*) { no_plotting("asciiplot"); }
void com_gnuplot(wordlist*) { no_plotting("gnuplot"); }
void com_wrdata(wordlist*) { no_plotting("wrdata"); }
void com_hardcopy(wordlist*) { no_plotting("hardcopy"); }

void com_mdump(wordlist*) { err_printf("Error: no circuit loaded.\n"); }
void com_mrdump(wordlist*) { err_printf("Error: no circuit loaded.\n"); }

void com_codemodel(wordlist* words) { load_library(words->wl_word); }

void com_osdi(wordlist* words) {
  for (; words; words = words->wl_next) load_library(words->wl_word);
}

void com_wrnodev(wordlist*) { err_printf("Error: there aren't any circuits loaded.\n"); }
