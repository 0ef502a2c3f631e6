#include "vhdl/vhdl_scanner.h"

#include "common/file_comments.h"
#include "common/files_map.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/std_names.h"
#include "vhdl/vhdl_chars.h"
#include "vhdl/vhdl_scanner_internal.h"

namespace Vhdl::Scanner {

using namespace Tokens;
using namespace Detail;
using Errorout::Make_Earg_Char;
using Errorout::Make_Earg_Id;

// Only Scan and the functions it calls change this, apart from Set_File, Reset,
// Set_Current_Position and Invalidate_Current_Token. Scan copies it into Ctx.Prev_Token before
// overwriting it, unless it is Tok_Invalid.
Token_Type Current_Token = Tok_Invalid;
bool Scan_In_Psl = false;
bool In_Psl_Comment = false;

namespace Detail {
// The whole scanner state: the buffer, cursor, line start and number, token start, previous token,
// and the value of the last token. Set_File and Reset replace it with a default-constructed copy.
Scan_Context Ctx;

// The column is pos minus the start of the current line, so it is only meaningful for a pos on the
// line being scanned. For example, with Line_Pos 100 and pos 107, the offset is 7.
Errorout::Source_Coord_Type Coord_At(Source_Ptr pos) {
  return {Ctx.Source_File, Ctx.Line_Pos, Ctx.Line_Number, pos - Ctx.Line_Pos};
}

void Error_At_Pos(Source_Ptr pos, std::string_view msg, const Errorout::Earg_Arr& args) {
  Errorout::Report_Message(Errorout::Msgid_Error, Errorout::Scan, Coord_At(pos), msg, args);
}

// Stops on the line end itself without consuming it, so the main loop still counts the line
// through Scan_Newline.
void Skip_Until_Eol() {
  while (!Is_Eol(Cur()) && !At_Eof()) Ctx.Pos++;
}
}  // namespace Detail

namespace {

// Set when a line comment was handed to File_Comments during the current Scan call. At the
// following newline it tells File_Comments where that line began. Each Scan call clears it.
bool Comment_Recorded = false;

bool V08() { return Flags::Vhdl_Std >= Flags::Vhdl_08; }
bool V87() { return Flags::Vhdl_Std == Flags::Vhdl_87; }

// Moves past one line end (CR, LF, CR LF or LF CR) and records the new line start. A line
// longer than the bound is reported once, at its end.
void Check_Line_Length() {
  // The bound is strict. A line of exactly 1 << 20 characters passes, and one character more is
  // reported.
  if (Ctx.Pos - Ctx.Line_Pos > Max_Line_Length)
    Error_At_Pos(Ctx.Pos, "line is too long (more than 1048576 characters)");
}

// Stepping over a two-character pair as one end keeps the line count right for files with CR LF
// ends, since each pair yields a single Line_Number increment. The new line start is registered
// with Files_Map so later locations map back to lines.
void Scan_Newline() {
  Check_Line_Length();
  char c = Cur();
  Ctx.Pos++;
  if ((c == '\r' && Cur() == '\n') || (c == '\n' && Cur() == '\r')) Ctx.Pos++;
  Ctx.Pos = Files_Map::Skip_Gap(Ctx.Source_File, Ctx.Pos);
  Ctx.Line_Number++;
  Ctx.Line_Pos = Ctx.Pos;
  Files_Map::File_Add_Line_Number(Ctx.Source_File, Ctx.Line_Number, Ctx.Pos);
}

// Only space and tab. Vertical tab and form feed are skipped inside Scan's switch instead.
void Skip_Blanks() {
  while (Cur() == ' ' || Cur() == '\t') Ctx.Pos++;
}

// One word of a comment, for pragmas: letters and underscores, at most 19, followed by a
// blank or a line end; the null name when not a known word.
Name_Id Scan_Comment_Identifier() {
  Skip_Blanks();
  // Nineteen letters plus room to spare. The length test below returns the null name before a
  // twentieth character could be written.
  char buf[20];
  int len = 0;
  char c = Cur();
  // A comment whose first non-blank character is not a letter, such as "-- 1 item", gives the null
  // name at once and consumes nothing.
  if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return Types::Null_Identifier;
  for (;;) {
    c = Cur();
    // Adding 32 folds an ASCII upper-case letter to lower case, so "Translate_Off" is looked up as
    // "translate_off".
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 32);
    else if (!((c >= 'a' && c <= 'z') || c == '_'))
      break;
    if (len == 19) return Types::Null_Identifier;
    buf[len++] = c;
    Ctx.Pos++;
  }
  c = Cur();
  // The word must end at a blank or a line end. "translate_off;" fails here because of the
  // semicolon.
  if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 11 || c == 12 || c == 4))
    return Types::Null_Identifier;
  // The lookup does not add the word to the name table; words the table does not hold give the
  // null name.
  return Name_Table::Get_Identifier_No_Create(std::string_view(buf, len));
}

