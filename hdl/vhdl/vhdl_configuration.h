#pragma once
// Vhdl.Configuration: the generic overrides given on the command line, recorded while the
// options are decoded and applied to the top unit at elaboration.

#include <string>
#include <string_view>
#include <vector>

namespace Vhdl::Configuration {

// One "-gNAME=VALUE" override: the name and the value as the user typed them.
struct Generic_Override {
  std::string Name;
  std::string Value;
};

// Records an override (both texts are copied); overrides are kept in the order given.
void Add_Generic_Override(std::string_view name, std::string_view value);
const std::vector<Generic_Override>& Generic_Overrides();

}  // namespace Vhdl::Configuration
