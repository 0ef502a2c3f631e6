// Fuzz target: expressions of .param formulas and behavioural sources. Each line of the input
// is evaluated as a parameter formula and as a .param assignment in a small dictionary, and
// built as a behavioural-source tree whose value and derivatives are then evaluated.
#include <cstdint>
#include <string>
#include <vector>

#include "compat.h"
#include "inp_symtab.h"
#include "numparam.h"
#include "parse_tree.h"
#include "sandbox.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_sandbox_init(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  for (size_t b = 0; b <= text.size();) {
    size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    lines.push_back(text.substr(b, e - b));
    b = e + 1;
  }
  newcompat = compat_modes();
  for (const std::string& line : lines) {
    fuzz_run(1.0, [&] {
      nupa_line_count = 10;
      nupa_phase(NUPA_START);
      nupa_define_real("w", 2.0);
      bool err = false;
      Formula(nupa_current, line.c_str(), line.c_str() + line.size(), &err);
      nupa_assign(nupa_current, (".param " + line).c_str(), NUPA_MODE_NEW);
      nupa_current->errcount = 0;
      nupa_phase(NUPA_STOP);
      nupa_drop_dictionary();
    });
    fuzz_run(1.0, [&] {
      inp_symtab* tab = inp_symtab_new(nullptr, 8);
      const char* p = line.c_str();
      PTtree* t = nullptr;
      PTbuild(&p, &t, nullptr, tab);
      if (t) {
        std::vector<double> values(static_cast<size_t>(t->num_vars) + 1, 0.5), derivs(values.size(), 0.0);
        double r = 0;
        t->eval(t, 0.0, &r, values.data(), derivs.data());
        PTfree(t);
      }
      inp_symtab_free(tab);
    });
  }
  return 0;
}
