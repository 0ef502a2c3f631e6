#pragma once
// Scanner of interface-specification files ("ifspec.ifs").

#include <string>

#include "modgen.h"

enum ifs_token {
  TK_EOF = 0,
#define IFS_KEYWORD(tok, text) tok,
#include "ifs_keywords.def"
#undef IFS_KEYWORD
  TK_PORT_TYPE_WORD,  // a port-type word of the port-type context (value: kind)
  TK_BOOL,            // value: 0 or 1
  TK_DIR,             // value: direction
  TK_DTYPE,           // value: data type
  TK_IDENT,
  TK_INT,
  TK_REAL,
  TK_STRING,
  TK_LBRACK,
  TK_RBRACK,
  TK_LT,
  TK_GT,
  TK_COMMA,
  TK_DASH,
};

inline bool ifs_is_table_keyword(int t) { return t >= TK_NAME_TABLE && t <= TK_STATIC_VAR_TABLE; }
inline bool ifs_is_line_keyword(int t) { return t >= TK_C_FUNCTION_NAME && t <= TK_STATIC_VAR_NAME; }

struct ifs_scanner {
  std::string text;  // the whole file
  std::size_t pos = 0;
  int context = 0;   // 0 initial, 1 port type, 2 boolean, 3 direction, 4 data type
  mg_parse_pos where;
  // Value of the last token.
  int ivalue = 0;
  double rvalue = 0;
  std::string svalue;  // identifier text or string contents
};

// Reads the next token; end of input (also after an unterminated comment or string) is TK_EOF.
int ifs_scan(ifs_scanner& s);
