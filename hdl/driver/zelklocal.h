#pragma once
// Zelklocal: the library command base (options common to every library command) and the
// library commands that run inside zelk.

#include <string>
#include <string_view>

#include "driver/zelkmain.h"
#include "vhdl/vhdl_nodes.h"

namespace Zelklocal {

enum Ieee_Lib_Choice { Ieee_Standard, Ieee_None, Ieee_Synopsys };

extern bool Verbose;
extern Ieee_Lib_Choice Ieee_Choice;

// Decodes one library option (no library option takes a separate argument).
Options::Option_State Decode_Driver_Option(std::string_view opt);

class Command_Lib : public Zelkmain::Command_Words {
 public:
  using Command_Words::Command_Words;
  void Init() override;
  Options::Option_State Decode_Option(std::string_view opt, std::string_view arg) override;
  void Disp_Long_Help() override;
};

// Reads and parses a VHDL source file; null (after a message) when it cannot be read or is
// not Latin-1.
Vhdl::Nodes::Iir Parse_File(const std::string& name);

void Register_Commands();

}  // namespace Zelklocal
