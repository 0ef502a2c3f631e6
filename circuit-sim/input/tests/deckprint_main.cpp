// Test-only program: reads a netlist with the deck reader and prints the resulting deck, one
// card per line as "file_line<TAB>text" (or the text alone with -t).
//   inp_deckprint [-t] [-s name[=value]]... file
// A value that is an integer sets an integer variable, a parenthesised list a list.

#include <cstdio>
#include <cstring>
#include <string>

#include "deck_reader.h"
#include "frontend_services.h"
#include "platform.h"

static void set_var(const std::string& a) {
  size_t eq = a.find('=');
  if (eq == std::string::npos) {
    fe_set_bool(a.c_str(), true);
    return;
  }
  std::string name = a.substr(0, eq), v = a.substr(eq + 1);
  if (!v.empty() && v[0] == '(') {
    std::vector<fe_value> list;
    std::string item;
    for (char c : v.substr(1)) {
      if (c == ' ' || c == ')') {
        if (!item.empty()) {
          fe_value e;
          e.kind = fe_value::STRING;
          e.sval = item;
          list.push_back(e);
          item.clear();
        }
      } else {
        item += c;
      }
    }
    fe_set_list(name.c_str(), list);
    return;
  }
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 10);
  if (!v.empty() && *end == '\0') fe_set_int(name.c_str(), (int)n);
  else fe_set_string(name.c_str(), v);
}

int main(int argc, char** argv) {
  bool text_only = false;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-t") == 0) text_only = true;
    else if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc) set_var(argv[++i]);
    else file = argv[i];
  }
  if (!file) {
    std::fprintf(stderr, "usage: inp_deckprint [-t] [-s name[=value]]... file\n");
    return 2;
  }
  FILE* fp = std::fopen(file, "rb");
  if (!fp) {
    std::fprintf(stderr, "%s: cannot open\n", file);
    return 2;
  }
  std::string dir = plat_dirname(file);
  bool temper = false;
  card* deck = inp_read_deck(fp, dir.c_str(), file, false, false, &temper);
  std::fclose(fp);
  std::fflush(stderr);
  std::printf("----- deck%s\n", temper ? " (temper)" : "");
  for (card* c = deck; c; c = c->next) {
    if (text_only) std::printf("%s\n", c->line.c_str());
    else std::printf("%u\t%s\n", c->file_linenum, c->line.c_str());
    if (!c->error.empty()) std::printf("  error: %s\n", c->error.c_str());
    if (c->w != 0.0f || c->l != 0.0f || c->nf != 1.0f)
      std::printf("  geometry: w=%g l=%g nf=%g\n", (double)c->w, (double)c->l, (double)c->nf);
  }
  card_free_list(deck);
  return deck ? 0 : 3;
}
