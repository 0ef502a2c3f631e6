// The VHDL scanner: delimiters, comments and line ends, literals, identifiers and reserved
// words by standard, PSL mode, pragmas and tool directives, and the lexical errors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errorout.h"
#include "common/errorout_console.h"
#include "common/files_map.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/options.h"
#include "common/str_table.h"
#include "front_end_fixture.h"
#include "vhdl/vhdl_scanner.h"

namespace {

using namespace Vhdl::Tokens;
namespace Sc = Vhdl::Scanner;

// Result of scanning a whole text. toks and texts run in parallel with one entry per token before
// Eof. errors is the captured stderr, and last_line is the line the scanner reports once it
// reaches Eof.
struct Scanned {
  std::vector<Token_Type> toks;
  std::vector<std::string> texts;  // identifier, literal value or string per token
  std::string errors;
  int last_line = 0;
};

class ScannerTest : public FrontEndTest {
 protected:
  // Makes a fresh file and points the scanner at it. The caller must call Close_File afterwards.
  Types::Source_File_Entry Load(const std::string& text) {
    auto f = Make_File("t.vhd", text);
    Sc::Set_File(f);
    return f;
  }

  // Turns the current token into a comparable string. Identifiers and characters use their name
  // table image, so a character literal keeps its quotes. Integers print in decimal, reals with
  // %g, strings as their stored bytes, and other tokens as their token image.
  static std::string Value_Text() {
    switch (Sc::Current_Token) {
      case Tok_Identifier:
      case Tok_Character:
        return Name_Table::Image(Sc::Current_Identifier());
      case Tok_Integer:
      case Tok_Integer_Letter:
        return std::to_string(Sc::Current_Iir_Int64());
      case Tok_Real: {
        char buf[64];
        // %g drops trailing zeros. So 2#1.1#E1, which is 1.5 times 2 to the power 1, reads "3",
        // and 1.5E-3 reads "0.0015".
        std::snprintf(buf, sizeof buf, "%g", Sc::Current_Iir_Fp64());
        return buf;
      }
      case Tok_String:
      case Tok_Bit_String:
        // Bit strings are stored expanded, so x"F0" reads "11110000".
        return Str_Table::String_String8(Sc::Current_String_Id(), Sc::Current_String_Length());
      default:
        return Image(Sc::Current_Token);
    }
  }

