#pragma once
// VHDL file objects of the run time: Zrt.Files keeps the table of file objects and
// Zrt.Files_Operations opens, reads, writes and closes them, reporting every outcome as an
// Op_Status. Binary files start with "#ZELK-BINARY-FILE-0.0", a line feed and the
// signature of their element type.

#include <cstdint>
#include <cstdio>

namespace Zrt::Files {

enum Op_Status : std::uint8_t {
  Op_Ok,
  Op_Status_Error,
  Op_Name_Error,
  Op_Mode_Error,
  Op_End_Of_File,
  Op_Ungetc_Error,
  Op_Not_Open,
  Op_Read_Write_File,
  Op_Write_Read_File,
  Op_Bad_Index,
  Op_Bad_Mode,
  Op_Not_Closed,
  Op_Write_Error,
  Op_Read_Error,
  Op_Close_Error,
  Op_Filename_Error,
  Op_Signature_Error
};

using File_Index = std::int32_t;

File_Index Create_File(bool is_text, char kind, const char* signature);
void Destroy_File(File_Index index);
bool Check_File_Index(File_Index index);
std::FILE* Get_File_Stream(File_Index index);
void Set_File_Stream(File_Index index, std::FILE* stream, char kind);
const char* Get_File_Signature(File_Index index);
bool Is_Open(File_Index index);
char Get_Kind(File_Index index);
bool Is_Text_File(File_Index index);
File_Index Last_File_Index();

}  // namespace Zrt::Files

namespace Zrt::Files_Operations {

using Zrt::Files::File_Index;
using Zrt::Files::Op_Status;

using Open_Handler_Type = std::FILE* (*)(const char* name, const char* mode);
// Opens the files of the design (initially fopen); the elaborator installs its own.
extern Open_Handler_Type Open_Handler;

extern const char Binary_Header[23];

File_Index Create_Text_File();
File_Index Create_Binary_File(const char* signature);
Op_Status Text_Destroy(File_Index index);
Op_Status Binary_Destroy(File_Index index);
Op_Status Text_Open(File_Index index, int mode, const char* name);
Op_Status Binary_Open(File_Index index, int mode, const char* name);
Op_Status Text_Close(File_Index index);
Op_Status Binary_Close(File_Index index);
Op_Status Flush(File_Index index);
Op_Status Endfile(File_Index index);
Op_Status Text_Write(File_Index index, const char* data, std::int32_t len);
Op_Status Binary_Write(File_Index index, const void* data, std::int32_t len);
Op_Status Binary_Read(File_Index index, void* buf, std::int32_t len);
Op_Status Untruncated_Text_Read(File_Index index, char* buf, std::int32_t len, std::int32_t& length);
Op_Status Text_Read_Length(File_Index index, char* buf, std::int32_t len, std::int32_t& length);

}  // namespace Zrt::Files_Operations
