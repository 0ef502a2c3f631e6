#pragma once
// Std_Names: every identifier, reserved word, operator symbol and keyword that the compiler
// recognises gets a fixed Name_Id, entered in a fixed order right after the character
// names. The VHDL scanner turns a reserved word into its token by subtracting 192.

#include "common/types.h"

namespace Std_Names {

using Types::Name_Id;

#define STD_NAME(Const, Text, Id) constexpr Name_Id Name_##Const = Id;
#define STD_NAME_AGAIN(Text, Id)
#define STD_NAME_GROUP(Tag, First, Last)                   \
  constexpr Name_Id Name_First_##Tag = First;              \
  constexpr Name_Id Name_Last_##Tag = Last;
#include "common/std_names.def"
#undef STD_NAME
#undef STD_NAME_AGAIN
#undef STD_NAME_GROUP

// The Name_Id of the first and the last predefined name.
constexpr Name_Id Name_First_Predefined = 257;
constexpr Name_Id Name_Last_Predefined = 1094;

// Enters the predefined names; each must receive its constant (Program_Error otherwise,
// with "std_names: wrong name_id for " and the text).
void Std_Names_Initialize();

}  // namespace Std_Names