bool At_Line_End() {
  char c = Cur();
  return c == '\n' || c == '\r' || c == 11 || c == 12 || c == 4;
}

void Check_End_Of_Directive(Name_Id word) {
  Skip_Blanks();
  if (!At_Line_End()) {
    Warning_Msg_Scan(Errorout::Warnid_Pragma, "garbage ignored after '%i'", {Make_Earg_Id(word)});
    Skip_Until_Eol();
  }
}

void Scan_Translate_Off() {
  // A second translate_off seen inside the region only warns. This also covers the case where the
  // inner Scan loop below reaches this function again.
  if (Ctx.In_Translate_Off) {
    Warning_Msg_Scan(Errorout::Warnid_Pragma, "nested 'translate_off' ignored");
    return;
  }
  Check_End_Of_Directive(Std_Names::Name_Translate_Off);
  Ctx.In_Translate_Off = true;
  // The region is consumed here: its tokens are scanned (lexical errors still count) and
  // dropped, up to the comment holding translate_on.
  const bool save_comment = Flags::Flag_Comment;
  // Each inner Scan may pass through Scan_Comment_Keyword. A translate_on comment clears
  // In_Translate_Off and sets Flag_Comment, so that inner Scan returns Tok_Line_Comment and the
  // loop sees the region closed.
  for (;;) {
    Scan();
    if (!Ctx.In_Translate_Off) {
      // The only way out with the flag cleared is through Scan_Translate_On, whose comment is
      // returned as a line comment. Any other token here breaks that rule.
      if (Current_Token != Tok_Line_Comment) HDL_INTERNAL_ERROR("scan_translate_off");
      // Restores the caller's setting, which Scan_Translate_On forced to true.
      Flags::Flag_Comment = save_comment;
      break;
    }
    // Reaching the end of the file closes the region with a warning, so the parser still gets
    // Tok_Eof.
    if (Current_Token == Tok_Eof) {
      Warning_Msg_Scan(Errorout::Warnid_Pragma, "unterminated 'translate_off'");
      Ctx.In_Translate_Off = false;
      Flags::Flag_Comment = save_comment;
      break;
    }
  }
}

void Scan_Translate_On() {
  // Forcing Flag_Comment makes the comment that carries translate_on come back as a token. That
  // token is what ends the loop in Scan_Translate_Off.
  if (Ctx.In_Translate_Off) {
    Check_End_Of_Directive(Std_Names::Name_Translate_On);
    Ctx.In_Translate_Off = false;
    Flags::Flag_Comment = true;
  } else {
    Warning_Msg_Scan(Errorout::Warnid_Pragma, "'translate_on' without coresponding 'translate_off'");
  }
}

// A line comment whose first word is a keyword. Returns true when the rest of the line is
// PSL text to scan as tokens.
bool Scan_Comment_Keyword() {
  using namespace Std_Names;
  Name_Id id = Scan_Comment_Identifier();
  // "-- psl" switches PSL scanning on for the rest of the line. The true result makes Scan keep
  // scanning the line as tokens instead of skipping it as a comment.
  if (id == Name_Psl && Flags::Flag_Psl_Comment) {
    Scan_In_Psl = true;
    In_Psl_Comment = true;
    return true;
  }
  if ((id == Name_Pragma || id == Name_Synthesis || id == Name_Synopsys) && Flags::Flag_Pragma_Comment) {
    Name_Id w = Scan_Comment_Identifier();
    if (w == Name_Translate_Off || w == Name_Synthesis_Off) {
      Scan_Translate_Off();
    } else if (w == Name_Translate_On || w == Name_Synthesis_On) {
      Scan_Translate_On();
    } else if (w == Name_Translate) {
      Name_Id w3 = Scan_Comment_Identifier();
      if (w3 == Name_Off)
        Scan_Translate_Off();
      else if (w3 == Name_On)
        Scan_Translate_On();
      else
        Warning_Msg_Scan(Errorout::Warnid_Pragma, "pragma translate must be followed by 'on' or 'off'");
    } else if (w == Name_Label || w == Name_Label_Applies_To || w == Name_Return_Port_Name ||
               w == Name_Map_To_Operator || w == Name_Type_Function || w == Name_Built_In) {
      // Known to other tools; nothing to do here.
    } else {
      Warning_Msg_Scan(Errorout::Warnid_Pragma, "incomplete or unknown pragma directive ignored");
    }
  }
  return false;
}

// Skips the text of a line comment up to the line end (not consumed).
void Skip_Comment_Text() {
  // The check for invalid characters in comment text applies only to standards up to VHDL 2000,
  // and not when multibyte comments or relaxed rules are enabled. Each bad character is reported,
  // and skipping continues.
  const bool check = Flags::Vhdl_Std <= Flags::Vhdl_00 && !Flags::Mb_Comment && !Flags::Flag_Relaxed_Rules;
  for (;;) {
    char c = Cur();
    if (c == 4 || c == '\n' || c == '\r' || c == 11 || c == 12) break;
    if (check && Chars::Get_Char_Class(c) == Chars::Invalid)
      Error_Msg_Scan("invalid character, even in a comment (turn off with -C)");
    Ctx.Pos++;
  }
}

