#pragma once
// Vhdl.Prints: prints syntax trees back as VHDL. The printers walk the tree and hand tokens,
// literals and layout marks (line boxes, indentation blocks, alignment points) to a
// printing context, which decides what to do with them: the text context writes VHDL with
// one statement per line and two columns per level; the formatter's context matches them
// with the tokens of the source.

#include <string>

#include "vhdl/vhdl_nodes.h"
#include "vhdl/vhdl_tokens.h"

namespace Vhdl::Prints {

using Nodes::Iir;
using Tokens::Token_Type;

class Disp_Ctxt {
 public:
  virtual ~Disp_Ctxt() = default;
  // A line box: the tokens between Open_Line and Close_Line form one logical line.
  virtual void Open_Line() = 0;
  virtual void Close_Line() = 0;
  // An indentation block.
  virtual void Open_Block() = 0;
  virtual void Close_Block() = 0;
  virtual void Align_Point(int point) = 0;
  virtual void Put_Token(Token_Type tok) = 0;
  // A literal of kind TOK (identifier, character, number, string, bit string, comment)
  // whose text follows character by character.
  virtual void Open_Literal(Token_Type tok) = 0;
  virtual void Put_Literal_Char(char c) = 0;
  virtual void Close_Literal() = 0;
};

// Whether a blank is needed between PREV and TOK so that they scan back as two tokens.
bool Need_Space(Token_Type tok, Token_Type prev);

// Prints a design file, a design unit or any node through CTXT.
void Disp_Vhdl(Disp_Ctxt& ctxt, Iir n);

// Prints N as VHDL text on standard output, or into a string.
void Disp_Vhdl(Iir n);
std::string Disp_Vhdl_String(Iir n);

}  // namespace Vhdl::Prints
