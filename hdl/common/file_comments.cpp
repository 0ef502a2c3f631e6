/*
 * Records the comments of each scanned file and ties each one to a node number given by the
 * parser, where 0 means not yet attached. During a scan, between Comment_Init_Scan and
 * Comment_Close_Scan, the scanner reports comments and line ends while the parser calls the Gather
 * functions. Ctxt holds the scan state that decides whether a comment belongs to the node before
 * it (on the same line, or up to a blank line) or to the node after it. Once sorted by node, the
 * table answers lookups by binary search.
 */
#include "common/file_comments.h"

#include <utility>
#include <vector>

namespace File_Comments {
namespace {

struct Comment_Record {
  Source_Ptr Start;
  Source_Ptr Last;
  std::uint32_t N;
};

enum Comment_State { State_Before, State_Block, State_Line, State_Line_Cont };

// Comments of file F at Comments_Table[F - 1]; comment I of a file at index I - 1.
std::vector<std::vector<Comment_Record>> Comments_Table;

struct Context {
  Source_File_Entry File = 0;
  Comment_State State = State_Before;
  // 1-based index of the first comment not yet given a node.
  Comment_Index Next = 1;
  Comment_Index Pending_Last = 0;
  std::uint32_t Last_Node = 0;
  Source_Ptr Line_Start = Types::Source_Ptr_Bad;
} Ctxt;

std::vector<Comment_Record>& Cur() {
  HDL_ASSERT_MSG(Ctxt.File != 0, "no file being scanned for comments");
  return Comments_Table[Ctxt.File - 1];
}

Comment_Index Last_Index() { return static_cast<Comment_Index>(Cur().size()); }

void Attach_Pending() {
  std::vector<Comment_Record>& t = Cur();
  for (Comment_Index i = Ctxt.Next; i <= Last_Index(); i++) {
    HDL_ASSERT(t[static_cast<std::size_t>(i - 1)].N == 0);
    t[static_cast<std::size_t>(i - 1)].N = Ctxt.Last_Node;
  }
  Ctxt.Next = Last_Index() + 1;
}

void Assign(Comments_Range rng, std::uint32_t n) {
  std::vector<Comment_Record>& t = Cur();
  // A Last of 0 means nothing was recorded yet, so Next is left as it is.
  if (rng.Last == 0) return;
  for (Comment_Index i = rng.First; i <= rng.Last; i++) t[static_cast<std::size_t>(i - 1)].N = n;
  Ctxt.Next = rng.Last + 1;
}

bool Has_Entry(Source_File_Entry file) { return file >= 1 && file <= Comments_Table.size(); }

}  // namespace

void Initialize() {
  Comments_Table.clear();
  Comments_Table.reserve(8);
  Ctxt = Context{};
}

void Finalize() {
  Comments_Table.clear();
  Comments_Table.shrink_to_fit();
}

void Comment_Init_Scan(Source_File_Entry file) {
  Ctxt = Context{};
  Ctxt.File = file;
  // Grows the table so that slot FILE-1 exists, and empties that slot so a rescan starts afresh.
  if (Comments_Table.size() < file) Comments_Table.resize(file);
  Comments_Table[file - 1].clear();
  Comments_Table[file - 1].reserve(16);
}

void Comment_Close_Scan() { Ctxt.File = 0; }

void Add_Comment(Source_Ptr start, Source_Ptr last, Source_Ptr line_start) {
  std::vector<Comment_Record>& t = Cur();
  std::uint32_t n = 0;
  Comment_Index idx = Last_Index() + 1;
  switch (Ctxt.State) {
    case State_Before:
    case State_Block:
      break;
    case State_Line:
      // A comment on the same line as a node gathered with Gather_Comments_Line belongs to that
      // node, as do comments on the following lines until a blank one.
      if (line_start == Ctxt.Line_Start) {
        n = Ctxt.Last_Node;
        Ctxt.Next = idx + 1;
        Ctxt.State = State_Line_Cont;
      } else {
        Ctxt.State = State_Before;
      }
      break;
    case State_Line_Cont:
      n = Ctxt.Last_Node;
      Ctxt.Next = idx + 1;
      break;
  }
  t.push_back(Comment_Record{start, last, n});
}

void Comment_Newline(Source_Ptr line_start) {
  std::vector<Comment_Record>& t = Cur();
  HDL_ASSERT(!t.empty());
  bool blank = t.back().Last < line_start;
  switch (Ctxt.State) {
    case State_Before:
      if (blank) Ctxt.Pending_Last = Last_Index();
      break;
    case State_Block:
      // After a block node, a blank line gives every comment not yet attached to that node.
      if (blank) Attach_Pending();
      break;
    case State_Line:
      Ctxt.State = State_Before;
      break;
    case State_Line_Cont:
      if (blank) Ctxt.State = State_Block;
      break;
  }
}

Comments_Range Save_Comments() {
  Cur();
  Comment_Index l = Last_Index();
  Comments_Range r{Ctxt.Next, l};
  Ctxt.Next = l + 1;
  Ctxt.State = State_Before;
  Ctxt.Pending_Last = l;
  return r;
}

void Gather_Comments_Block(Comments_Range rng, std::uint32_t n) {
  Assign(rng, n);
  // When RNG was saved earlier, the comments recorded after it up to Pending_Last go to N as well.
  if (Ctxt.Pending_Last != 0) Assign(Comments_Range{rng.Last + 1, Ctxt.Pending_Last}, n);
  Ctxt.State = State_Block;
  Ctxt.Last_Node = n;
}

void Gather_Comments_Block(std::uint32_t n) { Gather_Comments_Block(Save_Comments(), n); }

void Gather_Comments_Line(Source_Ptr line_start, std::uint32_t n) {
  Assign(Save_Comments(), n);
  Ctxt.State = State_Line;
  Ctxt.Last_Node = n;
  Ctxt.Line_Start = line_start;
}

void Gather_Comments_End() {
  switch (Ctxt.State) {
    case State_Before: {
      std::vector<Comment_Record>& t = Cur();
      while (!t.empty() && t.back().N == 0) t.pop_back();
      break;
    }
    case State_Block:
      Attach_Pending();
      break;
    default:
      break;
  }
  Ctxt.State = State_Before;
}

// Orders by node and then by start position, putting unattached comments (N 0) first;
// Find_First_Comment and Get_Next_Comment need this order.
void Sort_Comments_By_Node() {
  std::vector<Comment_Record>& t = Cur();
  auto less = [](const Comment_Record& a, const Comment_Record& b) {
    return a.N < b.N || (a.N == b.N && a.Start < b.Start);
  };
  // Heap sort: the key pair is unique, so stability does not matter.
  std::size_t n = t.size();
  auto sift = [&](std::size_t root, std::size_t end) {
    for (;;) {
      std::size_t child = 2 * root + 1;
      if (child >= end) return;
      if (child + 1 < end && less(t[child], t[child + 1])) child++;
      if (!less(t[root], t[child])) return;
      std::swap(t[root], t[child]);
      root = child;
    }
  };
  // Builds a max-heap, then moves the largest remaining record to the end one step at a time.
  for (std::size_t i = n / 2; i-- > 0;) sift(i, n);
  for (std::size_t end = n; end > 1; end--) {
    std::swap(t[0], t[end - 1]);
    sift(0, end - 1);
  }
}

Comment_Index Find_First_Comment(Source_File_Entry file, std::uint32_t n) {
  if (!Has_Entry(file)) return No_Comment_Index;
  const std::vector<Comment_Record>& t = Comments_Table[file - 1];
  Comment_Index lo = 1, hi = static_cast<Comment_Index>(t.size());
  while (lo <= hi) {
    Comment_Index mid = lo + (hi - lo) / 2;
    std::uint32_t mn = t[static_cast<std::size_t>(mid - 1)].N;
    if (mn == n) {
      while (mid > 1 && t[static_cast<std::size_t>(mid - 2)].N == n) mid--;
      return mid;
    }
    if (mn < n)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return No_Comment_Index;
}

Source_Ptr Get_Comment_Start(Source_File_Entry file, Comment_Index idx) {
  HDL_ASSERT(Has_Entry(file));
  HDL_CHECK(idx >= 1 && idx <= static_cast<Comment_Index>(Comments_Table[file - 1].size()));
  return Comments_Table[file - 1][static_cast<std::size_t>(idx - 1)].Start;
}

Source_Ptr Get_Comment_Last(Source_File_Entry file, Comment_Index idx) {
  HDL_ASSERT(Has_Entry(file));
  HDL_CHECK(idx >= 1 && idx <= static_cast<Comment_Index>(Comments_Table[file - 1].size()));
  return Comments_Table[file - 1][static_cast<std::size_t>(idx - 1)].Last;
}

Comment_Index Get_Next_Comment(Source_File_Entry file, Comment_Index idx) {
  HDL_ASSERT(Has_Entry(file));
  const std::vector<Comment_Record>& t = Comments_Table[file - 1];
  // Only an adjacent comment of the same node counts as next; IDX is 1-based, so t[idx] is the
  // record after it.
  if (idx < static_cast<Comment_Index>(t.size()) &&
      t[static_cast<std::size_t>(idx)].N == t[static_cast<std::size_t>(idx - 1)].N)
    return idx + 1;
  return No_Comment_Index;
}

Comment_Index Get_Nbr_Comments(Source_File_Entry file) {
  return Has_Entry(file) ? static_cast<Comment_Index>(Comments_Table[file - 1].size()) : 0;
}

}  // namespace File_Comments
