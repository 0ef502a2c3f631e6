#pragma once
// File_Comments: records the comments of a source file while it is scanned and attaches
// each one to a tree node (a plain number here), so that printers can write a design back
// with its comments.

#include <cstdint>

#include "common/types.h"

namespace File_Comments {

using Types::Source_File_Entry;
using Types::Source_Ptr;

using Comment_Index = std::int32_t;
constexpr Comment_Index No_Comment_Index = 0;

struct Comments_Range {
  Comment_Index First;
  Comment_Index Last;
};

void Initialize();
void Finalize();

// Scanner side.
void Comment_Init_Scan(Source_File_Entry file);
void Comment_Close_Scan();
void Add_Comment(Source_Ptr start, Source_Ptr last, Source_Ptr line_start);
void Comment_Newline(Source_Ptr line_start);

// Parser side.
Comments_Range Save_Comments();
void Gather_Comments_Block(Comments_Range rng, std::uint32_t n);
void Gather_Comments_Block(std::uint32_t n);
void Gather_Comments_Line(Source_Ptr line_start, std::uint32_t n);
void Gather_Comments_End();
void Sort_Comments_By_Node();

// Printer side.
Comment_Index Find_First_Comment(Source_File_Entry file, std::uint32_t n);
Source_Ptr Get_Comment_Start(Source_File_Entry file, Comment_Index idx);
Source_Ptr Get_Comment_Last(Source_File_Entry file, Comment_Index idx);
Comment_Index Get_Next_Comment(Source_File_Entry file, Comment_Index idx);
// Number of comments recorded for a file (0 when it has no entry).
Comment_Index Get_Nbr_Comments(Source_File_Entry file);


// Other spellings of the same operations used by the parser.
inline void Gather_Comments(std::uint32_t n) { Gather_Comments_Block(n); }
inline void Comment_Gather_End() { Gather_Comments_End(); }

}  // namespace File_Comments
