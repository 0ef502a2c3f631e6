// Zelklocal: library option decoding, the parse of one file, and the syntax-check and
// bug-box commands.

#include "driver/zelklocal.h"

#include <stdexcept>

#include "common/console_io.h"
#include "common/errorout.h"
#include "common/files_map.h"
#include "common/name_table.h"
#include "vhdl/vhdl_parse.h"
#include "vhdl/vhdl_scanner.h"

namespace Zelklocal {

using Options::Option_State;

bool Verbose = false;
Ieee_Lib_Choice Ieee_Choice = Ieee_Standard;

namespace {

std::string Command_Line_Prefix;
bool Use_32bit_Libraries = false;

class Command_Check_Syntax : public Command_Lib {
 public:
  Command_Check_Syntax() : Command_Lib({"syntax", "-s"}, "syntax [OPTS] FILEs\n  Check syntax of FILEs\n  alias: -s") {}
  Option_State Decode_Option(std::string_view opt, std::string_view arg) override {
    if (opt == "--expect-failure") {
      expect_failure_ = true;
      return Options::Option_Ok;
    }
    return Command_Lib::Decode_Option(opt, arg);
  }
  bool Perform_Action(const Zelkmain::Argument_List& args) override {
    bool errors = false;
    for (const std::string& name : args) {
      if (Verbose) Console_IO::Put_Line(name + ":");
      Vhdl::Nodes::Iir file = Parse_File(name);
      if (file == Vhdl::Nodes::Null_Iir || Errorout::Nbr_Errors > 0) errors = true;
    }
    return errors == expect_failure_;
  }

 private:
  bool expect_failure_ = false;
};

class Command_Bug_Box : public Zelkmain::Command_Words {
 public:
  Command_Bug_Box() : Command_Words({"bug-box", "--bug-box"}, "!bug-box\n  Crash and emit a bug-box\n  alias: --bug-box") {}
  bool Perform_Action(const Zelkmain::Argument_List&) override {
    throw std::logic_error("bug-box command");
  }
};

}  // namespace

Option_State Decode_Driver_Option(std::string_view opt) {
  if (opt == "-v" && !Verbose) {
    Verbose = true;
    return Options::Option_Ok;
  }
  if (opt.size() > 9 && opt.substr(0, 9) == "--PREFIX=") {
    Command_Line_Prefix = std::string(opt.substr(9));
    return Options::Option_Ok;
  }
  if (opt == "--ieee=synopsys") {
    Ieee_Choice = Ieee_Synopsys;
    return Options::Option_Ok;
  }
  if (opt == "--ieee=standard") {
    Ieee_Choice = Ieee_Standard;
    return Options::Option_Ok;
  }
  if (opt == "--ieee=none") {
    Ieee_Choice = Ieee_None;
    return Options::Option_Ok;
  }
  if (opt == "--ieee=mentor") {
    Errorout::Warning_Msg_Option(Errorout::Warnid_Deprecated_Option,
                                 "option --ieee=mentor is deprecated, replaced by --ieee=synopsys");
    Ieee_Choice = Ieee_Synopsys;
    return Options::Option_Ok;
  }
  if (opt == "-m32") {
    Use_32bit_Libraries = true;
    return Options::Option_Ok;
  }
  if (opt.size() >= 2 && opt[1] == 'O') return Options::Option_Ok;
  if (opt.size() >= 2 && opt[1] == 'g') {
    const bool overrides = opt.size() >= 3 && opt.find('=', 2) != std::string_view::npos;
    if (!overrides) return Options::Option_Ok;
  }
  return Options::Parse_Option(opt);
}

void Command_Lib::Init() {
  Ieee_Choice = Ieee_Standard;
  Verbose = false;
}

Option_State Command_Lib::Decode_Option(std::string_view opt, std::string_view) { return Decode_Driver_Option(opt); }

void Command_Lib::Disp_Long_Help() {
  static const char* const Lines[] = {
      "Main options (try --options-help for details):",
      " --std=XX",
      "   Use XX as VHDL standard (87,93c,93,00,02 or 08)",
      " --work=NAME",
      "   Set the name of the WORK library",
      " -PDIR",
      "   Add DIR in the library search path",
      " --workdir=DIR",
      "   Specify the directory of the WORK library",
      " -fsynopsys",
      "   Allow to use synopsys packages in ieee library",
      " -frelaxed",
      "   Relax semantic rules",
      " -fexplicit",
      "   Gives priority to explicit operator redefinitions",
  };
  for (const char* l : Lines) Console_IO::Put_Line(l);
}

Vhdl::Nodes::Iir Parse_File(const std::string& name) {
  const Types::Source_File_Entry file =
      Files_Map::Read_Source_File(Types::Null_Identifier, Name_Table::Get_Identifier(name));
  if (file == Types::No_Source_File_Entry) {
    Zelkmain::Error("cannot open " + name);
    return Vhdl::Nodes::Null_Iir;
  }
  Vhdl::Scanner::Set_File(file);
  if (Vhdl::Scanner::Detect_Encoding_Errors()) {
    Vhdl::Scanner::Close_File();
    return Vhdl::Nodes::Null_Iir;
  }
  Vhdl::Nodes::Iir res = Vhdl::Parse::Parse_Design_File();
  Vhdl::Scanner::Close_File();
  return res;
}

void Register_Commands() {
  Zelkmain::Register_Command(std::make_unique<Command_Check_Syntax>());
  Zelkmain::Register_Command(std::make_unique<Command_Bug_Box>());
}

}  // namespace Zelklocal
