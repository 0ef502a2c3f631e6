// The command-line lexer, the prompt, getcommand and the number reader.
#include "lexer.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "alloc.h"
#include "ftstate.h"
#include "streams.h"
#include "variables.h"
#include "wordlist.h"

// Shown by '!' in the prompt. getcommand raises it after each non-empty line read from the stream,
// so history stores each line under the value it had before that increase.
int cp_event_number = 1;
// When set, getcommand prints the words to stdout once history substitution has run.
bool cp_history_done = false;
// When non-null, replaces the whole prompt string, including the "-> " default.
const char* cp_block_marker = nullptr;
FILE* cp_lexer_in = nullptr;
// While set, a newline ends only the current word, so the whole stream becomes one wordlist; EOF
// then returns what was gathered, and no prompt is printed.
bool cp_backquote_reading = false;

namespace {

// These characters become words of their own unless one of the exceptions in cp_split_line keeps
// them inside the current word.
bool is_special(int c) { return c == ';' || c == '&' || c == '<' || c == '>'; }

void debug_words(const char* label, const wordlist* w) {
  fprintf(cp_cur_err, "%s : [ ", label);
  for (; w; w = w->wl_next) fprintf(cp_cur_err, "%s ", w->wl_word ? w->wl_word : "");
  fprintf(cp_cur_err, "]\n");
}

}  // namespace

// Removes one pair of double quotes only when both ends carry one and the length is over 1, so
// "\"ab\"" gives "ab" while a lone quote is copied as it is; the result is a new allocation either
// way.
char* strip_outer_quotes(const char* text) {
  size_t n = strlen(text);
  if (n > 1 && text[0] == '"' && text[n - 1] == '"') return copy_string_n(text + 1, n - 2);
  return copy_string(text);
}

// '!' prints the event number and a backslash prints the next character literally, so "\\!" shows
// '!'; a backslash at the very end is printed as it is.
void cp_print_prompt() {
  const char* s = cp_block_marker;
  if (!s) s = cp_promptstring ? cp_promptstring : "-> ";
  for (; *s; s++) {
    if (*s == '!') {
      fprintf(cp_cur_out, "%d", cp_event_number);
    } else if (*s == '\\' && s[1]) {
      fputc(*++s, cp_cur_out);
    } else {
      fputc(*s, cp_cur_out);
    }
  }
  fflush(cp_cur_out);
}

