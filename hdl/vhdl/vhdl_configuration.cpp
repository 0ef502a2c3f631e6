// The table of command-line generic overrides.

#include "vhdl/vhdl_configuration.h"

namespace Vhdl::Configuration {

namespace {
// The function-local static creates the table on first use, so it does not depend on the order in
// which files are initialised.
std::vector<Generic_Override>& Override_Table() {
  static std::vector<Generic_Override> table;
  return table;
}
}  // namespace

// Each call appends, so Generic_Overrides returns the overrides in the order they were recorded.
void Add_Generic_Override(std::string_view name, std::string_view value) {
  Override_Table().push_back(Generic_Override{std::string(name), std::string(value)});
}

const std::vector<Generic_Override>& Generic_Overrides() { return Override_Table(); }

}  // namespace Vhdl::Configuration
