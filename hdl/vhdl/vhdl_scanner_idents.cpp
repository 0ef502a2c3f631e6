// Identifier scanners of Vhdl.Scanner: basic identifiers (with bit-string prefixes and UTF-8
// quotation marks typed for apostrophes), extended identifiers and reserved words.

#include <string>

#include "common/flags.h"
#include "common/name_table.h"
#include "common/std_names.h"
#include "vhdl/vhdl_chars.h"
#include "vhdl/vhdl_scanner_internal.h"

namespace Vhdl::Scanner::Detail {

using namespace Tokens;
using Errorout::Make_Earg_Id;

namespace {

bool V08() { return Flags::Vhdl_Std >= Flags::Vhdl_08; }
bool V87() { return Flags::Vhdl_Std == Flags::Vhdl_87; }

// Collects the name of an identifier. Common identifiers fit the fixed buffer; longer ones
// move to a string.
class Name_Buffer {
 public:
  // Fills the fixed buffer first; the 129th character copies all 128 buffered ones into long_, and
  // later characters go only there, so long_ holds the whole name once len_ passes 128.
  void Push(char c) {
    if (len_ < static_cast<int>(sizeof(buf_))) {
      buf_[len_++] = c;
      return;
    }
    // long_ is empty on the first overflow or after Pop cleared it; otherwise it already holds the
    // buffered prefix.
    if (long_.empty()) long_.assign(buf_, sizeof(buf_));
    long_.push_back(c);
    len_++;
  }
  // Keeps long_ consistent with len_: dropping back to exactly 128 characters clears long_, so a
  // later Push copies the buffer into it again. The caller must not Pop an empty buffer.
  void Pop() {
    if (len_ > static_cast<int>(sizeof(buf_)))
      long_.pop_back();
    else if (len_ == static_cast<int>(sizeof(buf_)) && !long_.empty())
      long_.clear();
    len_--;
  }
  int Len() const { return len_; }
  // Needs at least one character; reads long_ only once the name no longer fits the buffer.
  char Last() const { return len_ > static_cast<int>(sizeof(buf_)) ? long_.back() : buf_[len_ - 1]; }
  std::string_view View() const {
    return len_ > static_cast<int>(sizeof(buf_)) ? std::string_view(long_) : std::string_view(buf_, len_);
  }