// Reads TEXT if it is given, or else cp_lexer_in, which becomes cp_cur_in at the first stream
// read. It returns null at EOF with nothing gathered, and for a comment line given as text.
wordlist* cp_split_line(const char* text) {
  if (!text && !cp_lexer_in) cp_lexer_in = cp_cur_in;
  FILE* in = cp_lexer_in;
  const char* tp = text;
  wordlist *head = nullptr, *tail = nullptr;
  std::string word;
  int paren = 0;
  int braces = 0;  // a comma inside braces belongs to the brace group
  bool first_char = true;
  // On text, the end of the string reads as '\n' on every call, so a text line always ends there
  // and never sees EOF; ESC bytes (27) are dropped.
  auto getch = [&]() -> int {
    if (text) {
      for (;;) {
        if (*tp == '\0') return '\n';
        int c = static_cast<unsigned char>(*tp++);
        if (c == 27) continue;
        return c;
      }
    }
    int c = getc(in);
    return c;
  };
  auto end_word = [&]() {
    if (!word.empty()) {
      wordlist_append_word(&head, &tail, copy_string(word.c_str()));
      word.clear();
    }
  };
  // An empty line yields a single entry with a null word, so callers can tell an empty line from
  // EOF (null).
  auto finish = [&]() -> wordlist* {
    end_word();
    if (!head) wordlist_append_word(&head, &tail, nullptr);
    if (head->wl_word && cp_echo && !dbg_cshpar) {
      fprintf(cp_cur_err, "Command> ");
      for (wordlist* w = head; w; w = w->wl_next) fprintf(cp_cur_err, "%s ", w->wl_word ? w->wl_word : "");
      fprintf(cp_cur_err, "\n");
    }
    return head;
  };
  if (!text && cp_prompting && !cp_backquote_reading) cp_print_prompt();
  for (;;) {
    int c = getch();
    if (c == 22) c = getch();  // Ctrl-V quotes the next character
    if (c == EOF) {
      if (cp_backquote_reading) return finish();
      if (head || !word.empty()) return finish();
      // Clears the stream's EOF flag so that a later call can read from it again.
      clearerr(in);
      return nullptr;
    }
    // A line starting with '#' or '*' is a comment. From text it gives null. From the stream, the
    // rest of the line is skipped, the prompt is printed again, and first_char stays true so the
    // next line may also be a comment.
    if (first_char && (c == '#' || c == '*')) {
      if (text) return nullptr;
      while (c != '\n' && c != EOF) c = getc(in);
      if (c == EOF) {
        clearerr(in);
        return nullptr;
      }
      if (cp_prompting) cp_print_prompt();
      continue;
    }
    first_char = false;
    switch (c) {
      // paren counts both kinds of bracket; while it is positive, ';' and ',' stay inside the
      // word.
      case '(':
      case '[':
        paren++;
        word += static_cast<char>(c);
        break;
      case ')':
      case ']':
        paren--;
        word += static_cast<char>(c);
        break;
      case ' ':
      case '\t':
        end_word();
        break;
      case '\n':
        if (cp_backquote_reading) {
          end_word();
          break;
        }
        return finish();
      // Double quotes and backquotes are kept in the word. A backslash inside them is dropped and
      // the character after it is kept. A newline inside an open quote still ends the line, with
      // the partial word.
      case '"':
      case '`': {
        int q = c;
        word += static_cast<char>(c);
        for (;;) {
          c = getch();
          if (c == EOF) {
            if (cp_backquote_reading || head || !word.empty()) return finish();
            return nullptr;
          }
          if (c == '\n' && !cp_backquote_reading) return finish();
          if (c == q) {
            word += static_cast<char>(c);
            break;
          }
          if (c == '\\') {
            c = getch();
            if (c == EOF) break;
          }
          word += static_cast<char>(c);
        }
        break;
      }
      // Single quotes are removed, and their contents are taken literally with no backslash
      // handling.
      case '\'':
        for (;;) {
          c = getch();
          if (c == EOF) return finish();
          if (c == '\n' && !cp_backquote_reading) return finish();
          if (c == '\'') break;
          word += static_cast<char>(c);
        }
        break;
      case '{':
      case '}':
        braces += c == '{' ? 1 : -1;
        word += static_cast<char>(c);
        break;
      // A comma splits words only outside brackets and braces, and only when a word is pending.
      // "a,b" gives "a" and "b", "f(a,b)" stays one word, and a comma after a space starts the
      // next word.
      case ',':
        if (paren < 1 && braces < 1 && !word.empty())
          end_word();
        else
          word += ',';
        break;
      default:
        // Exceptions are ';' inside brackets, "$&", "$<", and on text a '<' or '>' that starts a
        // word and is followed by '=' (so "<=" stays whole). Otherwise the character is a
        // one-character word, so "a>b" gives "a", ">", "b".
        if (is_special(c)) {
          if (c == ';' && paren > 0) {
            word += ';';
            break;
          }
          if (c == '&' && !word.empty() && word.back() == '$') {
            word += '&';
            break;
          }
          if (c == '<' || c == '>') {
            if (text && word.empty() && *tp == '=') {
              word += static_cast<char>(c);
              break;
            }
            if (c == '<' && !word.empty() && word.back() == '$') {
              word += '<';
              break;
            }
          }
          end_word();
          word += static_cast<char>(c);
          end_word();
          break;
        }
        word += static_cast<char>(c);
        break;
    }
  }
}

// Splits a line, counts the event, applies history substitution, records the line in history, then
// applies aliases. Null means end of input, and the null-word entry for an empty line is returned
// untouched.
wordlist* getcommand(const char* text) {
  wordlist* w = cp_split_line(text);
  if (!w) return nullptr;
  if (!w->wl_word) return w;
  if (!text) cp_event_number++;
  if (dbg_cshpar) debug_words("Initial parse", w);
  if (!cp_no_history_subst) {
    w = cp_history_expand(w);
    if (!w || !w->wl_word) {
      // A null result from history expansion is replaced here, so a null from getcommand still
      // comes only from cp_split_line.
      if (!w) w = wordlist_from_string(nullptr);
      return w;
    }
    if (dbg_cshpar) debug_words("After history substitution", w);
    if (cp_history_done) {
      wordlist_print(w, stdout);
      fputc('\n', stdout);
    }
  }
  // Only lines read from the stream go into history, under the number they had before the increase
  // above.
  if (w->wl_word && w->wl_word[0] && !text) cp_history_add(cp_event_number - 1, w);
  w = cp_alias_expand(w);
  if (dbg_cshpar) {
    debug_words("After alias substitution", w);
    debug_words("Returning ", w);
  }
  return w;
}

