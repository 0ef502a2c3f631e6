#pragma once
// Name_Table: interns identifiers, operator symbols and character literals as Name_Id
// handles, so that names compare as integers. 0 is the null name, 1 .. 256 the character
// names (character code + 1), the predefined names follow from 257.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/types.h"

namespace Name_Table {

using Types::Name_Id;
using Types::Null_Identifier;

void Initialize();
void Finalize();

// The handle of a text, entering it when new. Comparison is exact, byte for byte.
Name_Id Get_Identifier(std::string_view text);
// The handle if the text was entered, else Null_Identifier.
Name_Id Get_Identifier_No_Create(std::string_view text);
Name_Id Get_Identifier_Char(char c);
bool Is_Character(Name_Id id);
char Get_Character(Name_Id id);

// A fresh copy of the text; a character name gives 'c' (with apostrophes).
std::string Image(Name_Id id);
int Get_Name_Length(Name_Id id);
// Address of the NUL-terminated text in the character table: valid only until the next
// name is entered. Prefer Get_Name_Position / Get_Name_Char, which never go stale.
const char* Get_Address(Name_Id id);
// Index-based access: position of the first character in the character table, and the
// character I (0-based) of the name.
std::uint32_t Get_Name_Position(Name_Id id);
char Get_Name_Char(Name_Id id, int i);
// The text as a view (valid until the next name is entered).
std::string_view Get_Name_View(Name_Id id);

std::int32_t Get_Name_Info(Name_Id id);
void Set_Name_Info(Name_Id id, std::int32_t info);

// Index of the end entry: one above the highest name in use.
Name_Id Last_Name_Id();
// Current number of hash chains.
std::uint32_t Get_Hash_Table_Size();

// The hash of a text: start with the length, then H := H + rotl(H, 4) + byte.
std::uint32_t Hash(std::string_view text);

void Assert_No_Infos();
void Disp_Stats();

}  // namespace Name_Table
