#pragma once
// Errorout: the single reporting channel of the HDL compiler. A message has a class, an
// origin, a source coordinate, a text with %-directives and typed arguments; Errorout
// filters switchable warnings, promotes warnings to errors, counts errors against the
// limit, formats the text piece by piece and hands the pieces to the installed handler.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/types.h"

namespace Errorout {

using Types::Location_Type;
using Types::Name_Id;
using Types::Source_File_Entry;

enum Msgid_Type : std::uint8_t {
  Msgid_Note = 0,
#define WARNID(V, Lit, Def, Desc) Warnid_##Lit = V,
#include "common/msgids.def"
#undef WARNID
  Msgid_Warning = 39,
  Msgid_Error = 40,
  Msgid_Fatal = 41
};
constexpr int Msgid_Last_Warnid = 38;

enum Report_Origin : std::uint8_t { Option, Library, Scan, Parse, Semantic, Elaboration };

struct Source_Coord_Type {
  Source_File_Entry File;
  std::int32_t Line_Pos;
  std::int32_t Line;
  std::int32_t Offset;
};
constexpr Source_Coord_Type No_Source_Coord = {0, 2147483647, 0, 0};

struct Error_Record {
  Report_Origin Origin;
  Msgid_Type Id;
  Source_File_Entry File;
  std::int32_t Line;
  std::int32_t Offset;
};

enum Earg_Kind : std::uint8_t {
  Earg_None = 0,
  Earg_Location = 1,
  Earg_Id = 2,
  Earg_Char = 3,
  Earg_String8 = 4,
  Earg_Uns32 = 5,
  Earg_Int32 = 6,
  Earg_Int64 = 7,
  Earg_Vhdl_Node = 8,
  Earg_Vhdl_Token = 9,
  Earg_Verilog_Node = 10,
  Earg_Verilog_Token = 11,
  Earg_Synth_Instance = 12,
  Earg_Synth_Name = 13
};

struct Earg_Type {
  Earg_Kind Kind = Earg_None;
  std::uint32_t Val32 = 0;  // 32-bit payload (handle, character, unsigned or signed value)
  std::int64_t Val64 = 0;   // Earg_Int64 value, or the length of an Earg_String8
};

using Earg_Arr = std::vector<Earg_Type>;
inline const Earg_Arr No_Eargs{};

Earg_Type Make_Earg_Location(Location_Type loc);
Earg_Type Make_Earg_Id(Name_Id id);
Earg_Type Make_Earg_Char(char c);
Earg_Type Make_Earg_String8(Types::String8_Id str, std::int32_t len);
Earg_Type Make_Earg_Uns32(std::uint32_t v);
Earg_Type Make_Earg_Int32(std::int32_t v);
Earg_Type Make_Earg_Int64(std::int64_t v);
Earg_Type Make_Earg_Vhdl_Node(std::int32_t n);
Earg_Type Make_Earg_Vhdl_Token(std::int32_t t);
Earg_Type Make_Earg_Verilog_Node(std::int32_t n);
Earg_Type Make_Earg_Verilog_Token(std::int32_t t);
Earg_Type Make_Earg_Synth_Instance(std::uint32_t i);
Earg_Type Make_Earg_Synth_Name(std::uint32_t n);
Source_Coord_Type Make_Earg_Coord(Location_Type loc);

using Earg_Handler = void (*)(char format, const Error_Record& err, std::uint32_t val);

struct Report_Handler {
  void (*Error_Start)(const Error_Record& err) = nullptr;
  void (*Message)(std::string_view str) = nullptr;
  void (*Message_End)() = nullptr;
  void (*Message_Group)(bool start) = nullptr;
};

struct Warning_Control {
  bool Enabled;
  bool Error;
};
struct Warnings_Setting {
  Warning_Control Warnings[40];  // index 1 .. 39 used
};

// Error counters.
extern std::int32_t Nbr_Errors;
extern std::int32_t Max_Nbr_Errors;

// The exception the phases raise when they stop because errors were reported.
class Compilation_Error : public std::runtime_error {
 public:
  Compilation_Error() : std::runtime_error("compilation error") {}
};

void Set_Report_Handler(const Report_Handler& handler);
void Report_Message(Msgid_Type id, Report_Origin origin, const Source_Coord_Type& loc, std::string_view msg,
                    const Earg_Arr& args = No_Eargs);
inline void Report_Message(Msgid_Type id, Report_Origin origin, const Source_Coord_Type& loc,
                           std::string_view msg, std::initializer_list<Earg_Type> args) {
  Report_Message(id, origin, loc, msg, Earg_Arr(args));
}
void Error_Msg_Option(std::string_view msg, const Earg_Arr& args = No_Eargs);
// TEXT with every "%" doubled, for user text (names, words of the command line) spliced
// into a message, so that it never reads as a directive.
std::string Escape_Directives(std::string_view text);
void Warning_Msg_Option(Msgid_Type id, std::string_view msg);
void Report_Start_Group();
void Report_End_Group();
void Register_Earg_Handler(Earg_Kind kind, Earg_Handler handler);

void Output_Message(std::string_view str);
void Output_Identifier(Name_Id id);
void Output_Quoted_Identifier(Name_Id id);
std::string Source_Identifier_Image(Name_Id id, Location_Type loc);
void Output_Quoted_Source_Identifier(Name_Id id, Location_Type loc);
void Output_Location(const Error_Record& err, Location_Type loc);
void Output_Uns32(std::uint32_t v);
std::string Natural_Image(std::int64_t n);
int Get_Error_Col(const Error_Record& err);

void Enable_Warning(Msgid_Type id, bool enable);
bool Is_Warning_Enabled(Msgid_Type id);
void Warning_Error(Msgid_Type id, bool as_error);
bool Is_Warning_Error(Msgid_Type id);
std::string Warning_Image(Msgid_Type id);
Msgid_Type Warning_Value(std::string_view name);
// Help description of a switchable warning.
std::string_view Warning_Description(Msgid_Type id);
Warnings_Setting Save_Warnings_Setting();
void Restore_Warnings_Setting(const Warnings_Setting& setting);
void Disable_All_Warnings();

// Back to the start-up state (no handler, empty slots, default warnings, zero counters):
// for programs that run several front ends in one process, and for tests.
void Reset();


// Other spellings of the same operations used by the loader of design units.
inline Warnings_Setting Save_Warning_State() { return Save_Warnings_Setting(); }
inline void Disable_Warnings() { Disable_All_Warnings(); }
inline void Restore_Warning_State(const Warnings_Setting& s) { Restore_Warnings_Setting(s); }

}  // namespace Errorout
