/*
 * Reads SPICE numbers from a text cursor: read_number scans sign, digits, fraction, an exponent
 * after e or d, and a scale suffix, and parse_common wraps it with the error flag and the cursor
 * update. The four public readers differ only in two switches: point_letter lets one given letter
 * stand for the decimal point, and scale_point lets a scale suffix do so. With take_word the whole
 * token from itok_get_token is consumed even when only its start is a number, so 4.7uF reads as
 * 4.7e-6.
 */
#include "inp_number.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "input_tokens.h"

namespace {

// Scale suffix at S; returns its multiplier and length (0 length: none).
double scale_suffix(const char* s, int* len) {
  // Matching ignores case and one letter decides, except m: meg and mil need all three letters, so
  // M alone is milli.
  char c = (char)std::tolower((unsigned char)*s);
  *len = 1;
  switch (c) {
    case 't': return 1e12;
    case 'g': return 1e9;
    case 'k': return 1e3;
    case 'u': return 1e-6;
    case 'n': return 1e-9;
    case 'p': return 1e-12;
    case 'f': return 1e-15;
    case 'a': return 1e-18;
    case 'm':
      if (std::tolower((unsigned char)s[1]) == 'e' && std::tolower((unsigned char)s[2]) == 'g') {
        *len = 3;
        return 1e6;
      }
      if (std::tolower((unsigned char)s[1]) == 'i' && std::tolower((unsigned char)s[2]) == 'l') {
        *len = 3;
        // A mil is a thousandth of an inch, 25.4 micrometres.
        return 25.4e-6;
      }
      return 1e-3;
    default:
      *len = 0;
      return 1.0;
  }
}

// Reads a number at S; returns the end or nullptr.
const char* read_number(const char* s, double* val, char point_letter, bool scale_point) {
  const char* p = s;
  double sign = 1.0;
  if (*p == '+' || *p == '-') {
    if (*p == '-') sign = -1.0;
    ++p;
  }
  double mant = 0.0;
  int ndig = 0;
  while (std::isdigit((unsigned char)*p)) {
    mant = mant * 10.0 + (*p - '0');
    ++p;
    ++ndig;
  }
  // lt dialect: a letter in place of the decimal point, followed by digits.
  if (ndig > 0 && (point_letter || scale_point)) {
    // Example 4k7 with scale_point: slen is 1, sc is 1e3 and a digit follows, so the result is 4.7
    // * 1e3 = 4700. With point_letter 'r', 4r7 gives 4.7. Without a digit after the letter this
    // path is left, and 4k reads as 4e3 below.
    char lc = (char)std::tolower((unsigned char)*p);
    int slen = 0;
    double sc = 1.0;
    bool is_point = false;
    if (point_letter && lc == point_letter) {
      slen = 1;
      is_point = true;
    } else if (scale_point) {
      sc = scale_suffix(p, &slen);
      is_point = slen > 0;
    }
    if (is_point && std::isdigit((unsigned char)p[slen])) {
      const char* q = p + slen;
      double frac = 0.0, f = 0.1;
      while (std::isdigit((unsigned char)*q)) {
        frac += (*q - '0') * f;
        f *= 0.1;
        ++q;
      }
      *val = sign * (mant + frac) * sc;
      return q;
    }
  }
  if (*p == '.') {
    ++p;
    double f = 0.1;
    while (std::isdigit((unsigned char)*p)) {
      mant += (*p - '0') * f;
      f *= 0.1;
      ++p;
      ++ndig;
    }
  }
  // A lone sign or point has no digit, and nullptr leaves the caller's cursor unchanged.
  if (ndig == 0) return nullptr;
  // Exactness for ordinary decimal text: let strtod read the mantissa when it can.
  {
    // tmp holds sign, digits and fraction; when strtod reads all of it, its rounded value replaces
    // the digit-by-digit sum, and fabs drops the sign applied at the end.
    std::string tmp(s, p);
    char* e = nullptr;
    double v = std::strtod(tmp.c_str(), &e);
    if (e && *e == '\0') mant = std::fabs(v);
  }
  int expo = 0;
  char c = (char)std::tolower((unsigned char)*p);
  if (c == 'e' || c == 'd') {
    const char* q = p + 1;
    int es = 1;
    if (*q == '+' || *q == '-') {
      if (*q == '-') es = -1;
      ++q;
    }
    // With no digit after the letter p stays put, and since scale_suffix has no e, 3e reads as 3
    // with the cursor on the e.
    if (std::isdigit((unsigned char)*q)) {
      int e = 0;
      while (std::isdigit((unsigned char)*q)) {
        // Further digits are still consumed but stop growing e, so the int cannot overflow.
        if (e < 10000) e = e * 10 + (*q - '0');
        ++q;
      }
      expo = es * e;
      p = q;
    }
  }
  double v = mant;
  if (expo) v *= std::pow(10.0, expo);
  int slen = 0;
  // Example 2.5e3k: mant 2.5, expo 3, suffix k, giving 2.5e6.
  double sc = scale_suffix(p, &slen);
  p += slen;
  *val = sign * v * sc;
  return p;
}

double parse_common(const char** cursor, int* error, int take_word, char point_letter,
                    bool scale_point) {
  *error = 1;
  // The flag is set first so every early return reports failure.
  if (!cursor || !*cursor) return 0.0;
  double v = 0.0;
  if (take_word) {
    const char* c = *cursor;
    std::string word;
    // Only the copy c has moved, so on failure *cursor is unchanged.
    if (!itok_get_token(&c, &word)) return 0.0;
    const char* e = read_number(word.c_str(), &v, point_letter, scale_point);
    if (!e) return 0.0;
    *error = 0;
    *cursor = c;
    return v;
  }
  const char* e = read_number(*cursor, &v, point_letter, scale_point);
  if (!e) return 0.0;
  *error = 0;
  *cursor = e;
  return v;
}

}  // namespace

double inp_parse_number(const char** cursor, int* error, int take_word) {
  return parse_common(cursor, error, take_word, 0, false);
}
double inp_lt_value_r(const char** cursor, int* error, int take_word) {
  // 4r7 and also 4k7
  return parse_common(cursor, error, take_word, 'r', true);
}
double inp_lt_value_c(const char** cursor, int* error, int take_word) {
  return parse_common(cursor, error, take_word, 0, true);
}
double inp_lt_value_l(const char** cursor, int* error, int take_word) {
  // Inductor values read exactly as capacitor values.
  return inp_lt_value_c(cursor, error, take_word);
}
