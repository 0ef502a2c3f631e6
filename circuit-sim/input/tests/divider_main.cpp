// Test-only program: reads a netlist with the deck reader, expands subcircuits and parameters,
// builds the circuit through the card parsers on the real engine with the basic devices, runs
// its analyses and prints the operating-point voltage of every node named on the command line.
//   inp_oprun file node...
// Exit status 1 when expansion fails, 2 for a card error, 3 when the analysis fails.

#include <cstdio>
#include <cstring>
#include <string>

#include "analysis.h"
#include "cktdefs.h"
#include "deck_reader.h"
#include "devices.h"
#include "inp_core.h"
#include "inp_reader.h"
#include "model_table.h"
#include "numparam.h"
#include "platform.h"
#include "subckt_expand.h"
#include "tskdefs.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: inp_oprun file node...\n");
    return 4;
  }
  FILE* fp = std::fopen(argv[1], "rb");
  if (!fp) return 4;
  nupa_batch_mode = true;
  std::string dir = plat_dirname(argv[1]);
  card* deck = inp_read_deck(fp, dir.c_str(), argv[1], false, false, nullptr);
  std::fclose(fp);
  if (!deck) return 4;
  card* flat = inp_expand_subckts(deck->next);
  deck->next = flat;
  if (!flat) {
    card_free_list(deck);
    nupa_drop_dictionary();
    return 1;
  }

  DEVregisterBasicDevices();
  IFsimulator* sim = nullptr;
  ENGinit(nullptr, &sim);
  ANALregisterAll();
  inp_simulator = sim;
  CKTcircuit* ckt = nullptr;
  if (sim->newCircuit(&ckt)) return 3;
  inp_symtab* tab = inp_symtab_new(sim, (int)card_count(deck));
  inp_current_tables = tab;
  TSKtask* task = nullptr;
  if (sim->newTask(ckt, &task, inp_string_insert(tab, "default"), nullptr)) return 3;
  inp_pass_models(ckt, deck->next, tab);
  inp_pass_devices(ckt, deck->next, tab, task);
  inp_pass_initial_conditions(ckt, deck->next, tab, task, sim->nodeParms, sim->numNodeParms);
  // Everything the run made is released on every way out, so leak checks see only real leaks.
  struct release {
    card* deck;
    IFsimulator* sim;
    CKTcircuit* ckt;
    TSKtask* task;
    inp_symtab* tab;
    ~release() {
      sim->deleteTask(ckt, task);
      sim->deleteCircuit(ckt);
      inp_free_models();
      inp_symtab_free(tab);
      card_free_list(deck);
      nupa_drop_dictionary();
    }
  } guard{deck, sim, ckt, task, tab};
  int errors = 0;
  for (card* c = deck; c; c = c->next)
    if (!c->error.empty()) {
      std::fprintf(stderr, "%s\n%s\n", c->line.c_str(), c->error.c_str());
      ++errors;
    }
  if (errors) return 2;
  if (sim->doAnalyses(ckt, 1, task)) return 3;
  for (int i = 2; i < argc; ++i) {
    CKTnodeEntry* node = nullptr;
    if (inp_node_find(tab, argv[i], &node) != 2 || !node) {
      std::printf("%s: no such node\n", argv[i]);
      continue;
    }
    std::printf("v(%s) = %.9g\n", argv[i], ckt->CKTrhsOld[node->number]);
  }
  return 0;
}