  Scanned Scan_All(const std::string& text) {
    Scanned r;
    // Capture starts before Load, so messages issued when the file is set also land in errors.
    testing::internal::CaptureStderr();
    Load(text);
    // The cap of 10000 tokens ends the test if Eof never comes, instead of letting it hang.
    for (int guard = 0; guard < 10000; guard++) {
      Sc::Scan();
      if (Sc::Current_Token == Tok_Eof) break;
      r.toks.push_back(Sc::Current_Token);
      r.texts.push_back(Value_Text());
    }
    // The line is read after Eof but before the file is closed.
    r.last_line = Sc::Get_Current_Line();
    Sc::Close_File();
    r.errors = testing::internal::GetCapturedStderr();
    return r;
  }
};

// Delimiters match the longest form from the left, so "<<<" gives "<<" followed by "<".
TEST_F(ScannerTest, DelimitersLongestMatch) {
  struct Case {
    const char* text;
    std::vector<Token_Type> toks;
  };
  const Case cases[] = {
      {"a<=b", {Tok_Identifier, Tok_Less_Equal, Tok_Identifier}},
      {"a<<<b", {Tok_Identifier, Tok_Double_Less, Tok_Less, Tok_Identifier}},
      {"( ) ; , => ** := | <> . = /= < > >= >> & + - * /",
       {Tok_Left_Paren, Tok_Right_Paren, Tok_Semi_Colon, Tok_Comma, Tok_Double_Arrow, Tok_Double_Star, Tok_Assign,
        Tok_Bar, Tok_Box, Tok_Dot, Tok_Equal, Tok_Not_Equal, Tok_Less, Tok_Greater, Tok_Greater_Equal,
        Tok_Double_Greater, Tok_Ampersand, Tok_Plus, Tok_Minus, Tok_Star, Tok_Slash}},
      {"?= ?/= ?< ?<= ?> ?>= ?? ? ^ @",
       {Tok_Match_Equal, Tok_Match_Not_Equal, Tok_Match_Less, Tok_Match_Less_Equal, Tok_Match_Greater,
        Tok_Match_Greater_Equal, Tok_Condition, Tok_Question_Mark, Tok_Caret, Tok_Arobase}},
  };
  // The matching operators and the double angle brackets are VHDL-2008 delimiters.
  Flags::Vhdl_Std = Flags::Vhdl_08;
  for (const Case& c : cases) {
    Scanned s = Scan_All(c.text);
    EXPECT_EQ(s.toks, c.toks) << c.text;
    EXPECT_EQ(s.errors, "") << c.text;
  }
}

TEST_F(ScannerTest, LineEndsCountOnce) {
  // CRLF, LFCR, a lone CR and a lone LF each end exactly one line, giving 5 lines for a to e.
  EXPECT_EQ(Scan_All("a\r\nb\n\rc\rd\ne").last_line, 5);
  // With these flags on, comments and line ends are returned as tokens.
  Flags::Flag_Newline = true;
  Flags::Flag_Comment = true;
  Scanned s = Scan_All("x -- note\ny");
  EXPECT_EQ(s.toks, (std::vector<Token_Type>{Tok_Identifier, Tok_Line_Comment, Tok_Newline, Tok_Identifier}));
}

TEST_F(ScannerTest, TicksAndCharacters) {
  // The same quote is a tick after an identifier, but opens a character literal after "(". The
  // text "'''" is the quote character itself.
  Scanned s = Scan_All("x'y'z ('a') '''");
  EXPECT_EQ(s.toks, (std::vector<Token_Type>{Tok_Identifier, Tok_Tick, Tok_Identifier, Tok_Tick, Tok_Identifier,
                                             Tok_Left_Paren, Tok_Character, Tok_Right_Paren, Tok_Character}));
  EXPECT_EQ(s.texts[6], "'a'");
  EXPECT_EQ(s.texts[8], "'''");
}

TEST_F(ScannerTest, NumericLiterals) {
  struct Case {
    const char* text;
    Token_Type tok;
    const char* value;
    const char* error;  // substring of the expected message, "" for none
  };
  // The 64-bit maximum 9223372036854775807 is accepted, and one more is reported with the value 0.
  // Faulty literals still yield a token and a value, so scanning goes on.
  const Case cases[] = {
      {"2147483629", Tok_Integer, "2147483629", ""},
      {"2147483647", Tok_Integer, "2147483647", ""},
      {"9223372036854775807", Tok_Integer, "9223372036854775807", ""},
      {"9223372036854775808", Tok_Integer, "0", "literal beyond integer bounds"},
      {"16#FF#", Tok_Integer, "255", ""},
      {"16:FF:", Tok_Integer, "255", ""},
      {"2#1.1#E1", Tok_Real, "3", ""},
      {"1E3", Tok_Integer, "1000", ""},
      {"1E-3", Tok_Integer, "1000", "negative exponent not allowed for integer literal"},
      {"1.5E-3", Tok_Real, "0.0015", ""},
      {"17#1#", Tok_Integer, "1", "base must be at most 16"},
      {"1#1#", Tok_Integer, "1", "base must be at least 2"},
      {"8#9#", Tok_Integer, "1", "digit beyond base"},
      {"1__0", Tok_Integer, "10", "double underscore in number"},
      {"1_ ", Tok_Integer, "1", "underscore must be followed by a digit"},
      {"1.", Tok_Real, "1", "a dot must be followed by a digit"},
      {"1E99999999999", Tok_Integer, "0", "literal overflow"},
  };
  for (const Case& c : cases) {
    Scanned s = Scan_All(c.text);
    ASSERT_GE(s.toks.size(), 1u) << c.text;
    EXPECT_EQ(s.toks[0], c.tok) << c.text;
    EXPECT_EQ(s.texts[0], c.value) << c.text;
    if (*c.error)
      EXPECT_NE(s.errors.find(c.error), std::string::npos) << c.text << " gave: " << s.errors;
    else
      EXPECT_EQ(s.errors, "") << c.text;
  }
  // A "#" closed by ":" is reported, and the stray ":" becomes its own token. "12:x" stops at the
  // non-digit x. In "1..2" the first dot is not taken as a decimal point.
  Scanned s = Scan_All("16#FF: 12:x 1..2");
  EXPECT_NE(s.errors.find("bad number sign replacement character"), std::string::npos);
  EXPECT_EQ(s.toks, (std::vector<Token_Type>{Tok_Integer, Tok_Colon, Tok_Integer, Tok_Colon, Tok_Identifier,
                                             Tok_Integer, Tok_To, Tok_Integer}));
}

TEST_F(ScannerTest, StringsAndBitStrings) {
  struct Case {
    Flags::Vhdl_Std_Type std;
    const char* text;
    Token_Type tok;
    const char* value;
    const char* error;
  };
  // Doubled quotes give one quote, and octal digits expand to 3 bits each. Under 2008, b"3" is
  // kept as written, d"0" expands to nothing, and Z spreads over the 4 bits of a hex digit. Before
  // 2008, "sx" is only an identifier.
  const Case cases[] = {
      {Flags::Vhdl_93, "\"a\"\"b\"", Tok_String, "a\"b", ""},
      {Flags::Vhdl_93, "x\"F0\"", Tok_Bit_String, "11110000", ""},
      {Flags::Vhdl_93, "o\"17\"", Tok_Bit_String, "001111", ""},
      {Flags::Vhdl_93, "b\"1_0\"", Tok_Bit_String, "10", ""},
      {Flags::Vhdl_93, "b\"2\"", Tok_Bit_String, "1", "invalid character in a binary bit string"},
      {Flags::Vhdl_08, "x\"0Z\"", Tok_Bit_String, "0000ZZZZ", ""},
      {Flags::Vhdl_08, "b\"3\"", Tok_Bit_String, "3", ""},
      {Flags::Vhdl_08, "d\"10\"", Tok_Bit_String, "1010", ""},
      {Flags::Vhdl_08, "d\"0\"", Tok_Bit_String, "", ""},
      {Flags::Vhdl_08, "ux\"A\"", Tok_Bit_String, "1010", ""},
      {Flags::Vhdl_93, "sx\"A\"", Tok_Identifier, "sx", ""},
      {Flags::Vhdl_93, "\"ab\ncd\"", Tok_String, "ab", "string cannot be multi-line, use concatenation"},
  };
  for (const Case& c : cases) {
    Flags::Vhdl_Std = c.std;
    Scanned s = Scan_All(c.text);
    ASSERT_GE(s.toks.size(), 1u) << c.text;
    EXPECT_EQ(s.toks[0], c.tok) << c.text;
    EXPECT_EQ(s.texts[0], c.value) << c.text;
    if (*c.error)
      EXPECT_NE(s.errors.find(c.error), std::string::npos) << c.text << " gave: " << s.errors;
    else
      EXPECT_EQ(s.errors, "") << c.text;
  }
  // The last case left the standard at 93, so the unsigned hex prefix is checked again under 2008.
  Flags::Vhdl_Std = Flags::Vhdl_08;
  EXPECT_EQ(Scan_All("ux\"A\"").texts[0], "1010");
}

TEST_F(ScannerTest, ReservedWordsByStandard) {
  // The warning must be enabled for the vhdl87 use of "xnor" to be reported.
  Errorout::Enable_Warning(Errorout::Warnid_Reserved_Word, true);
  Flags::Vhdl_Std = Flags::Vhdl_87;
  Scanned s = Scan_All("xnor");
  EXPECT_EQ(s.toks[0], Tok_Identifier);
  EXPECT_NE(s.errors.find("using \"xnor\" vhdl93 reserved word as a vhdl87 identifier"), std::string::npos);
  EXPECT_NE(s.errors.find("(use option --std=93 to compile as vhdl93)"), std::string::npos);
  Flags::Vhdl_Std = Flags::Vhdl_93;
  EXPECT_EQ(Scan_All("xnor").toks[0], Tok_Xnor);
  // Reserved words match regardless of case.
  EXPECT_EQ(Scan_All("Entity").toks[0], Tok_Entity);
  Flags::Vhdl_Std = Flags::Vhdl_02;
  // Under 2002, these 2008 reserved words scan as identifiers with a warning.
  s = Scan_All("property force");
  EXPECT_EQ(s.toks, (std::vector<Token_Type>{Tok_Identifier, Tok_Identifier}));
  EXPECT_NE(s.errors.find("vhdl-2008 reserved word as an identifier"), std::string::npos);
  // In PSL mode "property" is a keyword even under 2002, while "force" stays an identifier.
  Sc::Scan_In_Psl = true;
  EXPECT_EQ(Scan_All("property force").toks, (std::vector<Token_Type>{Tok_Property, Tok_Identifier}));
  Sc::Scan_In_Psl = false;
  s = Scan_All("quantity");
  EXPECT_EQ(s.toks[0], Tok_Identifier);
  EXPECT_NE(s.errors.find("AMS-VHDL reserved word"), std::string::npos);
  // "quantity" is a keyword only when AMS is enabled.
  Flags::Flag_Ams = true;
  EXPECT_EQ(Scan_All("quantity").toks[0], Tok_Quantity);
}

TEST_F(ScannerTest, PslMode) {
  Flags::Vhdl_Std = Flags::Vhdl_08;
  Sc::Scan_In_Psl = true;
  // "until!_" and "next_event_a!" each scan as one token, and "[*" is a single token.
  Scanned s = Scan_All("until!_ next_event_a! a -> b |=> c [*2] {x} !y");
  EXPECT_EQ(s.toks, (std::vector<Token_Type>{Tok_Until_Em_Un, Tok_Next_Event_A_Em, Tok_Identifier,
                                             Tok_Minus_Greater, Tok_Identifier, Tok_Bar_Double_Arrow,
                                             Tok_Identifier, Tok_Brack_Star, Tok_Integer, Tok_Right_Bracket,
                                             Tok_Left_Curly, Tok_Identifier, Tok_Right_Curly, Tok_Exclam_Mark,
                                             Tok_Identifier}));
  // In PSL the trailing underscore is reported and dropped from the text. Outside PSL, "until_"
  // keeps it and gets a different message.
  s = Scan_All("foo_ x");
  EXPECT_EQ(s.texts[0], "foo");
  EXPECT_NE(s.errors.find("identifiers cannot finish with '_'"), std::string::npos);
  Sc::Scan_In_Psl = false;
  s = Scan_All("until_");
  EXPECT_EQ(s.texts[0], "until_");
  EXPECT_NE(s.errors.find("an identifier cannot finish with '_'"), std::string::npos);
}

TEST_F(ScannerTest, IdentifiersAndExtendedIdentifiers) {
  std::string long_id(200, 'a');
  // A 200-character name is kept whole. Extended identifiers keep their backslashes, the doubled
  // inner one included, and their letter case.
  Scanned s = Scan_All(long_id + " \\a\\\\b\\ \\Foo\\");
  EXPECT_EQ(s.texts[0], long_id);
  EXPECT_EQ(s.texts[1], "\\a\\\\b\\");
  EXPECT_EQ(s.texts[2], "\\Foo\\");
  EXPECT_NE(Scan_All("\\ab\ncd").errors.find("extended identifier not terminated at end of line"),
            std::string::npos);
  EXPECT_NE(Scan_All("\\\\ x").errors.find("empty extended identifier is not allowed"), std::string::npos);
  EXPECT_NE(Scan_All("ab\\c\\").errors.find("a separator is required here"), std::string::npos);
  // A UTF-8 right quotation mark typed for apostrophes around a character literal.
  s = Scan_All("( \xE2\x80\x99" "a\xE2\x80\x99 )");
  // The curly quotes are still read as apostrophes, giving a single character token between the
  // parentheses.
  EXPECT_EQ(s.toks, (std::vector<Token_Type>{Tok_Left_Paren, Tok_Character, Tok_Right_Paren}));
  EXPECT_NE(s.errors.find("invalid use of UTF8 character for '"), std::string::npos);
}

TEST_F(ScannerTest, LexicalErrorsKeepScanning) {
  struct Case {
    Flags::Vhdl_Std_Type std;
    const char* text;
    std::vector<Token_Type> toks;
    const char* error;
  };
  // Each faulty text still yields the intended tokens. "!=", "^", "~" and "==" become the VHDL
  // operators, "$" and the conflict marker line are dropped, and "[" becomes "(" under vhdl87.
  // Under 2008, tool directive lines are skipped, silently for a valid protect directive and with
  // a message otherwise.
  const Case cases[] = {
      {Flags::Vhdl_93, "a != b", {Tok_Identifier, Tok_Not_Equal, Tok_Identifier}, "Use '/=' for inequality in vhdl"},
      {Flags::Vhdl_93, "a ^ b", {Tok_Identifier, Tok_Xor, Tok_Identifier}, "'^' is not a VHDL operator, use 'xor'"},
      {Flags::Vhdl_93, "~a", {Tok_Not, Tok_Identifier}, "'~' is not a VHDL operator, use 'not'"},
      {Flags::Vhdl_93, "a == b", {Tok_Identifier, Tok_Equal, Tok_Identifier}, "'==' is not the vhdl equality"},
      {Flags::Vhdl_93, "a $ b", {Tok_Identifier, Tok_Identifier}, "character '$' can only be used in strings or comments"},
      {Flags::Vhdl_87, "a[1]", {Tok_Identifier, Tok_Left_Paren, Tok_Integer, Tok_Right_Paren}, "'[' is an invalid character in vhdl87"},
      {Flags::Vhdl_93, "<<<<<<< HEAD\nx", {Tok_Identifier}, "conflict marker is ignored"},
      {Flags::Vhdl_93, "12ab", {Tok_Integer, Tok_Identifier}, "space is required between number and unit name"},
      {Flags::Vhdl_08, "12ab", {Tok_Integer_Letter, Tok_Identifier}, ""},
      {Flags::Vhdl_93, "/* c */ x", {Tok_Identifier}, "block comment are not allowed before vhdl 2008"},
      {Flags::Vhdl_08, "/* a\nb\nc */ x", {Tok_Identifier}, ""},
      {Flags::Vhdl_08, "x /* never closed", {Tok_Identifier}, "block comment not terminated at end of file"},
      {Flags::Vhdl_93, "`protect begin\nx", {Tok_Identifier}, "character '`' can only be used in strings or comments"},
      {Flags::Vhdl_08, "`protect begin\nx", {Tok_Identifier}, ""},
      {Flags::Vhdl_08, "`protect key_keyowner = \"k\", encoding = (enctype = \"base64\", line_length = 76)\nx", {Tok_Identifier}, ""},
      {Flags::Vhdl_08, "`protect 1a\nx", {Tok_Identifier}, "identifier expected in protect directive"},
      {Flags::Vhdl_08, "`foo bar\nx", {Tok_Identifier}, "unknown tool directive \"foo\" ignored"},
  };
  for (const Case& c : cases) {
    Flags::Vhdl_Std = c.std;
    Scanned s = Scan_All(c.text);
    EXPECT_EQ(s.toks, c.toks) << c.text;
    if (*c.error)
      EXPECT_NE(s.errors.find(c.error), std::string::npos) << c.text << " gave: " << s.errors;
    else
      EXPECT_EQ(s.errors, "") << c.text;
  }
}

TEST_F(ScannerTest, ControlBytesReportTheirPosition) {
  Scanned s = Scan_All(std::string("ab\ncd") + '\0' + "ef");
  EXPECT_EQ(s.toks, (std::vector<Token_Type>{Tok_Identifier, Tok_Identifier, Tok_Identifier}));
  EXPECT_NE(s.errors.find("t.vhd:2:3: control character that is not CR, LF, FF, HT or VT is not allowed"),
            std::string::npos)
      << s.errors;
  // A byte above 127 that is not text is also reported as a control character at its column.
  s = Scan_All("x \x81 y");
  EXPECT_NE(s.errors.find("t.vhd:1:3: control character"), std::string::npos) << s.errors;
}

TEST_F(ScannerTest, OverLongLineIsReported) {
  // The line is 10 characters over the limit. It still gives one token, followed by "b".
  std::string line(Sc::Max_Line_Length + 10, 'a');
  Scanned s = Scan_All(line + "\nb");
  EXPECT_EQ(s.toks.size(), 2u);
  EXPECT_NE(s.errors.find("line is too long"), std::string::npos);
  // A last line without a line end is checked too, once.
  s = Scan_All("a\n" + line);
  EXPECT_EQ(s.toks.size(), 2u);
  EXPECT_NE(s.errors.find("t.vhd:2:"), std::string::npos) << s.errors.substr(0, 200);
  // Equal first and last positions mean the message appears no more than once.
  EXPECT_EQ(s.errors.find("line is too long"), s.errors.rfind("line is too long"));
}

TEST_F(ScannerTest, ByteOrderMarksAreRejected) {
  testing::internal::CaptureStderr();
  Load("\xEF\xBB\xBF" "entity");
  // The file is closed before stderr is read, and the report comes from the encoding check itself.
  EXPECT_TRUE(Sc::Detect_Encoding_Errors());
  Sc::Close_File();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("source encoding must be latin-1 (UTF-8 BOM detected)"),
            std::string::npos);
  Load("entity");
  EXPECT_FALSE(Sc::Detect_Encoding_Errors());
  Sc::Close_File();
}

