#pragma once
// The scanner state shared by the files of Vhdl.Scanner (dispatch, literals, identifiers).

#include <cstdint>

#include "vhdl/vhdl_scanner.h"

namespace Vhdl::Scanner::Detail {

struct Scan_Context {
  const char* Source = nullptr;
  Source_File_Entry Source_File = 0;
  std::int32_t Line_Number = 0;
  Source_Ptr Line_Pos = 0;
  Source_Ptr Prev_Pos = 0;
  Source_Ptr Token_Pos = 0;
  Source_Ptr Pos = 0;
  Source_Ptr File_Len = 0;
  Token_Type Prev_Token = Tokens::Tok_Invalid;
  bool In_Translate_Off = false;
  char Bit_Str_Base = ' ';
  char Bit_Str_Sign = ' ';
  String8_Id Str_Id = 0;
  std::int32_t Str_Len = 0;
  Name_Id Identifier = 0;
  std::int64_t Int64 = -1;
  double Fp64 = 0.0;
  bool Last_Line_Checked = false;  // the length of the line that ends the file was checked
};
extern Scan_Context Ctx;

inline char Cur() { return Ctx.Source[Ctx.Pos]; }
inline char At(Source_Ptr p) { return Ctx.Source[p]; }
inline unsigned char Ucur() { return static_cast<unsigned char>(Ctx.Source[Ctx.Pos]); }
inline bool Is_Eol(char c) { return c == '\n' || c == '\r'; }
// End of the text: an end-of-text byte at or beyond the file length.
inline bool At_Eof() { return Cur() == 4 && Ctx.Pos >= Ctx.File_Len; }

Errorout::Source_Coord_Type Coord_At(Source_Ptr pos);
void Error_At_Pos(Source_Ptr pos, std::string_view msg, const Errorout::Earg_Arr& args = Errorout::No_Eargs);
void Skip_Until_Eol();

// Literals.
void Scan_Literal();
void Scan_String();
void Scan_Bit_String(int bits);
void Scan_Dec_Bit_String();
// Identifiers.
void Scan_Identifier(bool allow_psl);
void Scan_Extended_Identifier();
void Identify_Reserved_Word();

}  // namespace Vhdl::Scanner::Detail