bool Is_Letter(char c) {
  auto k = Chars::Get_Char_Class(c);
  return k == Chars::Lower_Case_Letter || k == Chars::Upper_Case_Letter;
}

// Forward declaration: a keyword's value can be a parenthesised list, and the list is made of
// keywords, so the two functions recurse.
bool Scan_Protect_Keyword_List();

// Parses keyword [= value]. The value is a string, a number, an identifier or a parenthesised
// keyword list. For example, "a = (b = 1, c)" reads a, then "=", then the list. Inside the list, b
// takes the value 1 and c has no value.
bool Scan_Protect_Keyword() {
  if (!Is_Letter(Cur())) {
    Error_Msg_Scan("identifier expected in protect directive");
    return false;
  }
  // The token start is set before scanning so the error below points at the start of the keyword.
  Ctx.Token_Pos = Ctx.Pos;
  Scan_Identifier(false);
  if (Current_Token != Tok_Identifier) {
    Error_Msg_Scan(Coord_At(Ctx.Token_Pos), "keyword must be an identifier");
    return false;
  }
  Skip_Blanks();
  // A keyword with no "=" is complete on its own.
  if (Cur() != '=') return true;
  Ctx.Pos++;
  Skip_Blanks();
  char c = Cur();
  if (c == '"') {
    Scan_String();
  } else if (Chars::Get_Char_Class(c) == Chars::Digit) {
    Scan_Literal();
  } else if (Is_Letter(c)) {
    Scan_Identifier(false);
  } else if (c == '(') {
    Ctx.Pos++;
    Skip_Blanks();
    if (!Scan_Protect_Keyword_List()) return false;
    Skip_Blanks();
    if (Cur() != ')') {
      Error_Msg_Scan("')' expected at end of protect keyword list");
      return false;
    }
    Ctx.Pos++;
  } else {
    Error_Msg_Scan("literal expected in protect tool directive");
    return false;
  }
  return true;
}

// Comma-separated keywords. Blanks around commas are allowed, and the first failing keyword stops
// the list with false.
bool Scan_Protect_Keyword_List() {
  for (;;) {
    if (!Scan_Protect_Keyword()) return false;
    Skip_Blanks();
    if (Cur() != ',') return true;
    Ctx.Pos++;
    Skip_Blanks();
  }
}

// A tool directive, from the back quote. Yields no token.
void Scan_Tool_Directive() {
  // Before VHDL 2008 the back quote has no meaning. The rest of the line is dropped so that one
  // error covers the whole directive.
  if (!V08()) {
    Error_Msg_Scan("character %c can only be used in strings or comments", {Make_Earg_Char('`')});
    Skip_Until_Eol();
    return;
  }
  Ctx.Pos++;
  Skip_Blanks();
  if (Is_Letter(Cur())) {
    Scan_Identifier(false);
    if (Current_Token == Tok_Identifier) {
      Skip_Blanks();
      if (Ctx.Identifier == Std_Names::Name_Protect) {
        // After a good protect list only the line end may follow. The line is skipped in every
        // case anyway, and no token results, because Scan continues after this call.
        if (Scan_Protect_Keyword_List() && !At_Line_End()) Error_Msg_Scan("end of line expected in protect directive");
      } else {
        Error_Msg_Scan("unknown tool directive %i ignored", {Make_Earg_Id(Ctx.Identifier)});
      }
      Skip_Until_Eol();
      return;
    }
  }
  Error_Msg_Scan("tool directive required after '`'");
  Skip_Until_Eol();
}

// A version-control conflict marker: seven equal characters at column 0.
bool Is_Conflict_Marker(char c) {
  // Only matched at column 0 and only after Scan has seen the doubled character. "<<<<<<< x" at a
  // line start is dropped, but "a <<b" in mid-line still gives Tok_Double_Less.
  return Ctx.Pos == Ctx.Line_Pos && At(Ctx.Pos + 1) == c && At(Ctx.Pos + 2) == c && At(Ctx.Pos + 3) == c;
}

