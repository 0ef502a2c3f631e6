// Test-only program: reads a netlist with the deck reader, expands its subcircuits and
// parameters as a batch run does, and prints the flat deck (comment cards left out).
//   inp_expandprint [-l] file     (-l: also the parameter listing)
// Exit status 1 when the expansion fails.

#include <cstdio>
#include <cstring>
#include <string>

#include "deck_reader.h"
#include "frontend_services.h"
#include "numparam.h"
#include "platform.h"
#include "subckt_expand.h"

int main(int argc, char** argv) {
  const char* file = nullptr;
  bool listing = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-l") == 0) listing = true;
    else file = argv[i];
  }
  if (!file) {
    std::fprintf(stderr, "usage: inp_expandprint [-l] file\n");
    return 2;
  }
  FILE* fp = std::fopen(file, "rb");
  if (!fp) {
    std::fprintf(stderr, "%s: cannot open\n", file);
    return 2;
  }
  nupa_batch_mode = true;
  std::string dir = plat_dirname(file);
  card* deck = inp_read_deck(fp, dir.c_str(), file, false, false, nullptr);
  std::fclose(fp);
  if (!deck) return 3;
  card* flat = inp_expand_subckts(deck->next);
  deck->next = nullptr;
  card_free(deck);
  if (!flat) {
    std::fflush(stdout);
    return 1;
  }
  for (card* c = flat; c; c = c->next)
    if (!c->is_comment()) std::printf("%s\n", c->line.c_str());
  if (listing) nupa_list_symbols();
  card_free_list(flat);
  return 0;
}
