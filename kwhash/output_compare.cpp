// The expressions that confirm a candidate keyword, and the case-insensitive helpers of
// --ignore-case.

#include <cstdio>

#include "options.h"
#include "output.h"

namespace kwhash {

// Writes the stored text unchanged, so an expression is just the variable name that the generated
// code uses.
void Output_Expr1::output_expression() const { std::printf("%s", _expression_text); }

// With UPPERLOWER, the emitted test XORs the two first bytes and clears bit 5: 'A' (65) ^ 'a' (97)
// is 32, and 32 & ~32 == 0, so the pair passes. It returns false so the following call starts
// again at the first character and rechecks it through the downcasing table. Otherwise an exact
// byte test is emitted, and true lets the call skip the byte already matched.
bool output_first_char_test(const Output_Expr& expr1, const Output_Expr& expr2) {
  if (options.is_set(UPPERLOWER)) {
    std::printf("(((unsigned char)*");
    expr1.output_expression();
    std::printf(" ^ (unsigned char)*");
    expr2.output_expression();
    std::printf(") & ~32) == 0");
    return false;
  }
  std::printf("*");
  expr1.output_expression();
  std::printf(" == *");
  expr2.output_expression();
  return true;
}

namespace {

// The call after the first-character test: " && !NAME (a, b[, n])".
void output_call(const char* name, const Output_Expr& expr1, const Output_Expr& expr2, bool from_second,
                 bool with_length) {
  // The call is left open; each caller writes the closing parenthesis and any trailing test after
  // it.
  std::printf(" && !");
  if (options.is_set(UPPERLOWER)) std::printf("kwhash_case_");
  std::printf("%s (", name);
  expr1.output_expression();
  std::printf(from_second ? " + 1, " : ", ");
  expr2.output_expression();
  if (from_second) std::printf(" + 1");
  // When the first byte was already matched, both pointers move by one and the length shrinks to
  // match, e.g. len 5 compares 4 bytes starting at offset 1.
  if (with_length) std::printf(from_second ? ", len - 1" : ", len");
}

}  // namespace

void Output_Compare_Strcmp::output_compare(const Output_Expr& expr1, const Output_Expr& expr2) const {
  bool from_second = output_first_char_test(expr1, expr2);
  output_call("strcmp", expr1, expr2, from_second, false);
  std::printf(")");
}

void Output_Compare_Strncmp::output_compare(const Output_Expr& expr1, const Output_Expr& expr2) const {
  bool from_second = output_first_char_test(expr1, expr2);
  output_call("strncmp", expr1, expr2, from_second, true);
  // strncmp alone would accept str "in" (len 2) against the keyword "int", so the keyword's byte
  // at index len must also be its terminator.
  std::printf(") && ");
  expr2.output_expression();
  std::printf("[len] == '\\0'");
}

void Output_Compare_Memcmp::output_compare(const Output_Expr& expr1, const Output_Expr& expr2) const {
  bool from_second = output_first_char_test(expr1, expr2);
  // This variant is chosen when a length table exists, and every lookup path tests len against
  // that table before this comparison runs.
  output_call("memcmp", expr1, expr2, from_second, true);
  std::printf(")");
}

void output_case_helpers() {
  // The downcase table maps each byte to itself, except 'A'..'Z', which gain 32; the #ifndef guard
  // keeps a second copy out of the same translation unit.
  std::printf("#ifndef KWHASH_DOWNCASE\n#define KWHASH_DOWNCASE 1\nstatic %sunsigned char kwhash_downcase[256] =\n  {",
              const_readonly_qualifier);
  for (int c = 0; c < 256; ++c) {
    if (c > 0) std::printf(",");
    // Fifteen values go on each row; at c = 0 this test also opens the first row, and no comma is
    // written before it.
    if (c % 15 == 0) std::printf("\n   ");
    std::printf(" %3d", (c >= 'A' && c <= 'Z') ? c + 32 : c);
  }
  std::printf("\n  };\n#endif\n\n");

  enum { MEMCMP, STRNCMP, STRCMP } variant =
      options.is_set(LENTABLE) ? MEMCMP : options.is_set(COMP) ? STRNCMP : STRCMP;
  const char* r = register_qualifier;
  switch (variant) {
    case MEMCMP:
      std::printf("#ifndef KWHASH_CASE_MEMCMP\n#define KWHASH_CASE_MEMCMP 1\nstatic int\nkwhash_case_memcmp ");
      break;
    case STRNCMP:
      std::printf("#ifndef KWHASH_CASE_STRNCMP\n#define KWHASH_CASE_STRNCMP 1\nstatic int\nkwhash_case_strncmp ");
      break;
    case STRCMP:
      std::printf("#ifndef KWHASH_CASE_STRCMP\n#define KWHASH_CASE_STRCMP 1\nstatic int\nkwhash_case_strcmp ");
      break;
  }
  const bool three = variant != STRCMP;
  // Three signature styles: K&R declarations without const, K&R declarations with const, or a
  // prototype.
  if (options.is_set(KRC)) {
    if (three)
      std::printf("(s1, s2, n)\n     %schar *s1;\n     %schar *s2;\n     %ssize_t n;\n", r, r, r);
    else
      std::printf("(s1, s2)\n     %schar *s1;\n     %schar *s2;\n", r, r);
  } else if (options.is_set(C)) {
    if (three)
      std::printf("(s1, s2, n)\n     %sconst char *s1;\n     %sconst char *s2;\n     %ssize_t n;\n", r, r, r);
    else
      std::printf("(s1, s2)\n     %sconst char *s1;\n     %sconst char *s2;\n", r, r);
  } else {
    if (three)
      std::printf("(%sconst char *s1, %sconst char *s2, %ssize_t n)\n", r, r, r);
    else
      std::printf("(%sconst char *s1, %sconst char *s2)\n", r, r);
  }
  const char* loop_head =
      "{\n  for (; n > 0;)\n    {\n      unsigned char c1 = kwhash_downcase[(unsigned char)*s1++];\n      unsigned "
      "char c2 = kwhash_downcase[(unsigned char)*s2++];\n";
  switch (variant) {
    case MEMCMP:
    case STRNCMP:
      std::printf("%s", loop_head);
      // The memcmp form compares exactly n bytes, NULs included; the strncmp form also stops where
      // s1 ends and returns 0 only if s2 ended there too.
      std::printf(variant == MEMCMP ? "      if (c1 == c2)\n" : "      if (c1 != 0 && c1 == c2)\n");
      std::printf("        {\n          n--;\n          continue;\n        }\n      return (int)c1 - (int)c2;\n    }\n  return 0;\n}");
      break;
    case STRCMP:
      // There is no length bound: the loop ends at the first differing byte or at a shared
      // terminator.
      std::printf(
          "{\n  for (;;)\n    {\n      unsigned char c1 = kwhash_downcase[(unsigned char)*s1++];\n      unsigned char "
          "c2 = kwhash_downcase[(unsigned char)*s2++];\n      if (c1 != 0 && c1 == c2)\n        continue;\n      "
          "return (int)c1 - (int)c2;\n    }\n}");
      break;
  }
  std::printf("\n");
  std::printf("#endif\n\n");
}

}  // namespace kwhash