// Decides between a character literal and an attribute tick from the previous token and the
// character two ahead.
void Scan_Char_Or_Tick() {
  const Token_Type prev = Ctx.Prev_Token;
  // A quote that is not a character literal. A doubled quote is reported and stands for the
  // character literal blank, so the parser still gets Tok_Character. A single quote becomes
  // Tok_Tick.
  auto empty_quote = [] {
    if (At(Ctx.Pos + 1) == '\'') {
      Error_Msg_Scan("empty quote is not allowed in vhdl");
      Ctx.Pos += 2;
      Ctx.Identifier = Name_Table::Get_Identifier_Char(' ');
      Current_Token = Tok_Character;
    } else {
      Ctx.Pos++;
      Current_Token = Tok_Tick;
    }
  };
  // After an identifier or character literal a quote is always a tick. In "string'('a')" the text
  // "'('" would otherwise be read as the literal '('.
  if (prev == Tok_Identifier || prev == Tok_Character) {
    empty_quote();
    return;
  }
  // Three characters with quotes at both ends form a literal, such as 'x'. Non-graphic characters
  // and 8-bit characters in VHDL 87 are reported but still accepted.
  if (At(Ctx.Pos + 2) == '\'') {
    char c = At(Ctx.Pos + 1);
    auto k = Chars::Get_Char_Class(c);
    if (k == Chars::Invalid || k == Chars::Format_Effector)
      Error_Msg_Scan("a character literal can only be a graphic character");
    else if (V87() && static_cast<unsigned char>(c) > 127)
      Error_Msg_Scan("8 bits characters not allowed in vhdl87");
    Ctx.Identifier = Name_Table::Get_Identifier_Char(c);
    Ctx.Pos += 3;
    Current_Token = Tok_Character;
    return;
  }
  empty_quote();
}

}  // namespace

// Requires a closed scanner and a nonzero file. The old file must have been released with
// Close_File or Reset.
void Set_File(Source_File_Entry file) {
  if (Ctx.Source != nullptr || file == 0) HDL_INTERNAL_ERROR("vhdl.scanner.set_file");
  // A fresh context clears positions, flags such as In_Translate_Off, and the previous token. Line
  // numbering restarts at 1.
  const Scan_Context fresh;
  Ctx = fresh;
  Ctx.Source = Files_Map::Get_File_Source(file);
  Ctx.Source_File = file;
  Ctx.Line_Number = 1;
  Ctx.File_Len = Files_Map::Get_File_Length(file);
  Current_Token = Tok_Invalid;
  Comment_Recorded = false;
}

// Only the buffer pointer is cleared, which is what Set_File checks. Positions stay, so queries
// still answer until the next file.
void Close_File() { Ctx.Source = nullptr; }

// Unlike Set_File, this also clears the PSL modes and needs no file. It is meant for starting over
// in the same process.
void Reset() {
  const Scan_Context fresh;
  Ctx = fresh;
  Current_Token = Tok_Invalid;
  Scan_In_Psl = false;
  In_Psl_Comment = false;
  Comment_Recorded = false;
}

// Each test first checks how many bytes remain, so a short file is never read past its length. A
// byte-order mark is reported but left in place; the caller decides what to do on true.
bool Detect_Encoding_Errors() {
  auto b = [](int i) { return static_cast<unsigned char>(At(Ctx.Pos + i)); };
  if (Ctx.File_Len - Ctx.Pos >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
    Error_Msg_Scan("source encoding must be latin-1 (UTF-8 BOM detected)");
    return true;
  }
  if (Ctx.File_Len - Ctx.Pos >= 2 && b(0) == 0xFE && b(1) == 0xFF) {
    Error_Msg_Scan("source encoding must be latin-1 (UTF-16 BE BOM detected)");
    return true;
  }
  if (Ctx.File_Len - Ctx.Pos >= 2 && b(0) == 0xFF && b(1) == 0xFE) {
    Error_Msg_Scan("source encoding must be latin-1 (UTF-16 LE BOM detected)");
    return true;
  }
  return false;
}

// The line start and line number are recomputed from Files_Map for the new position, so later
// columns and line counts stay right. The current token is dropped because its value belongs to
// the old position.
void Set_Current_Position(Source_Ptr position) {
  if (Ctx.Source == nullptr) HDL_INTERNAL_ERROR("vhdl.scanner.set_current_position");
  Current_Token = Tok_Invalid;
  Ctx.Pos = position;
  Source_File_Entry file;
  Source_Ptr line_pos;
  std::int32_t line, offset;
  Files_Map::Location_To_Coord(Files_Map::File_Pos_To_Location(Ctx.Source_File, position), file, line_pos, line,
                               offset);
  Ctx.Line_Pos = line_pos;
  Ctx.Line_Number = line;
}

// Moving the token into Prev_Token first means the next Scan, which skips Tok_Invalid, keeps it as
// the previous token.
void Invalidate_Current_Token() {
  if (Current_Token != Tok_Invalid) {
    Ctx.Prev_Token = Current_Token;
    Current_Token = Tok_Invalid;
  }
}
void Invalidate_Current_Identifier() { Ctx.Identifier = Types::Null_Identifier; }

Name_Id Current_Identifier() { return Ctx.Identifier; }
String8_Id Current_String_Id() { return Ctx.Str_Id; }
std::int32_t Current_String_Length() { return Ctx.Str_Len; }
char Current_Bit_String_Base() { return Ctx.Bit_Str_Base; }
char Current_Bit_String_Sign() { return Ctx.Bit_Str_Sign; }
std::int64_t Current_Iir_Int64() { return Ctx.Int64; }
double Current_Iir_Fp64() { return Ctx.Fp64; }
Token_Type Prev_Token() { return Ctx.Prev_Token; }