 private:
  // Holds the first 128 characters; View and Last read from here while len_ is at most 128.
  char buf_[128];
  int len_ = 0;
  std::string long_;
};

// Used after an extended identifier to detect a name that runs straight into the next word.
bool Is_Letter_Or_Digit(char c) {
  auto k = Chars::Get_Char_Class(c);
  return k == Chars::Lower_Case_Letter || k == Chars::Upper_Case_Letter || k == Chars::Digit;
}

// The UTF-8 right or left single quotation mark read as Latin-1 (E2 80 98/99).
bool Is_Utf8_Quote(Source_Ptr p) {
  // All three bytes must match; the third may be either of the two quotation-mark forms.
  return static_cast<unsigned char>(At(p)) == 0xE2 && static_cast<unsigned char>(At(p + 1)) == 0x80 &&
         (static_cast<unsigned char>(At(p + 2)) == 0x98 || static_cast<unsigned char>(At(p + 2)) == 0x99);
}

// Bit-string prefix: NAME (one or two lower-case letters) right before a string delimiter.
// Returns true when a bit string was scanned.
bool Scan_Bit_String_Prefix(std::string_view name) {
  // Only one- or two-letter names can be prefixes; anything longer stays an identifier.
  if (name.size() > 2) return false;
  // The caller guarantees a non-empty, lower-cased name, so 'B', 'O' and 'X' have already become
  // 'b', 'o' and 'x'.
  const char last = name.back();
  int bits = 0;
  if (last == 'b')
    bits = 1;
  else if (last == 'o')
    bits = 3;
  else if (last == 'x')
    bits = 4;
  char sign = ' ';
  // For example, "x" gives 4 bits and "ub" gives 1 bit with sign 'u'. "sx" is a prefix only in
  // VHDL-2008, and "d" only in 2008 with no sign letter; otherwise false is returned and the name
  // is scanned as an identifier.
  if (bits != 0) {
    if (name.size() == 2) {
      if (!V08() || (name[0] != 's' && name[0] != 'u')) return false;
      sign = name[0];
    }
  } else if (!(last == 'd' && name.size() == 1 && V08())) {
    return false;
  }
  // Cur() is the opening delimiter here. A '%' is still scanned as a delimiter after this error.
  if (Cur() == '%' && V08()) Error_Msg_Scan("'%%' not allowed in vhdl 2008 (was replacement character)");
  // The base letter and sign are stored in Ctx, where the parser can read them with the bit-string
  // token.
  Ctx.Bit_Str_Base = last;
  Ctx.Bit_Str_Sign = sign;
  if (bits != 0)
    Scan_Bit_String(bits);
  else
    Scan_Dec_Bit_String();
  return true;
}

}  // namespace

// Cur() must be on the first character. Letters are folded to lower case, so "Foo" and "FOO" get
// the same Name_Id; digits and underscores are kept as written. allow_psl controls whether a
// trailing '_' is handed back to the caller.
void Scan_Identifier(bool allow_psl) {
  Name_Buffer name;
  for (;;) {
    const char c = Cur();
    const auto k = Chars::Get_Char_Class(c);
    if (k == Chars::Upper_Case_Letter || k == Chars::Lower_Case_Letter) {
      // An 8-bit letter in VHDL-87 is reported but still accepted into the name.
      if (V87() && static_cast<unsigned char>(c) > 127) Error_Msg_Scan("8 bits characters not allowed in vhdl87");
      name.Push(Chars::Lower_Case(c));
    } else if (k == Chars::Digit) {
      name.Push(c);
    } else if (c == '_') {
      // The underscore is still added after the error, so the scan continues past it.
      if (name.Len() > 0 && name.Last() == '_') Error_Msg_Scan("two underscores can't be consecutive");
      name.Push(c);
    } else {
      break;
    }
    Ctx.Pos++;
  }
  // A one-character name is never checked here, so a trailing underscore needs at least one
  // character before it.
  if (name.Len() > 1 && name.Last() == '_') {
    // In PSL, "until_" becomes the name "until" with Pos back on '_', so Identify_Reserved_Word
    // can see the suffix and choose Tok_Until_Un.
    if (allow_psl) {
      name.Pop();
      Ctx.Pos--;
    } else {
      Error_At_Pos(Ctx.Pos - 1, "an identifier cannot finish with '_'");
    }
  }
  const char term = Cur();
  const auto tk = Chars::Get_Char_Class(term);
  if (tk == Chars::Special_Character || tk == Chars::Other_Special_Character) {
    // A name that ends in '_' is never treated as a bit-string prefix; a false result from the
    // prefix scan falls through to an ordinary identifier.
    if ((term == '"' || term == '%') && name.Len() <= 2 && name.Len() > 0 && name.Last() != '_') {
      // The whole bit string has been scanned and its token set, so no identifier is produced.
      if (Scan_Bit_String_Prefix(name.View())) return;
    } else if (term == '\\' && !V87()) {
      // From VHDL-93 on, a backslash here starts an extended identifier, which must be separated
      // from the preceding name.
      Error_Msg_Scan("a separator is required here");
    }
  } else if (tk == Chars::Invalid && static_cast<unsigned char>(term) == 0x80 && name.Len() > 0 &&
             static_cast<unsigned char>(name.Last()) == 0xE2 &&
             (static_cast<unsigned char>(At(Ctx.Pos + 1)) == 0x98 ||
              static_cast<unsigned char>(At(Ctx.Pos + 1)) == 0x99)) {
    // Reached when the E2 byte was taken as a letter and the scan stopped at 80, followed by 98 or
    // 99: a typed quotation mark.
    if (name.Len() > 1) {
      // The identifier stops before the quotation mark, which the next call meets.
      name.Pop();
      Ctx.Pos--;
    } else {
      Error_Msg_Scan("invalid use of UTF8 character for '");
      // Pos was on the 80 byte, so this steps past the third byte of the quotation mark.
      Ctx.Pos += 2;
      // Directly after a name or character literal, the mark is read as an attribute tick.
      if (Ctx.Prev_Token == Tok_Identifier || Ctx.Prev_Token == Tok_Character) {
        Current_Token = Tok_Tick;
        return;
      }
      // A mark, one character and a closing mark, either an ASCII apostrophe or another UTF-8
      // quotation mark, form a character literal.
      if (At(Ctx.Pos + 1) == '\'' || Is_Utf8_Quote(Ctx.Pos + 1)) {
        Ctx.Identifier = Name_Table::Get_Identifier_Char(Cur());
        // Skips the enclosed character plus the closing mark: 1 + 1 for an apostrophe, 1 + 3 for
        // the three-byte mark.
        Ctx.Pos += At(Ctx.Pos + 1) == '\'' ? 2 : 4;
        Current_Token = Tok_Character;
        return;
      }
      Current_Token = Tok_Tick;
      return;
    }
  } else if (tk != Chars::Invalid && tk != Chars::Format_Effector && tk != Chars::Space_Character) {
    // The loop only stops on a character outside the letter, digit and underscore classes, so any
    // other class here means the character table and this scanner disagree.
    HDL_INTERNAL_ERROR("scan_identifier");
  }
  Ctx.Identifier = Name_Table::Get_Identifier(name.View());
  Current_Token = Tok_Identifier;
}

void Scan_Extended_Identifier() {
  std::string name = "\\";
  bool ended_on_error = false;
  for (;;) {
    Ctx.Pos++;
    const char c = Cur();
    // A backslash followed by another backslash is an escaped backslash. Two are pushed and the
    // loop's Pos++ skips the second; a single backslash ends the name.
    if (c == '\\') {
      name.push_back(c);
      Ctx.Pos++;
      if (Cur() == '\\') {
        name.push_back(c);
        continue;
      }
      if (name.size() == 2) Error_Msg_Scan("empty extended identifier is not allowed");
      break;
    }
    const auto k = Chars::Get_Char_Class(c);
    // On each error path, Pos stays on the offending character and the name is still registered as
    // an identifier.
    if (Is_Eol(c)) {
      Error_Msg_Scan("extended identifier not terminated at end of line");
      ended_on_error = true;
      break;
    }
    if (k == Chars::Format_Effector) {
      Error_Msg_Scan("format effector in extended identifier");
      ended_on_error = true;
      break;
    }
    if (k == Chars::Invalid) {
      if (At_Eof())
        Error_Msg_Scan("extended identifier not terminated at end of file");
      else
        Error_Msg_Scan("invalid character in extended identifier");
      ended_on_error = true;
      break;
    }
    name.push_back(c);
  }
  // A size of 1 means the error came before any character followed the opening backslash.
  if (ended_on_error && name.size() == 1) Error_Msg_Scan("empty extended identifier is not allowed");
  // Cur() is the character after the closing backslash.
  if (Is_Letter_Or_Digit(Cur())) Error_Msg_Scan("a separator is required here");
  Ctx.Identifier = Name_Table::Get_Identifier(name);
  Current_Token = Tok_Identifier;
}

void Identify_Reserved_Word() {
  using namespace Std_Names;
  const Name_Id n = Ctx.Identifier;
  const auto warn_word = [n](const char* msg) {
    Warning_Msg_Scan(Errorout::Warnid_Reserved_Word, msg, {Make_Earg_Id(n)});
  };
  // Name ids in this range map to tokens by a fixed offset. The nested bounds below split the
  // range into groups, and each later group is reserved only from the language version named in
  // its warning.
  if (n >= 257 && n <= 384) {
    Current_Token = static_cast<Token_Type>(n - 192);
    // Words in the first group are always reserved. Inside PSL, "until" may take '!' and/or '_'
    // (for example "until!_" gives Tok_Until_Em_Un), and "next" may take '!'.
    if (n <= 337) {
      if (Scan_In_Psl) {
        if (Current_Token == Tok_Until) {
          if (Cur() == '!') {
            if (At(Ctx.Pos + 1) == '_') {
              Ctx.Pos += 2;
              Current_Token = Tok_Until_Em_Un;
            } else {
              Ctx.Pos++;
              Current_Token = Tok_Until_Em;
            }
          } else if (Cur() == '_') {
            Ctx.Pos++;
            Current_Token = Tok_Until_Un;
          }
        } else if (Current_Token == Tok_Next && Cur() == '!') {
          Ctx.Pos++;
          Current_Token = Tok_Next_Em;
        }
      }
      return;
    }
    // In VHDL-87 these words become identifiers, and the two warning lines are reported as one
    // group.
    if (n <= 353) {
      if (V87()) {
        Current_Token = Tok_Identifier;
        if (Errorout::Is_Warning_Enabled(Errorout::Warnid_Reserved_Word)) {
          Errorout::Report_Start_Group();
          warn_word("using %i vhdl93 reserved word as a vhdl87 identifier");
          Warning_Msg_Scan(Errorout::Warnid_Reserved_Word, "(use option --std=93 to compile as vhdl93)");
          Errorout::Report_End_Group();
        }
      }
      return;
    }
    if (n == 354) {
      if (Flags::Vhdl_Std < Flags::Vhdl_00) {
        Current_Token = Tok_Identifier;
        warn_word("using %i vhdl-2000 reserved word as an identifier");
      }
      return;
    }
    if (n <= 369) {
      // Before 2008, the PSL keywords in this group stay keywords only while scanning PSL; every
      // other word in the group becomes an identifier.
      if (!V08()) {
        const bool psl_word = Current_Token == Tok_Assume || Current_Token == Tok_Cover ||
                              Current_Token == Tok_Default || Current_Token == Tok_Property ||
                              Current_Token == Tok_Restrict || Current_Token == Tok_Restrict_Guarantee ||
                              Current_Token == Tok_Sequence || Current_Token == Tok_Inherit ||
                              Current_Token == Tok_Vmode || Current_Token == Tok_Vprop ||
                              Current_Token == Tok_Vunit;
        if (!(Scan_In_Psl && psl_word)) {
          Current_Token = Tok_Identifier;
          warn_word("using %i vhdl-2008 reserved word as an identifier");
        }
      }
      return;
    }
    if (n <= 371) {
      if (Flags::Vhdl_Std < Flags::Vhdl_19) {
        Current_Token = Tok_Identifier;
        warn_word("using %i vhdl-2019 reserved word as an identifier");
      }
      return;
    }
    // Words in the final group are keywords only when AMS is enabled.
    if (!Flags::Flag_Ams) {
      Current_Token = Tok_Identifier;
      warn_word("using %i AMS-VHDL reserved word as an identifier");
    }
    return;
  }
  // Names outside the reserved range become keywords only inside PSL, through the table below.
  if (!Scan_In_Psl) return;
  struct Psl_Word {
    Name_Id Name;
    Token_Type Tok, Em, Un, Em_Un;
  };
  // Each entry gives the plain token and the variants for a '!' suffix, a '_' suffix or '!_'.
  // Tok_Invalid means that suffix is not accepted, so for example "before!_" yields
  // Tok_Before_Em_Un while "always!" leaves '!' for the next token.
  static const Psl_Word words[] = {
      {Name_Always, Tok_Always, Tok_Invalid, Tok_Invalid, Tok_Invalid},
      {Name_Never, Tok_Never, Tok_Invalid, Tok_Invalid, Tok_Invalid},
      {Name_Eventually, Tok_Eventually_Em, Tok_Eventually_Em, Tok_Invalid, Tok_Invalid},
      {Name_Next_A, Tok_Next_A, Tok_Next_A_Em, Tok_Invalid, Tok_Invalid},
      {Name_Next_E, Tok_Next_E, Tok_Next_E_Em, Tok_Invalid, Tok_Invalid},
      {Name_Next_Event, Tok_Next_Event, Tok_Next_Event_Em, Tok_Invalid, Tok_Invalid},
      {Name_Next_Event_A, Tok_Next_Event_A, Tok_Next_Event_A_Em, Tok_Invalid, Tok_Invalid},
      {Name_Next_Event_E, Tok_Next_Event_E, Tok_Next_Event_E_Em, Tok_Invalid, Tok_Invalid},
      {Name_Before, Tok_Before, Tok_Before_Em, Tok_Before_Un, Tok_Before_Em_Un},
      {Name_Abort, Tok_Abort, Tok_Invalid, Tok_Invalid, Tok_Invalid},
      {Name_Async_Abort, Tok_Async_Abort, Tok_Invalid, Tok_Invalid, Tok_Invalid},
      {Name_Sync_Abort, Tok_Sync_Abort, Tok_Invalid, Tok_Invalid, Tok_Invalid},
      {Name_Within, Tok_Within, Tok_Invalid, Tok_Invalid, Tok_Invalid},
      {Name_Clock, Tok_Psl_Clock, Tok_Invalid, Tok_Invalid, Tok_Invalid},
      {Name_Endpoint, Tok_Psl_Endpoint, Tok_Invalid, Tok_Invalid, Tok_Invalid},
      {Name_Const, Tok_Psl_Const, Tok_Invalid, Tok_Invalid, Tok_Invalid},
      {Name_Boolean, Tok_Psl_Boolean, Tok_Invalid, Tok_Invalid, Tok_Invalid},
      {Name_Inf, Tok_Inf, Tok_Invalid, Tok_Invalid, Tok_Invalid},
      {Name_Prev, Tok_Prev, Tok_Invalid, Tok_Invalid, Tok_Invalid},
      {Name_Stable, Tok_Stable, Tok_Invalid, Tok_Invalid, Tok_Invalid},
      {Name_Rose, Tok_Rose, Tok_Invalid, Tok_Invalid, Tok_Invalid},
      {Name_Fell, Tok_Fell, Tok_Invalid, Tok_Invalid, Tok_Invalid},
      {Name_Onehot, Tok_Onehot, Tok_Invalid, Tok_Invalid, Tok_Invalid},
      {Name_Onehot0, Tok_Onehot0, Tok_Invalid, Tok_Invalid, Tok_Invalid},
  };
  for (const Psl_Word& w : words) {
    if (w.Name != n) continue;
    Current_Token = w.Tok;
    if (Cur() == '!' && w.Em != Tok_Invalid) {
      if (At(Ctx.Pos + 1) == '_' && w.Em_Un != Tok_Invalid) {
        Ctx.Pos += 2;
        Current_Token = w.Em_Un;
      } else {
        Ctx.Pos++;
        Current_Token = w.Em;
      }
    } else if (Cur() == '_' && w.Un != Tok_Invalid) {
      Ctx.Pos++;
      Current_Token = w.Un;
    } else if (w.Name == Name_Eventually) {
      Error_Msg_Scan("'!' expected after 'eventually'");
    }
    return;
  }
  // Scan_Identifier left a trailing '_' unconsumed in PSL; it is an error for any name that takes
  // no '_' suffix.
  if (Cur() == '_') Error_Msg_Scan("identifiers cannot finish with '_'");
}

}  // namespace Vhdl::Scanner::Detail
