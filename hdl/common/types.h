#pragma once
// Basic types of the HDL compiler: the 32-bit handles shared by every table, and the
// exceptions that report broken internal rules (they end the program through the
// internal-error report, never as a diagnostic of the user's design).

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Types {

using Int32 = std::int32_t;
using Uns32 = std::uint32_t;
using Int64 = std::int64_t;
using Uns64 = std::uint64_t;
using Fp64 = double;
using Nat8 = std::uint8_t;

// An interned identifier (index into the names table); 0 is no name.
using Name_Id = std::int32_t;
constexpr Name_Id Null_Identifier = 0;

// Start index of an 8-bit string in the string table; 0 is no string.
using String8_Id = std::uint32_t;
constexpr String8_Id Null_String8 = 0;

// Index of a loaded source file; 0 is none.
using Source_File_Entry = std::uint32_t;
constexpr Source_File_Entry No_Source_File_Entry = 0;

// Byte position in a source buffer.
using Source_Ptr = std::int32_t;
constexpr Source_Ptr Source_Ptr_Org = 0;
constexpr Source_Ptr Source_Ptr_Bad = 0x7fffffff;

// A source location: one per byte of every loaded text; 0 belongs to no file.
using Location_Type = std::uint32_t;
constexpr Location_Type No_Location = 0;

// Time stamps and file checksums are fixed-length strings of the string table.
using Time_Stamp_Id = String8_Id;
constexpr Time_Stamp_Id Null_Time_Stamp = 0;
using File_Checksum_Id = String8_Id;
constexpr File_Checksum_Id No_File_Checksum_Id = 0;

// Handles of PSL trees and automata (owned by the PSL unit).
using PSL_Node = std::int32_t;
using PSL_NFA = std::int32_t;

// A broken internal rule of the compiler. Every internal failure (assertion, range or
// index check, invalid data, exhausted storage) is one of these; the driver's outermost
// handler prints the internal-error report for it and exits with status 2.
class Internal_Error : public std::runtime_error {
 public:
  Internal_Error(const std::string& msg, const char* file = nullptr, int line = 0);
  // Full upper-case name of the exception, as the internal-error report prints it.
  virtual const char* Full_Name() const noexcept { return "TYPES.INTERNAL_ERROR"; }
  const char* File() const noexcept { return file_; }
  int Line() const noexcept { return line_; }

 private:
  const char* file_;
  int line_;
};

// A failed assertion of the program's own rules.
class Assert_Failure : public Internal_Error {
 public:
  using Internal_Error::Internal_Error;
  const char* Full_Name() const noexcept override { return "SYSTEM.ASSERTIONS.ASSERT_FAILURE"; }
};

// A failed range, index, overflow or invalid-data check.
class Constraint_Error : public Internal_Error {
 public:
  using Internal_Error::Internal_Error;
  const char* Full_Name() const noexcept override { return "CONSTRAINT_ERROR"; }
};

// A broken program invariant detected by a consistency pass.
class Program_Error : public Internal_Error {
 public:
  using Internal_Error::Internal_Error;
  const char* Full_Name() const noexcept override { return "PROGRAM_ERROR"; }
};

// Memory exhausted.
class Storage_Error : public Internal_Error {
 public:
  using Internal_Error::Internal_Error;
  const char* Full_Name() const noexcept override { return "STORAGE_ERROR"; }
};

[[noreturn]] void Raise_Internal_Error(const char* msg, const char* file, int line);
[[noreturn]] void Raise_Assert_Failure(const char* msg, const char* file, int line);
[[noreturn]] void Raise_Constraint_Error(const char* msg, const char* file, int line);

}  // namespace Types

// Internal consistency checks. Each names the source file and line of the check.
#define HDL_ASSERT(cond)                                                   \
  do {                                                                     \
    if (!(cond)) ::Types::Raise_Assert_Failure(#cond, __FILE__, __LINE__); \
  } while (0)
#define HDL_ASSERT_MSG(cond, msg)                                          \
  do {                                                                     \
    if (!(cond)) ::Types::Raise_Assert_Failure((msg), __FILE__, __LINE__); \
  } while (0)
#define HDL_CHECK(cond)                                                        \
  do {                                                                         \
    if (!(cond)) ::Types::Raise_Constraint_Error(#cond, __FILE__, __LINE__);   \
  } while (0)
#define HDL_INTERNAL_ERROR(msg) ::Types::Raise_Internal_Error((msg), __FILE__, __LINE__)
