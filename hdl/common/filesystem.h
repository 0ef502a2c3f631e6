#pragma once
// Filesystem: the host's files, directories, processes, environment and clock, as the HDL
// compiler uses them. Foreigns: host mathematical functions callable as foreign subprograms.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Filesystem {

struct File_Descriptor {
  std::int32_t Fd = -1;
  bool Error = false;
};

using OS_Time = std::int64_t;

struct Utc_Time {
  int Year;
  int Month;
  int Day;
  int Sec;  // seconds since midnight
  int Ms;
};

char Get_Directory_Separator();
// The current directory, always ending with the separator.
std::string Get_Current_Directory();
bool Is_Absolute_Path(std::string_view path);
bool Is_Regular_File(std::string_view path);
bool Is_Directory(std::string_view path);
bool Is_Executable(std::string_view path);
bool Delete_File(std::string_view path);
bool Rename_File(std::string_view old_path, std::string_view new_path);
OS_Time Get_File_Modification_Time(std::string_view path);
inline bool Is_Newer(OS_Time a, OS_Time b) { return a > b; }
Utc_Time Get_Current_Utc_Time();
// Splits a time given in seconds since the epoch (UTC, with fraction) into the record.
Utc_Time Utc_Time_Of(double seconds_since_epoch);

File_Descriptor Open_Read(std::string_view path);
File_Descriptor Create_File(std::string_view path);
std::int32_t File_Length(const File_Descriptor& f);
void Read(File_Descriptor& f, void* buf, std::int64_t len);
void Write(File_Descriptor& f, const void* buf, std::int64_t len);
void Close(File_Descriptor& f);
inline bool Is_Error(const File_Descriptor& f) { return f.Error; }

// Runs PROGRAM with ARGS (no shell) and returns its exit status.
int Spawn(const std::string& program, const std::vector<std::string>& args);
std::optional<std::string> Getenv(std::string_view name);
std::optional<std::string> Locate_Executable(std::string_view name);

}  // namespace Filesystem

namespace Foreigns {
using Foreign_Address = void*;
// Address of the host function of that exact name, or nullptr.
Foreign_Address Find_Foreign(std::string_view name);
}  // namespace Foreigns

// H := H * 5 + code, modulo 2^32.
std::uint32_t String_Hash(std::string_view s);
