// Checks the deck reader makes right after reading: UTF-8 well-formedness, unusual leading
// characters, .control/.subckt/.if balance, and the default AC magnitude of sources.

#include <cstring>
#include <string>

#include "compat.h"
#include "frontend_services.h"
#include "inp_number.h"
#include "input_tokens.h"
#include "preprocess.h"
#include "word_helpers.h"

// Set when inp_check_lines meets an .if card; inp_read_deck then skips inp_unused_subckt_drop and
// inp_check_models.
bool inp_if_seen = false;

namespace {
// Lets the nested-parameter warning appear once per program run, across all decks read.
bool g_nested_param_warning_due = true;
}

// Validates the UTF-8 of every non-comment card after the title, byte by byte. The micro sign, as
// the lone byte 0xB5 or as the pair 0xC2 0xB5, is rewritten in place as 'u'. Any other malformed
// sequence reports the physical line and terminates.
void inp_check_utf8(card* deck) {
  for (card* c = deck ? deck->next : nullptr; c; c = c->next) {
    if (c->is_comment()) continue;
    std::string& s = c->line;
    size_t n = s.size();
    for (size_t i = 0; i < n;) {
      unsigned char b = (unsigned char)s[i];
      if (b < 0x80) {
        ++i;
        continue;
      }
      if (b == 0xB5) {
        s[i] = 'u';
        ++i;
        continue;
      }
      auto cont = [&](size_t k) { return k < n && ((unsigned char)s[k] & 0xC0) == 0x80; };
      if (b == 0xC2 && i + 1 < n && (unsigned char)s[i + 1] == 0xB5) {
        s[i] = 'u';
        // Erasing the second byte shortens the string, so n is reloaded before the loop tests i
        // against it again.
        s.erase(i + 1, 1);
        n = s.size();
        ++i;
        continue;
      }
      size_t len = 0;
      bool ok = false;
      if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        ok = cont(i + 1);
      } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        ok = cont(i + 1) && cont(i + 2);
        unsigned char b1 = ok ? (unsigned char)s[i + 1] : 0, b2 = ok ? (unsigned char)s[i + 2] : 0;
        // Rejects overlong three-byte forms, UTF-16 surrogate code points and the noncharacters
        // U+FFFE and U+FFFF.
        if (ok && b == 0xE0 && b1 < 0xA0) ok = false;
        if (ok && b == 0xED && b1 >= 0xA0) ok = false;
        if (ok && b == 0xEF && b1 == 0xBF && (b2 == 0xBE || b2 == 0xBF)) ok = false;
      } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        ok = cont(i + 1) && cont(i + 2) && cont(i + 3);
        unsigned char b1 = ok ? (unsigned char)s[i + 1] : 0;
        // A 0xF0 lead needs a second byte of at least 0x90 (no overlong form), and a 0xF4 lead
        // needs at most 0x8F (no code point above U+10FFFF).
        if (ok && b == 0xF0 && b1 < 0x90) ok = false;
        if (ok && b == 0xF4 && b1 > 0x8F) ok = false;
      }
      if (!ok) {
        fe_err("Error: UTF-8 syntax error in input deck,\n    line %d at token/word %s\n", (int)c->file_linenum,
               s.c_str() + i);
        fe_err("    input file %s\n", c->source_file ? c->source_file : "");
        fe_terminate(1);
      }
      i += len;
    }
  }
}

