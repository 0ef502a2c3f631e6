// Fuzz target: a netlist as the simulator sources it: deck reading, .include-free
// preprocessing, subcircuit and parameter expansion, and the parsing of every card into a
// circuit. The commands of .control sections are not run, so no analysis starts; the circuit
// is removed again after each input.
#include <cstdint>
#include <cstdio>

#include "commands.h"
#include "deck_source.h"
#include "simctl.h"
#include "sandbox.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_sandbox_init(*argc, *argv);
  fuzz_frontend_init();
  deck_hooks.run_command = [](const char*) {};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_run_stream(2.0, data, size, [](FILE* fp) { inp_source_deck(fp, false, "fuzz.cir", false); });
  fuzz_run(2.0, [] {
    while (ft_curckt) com_remcirc(nullptr);
  });
  return 0;
}
