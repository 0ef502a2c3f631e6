// Fuzz target: one VHDL source scanned, parsed and printed back. The front-end tables are
// rebuilt for every input. An input whose first byte is a control character (below 32)
// chooses the standard and the scanner switches with it; any other input is VHDL-2008.
// Oracle: a file that parses without errors prints back to text that scans into the same
// tokens, and formats (through the source rescan) without an internal error.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/errorout.h"
#include "common/files_map.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/options.h"
#include "vhdl/vhdl_formatters.h"
#include "vhdl/vhdl_parse.h"
#include "vhdl/vhdl_prints.h"
#include "vhdl/vhdl_scanner.h"

namespace {

void Quiet_Start(const Errorout::Error_Record&) {}
void Quiet_Message(std::string_view) {}
void Quiet_End() {}
void Quiet_Group(bool) {}

// A file entry with its line table, as the loader makes it.
Types::Source_File_Entry Make_File(std::string_view name, std::string_view text) {
  const Types::Name_Id id = Name_Table::Get_Identifier(name);
  auto f = Files_Map::Create_Source_File_Entry(Types::Null_Identifier, id,
                                               static_cast<Types::Source_Ptr>(text.size() + 2));
  std::copy(text.begin(), text.end(), Files_Map::Get_File_Buffer(f));
  Files_Map::Set_File_Length(f, static_cast<Types::Source_Ptr>(text.size()));
  return f;
}

std::vector<Vhdl::Tokens::Token_Type> Tokens_Of(std::string_view name, std::string_view text) {
  std::vector<Vhdl::Tokens::Token_Type> toks;
  auto f = Make_File(name, text);
  Vhdl::Scanner::Set_File(f);
  do {
    Vhdl::Scanner::Scan();
    toks.push_back(Vhdl::Scanner::Current_Token);
  } while (Vhdl::Scanner::Current_Token != Vhdl::Tokens::Tok_Eof);
  Vhdl::Scanner::Close_File();
  return toks;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Errorout::Reset();
  Errorout::Set_Report_Handler({Quiet_Start, Quiet_Message, Quiet_End, Quiet_Group});
  Flags::Reset();
  Flags::Vhdl_Std = Flags::Vhdl_08;
  if (!text.empty() && static_cast<unsigned char>(text[0]) < 32) {
    const unsigned sel = static_cast<unsigned char>(text[0]);
    Flags::Vhdl_Std = static_cast<Flags::Vhdl_Std_Type>(sel % 6);
    Flags::Flag_Ams = (sel & 8) != 0;
    Flags::Flag_Psl_Comment = Flags::Flag_Comment_Keyword = (sel & 16) != 0;
    Flags::Flag_Pragma_Comment = (sel & 16) != 0;
    text.remove_prefix(1);
  }
  Options::Initialize();
  Vhdl::Scanner::Reset();
  Vhdl::Parse::Reset();
  Vhdl::Parse::Keep_Parentheses = true;

  Vhdl::Scanner::Set_File(Make_File("fuzz.vhd", text));
  if (Vhdl::Scanner::Detect_Encoding_Errors()) {
    Vhdl::Scanner::Close_File();
    return 0;
  }
  Vhdl::Nodes::Iir file = Vhdl::Parse::Parse_Design_File();
  Vhdl::Scanner::Close_File();
  const bool clean = Errorout::Nbr_Errors == 0;
  const std::string printed = Vhdl::Prints::Disp_Vhdl_String(file);
  if (!clean) return 0;

  // The printed text scans into the tokens of the source (the scan below reports nothing new
  // for a clean source).
  const auto src_toks = Tokens_Of("src.vhd", text);
  const auto out_toks = Tokens_Of("out.vhd", printed);
  if (src_toks != out_toks) std::abort();
  std::string formatted;
  Vhdl::Formatters::Indent_String(file, 1, 2147483647, formatted);
  if (Tokens_Of("fmt.vhd", formatted) != src_toks) std::abort();
  return 0;
}
