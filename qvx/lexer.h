#pragma once
// The scanner of qvx files: longest-match tokens with labels and header keywords only at
// the start of a line.

#include <cstdint>
#include <string>

struct qvx_token {
  enum kind_t { END, LABEL, SYMBOL, INSTR, NUMBER, STRING, VECTOR, KEYWORD, CHAR, HEADER };
  kind_t kind = END;
  std::string text;   // label, symbol, instruction, string value, keyword, vector bits
  uint64_t number = 0;
  unsigned width = 0;  // vectors
  char ch = 0;         // single characters
  unsigned line = 0;
};

class qvx_lexer {
 public:
  explicit qvx_lexer(std::string text) : text_(std::move(text)) {}
  qvx_token next();

 private:
  size_t match_label(size_t p) const;
  size_t match_symbol(size_t p) const;
  size_t match_special_symbol(size_t p) const;
  size_t match_keyword(size_t p, std::string& kw) const;
  size_t match_header(size_t p, std::string& kw) const;
  size_t match_vector(size_t p) const;
  size_t match_string(size_t p) const;

  std::string text_;
  size_t pos_ = 0;
  unsigned line_ = 1;
  bool bol_ = true;
};