Source_File_Entry Get_Current_Source_File() { return Ctx.Source_File; }
std::int32_t Get_Current_Line() { return Ctx.Line_Number; }
std::int32_t Get_Current_Offset() { return Ctx.Pos - Ctx.Line_Pos; }
Errorout::Source_Coord_Type Get_Current_Coord() { return Coord_At(Ctx.Pos); }
std::int32_t Get_Token_Offset() { return Ctx.Token_Pos - Ctx.Line_Pos; }
Errorout::Source_Coord_Type Get_Token_Coord() { return Coord_At(Ctx.Token_Pos); }
Source_Ptr Get_Token_Position() { return Ctx.Token_Pos; }
Source_Ptr Get_Position() { return Ctx.Pos; }
std::int32_t Get_Token_Width() { return Ctx.Pos - Ctx.Token_Pos; }
Location_Type Get_Token_Location() { return Files_Map::File_Pos_To_Location(Ctx.Source_File, Ctx.Token_Pos); }
// Prev_Pos is where the last Scan started, just after the token before the current one, before any
// blanks were skipped.
Location_Type Get_Position_Location() { return Files_Map::File_Pos_To_Location(Ctx.Source_File, Ctx.Prev_Pos); }
Location_Type Get_Prev_Location() { return Get_Position_Location(); }

void Error_Msg_Scan(std::string_view msg, const Errorout::Earg_Arr& args) { Error_At_Pos(Ctx.Pos, msg, args); }

void Error_Msg_Scan(const Errorout::Source_Coord_Type& loc, std::string_view msg, const Errorout::Earg_Arr& args) {
  Errorout::Report_Message(Errorout::Msgid_Error, Errorout::Scan, loc, msg, args);
}

void Warning_Msg_Scan(Errorout::Msgid_Type id, std::string_view msg, const Errorout::Earg_Arr& args) {
  Errorout::Report_Message(id, Errorout::Scan, Coord_At(Ctx.Pos), msg, args);
}

void Scan_Block_Comment() {
  Ctx.Prev_Pos = Ctx.Pos;
  Ctx.Token_Pos = Ctx.Pos;
  for (;;) {
    char c = Cur();
    // An EOT byte inside the buffer is skipped silently. Only the one at the file length ends the
    // comment, with an error and Tok_Eof.
    if (c == 4) {
      if (Ctx.Pos >= Ctx.File_Len) {
        Error_Msg_Scan(Coord_At(Ctx.Token_Pos), "block comment not terminated at end of file");
        Current_Token = Tok_Eof;
        return;
      }
      Ctx.Pos++;
    } else if (Is_Eol(c)) {
      // Pending text is returned first; the line end is consumed only on the next call, with
      // nothing before it.
      if (Ctx.Token_Pos < Ctx.Pos) {
        Current_Token = Tok_Block_Comment_Text;
        return;
      }
      Scan_Newline();
      Current_Token = Tok_Newline;
      return;
    } else if (c == '*' && At(Ctx.Pos + 1) == '/') {
      if (Ctx.Token_Pos < Ctx.Pos) {
        Current_Token = Tok_Block_Comment_Text;
        return;
      }
      Ctx.Pos += 2;
      Current_Token = Tok_Block_Comment_End;
      return;
    } else if (c == '/' && At(Ctx.Pos + 1) == '*') {
      Warning_Msg_Scan(Errorout::Warnid_Nested_Comment, "'/*' found within a block comment");
      Ctx.Pos += 2;
    } else {
      Ctx.Pos++;
    }
  }
}

