#pragma once
// Str_Table: the 8-bit strings that are not names (string literals, time stamps, checksums)
// in one table; a String8_Id is the index of the first element, lengths are kept by the
// users. Only the current (last created) string can grow.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/types.h"

namespace Str_Table {

using Types::String8_Id;

void Initialize();
void Finalize();

String8_Id Create_String8();
void Append_String8(std::uint8_t v);
void Append_String8_Char(char c);
void Append_String8_String(std::string_view s);
void Resize_String8(std::int32_t len);
std::uint8_t Element_String8(String8_Id id, std::int32_t n);
void Set_Element_String8(String8_Id id, std::int32_t n, std::uint8_t v);
char Char_String8(String8_Id id, std::int32_t n);
std::string String_String8(String8_Id id, std::int32_t len);
// Address of the first element; valid until the table next grows.
const std::uint8_t* String8_Address(String8_Id id);
// The handle of the next string to be created (one past the last element).
String8_Id Next_String8();

}  // namespace Str_Table
