/*
 * Stores all strings in one byte table whose first index is 1; a string's id is the index of its
 * first byte. Create_String8 records the next index as Current, appends always extend the table's
 * end, and Resize_String8 counts from Current, so only the last created string can grow or shrink.
 */
#include "common/str_table.h"

#include "common/tables.h"

namespace Str_Table {
namespace {
Tables::Table<std::uint8_t, String8_Id, 1, 1024> String8_Table;
String8_Id Current = 0;

String8_Id Element_Index(String8_Id id, std::int32_t n) {
  // N is 1-based: id 5 with N = 3 gives index 7.
  HDL_CHECK(n >= 1);
  std::uint64_t idx = static_cast<std::uint64_t>(id) + static_cast<std::uint64_t>(n) - 1;
  HDL_CHECK(idx >= 1 && idx <= 0xffffffffull);
  return static_cast<String8_Id>(idx);
}
}  // namespace

void Initialize() {
  // Init keeps any existing storage but empties the table, so ids handed out earlier become
  // invalid.
  String8_Table.Init();
  Current = 0;
}

void Finalize() { String8_Table.Free(); }

String8_Id Create_String8() {
  // The new string is empty. A second Create_String8 with nothing appended in between returns the
  // same id.
  Current = String8_Table.Next();
  return Current;
}

void Append_String8(std::uint8_t v) { String8_Table.Append(v); }
void Append_String8_Char(char c) { String8_Table.Append(static_cast<std::uint8_t>(c)); }
void Append_String8_String(std::string_view s) {
  // Appends element by element: each character is read before the table may grow.
  for (std::size_t i = 0; i < s.size(); i++) {
    char c = s[i];
    const char* base = reinterpret_cast<const char*>(String8_Table.Data());
    // S may point into the table itself, for example through String8_Address. If the next append
    // would reallocate (Last_Pos + 1 >= Length), the rest is copied into a std::string first and
    // appended from that copy.
    bool inside = s.data() >= base && s.data() < base + String8_Table.Length();
    if (inside && String8_Table.Last_Pos() + 1 >= String8_Table.Length())
      return Append_String8_String(std::string(s.substr(i)));
    Append_String8_Char(c);
  }
}

void Resize_String8(std::int32_t len) {
  // Sets the last element to Current + LEN - 1: Current 10 and LEN 3 give last index 12, and LEN 0
  // empties the string. Bytes added by growth are undefined.
  String8_Table.Set_Last(static_cast<String8_Id>(static_cast<std::int64_t>(Current) + len - 1));
}

std::uint8_t Element_String8(String8_Id id, std::int32_t n) { return String8_Table[Element_Index(id, n)]; }

void Set_Element_String8(String8_Id id, std::int32_t n, std::uint8_t v) {
  String8_Table[Element_Index(id, n)] = v;
}

char Char_String8(String8_Id id, std::int32_t n) { return static_cast<char>(Element_String8(id, n)); }

std::string String_String8(String8_Id id, std::int32_t len) {
  std::string res;
  // A zero or negative LEN gives an empty string.
  res.reserve(len > 0 ? static_cast<std::size_t>(len) : 0);
  for (std::int32_t i = 1; i <= len; i++) res.push_back(Char_String8(id, i));
  return res;
}

const std::uint8_t* String8_Address(String8_Id id) { return String8_Table.Address(id); }

String8_Id Next_String8() { return String8_Table.Next(); }

}  // namespace Str_Table
