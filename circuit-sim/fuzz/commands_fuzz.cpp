// Fuzz target: a command script for the command interpreter: the lexer, substitutions,
// control blocks, variables, aliases, user functions and the vector language. The sandbox
// refuses files, the shell and outside programs; decks given with circbyline are noted
// without building a circuit, so no simulation runs. Each input starts from the same plots
// and control state.
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "card.h"
#include "control.h"
#include "deck_source.h"
#include "dvec.h"
#include "lexer.h"
#include "sandbox.h"
#include "streams.h"

namespace {

// Names of the constants the start-up makes; every other vector of the constant plot was
// made by an input and goes after it.
std::set<std::string> g_constants;

void drop_input_vectors() {
  cp_evloop("destroy all");
  for (dvec* v = const_plot.pl_dvecs; v;) {
    dvec* next = v->v_next;
    if (!v->v_name || !g_constants.count(v->v_name)) vec_free(v);
    v = next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_sandbox_init(*argc, *argv);
  fuzz_frontend_init();
  for (dvec* v = const_plot.pl_dvecs; v; v = v->v_next)
    if (v->v_name) g_constants.insert(v->v_name);
  deck_hooks.dodeck = [](card* deck, const std::string&, const std::vector<std::string>&, card* options,
                         const char*) {
    card_free_list(deck);
    card_free_list(options);
    return 0;
  };
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_run_stream(0.25, data, size, [](FILE* fp) {
    // The script is the command stream's default: each command resets the current one to it.
    // The set-up after every input points the streams back at the process's own.
    cp_def_in = cp_cur_in = cp_lexer_in = fp;
    cp_evloop(nullptr);
  });
  // Vectors and plots made by this input go, so that memory and lookups do not pile up.
  fuzz_run(2.0, drop_input_vectors);
  return 0;
}
