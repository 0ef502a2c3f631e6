// Vhdl.Formatters: collecting the source tokens behind the printers, re-indentation,
// vertical alignment and output.

#include "vhdl/vhdl_formatters.h"

#include <cstdio>
#include <vector>

#include "common/console_io.h"
#include "common/files_map.h"
#include "common/flags.h"
#include "vhdl/vhdl_prints.h"
#include "vhdl/vhdl_scanner.h"

namespace Vhdl::Formatters {

using namespace Vhdl::Tokens;
using Nodes::Iir;

namespace {

// Layout marks stored in cells beside the tokens.
enum Mark : int {
  // Every mark value must stay above every token kind stored in a cell, because Reprint skips any
  // kind at or above Mark_Open_Block and Realign never shifts such a kind.
  Mark_Open_Block = 229,
  Mark_Close_Block = 230,
  Mark_Level = 231,
  Mark_Box = 232,
  Mark_Align = 233,
};

// For marks, Col is the block depth (Open_Block, Close_Block, Level), the alignment slot (Align)
// or 0 (Box). Len and Pos are filled only for literal kinds and stay 0 otherwise.
struct Cell {
  int Kind;            // token kind or mark
  int Col;             // 1-based column (or the mark's number)
  std::int32_t Len;    // literals: length of the text
  std::int32_t Pos;    // literals: source position
};

// The test relies on the token enumeration placing every kind whose text is copied from the source
// (comment text through Tok_Integer_Letter) in one contiguous range.
bool Is_Literal(int k) { return k >= Tok_Block_Comment_Text && k <= Tok_Integer_Letter; }

class Format_Ctxt : public Prints::Disp_Ctxt {
 public:
  Format_Ctxt(Types::Source_File_Entry sfe, std::int32_t first, std::int32_t last)
      : first_line_(first), last_line_(last), sfe_(sfe) {
    enabled_ = first == 1;
    cells_.reserve(1024);
    if (enabled_) Append(Mark_Box, 0);
  }

  // hnum_ counts nested line boxes. Only the outermost Open_Line resets first_token_, and only the
  // outermost Close_Line emits the box mark that ends continuation indenting.
  void Open_Line() override {
    if (hnum_++ == 0) first_token_ = true;
  }
  void Close_Line() override {
    if (enabled_ && hnum_ == 1) Append(Mark_Box, 0);
    hnum_--;
  }
  // The mark carries the new depth, which Reindent turns into the indent column 2*depth+1; depth 2
  // gives column 5.
  void Open_Block() override {
    if (hnum_ != 0) HDL_INTERNAL_ERROR("format: block inside a line");
    vnum_++;
    if (enabled_) Append(Mark_Open_Block, vnum_);
  }
  // Trivia is consumed before the depth drops, so comments and newlines just before the block's
  // end are recorded inside it. The mark then carries the outer depth.
  void Close_Block() override {
    Skip_Trivia();
    vnum_--;
    if (enabled_) Append(Mark_Close_Block, vnum_);
  }
  void Align_Point(int p) override {
    if (enabled_) Append(Mark_Align, p);
  }
  // The column is the scanner's offset made 1-based. The source token is checked against the
  // printed one and then scanned past, which keeps the printer and the scanner in step.
  void Put_Token(Token_Type tok) override {
    Skip_Trivia();
    if (enabled_) Append(tok, Scanner::Get_Token_Offset() + 1);
    first_token_ = false;
    Check_Token(tok);
    Scanner::Scan();
  }
  // A bit string may be preceded in the source by a separate length token (Tok_Integer_Letter),
  // which gets its own cell. Put_Literal_Char ignores characters because the text is later copied
  // from the source through Pos and Len.
  void Open_Literal(Token_Type tok) override {
    if (in_lit_) HDL_INTERNAL_ERROR("format: nested literal");
    in_lit_ = true;
    Skip_Trivia();
    if (tok == Tok_Bit_String && Scanner::Current_Token == Tok_Integer_Letter) {
      Record_Literal(Tok_Integer_Letter);
      Scanner::Scan();
    }
    Record_Literal(tok);
    first_token_ = false;
    Check_Token(tok);
    Scanner::Scan();
  }
  void Put_Literal_Char(char) override {}
  void Close_Literal() override { in_lit_ = false; }

