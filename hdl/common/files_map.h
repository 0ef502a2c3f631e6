#pragma once
// Files_Map: loads source texts into memory and gives every byte of every loaded text a
// 32-bit source location; converts locations back to file, line and column. Also keeps
// the virtual files used as location anchors, instance pseudo files, languages by file
// extension, file checksums (SHA-1) and analysis time stamps.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/types.h"

namespace Files_Map {

using Types::File_Checksum_Id;
using Types::Location_Type;
using Types::Name_Id;
using Types::Source_File_Entry;
using Types::Source_Ptr;
using Types::Time_Stamp_Id;
using Types::No_Location;

enum Language_Type { Language_Unknown, Language_Vhdl, Language_Verilog, Language_Psl };
enum Source_File_Kind { Source_File_File, Source_File_String, Source_File_Instance };

// Tab width for columns (1 .. 120), set by "-ftabstop=".
extern int Tab_Stop;

void Initialize();
void Finalize();

Source_File_Entry Read_Source_File(Name_Id directory, Name_Id name);
Source_File_Entry Read_Source_File_Path(Name_Id directory, Name_Id name);
Source_File_Entry Create_Source_File_Entry(Name_Id directory, Name_Id name, Source_Ptr length);
Source_File_Entry Create_Source_File_From_String(Name_Id name, std::string_view content);
Source_File_Entry Create_Virtual_Source_File(Name_Id name);
Source_File_Entry Create_Instance_Source_File(Source_File_Entry ref, Location_Type loc, std::int32_t inst = 0);

Source_File_Entry Find_Source_File(Name_Id directory, Name_Id name);
void Discard_Source_File(Source_File_Entry file);
void Free_Source_File(Source_File_Entry file);
void Unload_Last_Source_File(Source_File_Entry file);
Source_File_Entry Get_Last_Source_File_Entry();

Source_File_Kind Get_File_Kind(Source_File_Entry file);
Name_Id Get_File_Name(Source_File_Entry file);
Name_Id Get_Directory_Name(Source_File_Entry file);
File_Checksum_Id Get_File_Checksum(Source_File_Entry file);
Source_Ptr Get_File_Length(Source_File_Entry file);
// The buffer (text, then two end-of-text bytes of value 4); nullptr when freed.
const char* Get_File_Source(Source_File_Entry file);
char* Get_File_Buffer(Source_File_Entry file);
void Set_File_Length(Source_File_Entry file, Source_Ptr length);
Source_Ptr Get_Buffer_Length(Source_File_Entry file);
Source_Ptr Get_Content_Length(Source_File_Entry file);
void Set_Gap(Source_File_Entry file, Source_Ptr first, Source_Ptr last);
Source_Ptr Skip_Gap(Source_File_Entry file, Source_Ptr pos);

Location_Type Source_File_To_Location(Source_File_Entry file);
Location_Type File_Pos_To_Location(Source_File_Entry file, Source_Ptr pos);
Source_File_Entry Location_To_File(Location_Type loc);
Source_Ptr Location_File_To_Pos(Location_Type loc, Source_File_Entry file);
void Location_To_File_Pos(Location_Type loc, Source_File_Entry& file, Source_Ptr& pos);
Location_Type Instance_Relocate(Source_File_Entry inst_file, Location_Type loc);
Location_Type Location_Instance_To_Location(Location_Type loc);

void File_Add_Line_Number(Source_File_Entry file, std::int32_t line, Source_Ptr pos);
Source_Ptr File_Line_To_Position(Source_File_Entry file, std::int32_t line);
void File_Pos_To_Coord(Source_File_Entry file, Source_Ptr pos, Source_Ptr& line_pos, std::int32_t& line,
                       std::int32_t& offset);
void Location_To_Coord(Location_Type loc, Source_File_Entry& file, Source_Ptr& line_pos, std::int32_t& line,
                       std::int32_t& offset);
int Coord_To_Col(Source_File_Entry file, Source_Ptr line_pos, std::int32_t offset);
void Coord_To_Position(Source_File_Entry file, Source_Ptr line_pos, std::int32_t offset, Name_Id& name,
                       int& col);
void Location_To_Position(Location_Type loc, Name_Id& name, std::int32_t& line, int& col);
std::int32_t Location_File_To_Line(Location_Type loc, Source_File_Entry file);
std::int32_t Location_File_Line_To_Offset(Location_Type loc, Source_File_Entry file, std::int32_t line);
int Location_File_Line_To_Col(Location_Type loc, Source_File_Entry file, std::int32_t line);
std::string Extract_Expanded_Line(Source_File_Entry file, std::int32_t line);
std::string Image(Location_Type loc, bool filename = true);
// Number of elements of the line table of a file entry.
std::int32_t Get_Nbr_Lines(Source_File_Entry file);

std::string Get_Pathname(Name_Id directory, Name_Id name);
Name_Id Get_Home_Directory();
Language_Type Find_Language(std::string_view filename);

void Debug_Source_File(Source_File_Entry file);
void Debug_Source_Files();

// Time stamps (YYYYMMDDHHMMSS.mmm) and checksums (40 hexadecimal digits) in the string table.
Time_Stamp_Id Get_Os_Time_Stamp();
// A time stamp from explicit parts (year, month, day, seconds since midnight, milliseconds).
Time_Stamp_Id Make_Time_Stamp(int year, int month, int day, int sec, int ms);
bool Is_Eq(Time_Stamp_Id l, Time_Stamp_Id r);
bool Is_Gt(Time_Stamp_Id l, Time_Stamp_Id r);
std::string Get_Time_Stamp_String(Time_Stamp_Id ts);
bool Is_Eq_Checksum(File_Checksum_Id l, File_Checksum_Id r);
std::string Get_File_Checksum_String(File_Checksum_Id c);
// Enters a checksum given as its 40-digit text.
File_Checksum_Id Make_File_Checksum(std::string_view hex);


// Other spellings of the same operations used by the front-end units.
inline Source_File_Entry Create_Empty_Source_File(Name_Id name) { return Create_Virtual_Source_File(name); }
inline void Discard_Last_Source_File(Source_File_Entry file) { Unload_Last_Source_File(file); }
inline Location_Type First_Location_Of_File(Source_File_Entry file) { return Source_File_To_Location(file); }
inline Name_Id Current_Directory_Name() { return Get_Home_Directory(); }
inline File_Checksum_Id File_Checksum_Of(Source_File_Entry file) { return Get_File_Checksum(file); }
inline bool Same_Checksum(File_Checksum_Id a, File_Checksum_Id b) { return Is_Eq_Checksum(a, b); }
inline std::string Checksum_Image(File_Checksum_Id id) { return Get_File_Checksum_String(id); }
inline Time_Stamp_Id Current_Time_Stamp() { return Get_Os_Time_Stamp(); }
inline bool Later_Time_Stamp(Time_Stamp_Id a, Time_Stamp_Id b) { return Is_Gt(a, b); }
inline std::string Time_Stamp_Image(Time_Stamp_Id id) { return Get_Time_Stamp_String(id); }

}  // namespace Files_Map
