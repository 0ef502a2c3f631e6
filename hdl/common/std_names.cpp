/*
 * Builds a (text, Name_Id) pair for each STD_NAME and STD_NAME_AGAIN entry of std_names.def, in
 * file order, and ignores groups. Initialisation enters each text into the name table and fails on
 * the first wrong id.
 */
#include "common/std_names.h"

#include <string>
#include <string_view>

#include "common/name_table.h"

namespace Std_Names {
namespace {
struct Entry {
  std::string_view text;
  Name_Id id;
};
constexpr Entry Entries[] = {
#define STD_NAME(Const, Text, Id) {Text, Id},
#define STD_NAME_AGAIN(Text, Id) {Text, Id},
#define STD_NAME_GROUP(Tag, First, Last)
#include "common/std_names.def"
#undef STD_NAME
#undef STD_NAME_AGAIN
#undef STD_NAME_GROUP
};
}  // namespace

void Std_Names_Initialize() {
  for (const Entry& e : Entries) {
    if (Name_Table::Get_Identifier(e.text) != e.id)
      throw Types::Program_Error("std_names: wrong name_id for " + std::string(e.text), __FILE__,
                                 __LINE__);
  }
}

}  // namespace Std_Names
