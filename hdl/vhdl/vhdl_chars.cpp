/*
 * Classifies each byte through a table built at compile time, and uses it to lower-case letters
 * and to check identifiers. Convert_Identifier accepts either an extended identifier between
 * backslashes, which is checked but left as written, or a basic one whose upper-case letters are
 * lower-cased in place. Each failure is reported through Errorout and signalled by a true result.
 * The selected VHDL standard changes what passes: under vhdl87, extended identifiers, 8-bit
 * letters and byte 160 as whitespace are refused.
 */
#include "vhdl/vhdl_chars.h"

#include <array>
#include <string_view>

#include "common/errorout.h"
#include "common/flags.h"

namespace Vhdl::Chars {
namespace {

constexpr std::array<Char_Class, 256> Make_Table() {
  std::array<Char_Class, 256> t{};
  // Every byte starts Invalid and only listed ones are overwritten, so bytes 0 to 8, 14 to 31, 127
  // and 128 to 159 stay Invalid.
  for (int c = 0; c < 256; c++) t[c] = Invalid;
  for (int c = 9; c <= 13; c++) t[c] = Format_Effector;
  t[32] = Space_Character;
  t[160] = Space_Character;
  for (int c = '0'; c <= '9'; c++) t[c] = Digit;
  for (int c = 'A'; c <= 'Z'; c++) t[c] = Upper_Case_Letter;
  // Inside each high letter range one byte, 215 here and 247 below, is classed as a special
  // character instead of a letter.
  for (int c = 192; c <= 222; c++) t[c] = c == 215 ? Other_Special_Character : Upper_Case_Letter;
  for (int c = 'a'; c <= 'z'; c++) t[c] = Lower_Case_Letter;
  for (int c = 223; c <= 255; c++) t[c] = c == 247 ? Other_Special_Character : Lower_Case_Letter;
  for (char c : std::string_view("\"#&'()*+,-./:;<=>[]_|")) t[static_cast<unsigned char>(c)] = Special_Character;
  for (char c : std::string_view("!$%?@\\^`{}~")) t[static_cast<unsigned char>(c)] = Other_Special_Character;
  for (int c = 161; c <= 191; c++) t[c] = Other_Special_Character;
  return t;
}
constexpr std::array<Char_Class, 256> Char_Class_Table = Make_Table();

bool Err(const char* msg) {
  Errorout::Error_Msg_Option(msg);
  return true;
}

}  // namespace

// Casting to unsigned char maps bytes above 127 into indexes 128 to 255, where a signed char would
// be negative.
Char_Class Get_Char_Class(char c) { return Char_Class_Table[static_cast<unsigned char>(c)]; }

char Lower_Case(char c) {
  switch (Get_Char_Class(c)) {
    // Upper-case letters sit 32 below their lower-case forms in both letter ranges of the table,
    // so 'A' (65) becomes 'a' (97); a non-letter gives 0.
    case Upper_Case_Letter: return static_cast<char>(static_cast<unsigned char>(c) + 32);
    case Lower_Case_Letter: return c;
    default: return 0;
  }
}

bool Is_Whitespace(char c) {
  if (c == ' ') return true;
  // Only space and byte 160 are whitespace, and 160 only outside vhdl87; format effectors such as
  // tab are not.
  return static_cast<unsigned char>(c) == 160 && Flags::Vhdl_Std != Flags::Vhdl_87;
}

bool Convert_Identifier(std::string& str) {
  // Returns true after reporting an error, and false when the identifier is acceptable.
  if (str.empty()) return Err("identifier required");
  const bool v87 = Flags::Vhdl_Std == Flags::Vhdl_87;
  if (str[0] == '\\') {
    if (v87) return Err("extended identifiers not allowed in vhdl87");
    if (str.size() < 3) return Err("extended identifier is too short");
    if (str.back() != '\\') return Err("extended identifier must finish with a '\\'");
    for (std::size_t i = 1; i + 1 < str.size(); i++) {
      char c = str[i];
      Char_Class k = Get_Char_Class(c);
      if (k == Format_Effector) return Err("format effector in extended identifier");
      if (k == Invalid) return Err("bad character in identifier");
      if (c == '\\') {
        if (i + 2 >= str.size() || str[i + 1] != '\\') return Err("anti-slash must be doubled in extended identifier");
        i++;
      }
    }
    return false;
  }
  // Basic identifiers are lower-cased in place, so Foo_Bar becomes foo_bar; under vhdl87 only
  // 7-bit letters and digits pass.
  for (std::size_t i = 0; i < str.size(); i++) {
    unsigned char c = static_cast<unsigned char>(str[i]);
    switch (Get_Char_Class(str[i])) {
      case Upper_Case_Letter:
        if (v87 && c > 'Z') return Err("8 bits characters not allowed in vhdl87");
        str[i] = Lower_Case(str[i]);
        break;
      case Lower_Case_Letter:
      case Digit:
        if (v87 && c > 'z') return Err("8 bits characters not allowed in vhdl87");
        break;
      default:
        // The underscore is classed as a special character, so it reaches this branch; it may not
        // lead, trail or repeat, so a__b fails at its second underscore.
        if (c == '_') {
          if (i == 0) return Err("an identifier cannot start with an underscore");
          if (str[i - 1] == '_') return Err("two underscores can't be consecutive");
          if (i == str.size() - 1) return Err("an identifier cannot finish with an underscore");
        } else {
          return Err("bad character in identifier");
        }
    }
  }
  return false;
}

}  // namespace Vhdl::Chars
