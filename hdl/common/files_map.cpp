/*
 * Keeps a table of loaded source texts, entry N at index N-1, and gives each byte of each buffer,
 * including the two end-of-text bytes of value 4, its own location from one running counter, so
 * the location ranges of entries follow one another without overlap. Three kinds of entry share
 * one record: files read from disk carry a line table and a gap, strings carry only text, and
 * instances own no text and read their base entry's buffer through Text_Rec. A location is turned
 * into an entry by Location_To_File, then into a byte offset, then into a line by Find_Line, which
 * remembers the last line found, and finally into a tab-expanded column. The scanner enters line
 * starts through File_Add_Line_Number; lines never entered stay Source_Ptr_Bad and the line search
 * skips them.
 */
#include "common/files_map.h"

#include <cstring>
#include <memory>
#include <vector>

#include "common/console_io.h"
#include "common/filesystem.h"
#include "common/name_table.h"
#include "common/sha1.h"
#include "common/str_table.h"

namespace Files_Map {

// A tab moves the column to one past the next multiple of this width, in Coord_To_Col and
// Extract_Expanded_Line.
int Tab_Stop = 8;

namespace {

// Kind decides which fields are used: file entries use Lines, the line cache and the gap, while
// instance entries use Ref, Base and Instance and own no buffer.
struct Source_File_Record {
  Source_File_Kind Kind = Source_File_File;
  // Inclusive range: one location per buffer byte for file and string entries, File_Length + 2
  // locations for instances.
  Location_Type First_Location = 0;
  Location_Type Last_Location = 0;
  Name_Id File_Name = 0;
  Name_Id Directory = 0;
  std::unique_ptr<char[]> Source;  // owned buffer (file and string entries)
  // Buffer_Len is the allocated size including the two end bytes; File_Length is the text length
  // before them.
  Source_Ptr Buffer_Len = 0;
  Source_Ptr File_Length = 0;
  File_Checksum_Id Checksum = 0;
  // File entries only.
  std::vector<Source_Ptr> Lines;  // element N-1 is the start of line N
  // Line last returned by Find_Line and its start; the initial pair matches Lines[0] == 0.
  std::int32_t Cache_Line = 1;
  Source_Ptr Cache_Pos = 0;
  // The default gap starts past every text length the two readers here accept (at most
  // 0x7ffffffd), so Get_Content_Length subtracts nothing and Skip_Gap moves no position until
  // Set_Gap is called.
  Source_Ptr Gap_Start = 0x7ffffffe;
  Source_Ptr Gap_Last = 0x7ffffffe;
  // Instance entries only.
  Source_File_Entry Ref = 0;
  // Base is never an instance because Create_Instance_Source_File resolves it, while Ref is the
  // entry given at creation and may itself be an instance.
  Source_File_Entry Base = 0;
  Location_Type Instance = 0;
};

// Only the last entry is ever removed (Unload_Last_Source_File), so entry numbers stay valid until
// Finalize.
std::vector<Source_File_Record> Source_Files;  // entry N at index N-1
// Starts at 1, so no entry covers location 0.
Location_Type Next_Location = 1;
Name_Id Home_Dir = Types::Null_Identifier;

// Entries are 1-based; a reference returned here is invalidated when Append_Entry grows the
// vector, so callers take it only after creating entries.
Source_File_Record& Rec(Source_File_Entry f) {
  HDL_CHECK(f >= 1 && f <= Source_Files.size());
  return Source_Files[f - 1];
}

Source_File_Record& File_Rec(Source_File_Entry f) {
  Source_File_Record& r = Rec(f);
  HDL_CHECK(r.Kind == Source_File_File);
  return r;
}

// The non-instance entry whose text an entry shows.
Source_File_Record& Text_Rec(Source_File_Entry f) {
  // One level of redirection is enough because Base never names an instance.
  Source_File_Record& r = Rec(f);
  if (r.Kind == Source_File_Instance) return Rec(r.Base);
  return r;
}

// Non-negative values get a leading space: Img(5) is " 5", Img(-3) is "-3", which spaces the debug
// log lines.
std::string Img(long long v) { return (v >= 0 ? " " : "") + std::to_string(v); }

// The new size is the 1-based number of the entry just appended.
Source_File_Entry Append_Entry(Source_File_Record&& r) {
  Source_Files.push_back(std::move(r));
  return static_cast<Source_File_Entry>(Source_Files.size());
}

// Largest recorded line whose start is <= pos among lines lo .. hi (1-based); line lo is
// recorded with a start <= pos on entry.
std::int32_t Bisect(const Source_File_Record& r, Source_Ptr pos, std::int32_t lo, std::int32_t hi) {
  auto bad = [&](std::int32_t l) { return r.Lines[static_cast<std::size_t>(l - 1)] == Types::Source_Ptr_Bad; };
  while (lo < hi) {
    std::int32_t mid = lo + (hi - lo + 1) / 2;
    std::int32_t m = mid;
    while (m > lo && bad(m)) m--;
    if (m == lo) {
      m = mid + 1;
      while (m <= hi && bad(m)) m++;
      if (m > hi) return lo;
    }
    if (r.Lines[static_cast<std::size_t>(m - 1)] <= pos)
      lo = m;
    else
      hi = m - 1;
  }
  return lo;
}

std::int32_t Find_Line(Source_File_Record& r, Source_Ptr pos) {
  std::int32_t nlines = static_cast<std::int32_t>(r.Lines.size());
  std::int32_t res;
  if (pos < r.Cache_Pos) {
    res = Bisect(r, pos, 1, r.Cache_Line);
  } else {
    res = 0;
    if (pos - r.Cache_Pos <= 120 && nlines >= r.Cache_Line + 4) {
      for (std::int32_t l = r.Cache_Line + 1; l <= r.Cache_Line + 4; l++) {
        Source_Ptr s = r.Lines[static_cast<std::size_t>(l - 1)];
        if (s == Types::Source_Ptr_Bad) break;
        if (s > pos) {
          res = l - 1;
          break;
        }
      }
    }
    // Searching upward from Cache_Line is valid since its start, Cache_Pos, is <= pos.
    if (res == 0) res = Bisect(r, pos, r.Cache_Line, nlines);
  }
  // Recorded lines only: walk down to a recorded start not above pos.
  while (res > 1 && (r.Lines[static_cast<std::size_t>(res - 1)] == Types::Source_Ptr_Bad ||
                     r.Lines[static_cast<std::size_t>(res - 1)] > pos))
    res--;
  r.Cache_Line = res;
  r.Cache_Pos = r.Lines[static_cast<std::size_t>(res - 1)];
  return res;
}

}  // namespace

// clear destroys the records and their buffers; entry numbers and locations restart at 1.
void Initialize() {
  Source_Files.clear();
  Source_Files.reserve(16);
  Next_Location = 1;
  Home_Dir = Types::Null_Identifier;  // a Name_Id of a previous name table is meaningless
}

// Free_Source_File is called on each entry before clearing, then the vector's storage is released.
void Finalize() {
  for (Source_File_Entry f = 1; f <= Source_Files.size(); f++) Free_Source_File(f);
  Source_Files.clear();
  Source_Files.shrink_to_fit();
}

// Linear search; discarded entries have null names, so a real name no longer finds them.
Source_File_Entry Find_Source_File(Name_Id directory, Name_Id name) {
  for (std::size_t i = 0; i < Source_Files.size(); i++)
    if (Source_Files[i].File_Name == name && Source_Files[i].Directory == directory)
      return static_cast<Source_File_Entry>(i + 1);
  return Types::No_Source_File_Entry;
}

// length counts the text plus the two end bytes; the buffer is left unfilled, and the caller
// writes the text and then calls Set_File_Length. Example: Next_Location 1 and length 102 give
// locations 1 .. 102, and the next entry starts at 103.
Source_File_Entry Create_Source_File_Entry(Name_Id directory, Name_Id name, Source_Ptr length) {
  HDL_ASSERT(length >= 2);
  HDL_ASSERT(Find_Source_File(directory, name) == Types::No_Source_File_Entry);
  Source_File_Record r;
  r.Kind = Source_File_File;
  r.File_Name = name;
  r.Directory = directory;
  r.Source.reset(new char[static_cast<std::size_t>(length)]);
  r.Buffer_Len = length;
  r.First_Location = Next_Location;
  // The sum is computed in 64 bits so that running past the 32-bit location space fails the check
  // before any location is stored.
  std::uint64_t last = static_cast<std::uint64_t>(Next_Location) + static_cast<std::uint64_t>(length) - 1;
  HDL_CHECK(last < 0xffffffffull);
  r.Last_Location = static_cast<Location_Type>(last);
  r.Lines.reserve(64);
  r.Lines.push_back(0);
  Next_Location = r.Last_Location + 1;
  return Append_Entry(std::move(r));
}

Source_File_Entry Create_Source_File_From_String(Name_Id name, std::string_view content) {
  HDL_CHECK(content.size() <= 0x7ffffffdu);
  Source_File_Record r;
  r.Kind = Source_File_String;
  r.File_Name = name;
  r.Directory = Types::Null_Identifier;
  Source_Ptr len = static_cast<Source_Ptr>(content.size());
  r.Source.reset(new char[static_cast<std::size_t>(len) + 2]);
  if (len > 0) std::memcpy(r.Source.get(), content.data(), content.size());
  r.Source[len] = 4;
  r.Source[len + 1] = 4;
  r.Buffer_Len = len + 2;
  r.File_Length = len;
  r.First_Location = Next_Location;
  std::uint64_t last = static_cast<std::uint64_t>(Next_Location) + static_cast<std::uint64_t>(len) + 1;
  HDL_CHECK(last < 0xffffffffull);
  r.Last_Location = static_cast<Location_Type>(last);
  Next_Location = r.Last_Location + 1;
  return Append_Entry(std::move(r));
}

// An empty text gives a two-byte buffer and two locations, enough to anchor locations to a name.
Source_File_Entry Create_Virtual_Source_File(Name_Id name) { return Create_Source_File_From_String(name, ""); }

// Copies the base's metadata but no text. Locations cover File_Length + 2 bytes; Instance_Relocate
// maps the Ref range onto them.
Source_File_Entry Create_Instance_Source_File(Source_File_Entry ref, Location_Type loc, std::int32_t) {
  Source_File_Record& rr = Rec(ref);
  Source_File_Entry base = rr.Kind == Source_File_Instance ? rr.Base : ref;
  Source_File_Record& b = Rec(base);
  Source_File_Record r;
  r.Kind = Source_File_Instance;
  r.File_Name = b.File_Name;
  r.Directory = b.Directory;
  r.File_Length = b.File_Length;
  r.Buffer_Len = b.Buffer_Len;
  r.Checksum = b.Checksum;
  r.Ref = ref;
  r.Base = base;
  r.Instance = loc;
  r.First_Location = Next_Location;
  std::uint64_t last = static_cast<std::uint64_t>(Next_Location) + static_cast<std::uint64_t>(b.File_Length) + 1;
  HDL_CHECK(last < 0xffffffffull);
  r.Last_Location = static_cast<Location_Type>(last);
  Next_Location = r.Last_Location + 1;
  return Append_Entry(std::move(r));
}

// A file already loaded under the same directory and name is returned without being read again.
Source_File_Entry Read_Source_File(Name_Id directory, Name_Id name) {
  Source_File_Entry res = Find_Source_File(directory, name);
  if (res != Types::No_Source_File_Entry) return res;
  std::string path = Get_Pathname(directory, name);
  if (!Filesystem::Is_Regular_File(path)) return Types::No_Source_File_Entry;
  Filesystem::File_Descriptor fd = Filesystem::Open_Read(path);
  if (Filesystem::Is_Error(fd)) return Types::No_Source_File_Entry;
  std::int32_t len = Filesystem::File_Length(fd);
  // The text plus two end bytes must fit the position range; the descriptor is closed before the
  // check fails.
  if (len < 0 || len > 0x7ffffffd) {
    Filesystem::Close(fd);
    HDL_CHECK(len >= 0 && len <= 0x7ffffffd);
  }
  res = Create_Source_File_Entry(directory, name, len + 2);
  Source_File_Record& r = Rec(res);
  Filesystem::Read(fd, r.Source.get(), len);
  Filesystem::Close(fd);
  if (Filesystem::Is_Error(fd)) HDL_INTERNAL_ERROR("cannot read the whole source file");
  // Also writes the two end bytes right after the text.
  Set_File_Length(res, len);
  // Gap start past File_Length means an empty gap.
  r.Gap_Start = len + 2;
  r.Gap_Last = len + 1;
  // SHA-1 over the text only, not the end bytes, entered as its 40-digit hex image.
  std::string hex = Sha1::Hex(Sha1::Compute(r.Source.get(), static_cast<std::size_t>(len)));
  r.Checksum = Make_File_Checksum(hex);
  return res;
}

// Moves any directory part of name into directory. Example: directory "src/" and name "lib/a.vhd"
// become "src/lib/" and "a.vhd".
Source_File_Entry Read_Source_File_Path(Name_Id directory, Name_Id name) {
  std::string n = Name_Table::Image(name);
  std::size_t sep = n.find_last_of("/\\");
  if (sep != std::string::npos) {
    std::string dir = directory == Types::Null_Identifier ? std::string() : Name_Table::Image(directory);
    dir += n.substr(0, sep + 1);
    directory = Name_Table::Get_Identifier(dir);
    name = Name_Table::Get_Identifier(n.substr(sep + 1));
  }
  return Read_Source_File(directory, name);
}

// Keeps buffer and locations; only hides the entry from Find_Source_File.
void Discard_Source_File(Source_File_Entry file) {
  Source_File_Record& r = Rec(file);
  r.File_Name = Types::Null_Identifier;
  r.Directory = Types::Null_Identifier;
}

// The entry and its locations remain, so Location_To_File still finds it, but Get_File_Source then
// returns nullptr; swapping with an empty vector releases the line table's storage.
void Free_Source_File(Source_File_Entry file) {
  Source_File_Record& r = Rec(file);
  if (r.Kind == Source_File_File) std::vector<Source_Ptr>().swap(r.Lines);
  if (r.Kind != Source_File_Instance) r.Source.reset();
}

// Entry 1 must stay so back() exists; rewinding Next_Location lets the next entry reuse the freed
// locations.
void Unload_Last_Source_File(Source_File_Entry file) {
  HDL_ASSERT(file == Source_Files.size());
  HDL_ASSERT(file > 1);
  Free_Source_File(file);
  Source_Files.pop_back();
  Next_Location = Source_Files.back().Last_Location + 1;
}

Source_File_Entry Get_Last_Source_File_Entry() { return static_cast<Source_File_Entry>(Source_Files.size()); }

Source_File_Kind Get_File_Kind(Source_File_Entry file) { return Rec(file).Kind; }
Name_Id Get_File_Name(Source_File_Entry file) { return Rec(file).File_Name; }
Name_Id Get_Directory_Name(Source_File_Entry file) { return Rec(file).Directory; }
File_Checksum_Id Get_File_Checksum(Source_File_Entry file) { return Rec(file).Checksum; }
Source_Ptr Get_File_Length(Source_File_Entry file) { return Rec(file).File_Length; }
// For an instance this is the base entry's buffer.
const char* Get_File_Source(Source_File_Entry file) { return Text_Rec(file).Source.get(); }
char* Get_File_Buffer(Source_File_Entry file) { return Text_Rec(file).Source.get(); }

// Needs room for both end bytes; rewriting them keeps the scanner's end-of-text marks right after
// the new length.
void Set_File_Length(Source_File_Entry file, Source_Ptr length) {
  Source_File_Record& r = Rec(file);
  HDL_ASSERT(length >= 0 && length <= r.Buffer_Len - 2);
  r.File_Length = length;
  r.Source[length] = 4;
  r.Source[length + 1] = 4;
}

// Taken from the location span rather than Buffer_Len, so instances report File_Length + 2.
Source_Ptr Get_Buffer_Length(Source_File_Entry file) {
  const Source_File_Record& r = Rec(file);
  return static_cast<Source_Ptr>(r.Last_Location - r.First_Location + 1);
}

// Example: File_Length 100 and gap 40 .. 49 give 90.
Source_Ptr Get_Content_Length(Source_File_Entry file) {
  const Source_File_Record& r = File_Rec(file);
  if (r.Gap_Start >= r.File_Length) return r.File_Length;
  return r.File_Length - (r.Gap_Last - r.Gap_Start + 1);
}

void Set_Gap(Source_File_Entry file, Source_Ptr first, Source_Ptr last) {
  Source_File_Record& r = File_Rec(file);
  r.Gap_Start = first;
  r.Gap_Last = last;
}

// Only the exact gap start jumps: with gap 40 .. 49, position 40 gives 50 and any other position
// is returned unchanged.
Source_Ptr Skip_Gap(Source_File_Entry file, Source_Ptr pos) {
  const Source_File_Record& r = File_Rec(file);
  return pos == r.Gap_Start ? r.Gap_Last + 1 : pos;
}

Location_Type Source_File_To_Location(Source_File_Entry file) { return Rec(file).First_Location; }

// No range check: pos is simply added to the first location.
Location_Type File_Pos_To_Location(Source_File_Entry file, Source_Ptr pos) {
  return Rec(file).First_Location + static_cast<Location_Type>(pos);
}

// The remembered index is not reset by Initialize, so it is checked against the current size
// before use.
Source_File_Entry Location_To_File(Location_Type loc) {
  if (loc == Types::No_Location) return Types::No_Source_File_Entry;
  // Most lookups hit the same file as the previous one.
  static std::size_t last_hit = 0;
  if (last_hit < Source_Files.size()) {
    const Source_File_Record& r = Source_Files[last_hit];
    if (loc >= r.First_Location && loc <= r.Last_Location) return static_cast<Source_File_Entry>(last_hit + 1);
  }
  for (std::size_t i = 0; i < Source_Files.size(); i++) {
    const Source_File_Record& r = Source_Files[i];
    if (loc >= r.First_Location && loc <= r.Last_Location) {
      last_hit = i;
      return static_cast<Source_File_Entry>(i + 1);
    }
  }
  return Types::No_Source_File_Entry;
}

// Only the lower bound is checked; a location past the entry gives a position past its buffer.
Source_Ptr Location_File_To_Pos(Location_Type loc, Source_File_Entry file) {
  const Source_File_Record& r = Rec(file);
  HDL_CHECK(loc >= r.First_Location);
  return static_cast<Source_Ptr>(loc - r.First_Location);
}

void Location_To_File_Pos(Location_Type loc, Source_File_Entry& file, Source_Ptr& pos) {
  file = Location_To_File(loc);
  if (file == Types::No_Source_File_Entry) HDL_INTERNAL_ERROR("location in no source file");
  pos = Location_File_To_Pos(loc, file);
}

// Example: Ref first location 100, instance first location 500, location 130 becomes 530;
// locations outside Ref are returned unchanged.
Location_Type Instance_Relocate(Source_File_Entry inst_file, Location_Type loc) {
  const Source_File_Record& r = Rec(inst_file);
  HDL_ASSERT(r.Kind == Source_File_Instance);
  const Source_File_Record& ref = Rec(r.Ref);
  if (loc >= ref.First_Location && loc <= ref.Last_Location) return loc + r.First_Location - ref.First_Location;
  return loc;
}

Location_Type Location_Instance_To_Location(Location_Type loc) {
  if (loc == Types::No_Location) return Types::No_Location;
  Source_File_Entry f = Location_To_File(loc);
  if (f == Types::No_Source_File_Entry) HDL_INTERNAL_ERROR("location in no source file");
  const Source_File_Record& r = Rec(f);
  // Non-instance entries have no instantiation location.
  return r.Kind == Source_File_Instance ? r.Instance : Types::No_Location;
}

void File_Add_Line_Number(Source_File_Entry file, std::int32_t line, Source_Ptr pos) {
  Source_File_Record& r = File_Rec(file);
  HDL_ASSERT(line >= 1);
  HDL_ASSERT((line == 1) == (pos == 0));
  // Lines skipped over are marked unrecorded, so lines may be entered in any order.
  if (static_cast<std::size_t>(line) > r.Lines.size()) r.Lines.resize(static_cast<std::size_t>(line), Types::Source_Ptr_Bad);
  std::size_t idx = static_cast<std::size_t>(line - 1);
  // Starts must rise strictly with the line number, checked against the recorded neighbours only.
  if (line > 1 && r.Lines[idx - 1] != Types::Source_Ptr_Bad) HDL_ASSERT(r.Lines[idx - 1] < pos);
  if (idx + 1 < r.Lines.size() && r.Lines[idx + 1] != Types::Source_Ptr_Bad) HDL_ASSERT(r.Lines[idx + 1] > pos);
  if (r.Lines[idx] == Types::Source_Ptr_Bad) {
    r.Lines[idx] = pos;
  } else if (r.Lines[idx] != pos) {
    Debug_Log::Log_Line("file" + Img(file) + " for line" + Img(line) + " pos =" + Img(pos) + ", lines_table = " +
                        Img(r.Lines[idx]));
    HDL_INTERNAL_ERROR("two start positions for one line");
  }
}

std::int32_t Get_Nbr_Lines(Source_File_Entry file) { return static_cast<std::int32_t>(File_Rec(file).Lines.size()); }

Source_Ptr File_Line_To_Position(Source_File_Entry file, std::int32_t line) {
  Source_File_Record& r = Rec(file);
  switch (r.Kind) {
    case Source_File_File:
      if (line < 1 || static_cast<std::size_t>(line) > r.Lines.size()) return Types::Source_Ptr_Bad;
      return r.Lines[static_cast<std::size_t>(line - 1)];
    case Source_File_String:
      return line == 1 ? 0 : Types::Source_Ptr_Bad;
    case Source_File_Instance:
      return File_Line_To_Position(r.Base, line);
  }
  return Types::Source_Ptr_Bad;
}

// offset is in bytes from the line start; for a string entry the line start is 0, so offset equals
// pos.
void File_Pos_To_Coord(Source_File_Entry file, Source_Ptr pos, Source_Ptr& line_pos, std::int32_t& line,
                       std::int32_t& offset) {
  Source_File_Record& r = Rec(file);
  switch (r.Kind) {
    case Source_File_String:
      line_pos = 0;
      line = 1;
      offset = pos;
      return;
    case Source_File_File:
      line = Find_Line(r, pos);
      line_pos = r.Lines[static_cast<std::size_t>(line - 1)];
      offset = pos - line_pos;
      return;
    case Source_File_Instance:
      File_Pos_To_Coord(r.Base, pos, line_pos, line, offset);
      return;
  }
}

void Location_To_Coord(Location_Type loc, Source_File_Entry& file, Source_Ptr& line_pos, std::int32_t& line,
                       std::int32_t& offset) {
  Source_Ptr pos;
  Location_To_File_Pos(loc, file, pos);
  File_Pos_To_Coord(file, pos, line_pos, line, offset);
}

// Columns are 1-based and count bytes. Example with Tab_Stop 8: a tab at column 1 or 3 goes to 9,
// and one at 9 goes to 17.
int Coord_To_Col(Source_File_Entry file, Source_Ptr line_pos, std::int32_t offset) {
  const char* src = Get_File_Source(file);
  int col = 1;
  if (offset > 0) HDL_ASSERT(src != nullptr);
  for (std::int32_t i = 0; i < offset; i++) {
    if (src[line_pos + i] == '\t')
      col = col + Tab_Stop - (col - 1) % Tab_Stop;
    else
      col++;
  }
  return col;
}

void Coord_To_Position(Source_File_Entry file, Source_Ptr line_pos, std::int32_t offset, Name_Id& name, int& col) {
  name = Get_File_Name(file);
  col = Coord_To_Col(file, line_pos, offset);
}

void Location_To_Position(Location_Type loc, Name_Id& name, std::int32_t& line, int& col) {
  Source_File_Entry file;
  Source_Ptr line_pos;
  std::int32_t offset;
  Location_To_Coord(loc, file, line_pos, line, offset);
  Coord_To_Position(file, line_pos, offset, name, col);
}

std::int32_t Location_File_To_Line(Location_Type loc, Source_File_Entry file) {
  Source_File_Record& r = File_Rec(file);
  return Find_Line(r, Location_File_To_Pos(loc, file));
}

std::int32_t Location_File_Line_To_Offset(Location_Type loc, Source_File_Entry file, std::int32_t line) {
  Source_File_Record& r = File_Rec(file);
  HDL_CHECK(line >= 1 && static_cast<std::size_t>(line) <= r.Lines.size());
  return Location_File_To_Pos(loc, file) - r.Lines[static_cast<std::size_t>(line - 1)];
}

int Location_File_Line_To_Col(Location_Type loc, Source_File_Entry file, std::int32_t line) {
  Source_File_Record& r = File_Rec(file);
  std::int32_t off = Location_File_Line_To_Offset(loc, file, line);
  return Coord_To_Col(file, r.Lines[static_cast<std::size_t>(line - 1)], off);
}

// The first pass measures the expanded width so the second pass allocates once; the final
// assertion checks that both passes agree. Example: "a\tb" with Tab_Stop 8 gives "a", seven spaces
// and "b". The line ends at a newline, a carriage return or an end-of-text byte.
std::string Extract_Expanded_Line(Source_File_Entry file, std::int32_t line) {
  Source_Ptr p = File_Line_To_Position(file, line);
  HDL_ASSERT(p != Types::Source_Ptr_Bad);
  const char* src = Get_File_Source(file);
  HDL_ASSERT(src != nullptr);
  auto is_end = [](char c) { return c == 4 || c == '\n' || c == '\r'; };
  std::size_t width = 0;
  for (Source_Ptr i = p; !is_end(src[i]); i++) {
    if (src[i] == '\t')
      width = width + static_cast<std::size_t>(Tab_Stop) - width % static_cast<std::size_t>(Tab_Stop);
    else
      width++;
  }
  std::string res;
  res.reserve(width);
  for (Source_Ptr i = p; !is_end(src[i]); i++) {
    if (src[i] == '\t') {
      do res.push_back(' ');
      while (res.size() % static_cast<std::size_t>(Tab_Stop) != 0);
    } else {
      res.push_back(src[i]);
    }
  }
  HDL_ASSERT(res.size() == width);
  return res;
}

// Gives "name:line:col", or "line:col" without the file name.
std::string Image(Location_Type loc, bool filename) {
  if (loc == Types::No_Location) return "??:??:??";
  Name_Id name;
  std::int32_t line;
  int col;
  Location_To_Position(loc, name, line, col);
  std::string res = std::to_string(line) + ":" + std::to_string(col);
  if (filename) res = Name_Table::Image(name) + ":" + res;
  return res;
}

// An absolute name ignores directory; otherwise the two are joined with no separator added, so
// directory must end with one.
std::string Get_Pathname(Name_Id directory, Name_Id name) {
  std::string n = Name_Table::Image(name);
  if (Filesystem::Is_Absolute_Path(n)) return n;
  std::string d = directory == Types::Null_Identifier ? std::string() : Name_Table::Image(directory);
  return d + n;
}

// Read once and kept until Initialize resets it.
Name_Id Get_Home_Directory() {
  if (Home_Dir == Types::Null_Identifier) Home_Dir = Name_Table::Get_Identifier(Filesystem::Get_Current_Directory());
  return Home_Dir;
}

Language_Type Find_Language(std::string_view filename) {
  std::string ext;  // letters after the dot being examined, reversed
  std::size_t n = filename.size();
  // At most five characters, a dot and four letters, are examined, and never the first character,
  // so ".vhd" alone is unknown. Example: "top.VHDL" lowercases to "vhdl" at the dot and gives
  // Language_Vhdl.
  for (std::size_t k = 0; k < 5 && k + 1 < n; k++) {
    char c = filename[n - 1 - k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') {
      ext.insert(ext.begin(), c);
    } else if (c == '.') {
      if (ext == "vhd" || ext == "vhdl") return Language_Vhdl;
      if (ext == "v" || ext == "sv" || ext == "vh" || ext == "svh") return Language_Verilog;
      if (ext == "psl") return Language_Psl;
      // After a non-matching dot ext begins with '.', so no later comparison can match and only
      // the last extension counts.
      ext.insert(ext.begin(), '.');
    } else {
      // A digit or other non-letter makes the language unknown.
      return Language_Unknown;
    }
  }
  return Language_Unknown;
}

// Writes the entry's name, locations and checksum, then instance links or buffer, line count and
// gap depending on Kind.
void Debug_Source_File(Source_File_Entry file) {
  const Source_File_Record& r = Rec(file);
  std::string dir = r.Directory == Types::Null_Identifier ? "" : Name_Table::Image(r.Directory);
  Debug_Log::Log_Line("*" + Img(file) + " name: " + Name_Table::Image(r.File_Name) + " dir:" + dir +
                      " file length:" + Img(r.File_Length));
  Debug_Log::Log_Line(" location:" + Img(r.First_Location) + " -" + Img(r.Last_Location));
  if (r.Checksum != 0) Debug_Log::Log_Line(" checksum: " + Get_File_Checksum_String(r.Checksum));
  if (r.Kind == Source_File_Instance) {
    Debug_Log::Log_Line(" instance from:" + Img(r.Ref) + ", base:" + Img(r.Base) + ", loc:" + Image(r.Instance));
  } else if (r.Kind == Source_File_File) {
    if (r.Source)
      Debug_Log::Log_Line(" buf:" + Img(0) + " -" + Img(r.Buffer_Len - 1));
    else
      Debug_Log::Log_Line(" no buf");
    Debug_Log::Log_Line(" nbr lines:" + Img(static_cast<long long>(r.Lines.size())));
    Debug_Log::Log_Line(" Gap:" + Img(r.Gap_Start) + " -" + Img(r.Gap_Last));
  }
}

void Debug_Source_Files() {
  for (Source_File_Entry f = 1; f <= Source_Files.size(); f++) Debug_Source_File(f);
}

}  // namespace Files_Map