// Accepts an optional sign, digits with an optional fraction, then one scale letter (case ignored;
// "meg" 1e6, "mil" 25.4e-6, plain "m" 1e-3) or an exponent. Letters and '_' after that are skipped
// as units: "10kohm" gives 10000 and returns 1.
int numparse(const char** text, bool whole, double* value) {
  const char* s = *text;
  const char* p = s;
  bool neg = false;
  if (*p == '+' || *p == '-') {
    neg = *p == '-';
    p++;
  }
  // ".5" is accepted, while "." or "-x" return -1 and leave *text unchanged.
  if (!(isdigit(static_cast<unsigned char>(*p)) || (*p == '.' && isdigit(static_cast<unsigned char>(p[1])))))
    return -1;
  double mant = 0;
  while (isdigit(static_cast<unsigned char>(*p))) mant = mant * 10 + (*p++ - '0');
  if (*p == '.') {
    p++;
    double f = 0.1;
    while (isdigit(static_cast<unsigned char>(*p))) {
      mant += (*p++ - '0') * f;
      f *= 0.1;
    }
  }
  // Re-read the mantissa exactly: the loop above is only a validity scan.
  mant = strtod(std::string(s + ((*s == '+' || *s == '-') ? 1 : 0), p).c_str(), nullptr);
  if (neg) mant = -mant;
  double scale = 1;
  switch (tolower(static_cast<unsigned char>(*p))) {
    case 'a': scale = 1e-18; p++; break;
    case 'f': scale = 1e-15; p++; break;
    case 'p': scale = 1e-12; p++; break;
    case 'n': scale = 1e-9; p++; break;
    case 'u': scale = 1e-6; p++; break;
    case 'k': scale = 1e3; p++; break;
    case 'g': scale = 1e9; p++; break;
    case 't': scale = 1e12; p++; break;
    case 'm':
      if (tolower(static_cast<unsigned char>(p[1])) == 'e' && tolower(static_cast<unsigned char>(p[2])) == 'g') {
        scale = 1e6;
        p += 3;
      } else if (tolower(static_cast<unsigned char>(p[1])) == 'i' && tolower(static_cast<unsigned char>(p[2])) == 'l') {
        scale = 25.4e-6;
        p += 3;
      } else {
        scale = 1e-3;
        p++;
      }
      break;
    // Taken as an exponent only when a digit (optionally signed) follows. Otherwise the 'e' stays
    // and is skipped as a unit letter with scale 1. No scale letter is read after an exponent, so
    // "1e3k" gives 1000.
    case 'e': {
      const char* q = p + 1;
      bool eneg = false;
      if (*q == '+' || *q == '-') {
        eneg = *q == '-';
        q++;
      }
      if (isdigit(static_cast<unsigned char>(*q)) || (*q == '.' && isdigit(static_cast<unsigned char>(q[1])))) {
        const char* e0 = q;
        while (isdigit(static_cast<unsigned char>(*q)) || *q == '.') q++;
        // The whole text read in one go keeps the value exact (3.3e-3 is 0.0033).
        std::string full(s + ((*s == '+' || *s == '-') ? 1 : 0), p);
        full += eneg ? "e-" : "e";
        full.append(e0, q);
        mant = strtod(full.c_str(), nullptr);
        if (neg) mant = -mant;
        p = q;
      }
      break;
    }
    default:
      break;
  }
  // With WHOLE set, any text after the suffix is rejected: "10V" gives -1 because 'v' is not a
  // scale letter.
  if (whole && *p) return -1;
  if (ft_strict_numparse && *p && *p != '_') return -1;
  while (isalpha(static_cast<unsigned char>(*p)) || *p == '_') p++;
  double v = mant * scale;
  if (dbg_parser) fprintf(cp_cur_err, "numparse: got %e, left = \"%s\"\n", v, p);
  *value = v;
  *text = p;
  // Returns 1 only for values with no fraction that fit in an int, so 1e10 returns 0 and "1.5u"
  // returns 0.
  return (v >= -2147483648.0 && v <= 2147483647.0 && v == static_cast<double>(static_cast<int>(v))) ? 1 : 0;
}
