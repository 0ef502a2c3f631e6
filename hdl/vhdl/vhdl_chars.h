#pragma once
// Vhdl.Chars: character classes of VHDL source text (Latin-1) and identifier checks.

#include <cstdint>
#include <string>

namespace Vhdl::Chars {

enum Char_Class : std::uint8_t {
  Invalid,
  Format_Effector,
  Lower_Case_Letter,
  Upper_Case_Letter,
  Digit,
  Special_Character,
  Space_Character,
  Other_Special_Character
};

Char_Class Get_Char_Class(char c);
// Lower-case form of a letter, 0 for any other character.
char Lower_Case(char c);
bool Is_Whitespace(char c);
// Checks that STR is one identifier and lower-cases it when it is a basic one. Returns
// true after reporting the first error.
bool Convert_Identifier(std::string& str);

}  // namespace Vhdl::Chars
