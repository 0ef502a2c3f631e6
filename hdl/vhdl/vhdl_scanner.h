#pragma once
// Vhdl.Scanner: turns the text of one VHDL source file into tokens, one per call of Scan.
// There is one process-wide scanner state (the current file, positions, the current token
// and its value); the parser, the library index reader and the printers pull tokens from it.

#include <cstdint>
#include <string_view>

#include "common/errorout.h"
#include "common/types.h"
#include "vhdl/vhdl_tokens.h"

namespace Vhdl::Scanner {

using Tokens::Token_Type;
using Types::Location_Type;
using Types::Name_Id;
using Types::Source_File_Entry;
using Types::Source_Ptr;
using Types::String8_Id;

// The token just scanned and the one before it.
extern Token_Type Current_Token;

// Scanner modes, set by the parser and by the printers.
extern bool Scan_In_Psl;    // PSL delimiters and keywords are recognised
extern bool In_Psl_Comment;  // the rest of the current line comment is PSL text

// Longest source line accepted. Tokens cannot span lines, so this also bounds identifiers,
// strings and bit strings; a longer line is reported and its excess is skipped.
constexpr Source_Ptr Max_Line_Length = 1 << 20;

// Files.
void Set_File(Source_File_Entry file);
void Close_File();
bool Detect_Encoding_Errors();
void Set_Current_Position(Source_Ptr position);

// Scanning.
void Scan();
// Scans the inside of a block comment (after Tok_Block_Comment_Start was returned).
void Scan_Block_Comment();
void Invalidate_Current_Token();
void Invalidate_Current_Identifier();

// The current token's value.
Name_Id Current_Identifier();
String8_Id Current_String_Id();
std::int32_t Current_String_Length();
char Current_Bit_String_Base();
char Current_Bit_String_Sign();
std::int64_t Current_Iir_Int64();
double Current_Iir_Fp64();
Token_Type Prev_Token();

// Positions.
Source_File_Entry Get_Current_Source_File();
std::int32_t Get_Current_Line();
std::int32_t Get_Current_Offset();
Errorout::Source_Coord_Type Get_Current_Coord();
std::int32_t Get_Token_Offset();
Errorout::Source_Coord_Type Get_Token_Coord();
Source_Ptr Get_Token_Position();
Source_Ptr Get_Position();
std::int32_t Get_Token_Width();
Location_Type Get_Token_Location();
Location_Type Get_Position_Location();
Location_Type Get_Prev_Location();

// Messages of the scanner (origin Scan).
void Error_Msg_Scan(std::string_view msg, const Errorout::Earg_Arr& args = Errorout::No_Eargs);
void Error_Msg_Scan(const Errorout::Source_Coord_Type& loc, std::string_view msg,
                    const Errorout::Earg_Arr& args = Errorout::No_Eargs);
void Warning_Msg_Scan(Errorout::Msgid_Type id, std::string_view msg,
                      const Errorout::Earg_Arr& args = Errorout::No_Eargs);

// Back to the start-up state (no file, default modes): for programs and tests that scan
// several files in one process.
void Reset();

}  // namespace Vhdl::Scanner
