// Time stamps of analyses and checksums of source files, kept as fixed-length strings of
// the string table so that library index files can store and compare them.

#include "common/files_map.h"
#include "common/filesystem.h"
#include "common/str_table.h"

namespace Files_Map {
namespace {
// A stamp is 18 characters: a four-digit year, then two digits each for month, day, hour, minute
// and second, a period and three digits of milliseconds.
constexpr int Time_Stamp_Len = 18;
// Make_File_Checksum asserts that a checksum's text has exactly this many characters.
constexpr int Checksum_Len = 40;

// Appends the low N decimal digits of V, zero-padded, most significant first: V = 7, N = 3 appends
// "007", and V = 12345, N = 2 appends "45". N must not exceed the 8-character buffer.
void Append_Digits(int v, int n) {
  char buf[8];
  for (int i = n - 1; i >= 0; i--) {
    buf[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  for (int i = 0; i < n; i++) Str_Table::Append_String8_Char(buf[i]);
}
}  // namespace

// SEC counts seconds since midnight and is split here: 3725 gives hour 01, minute 02 and second
// 05. Every field has a fixed width, so each stamp is Time_Stamp_Len characters long.
Time_Stamp_Id Make_Time_Stamp(int year, int month, int day, int sec, int ms) {
  Time_Stamp_Id res = Str_Table::Create_String8();
  Append_Digits(year, 4);
  Append_Digits(month, 2);
  Append_Digits(day, 2);
  Append_Digits(sec / 3600, 2);
  Append_Digits((sec / 60) % 60, 2);
  Append_Digits(sec % 60, 2);
  Str_Table::Append_String8_Char('.');
  Append_Digits(ms, 3);
  return res;
}

Time_Stamp_Id Get_Os_Time_Stamp() {
  Filesystem::Utc_Time t = Filesystem::Get_Current_Utc_Time();
  return Make_Time_Stamp(t.Year, t.Month, t.Day, t.Sec, t.Ms);
}

bool Is_Eq(Time_Stamp_Id l, Time_Stamp_Id r) {
  HDL_ASSERT(l != 0 && r != 0);
  for (int i = 1; i <= Time_Stamp_Len; i++)
    if (Str_Table::Element_String8(l, i) != Str_Table::Element_String8(r, i)) return false;
  return true;
}

// The fields are zero-padded and run from the year down to the milliseconds, so the first
// character that differs decides which stamp is later, as in plain string order.
bool Is_Gt(Time_Stamp_Id l, Time_Stamp_Id r) {
  HDL_ASSERT(l != 0 && r != 0);
  for (int i = 1; i <= Time_Stamp_Len; i++) {
    std::uint8_t a = Str_Table::Element_String8(l, i), b = Str_Table::Element_String8(r, i);
    if (a != b) return a > b;
  }
  return false;
}

std::string Get_Time_Stamp_String(Time_Stamp_Id ts) {
  if (ts == Types::Null_Time_Stamp) return "NULL_TS";
  return Str_Table::String_String8(ts, Time_Stamp_Len);
}

bool Is_Eq_Checksum(File_Checksum_Id l, File_Checksum_Id r) {
  HDL_ASSERT(l != 0 && r != 0);
  for (int i = 1; i <= Checksum_Len; i++)
    if (Str_Table::Element_String8(l, i) != Str_Table::Element_String8(r, i)) return false;
  return true;
}

std::string Get_File_Checksum_String(File_Checksum_Id c) {
  if (c == Types::No_File_Checksum_Id) return "NO_CHECKSUM";
  return Str_Table::String_String8(c, Checksum_Len);
}

File_Checksum_Id Make_File_Checksum(std::string_view hex) {
  HDL_ASSERT(hex.size() == Checksum_Len);
  File_Checksum_Id res = Str_Table::Create_String8();
  Str_Table::Append_String8_String(hex);
  return res;
}

}  // namespace Files_Map
