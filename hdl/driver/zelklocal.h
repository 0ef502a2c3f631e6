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
// "-gNAME=VALUE": a generic override (at least "-g", then a '=' somewhere after it).
bool Is_Generic_Override_Option(std::string_view opt);
// Records a generic override for elaboration; a malformed one is reported (Option_Err).
Options::Option_State Decode_Generic_Override_Option(std::string_view opt);

class Command_Lib : public Zelkmain::Command_Words {
 public:
  using Command_Words::Command_Words;
  void Init() override;
  Options::Option_State Decode_Option(std::string_view opt, std::string_view arg) override;
  void Disp_Long_Help() override;
};

// The directory under which zelk is installed (the program's directory without a final
// "bin"); empty when unknown. Derived from the program name on first use.
const std::string& Exec_Prefix();
void Set_Exec_Prefix(std::string_view program_path);
// The library prefix and the search path; with LOAD also the std and work libraries.
// False when the std library cannot be loaded.
bool Setup_Libraries(bool load);
std::string Get_Version_Path();
// The library prefix, with "32" appended for -m32 (set up by Setup_Libraries).
std::string Get_Machine_Path_Prefix();
// Shows the prefixes the libraries are searched under (sets the libraries up, unloaded).
void Disp_Config_Prefixes();

// Writes the kind word and the name of a library unit (no line end).
void Disp_Library_Unit(Vhdl::Nodes::Iir unit);
bool Is_Top_Entity(Vhdl::Nodes::Iir unit);

// Reads and parses a VHDL source file; null (after a message) when it cannot be read or is
// not Latin-1.
Vhdl::Nodes::Iir Parse_File(const std::string& name);

void Register_Commands();

}  // namespace Zelklocal