TEST_F(ScannerTest, PragmasSkipTranslateOffRegions) {
  const std::string text =
      "a\n-- pragma translate_off\nb c\n-- pragma translate_on\nd\n"
      "-- synthesis translate_off\ne\n-- synopsys synthesis_on\nf\n";
  // The six identifiers a to f all come through.
  EXPECT_EQ(Scan_All(text).toks.size(), 6u);  // without the option the pragmas are comments
  Flags::Flag_Pragma_Comment = true;
  Flags::Flag_Comment_Keyword = true;
  Scanned s = Scan_All(text);
  EXPECT_EQ(s.texts, (std::vector<std::string>{"a", "d", "f"}));
  EXPECT_EQ(s.errors, "");
  // Junk after translate_off still opens a region, and the nested off is ignored. The single
  // translate_on closes the region, so only y remains.
  s = Scan_All("-- pragma translate_off junk\nx\n-- pragma translate_off\n-- pragma translate_on\ny");
  EXPECT_EQ(s.texts, (std::vector<std::string>{"y"}));
  EXPECT_NE(s.errors.find("garbage ignored after '\"translate_off\"'"), std::string::npos) << s.errors;
  EXPECT_NE(s.errors.find("nested 'translate_off' ignored"), std::string::npos);
  // A translate_off left open at end of file swallows z, so no token remains.
  s = Scan_All("-- pragma translate_on\n-- pragma foo\n-- pragma label x\n-- pragma translate_off\nz");
  EXPECT_NE(s.errors.find("'translate_on' without coresponding 'translate_off'"), std::string::npos);
  EXPECT_NE(s.errors.find("incomplete or unknown pragma directive ignored"), std::string::npos);
  EXPECT_NE(s.errors.find("unterminated 'translate_off'"), std::string::npos);
  EXPECT_TRUE(s.toks.empty());
}

// After the one identifier every Scan returns Eof again, which Scan_All relies on to stop.
TEST_F(ScannerTest, EofRepeats) {
  Load("x");
  Sc::Scan();
  Sc::Scan();
  EXPECT_EQ(Sc::Current_Token, Tok_Eof);
  Sc::Scan();
  EXPECT_EQ(Sc::Current_Token, Tok_Eof);
  Sc::Close_File();
}

}  // namespace