  // Comments and newlines after the last token of the tree.
  void Finish() {
    // After the tree is printed, only newlines and comments are recorded; any other trailing token
    // is scanned past.
    while (Scanner::Current_Token != Tok_Eof) {
      if (Scanner::Current_Token == Tok_Newline) {
        Handle_Newline();
        Scanner::Scan();
      } else if (Scanner::Current_Token == Tok_Line_Comment) {
        if (enabled_) Record_Literal(Tok_Line_Comment);
        Scanner::Scan();
      } else if (Scanner::Current_Token == Tok_Block_Comment_Start) {
        Block_Comment();
      } else {
        Scanner::Scan();
      }
    }
    // The Eof cell is appended even when recording is off, because Reindent, Realign and Reprint
    // each stop on it.
    Append(Tok_Eof, 0);
  }

  std::vector<Cell>& Cells() { return cells_; }

 private:
  void Append(int kind, int col) { cells_.push_back({kind, col, 0, 0}); }
  void Record_Literal(Token_Type kind) {
    if (!enabled_) return;
    cells_.push_back({kind, Scanner::Get_Token_Offset() + 1, Scanner::Get_Token_Width(), Scanner::Get_Token_Position()});
  }
  void Handle_Newline() {
    lineno_++;
    if (enabled_) {
      Append(Tok_Newline, 0);
      if (lineno_ > last_line_) enabled_ = false;
    } else if (lineno_ == first_line_) {
      enabled_ = true;
      Append(Mark_Level, vnum_);
      if (first_token_) Append(Mark_Box, 0);
    }
  }
  // Newlines inside a block comment still go through Handle_Newline, so line counting and the
  // enable window stay right. Any token other than text, newline or end closes the comment loop
  // after one scan.
  void Block_Comment() {
    if (enabled_) Append(Tok_Block_Comment_Start, Scanner::Get_Token_Offset() + 1);
    for (;;) {
      Scanner::Scan_Block_Comment();
      const Token_Type t = Scanner::Current_Token;
      if (t == Tok_Newline) {
        Handle_Newline();
      } else if (t == Tok_Block_Comment_Text) {
        Record_Literal(Tok_Block_Comment_Text);
      } else if (t == Tok_Block_Comment_End) {
        if (enabled_) Append(Tok_Block_Comment_End, Scanner::Get_Token_Offset() + 1);
        Scanner::Scan();
        return;
      } else {
        Scanner::Scan();
        return;
      }
    }
  }
  // Records every newline and comment that sits between two printed tokens. Reaching Eof means the
  // printers expect more tokens than the source holds.
  void Skip_Trivia() {
    for (;;) {
      switch (Scanner::Current_Token) {
        case Tok_Newline:
          Handle_Newline();
          Scanner::Scan();
          break;
        case Tok_Block_Comment_Start:
          Block_Comment();
          break;
        case Tok_Line_Comment:
          Record_Literal(Tok_Line_Comment);
          Scanner::Scan();
          break;
        case Tok_Eof:
          HDL_INTERNAL_ERROR("format: the tree has more tokens than the file");
        default:
          return;
      }
    }
  }
  // An identifier printed where the source has the reserved words range or subtype is accepted.
  // Any other mismatch prints both token images and raises an internal error.
  void Check_Token(Token_Type tok) {
    const Token_Type src = Scanner::Current_Token;
    if (src == tok) return;
    if (tok == Tok_Identifier && (src == Tok_Range || src == Tok_Subtype)) return;
    Console_IO::Put_Err("error: token mismatch. ");
    Console_IO::Put_Err("  need to print: " + Image(tok) + ", but read " + Image(src) + " from file.");
    Console_IO::New_Line_Err();
    HDL_INTERNAL_ERROR("format: token mismatch");
  }