void Scan() {
  // The previous token survives calls to Invalidate_Current_Token, because an invalid current
  // token is not copied.
  if (Current_Token != Tok_Invalid) Ctx.Prev_Token = Current_Token;
  Ctx.Prev_Pos = Ctx.Pos;
  Comment_Recorded = false;
  for (;;) {
    Skip_Blanks();
    // The token start is set on each turn of the loop, so skipped comments and newlines never
    // become part of a token's span.
    Ctx.Token_Pos = Ctx.Pos;
    Ctx.Identifier = Types::Null_Identifier;
    const char c = Cur();
    const unsigned char uc = static_cast<unsigned char>(c);
    switch (c) {
      case '\n':
      case '\r':
        // Tells File_Comments where the line holding the recorded comment began, before the
        // newline moves Line_Pos on.
        if (Comment_Recorded) File_Comments::Comment_Newline(Ctx.Line_Pos);
        Scan_Newline();
        if (Flags::Flag_Newline) {
          Current_Token = Tok_Newline;
          return;
        }
        continue;
      case 11:
      case 12:
        Ctx.Pos++;
        continue;
      // EOT marks the end of the buffer. Tok_Eof may be asked for many times, so the last line's
      // length is checked only on the first call.
      case 4:
        if (Ctx.Pos >= Ctx.File_Len) {
          if (!Ctx.Last_Line_Checked) {
            Ctx.Last_Line_Checked = true;
            Check_Line_Length();
          }
          Current_Token = Tok_Eof;
          return;
        }
        Error_Msg_Scan("EOT is not allowed inside the file");
        Ctx.Pos++;
        continue;
      // Both characters start a string literal; Scan_String reads it, including bit strings
      // handled there.
      case '"':
      case '%':
        Scan_String();
        return;
      case '#':
        Error_Msg_Scan("'#' is used for based literals and must be preceded by a base");
        Ctx.Pos++;
        continue;
      case '`':
        Scan_Tool_Directive();
        continue;
      case '\'':
        Scan_Char_Or_Tick();
        return;
      case '-':
        if (At(Ctx.Pos + 1) == '-') {
          Ctx.Pos += 2;
          // While the rest of a comment line is being read as PSL, a further "--" is dropped and
          // scanning continues. PSL text on following comment lines is therefore read as tokens.
          if (In_Psl_Comment) continue;
          if (Flags::Flag_Comment_Keyword && Scan_Comment_Keyword()) continue;
          Skip_Comment_Text();
          if (Flags::Flag_Gather_Comments) {
            // The range is inclusive: from the first '-' to the last character before the line
            // end.
            File_Comments::Add_Comment(Ctx.Token_Pos, Ctx.Pos - 1, Ctx.Line_Pos);
            Comment_Recorded = true;
          }
          if (Flags::Flag_Comment) {
            Current_Token = Tok_Line_Comment;
            return;
          }
          continue;
        }
        if (Scan_In_Psl && At(Ctx.Pos + 1) == '>') {
          Ctx.Pos += 2;
          Current_Token = Tok_Minus_Greater;
        } else {
          Ctx.Pos++;
          Current_Token = Tok_Minus;
        }
        return;
      case '/':
        if (At(Ctx.Pos + 1) == '=') {
          Ctx.Pos += 2;
          Current_Token = Tok_Not_Equal;
          return;
        }
        if (At(Ctx.Pos + 1) == '*') {
          // Before VHDL 2008 the comment is reported but still skipped, so scanning recovers.
          if (!V08()) Error_Msg_Scan("block comment are not allowed before vhdl 2008");
          Ctx.Pos += 2;
          if (Flags::Flag_Comment) {
            Current_Token = Tok_Block_Comment_Start;
            return;
          }
          // With comments not wanted as tokens, the pieces are consumed here. Only the end mark or
          // the end of the file leaves the loop, and Tok_Eof is returned as is.
          for (;;) {
            Scan_Block_Comment();
            if (Current_Token == Tok_Block_Comment_End) break;
            if (Current_Token == Tok_Eof) return;
          }
          continue;
        }
        Ctx.Pos++;
        Current_Token = Tok_Slash;
        return;
      case '(': Ctx.Pos++; Current_Token = Tok_Left_Paren; return;
      case ')': Ctx.Pos++; Current_Token = Tok_Right_Paren; return;
      case ';': Ctx.Pos++; Current_Token = Tok_Semi_Colon; return;
      case ',': Ctx.Pos++; Current_Token = Tok_Comma; return;
      case '+': Ctx.Pos++; Current_Token = Tok_Plus; return;
      case '{': Ctx.Pos++; Current_Token = Tok_Left_Curly; return;
      case '}': Ctx.Pos++; Current_Token = Tok_Right_Curly; return;
      case '*':
        if (At(Ctx.Pos + 1) == '*') {
          Ctx.Pos += 2;
          Current_Token = Tok_Double_Star;
        } else {
          Ctx.Pos++;
          Current_Token = Tok_Star;
        }
        return;
      case ':':
        if (At(Ctx.Pos + 1) == '=') {
          Ctx.Pos += 2;
          Current_Token = Tok_Assign;
        } else {
          Ctx.Pos++;
          Current_Token = Tok_Colon;
        }
        return;
      case '.':
        if (At(Ctx.Pos + 1) == '.') {
          // The ".." form is accepted as the range word to, after an error, so the parse goes on.
          Error_Msg_Scan("'..' is invalid in vhdl, replaced by 'to'");
          Ctx.Pos += 2;
          Current_Token = Tok_To;
        } else {
          Ctx.Pos++;
          Current_Token = Tok_Dot;
        }
        return;
      case '&':
        if (Scan_In_Psl && At(Ctx.Pos + 1) == '&') {
          Ctx.Pos += 2;
          Current_Token = Tok_And_And;
        } else {
          Ctx.Pos++;
          Current_Token = Tok_Ampersand;
        }
        return;
      case '|':
        // The two-character PSL operators are recognised only in PSL mode. Outside it, "||" scans
        // as two Tok_Bar tokens.
        if (Scan_In_Psl) {
          char n = At(Ctx.Pos + 1);
          if (n == '|') {
            Ctx.Pos += 2;
            Current_Token = Tok_Bar_Bar;
            return;
          }
          if (n == '-' && At(Ctx.Pos + 2) == '>') {
            Ctx.Pos += 3;
            Current_Token = Tok_Bar_Arrow;
            return;
          }
          if (n == '=' && At(Ctx.Pos + 2) == '>') {
            Ctx.Pos += 3;
            Current_Token = Tok_Bar_Double_Arrow;
            return;
          }
        }
        Ctx.Pos++;
        Current_Token = Tok_Bar;
        return;
      case '!':
        if (Scan_In_Psl) {
          Ctx.Pos++;
          Current_Token = Tok_Exclam_Mark;
          return;
        }
        // In plain VHDL "!=" is reported and read as "/=". A lone '!' stands for '|', though VHDL
        // 2008 reports it.
        if (At(Ctx.Pos + 1) == '=') {
          Error_Msg_Scan(Coord_At(Ctx.Token_Pos), "Use '/=' for inequality in vhdl");
          Ctx.Pos += 2;
          Current_Token = Tok_Not_Equal;
          return;
        }
        if (V08()) Error_Msg_Scan("'!' not allowed since vhdl 2008(was replacement character for '|')");
        Ctx.Pos++;
        Current_Token = Tok_Bar;
        return;
      case '<':
        // The order of tests matters. "<=" and "<>" are checked before the PSL "<->", and "<<" is
        // checked last because it may be a conflict marker.
        if (At(Ctx.Pos + 1) == '=') {
          Ctx.Pos += 2;
          Current_Token = Tok_Less_Equal;
        } else if (At(Ctx.Pos + 1) == '>') {
          Ctx.Pos += 2;
          Current_Token = Tok_Box;
        } else if (Scan_In_Psl && At(Ctx.Pos + 1) == '-' && At(Ctx.Pos + 2) == '>') {
          Ctx.Pos += 3;
          Current_Token = Tok_Equiv_Arrow;
        } else if (At(Ctx.Pos + 1) == '<') {
          // Breaking out of the switch sends this character to the conflict-marker handling after
          // it.
          if (Is_Conflict_Marker('<')) break;
          Ctx.Pos += 2;
          Current_Token = Tok_Double_Less;
        } else {
          Ctx.Pos++;
          Current_Token = Tok_Less;
        }
        return;
      case '>':
        if (At(Ctx.Pos + 1) == '=') {
          Ctx.Pos += 2;
          Current_Token = Tok_Greater_Equal;
        } else if (At(Ctx.Pos + 1) == '>') {
          if (Is_Conflict_Marker('>')) break;
          Ctx.Pos += 2;
          Current_Token = Tok_Double_Greater;
        } else {
          Ctx.Pos++;
          Current_Token = Tok_Greater;
        }
        return;
      case '=':
        if (At(Ctx.Pos + 1) == '>') {
          Ctx.Pos += 2;
          Current_Token = Tok_Double_Arrow;
        } else if (At(Ctx.Pos + 1) == '=') {
          if (Is_Conflict_Marker('=')) break;
          // "==" is a token only with AMS enabled. Otherwise it is reported and read as "=", and
          // both characters are consumed either way.
          if (Flags::Flag_Ams) {
            Current_Token = Tok_Equal_Equal;
          } else {
            Error_Msg_Scan("'==' is not the vhdl equality, replaced by '='");
            Current_Token = Tok_Equal;
          }
          Ctx.Pos += 2;
        } else {
          Ctx.Pos++;
          Current_Token = Tok_Equal;
        }
        return;
      case '[':
        // A PSL bracket form such as "[*", "[+]", "[->" or "[=" is tried first. In PSL mode
        // anything else is a plain left bracket.
        if (Scan_In_Psl) {
          char n = At(Ctx.Pos + 1);
          if (n == '*') {
            Ctx.Pos += 2;
            Current_Token = Tok_Brack_Star;
            return;
          }
          if (n == '+' && At(Ctx.Pos + 2) == ']') {
            Ctx.Pos += 3;
            Current_Token = Tok_Brack_Plus_Brack;
            return;
          }
          if (n == '-' && At(Ctx.Pos + 2) == '>') {
            Ctx.Pos += 3;
            Current_Token = Tok_Brack_Arrow;
            return;
          }
          if (n == '=') {
            Ctx.Pos += 2;
            Current_Token = Tok_Brack_Equal;
            return;
          }
        } else if (V87()) {
          Error_Msg_Scan("'[' is an invalid character in vhdl87, replaced by '('");
          Ctx.Pos++;
          Current_Token = Tok_Left_Paren;
          return;
        }
        Ctx.Pos++;
        Current_Token = Tok_Left_Bracket;
        return;
      case ']':
        if (V87() && !Scan_In_Psl) {
          Error_Msg_Scan("']' is an invalid character in vhdl87, replaced by ')'");
          Ctx.Pos++;
          Current_Token = Tok_Right_Paren;
          return;
        }
        Ctx.Pos++;
        Current_Token = Tok_Right_Bracket;
        return;
      case '^':
        if (V08()) {
          Current_Token = Tok_Caret;
        } else {
          Error_Msg_Scan("'^' is not a VHDL operator, use 'xor'");
          Current_Token = Tok_Xor;
        }
        Ctx.Pos++;
        return;
      case '~':
        Error_Msg_Scan("'~' is not a VHDL operator, use 'not'");
        Ctx.Pos++;
        Current_Token = Tok_Not;
        return;
      // VHDL 2008 matching operators. Longer forms are tested first, so "?<=" is not read as "?<"
      // followed by "=".
      case '?': {
        if (!V08()) {
          Error_Msg_Scan("character %c can only be used in strings or comments", {Make_Earg_Char(c)});
          Ctx.Pos++;
          continue;
        }
        char n = At(Ctx.Pos + 1);
        char n2 = At(Ctx.Pos + 2);
        if (n == '<' && n2 == '=') {
          Ctx.Pos += 3;
          Current_Token = Tok_Match_Less_Equal;
        } else if (n == '<') {
          Ctx.Pos += 2;
          Current_Token = Tok_Match_Less;
        } else if (n == '>' && n2 == '=') {
          Ctx.Pos += 3;
          Current_Token = Tok_Match_Greater_Equal;
        } else if (n == '>') {
          Ctx.Pos += 2;
          Current_Token = Tok_Match_Greater;
        } else if (n == '?') {
          Ctx.Pos += 2;
          Current_Token = Tok_Condition;
        } else if (n == '=') {
          Ctx.Pos += 2;
          Current_Token = Tok_Match_Equal;
        } else if (n == '/' && n2 == '=') {
          Ctx.Pos += 3;
          Current_Token = Tok_Match_Not_Equal;
        } else {
          Ctx.Pos++;
          Current_Token = Tok_Question_Mark;
        }
        return;
      }
      case '@':
        if (V08() || Scan_In_Psl) {
          Ctx.Pos++;
          Current_Token = Tok_Arobase;
          return;
        }
        Error_Msg_Scan("character %c can only be used in strings or comments", {Make_Earg_Char(c)});
        Ctx.Pos++;
        continue;
      // An identifier starting with an underscore is still scanned as an identifier after the
      // error, so the parser sees one token.
      case '_':
        Error_Msg_Scan("an identifier can't start with '_'");
        Scan_Identifier(Scan_In_Psl);
        return;
      case '\\':
        if (V87()) Error_Msg_Scan("extended identifiers are not allowed in vhdl87");
        Scan_Extended_Identifier();
        return;
      default:
        break;
    }
    // Only the conflict-marker breaks reach here with these characters; every other path for them
    // returns.
    if (c == '<' || c == '>' || c == '=') {
      // Conflict marker (the switch broke out for it).
      Error_Msg_Scan("conflict marker is ignored");
      Skip_Until_Eol();
      continue;
    }
    // After a number, the next character is checked but not consumed. In VHDL 2008, an integer
    // directly followed by a letter becomes Tok_Integer_Letter, and the letters are left for the
    // next token.
    if (c >= '0' && c <= '9') {
      Scan_Literal();
      const char n = Cur();
      const auto k = Chars::Get_Char_Class(n);
      if (k == Chars::Digit) {
        Error_Msg_Scan("space is required between numbers");
      } else if (k == Chars::Lower_Case_Letter || k == Chars::Upper_Case_Letter) {
        if (V08() && Current_Token == Tok_Integer)
          Current_Token = Tok_Integer_Letter;
        else
          Error_Msg_Scan("space is required between number and unit name");
      } else if (n == '\\' && !V87()) {
        Error_Msg_Scan("a separator is required here");
      }
      return;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      Scan_Identifier(Scan_In_Psl);
      // Reserved words are scanned as identifiers first and then checked against the keyword
      // table.
      if (Current_Token == Tok_Identifier) Identify_Reserved_Word();
      return;
    }
    // Latin-1 codes 192 to 255, except the two signs at 215 and 247, are letters and start an
    // identifier.
    if (uc >= 192 && uc != 215 && uc != 247) {
      if (V87()) Error_Msg_Scan("non 7-bit latin-1 letters are not allowed in vhdl87");
      Scan_Identifier(false);
      return;
    }
    // No-break space is treated as a blank.
    if (uc == 160) {
      if (V87()) Error_Msg_Scan("NBSP character not allowed in vhdl87");
      Ctx.Pos++;
      continue;
    }
    // Any other control byte, including codes 127 to 159, is reported and skipped.
    if (uc < 32 || (uc >= 127 && uc < 160)) {
      Error_Msg_Scan("control character that is not CR, LF, FF, HT or VT is not allowed");
      Ctx.Pos++;
      continue;
    }
    // "$", codes 161 .. 191, the multiplication and division signs.
    Error_Msg_Scan("character %c can only be used in strings or comments", {Make_Earg_Char(c)});
    // The bad character is skipped and the loop looks for the next token.
    Ctx.Pos++;
  }
}

}  // namespace Vhdl::Scanner