void inp_check_lines(card* deck) {
  bool warned = false, m_warned = false;
  int control = 0, depth = 0, ifs = 0;
  // Open .subckt card per depth, up to 10 levels; only stack[0] is read later, to name the
  // outermost unclosed definition.
  card* stack[10] = {};
  card* first_bad_ends = nullptr;
  for (card* c = deck ? deck->next : nullptr; c; c = c->next) {
    std::string& s = c->line;
    if (s.empty() || s[0] == '*') continue;
    char f = s[0];
    if (std::strchr("=[]?()&%$!:,\"\f", f)) {
      if (fe_flags.strict_errorhandling) {
        fe_err("Error: '%c' is not allowed as first character in line %s.\n", f, s.c_str());
        print_line_no(c);
        fe_terminate(1);
      }
      if (!warned) {
        fe_err("Warning: Unusual leading characters like '%c' or others out of '= [] ? () & %% $\"!:,\\f'\n", f);
        fe_err("    in netlist or included files, will be replaced with '*'.\n");
        fe_err("    check line  %s\n", s.c_str());
        fe_err("    line no. %d from file %s!\n\n", (int)c->file_linenum, c->source_file ? c->source_file : "");
        warned = true;
      }
      s[0] = '*';
      continue;
    }
    if (f == ';') {
      s[0] = '*';
      continue;
    }
    if (ciprefix(".control", s)) {
      if (control > 0) {
        fe_err("\nError: Nesting of .control statements is not allowed!\n\n");
        print_line_no(c);
        fe_terminate(1);
      }
      ++control;
      continue;
    }
    if (ciprefix(".endc", s)) {
      --control;
      continue;
    }
    if (ciprefix(".subckt", s)) {
      if (newcompat.hs && !m_warned && (s.find(" m=") != std::string::npos || s.find(" m =") != std::string::npos)) {
        fe_err("Warning: m=xx on .subckt line will override multiplier m hierarchy!\n\n");
        m_warned = true;
      }
      if (fe_flags.cvdebug && g_nested_param_warning_due && depth > 0 && s.find('=') != std::string::npos) {
        fe_err("\nWarning: Nesting of subcircuits with parameters is only marginally supported!\n\n");
        g_nested_param_warning_due = false;
      }
      // After a stray .ends the depth can be negative, and then nothing is stored.
      if (depth >= 10) fe_err("Warning: .subckt nesting larger than 10, check may not catch all errors\n");
      else if (depth >= 0) stack[depth] = c;
      ++depth;
      continue;
    }
    if (ciprefix(".ends", s)) {
      --depth;
      // An .ends that takes the depth below zero, or to ten and above, is remembered as the first
      // bad one for the mismatch report.
      if (depth >= 0 && depth <= 9) stack[depth] = nullptr;
      else if (!first_bad_ends) first_bad_ends = c;
      continue;
    }
    if (ciprefix(".if", s)) {
      ++ifs;
      inp_if_seen = true;
      continue;
    }
    if (ciprefix(".endif", s)) {
      --ifs;
      continue;
    }
    if (control == 0 && (f == 'v' || f == 'V' || f == 'i' || f == 'I')) {
      const char* p = s.c_str();
      // Skips the source name and both nodes; a source line with nothing after them is an error.
      for (int k = 0; k < 3; ++k) p = skip_word(p);
      if (!*p) {
        fe_err("Error in line   %s\n", s.c_str());
        fe_err("    Not enough parameters\n");
        print_line_no(c);
        fe_terminate(1);
      }
      const char* ac = find_whole_word(p, "ac");
      if (ac) {
        const char* q = itok_skip_ws(ac + 2);
        if (*q == '=') q = itok_skip_ws(q + 1);
        bool keep = false;
        // A quoted or braced value is an expression and is kept. Otherwise the value after ac (and
        // an optional '=') is kept only if it parses as a number. Example: "v1 a 0 dc 1 ac" ends
        // in "ac ( 1 0 ) ", magnitude 1 and phase 0.
        if (*q == '\'' || *q == '{') keep = true;
        else if (*q) {
          const char* t = q;
          int err = 1;
          inp_parse_number(&t, &err, 1);
          keep = err == 0;
        }
        if (!keep) {
          size_t at = (size_t)(ac - s.c_str());
          std::string rest(ac + 2);
          const char* r = rest.c_str();
          const char* r2 = itok_skip_ws(r);
          if (*r2 == '=') r = r2 + 1;
          // Only the word ac and one '=' after it are replaced; whatever followed stays after the
          // new "ac ( 1 0 )".
          s = s.substr(0, at) + "  ac ( 1 0 ) " + r;
        }
      }
    }
  }
  // The file named in the balance messages is that of the first bad .ends, else that of the third
  // card of the deck, else empty.
  card* name_card = deck && deck->next ? deck->next->next : nullptr;
  const char* file = first_bad_ends ? first_bad_ends->source_file
                                    : (name_card && name_card->source_file ? name_card->source_file : "");
  if (!file) file = "";
  if (control > 0) {
    fe_err("\nWarning: Missing .endc statement!\n");
    fe_err("    in file %s\n", file);
    fe_err("    This may cause subsequent errors.\n\n");
  } else if (control < 0) {
    fe_err("\nWarning: Missing .control statement!\n");
    fe_err("    in file %s\n", file);
    fe_err("    This may cause subsequent errors.\n\n");
  }
  if (depth != 0) {
    fe_err("\nError: Mismatch of .subckt ... .ends statements!\n");
    if (std::strcmp(file, "circbyline") == 0) fe_err("    in the netlist received from the calling program\n");
    else fe_err("    in file %s\n", file);
    fe_err("    This will cause subsequent errors.\n\n");
    // Points at the bad .ends by its physical line, else at the outermost .subckt still open.
    if (first_bad_ends) fe_err("Check .ends in line number %d\n", (int)first_bad_ends->file_linenum);
    else if (stack[0]) fe_err("Check line %s\n", stack[0]->line.c_str());
    fe_terminate(1);
  }
  if (ifs != 0) {
    fe_err("\nError: Mismatch of .if ... .endif statements!\n");
    fe_err("    in file %s\n", file);
    fe_err("    This may cause subsequent errors.\n\n");
  }
}