  std::int32_t first_line_, last_line_;
  std::int32_t lineno_ = 1;
  bool enabled_;
  bool in_lit_ = false;
  int vnum_ = 0;
  int hnum_ = 0;
  bool first_token_ = true;
  Types::Source_File_Entry sfe_;
  std::vector<Cell> cells_;
};

int Text_Length(const Cell& c) {
  if (Is_Literal(c.Kind)) return c.Len;
  return static_cast<int>(Image(static_cast<Token_Type>(c.Kind)).size());
}

// The first token of each line goes to the indent column, plus 2 when it continues an unfinished
// line box. The same shift then moves the rest of that line's tokens, unless respace places each
// one after the previous token with one space where Need_Space asks for it. For example, at depth
// 1 with a fresh box, a token at source column 9 moves to column 3 (shift -6), and the next token
// at column 15 moves to 9. Block comment text and end cells keep their source columns.
void Reindent(std::vector<Cell>& cells, bool respace) {
  int indent = 1;
  bool cont = true;
  int out_col = 1;
  int shift = 0;
  Token_Type prev = Tok_Newline;
  for (Cell& c : cells) {
    switch (c.Kind) {
      case Mark_Open_Block:
      case Mark_Close_Block:
        indent = 2 * c.Col + 1;
        cont = false;
        continue;
      case Mark_Level:
        indent = 2 * c.Col + 1;
        continue;
      case Mark_Box:
        cont = false;
        continue;
      case Mark_Align:
        continue;
      case Tok_Newline:
        out_col = 1;
        prev = Tok_Newline;
        continue;
      case Tok_Eof:
        return;
      case Tok_Invalid:
        HDL_INTERNAL_ERROR("format: invalid cell");
      default:
        break;
    }
    const Token_Type tok = static_cast<Token_Type>(c.Kind);
    if (tok != Tok_Block_Comment_Text && tok != Tok_Block_Comment_End) {
      int col;
      if (out_col == 1) {
        col = indent + (cont ? 2 : 0);
        shift = col - c.Col;
      } else if (!respace) {
        col = c.Col + shift;
      } else {
        col = out_col + (Prints::Need_Space(tok, prev) ? 1 : 0);
      }
      // With no respace, out_col serves only to tell the first token of a line from later ones.
      if (col < 1) col = 1;
      c.Col = col;
      if (tok != Tok_Block_Comment_Start && tok != Tok_Line_Comment) cont = true;
    }
    out_col = respace ? c.Col + Text_Length(c) : out_col + 1;
    prev = tok;
  }
}

// Aligns the alignment points of the block starting at cell I; returns the index after it.
std::size_t Realign(std::vector<Cell>& cells, std::size_t i) {
  // First pass: width[s] becomes the widest distance, over every line of this block, from the
  // previous alignment point (or column 0) to slot s's point. Nested blocks are realigned first by
  // recursion and then skipped.
  int width[3] = {0, 0, 0};
  const std::size_t start = i;
  {
    bool seen[3] = {false, false, false};
    int prev_col = 0;
    std::size_t k = i;
    while (k < cells.size()) {
      Cell& c = cells[k];
      if (c.Kind == Mark_Open_Block) {
        k = Realign(cells, k + 1);
        continue;
      }
      if (c.Kind == Mark_Close_Block || c.Kind == Tok_Eof) break;
      if (c.Kind == Tok_Newline) {
        seen[0] = seen[1] = seen[2] = false;
        prev_col = 0;
      } else if (c.Kind == Mark_Align && c.Col >= 0 && c.Col < 3 && !seen[c.Col] && k + 1 < cells.size()) {
        const int col = cells[k + 1].Col;
        seen[c.Col] = true;
        if (col - prev_col > width[c.Col]) width[c.Col] = col - prev_col;
        prev_col = col;
      }
      k++;
    }
  }
  // Second pass: on each line at this block's own depth, every alignment point moves the tokens
  // that follow it, up to the newline, to the running total of the widths. For example, slot 0 at
  // column 5 on one line and 7 on another gives width 7, so the first line's tokens shift by 2.
  int depth = 0, shift = 0, target = 0;
  bool seen[3] = {false, false, false};
  for (std::size_t k = start; k < cells.size(); k++) {
    Cell& c = cells[k];
    if (c.Kind == Tok_Eof) return k;
    if (c.Kind == Mark_Open_Block) {
      depth++;
      continue;
    }
    if (c.Kind == Mark_Close_Block) {
      if (depth == 0) return k + 1;
      depth--;
      continue;
    }
    if (depth != 0) continue;
    if (c.Kind == Tok_Newline) {
      shift = 0;
      target = 0;
      seen[0] = seen[1] = seen[2] = false;
      continue;
    }
    if (c.Kind == Mark_Align) {
      if (c.Col >= 0 && c.Col < 3 && width[c.Col] != 0 && !seen[c.Col] && k + 1 < cells.size()) {
        seen[c.Col] = true;
        target += width[c.Col];
        shift = target - cells[k + 1].Col;
      }
      continue;
    }
    // Comment cells shift with the tokens around them; mark cells keep their numbers.
    if (c.Kind < Mark_Open_Block && c.Kind != Tok_Newline) c.Col += shift;
  }
  return cells.size();
}

// Pads with spaces up to each cell's column. A cell whose column is already passed is written
// right after the previous text. Literal cells are copied from the source at Pos; the others are
// printed from their token image.
template <typename Put>
void Reprint(const std::vector<Cell>& cells, const char* src, Put put) {
  int col = 1;
  for (std::size_t k = 0; k < cells.size(); k++) {
    const Cell& c = cells[k];
    if (c.Kind >= Mark_Open_Block) continue;
    if (c.Kind == Tok_Eof) return;
    if (c.Kind == Tok_Newline) {
      put('\n');
      col = 1;
      continue;
    }
    if (c.Kind == Tok_Invalid) continue;
    while (col < c.Col) {
      put(' ');
      col++;
    }
    if (Is_Literal(c.Kind)) {
      for (std::int32_t i = 0; i < c.Len; i++) put(src[c.Pos + i]);
      col += c.Len;
    } else {
      const std::string img = Image(static_cast<Token_Type>(c.Kind));
      for (char ch : img) put(ch);
      col += static_cast<int>(img.size());
    }
  }
}

// The scanner is made to return comments and newlines as tokens, and the first token is scanned
// before printing starts. Both flags and the open file are restored on normal and on exceptional
// exit.
std::vector<Cell> Collect(Iir design_file, std::int32_t first, std::int32_t last) {
  Types::Source_File_Entry sfe;
  Types::Source_Ptr pos;
  Files_Map::Location_To_File_Pos(Nodes::Get_Location(design_file), sfe, pos);
  const bool save_comment = Flags::Flag_Comment, save_newline = Flags::Flag_Newline;
  Flags::Flag_Comment = true;
  Flags::Flag_Newline = true;
  Scanner::Set_File(sfe);
  Scanner::Scan();
  Format_Ctxt ctxt(sfe, first, last);
  try {
    Prints::Disp_Vhdl(ctxt, design_file);
    ctxt.Finish();
  } catch (...) {
    Scanner::Close_File();
    Flags::Flag_Comment = save_comment;
    Flags::Flag_Newline = save_newline;
    throw;
  }
  Scanner::Close_File();
  Flags::Flag_Comment = save_comment;
  Flags::Flag_Newline = save_newline;
  return std::move(ctxt.Cells());
}

// This is the source buffer that literal cells index through Pos.
const char* Source_Of(Iir design_file) {
  return Files_Map::Get_File_Source(Files_Map::Location_To_File(Nodes::Get_Location(design_file)));
}

}  // namespace

// Format_None keeps source columns, Format_Indent re-indents while keeping each line's inner
// spacing, and Format_Space also re-spaces. The text is built in full and then written to standard
// output with a single fwrite.
void Format(Iir design_file, Format_Level level, bool realign, std::int32_t first_line, std::int32_t last_line) {
  std::vector<Cell> cells = Collect(design_file, first_line, last_line);
  if (level != Format_None) Reindent(cells, level == Format_Space);
  if (realign) Realign(cells, 0);
  std::string out;
  Reprint(cells, Source_Of(design_file), [&out](char c) { out += c; });
  std::fwrite(out.data(), 1, out.size(), stdout);
}

// Always re-indents without re-spacing and always realigns. The text is appended to OUT, so
// anything already in OUT is kept.
void Indent_String(Iir design_file, std::int32_t first_line, std::int32_t last_line, std::string& out) {
  std::vector<Cell> cells = Collect(design_file, first_line, last_line);
  Reindent(cells, false);
  Realign(cells, 0);
  Reprint(cells, Source_Of(design_file), [&out](char c) { out += c; });
}

}  // namespace Vhdl::Formatters
