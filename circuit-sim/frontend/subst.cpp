// History list and substitution, aliases, back quotes and globbing.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"
#include "envpaths.h"
#include "ftstate.h"
#include "interrupts.h"
#include "keywords.h"
#include "lexer.h"
#include "platform.h"
#include "streams.h"
#include "strutil.h"
#include "wordlist.h"

// Set only while run_backquote lexes the output of a command.
extern bool cp_backquote_reading;

namespace {

// Doubly linked from oldest to newest; hist_count is kept so cp_history_add can trim the oldest
// entries.
struct history_entry {
  int event;
  wordlist* words;
  history_entry* newer;
  history_entry* older;
};
history_entry* hist_oldest = nullptr;
history_entry* hist_newest = nullptr;
int hist_count = 0;

// Kept sorted by name by cp_set_alias; each entry owns its name and word list.
struct alias_entry {
  char* name;
  wordlist* words;
  alias_entry* next;
};
alias_entry* aliases = nullptr;

// Works on a copy, so W itself stays intact.
wordlist* words_range(const wordlist* w, int from, int to) {
  wordlist* copy = wordlist_copy(w);
  return wordlist_range(copy, from, to);
}

// Searches from the newest entry; returns null for events that were trimmed or never recorded.
history_entry* find_event(int n) {
  for (history_entry* h = hist_newest; h; h = h->older)
    if (h->event == n) return h;
  return nullptr;
}

// Resolves one event reference after a '!' at *P; returns the selected words (new list),
// or null after a message. *FAILED_SILENT marks a failure without a message.
wordlist* event_reference(const char** pp, bool* keep_bang) {
  // Accepts "!!" for the last event, "!-n" for n before cp_event_number (event 10 with "!-2" gives
  // event 8), "!?pat?" for the newest event with a word containing pat, "!n" for event n, and
  // "!prefix" for the newest event whose first word starts with prefix. A '!' at the end of a word
  // sets *keep_bang so the word stays as it is. On success *pp is moved past what was used.
  const char* p = *pp;
  history_entry* h = nullptr;
  char buf[512];
  *keep_bang = false;
  if (*p == '\0') {
    *keep_bang = true;
    return nullptr;
  }
  if (*p == '!') {
    p++;
    h = hist_newest;
    if (!h) {
      fprintf(cp_cur_err, "0: event not found.\n");
      return nullptr;
    }
    if (!h->words) {
      fprintf(cp_cur_err, "Event not found.\n");
      return nullptr;
    }
  } else if (*p == '-' && isdigit(static_cast<unsigned char>(p[1]))) {
    p++;
    int n = static_cast<int>(scan_digits_advance(&p));
    h = find_event(cp_event_number - n);
    if (!h) {
      fprintf(cp_cur_err, "%d: event not found.\n", cp_event_number - n);
      return nullptr;
    }
  } else if (*p == '?') {
    p++;
    const char* e = strchr(p, '?');
    std::string pat = e ? std::string(p, e) : std::string(p);
    if (pat.empty()) {
      fprintf(cp_cur_err, "Bad pattern specification.\n");
      return nullptr;
    }
    for (history_entry* x = hist_newest; x && !h; x = x->older)
      for (wordlist* w = x->words; w; w = w->wl_next)
        if (w->wl_word && strstr(w->wl_word, pat.c_str())) {
          h = x;
          break;
        }
    if (!h) {
      fprintf(cp_cur_err, "%s: event not found.\n", pat.c_str());
      return nullptr;
    }
    // Without a closing '?', the pattern runs to the end of the word and the whole event is
    // returned, with no modifiers read.
    p = e ? e + 1 : p + strlen(p);
    if (!e) {
      *pp = p;
      return wordlist_copy(h->words);
    }
  } else if (isdigit(static_cast<unsigned char>(*p))) {
    int n = static_cast<int>(scan_digits_advance(&p));
    h = find_event(n);
    if (!h) {
      fprintf(cp_cur_err, "%d: event not found.\n", n);
      return nullptr;
    }
  } else {
    // The prefix ends at the first modifier character, so "!sp:1" looks for "sp".
    size_t n = strcspn(p, ":^$*-%");
    std::string pre(p, n);
    p += n;
    for (history_entry* x = hist_newest; x; x = x->older)
      if (x->words && x->words->wl_word && strncmp(x->words->wl_word, pre.c_str(), pre.size()) == 0) {
        h = x;
        break;
      }
    if (!h) {
      snprintf(buf, sizeof buf, "%s", pre.c_str());
      fprintf(cp_cur_err, "%s: event not found.\n", buf);
      return nullptr;
    }
  }
  wordlist* result = wordlist_copy(h->words);
  // Modifiers.
  for (;;) {
    // Word selectors need a ':' except "$", "*" and "-". For example, "!!:2-3" gives words 2 to 3,
    // "!!$" the last word, "!!*" words 1 to last and "!!-2" words 0 to 2, with the command name as
    // word 0.
    if (*p == ':') {
      p++;
    } else if (*p != '$' && *p != '*' && *p != '-') {
      break;
    }
    int last = wordlist_length(result) - 1;
    if (isdigit(static_cast<unsigned char>(*p))) {
      int n = static_cast<int>(scan_digits_advance(&p));
      if (n > last) {
        fprintf(cp_cur_err, "Error: bad event number %d\n", n);
        wordlist_free(result);
        return nullptr;
      }
      int to = n;
      if (*p == '*') {
        p++;
        to = last;
      } else if (*p == '-') {
        p++;
        to = isdigit(static_cast<unsigned char>(*p)) ? static_cast<int>(scan_digits_advance(&p)) : last;
        if (to > last) to = last;
      }
      wordlist* r = words_range(result, n, to);
      wordlist_free(result);
      result = r;
    } else if (*p == '$') {
      p++;
      wordlist* r = words_range(result, last, last);
      wordlist_free(result);
      result = r;
    } else if (*p == '*') {
      p++;
      // With only the command word, "*" gives null without a message.
      if (last < 1) {
        wordlist_free(result);
        return nullptr;
      }
      wordlist* r = words_range(result, 1, last);
      wordlist_free(result);
      result = r;
    } else if (*p == '-') {
      p++;
      int to = isdigit(static_cast<unsigned char>(*p)) ? static_cast<int>(scan_digits_advance(&p)) : last;
      if (to > last) to = last;
      wordlist* r = words_range(result, 0, to);
      wordlist_free(result);
      result = r;
    } else if (*p == 'p') {
      p++;
      wordlist_print(result, cp_cur_out);
      fputc('\n', cp_cur_out);
      wordlist_free(result);
      return nullptr;
    } else if (*p == 's') {
      p++;
      char delim = *p;
      if (!delim) {
        fprintf(cp_cur_err, "Bad substitute.\n");
        wordlist_free(result);
        return nullptr;
      }
      p++;
      const char* e = strchr(p, delim);
      if (!e) {
        fprintf(cp_cur_err, "Bad substitute.\n");
        wordlist_free(result);
        return nullptr;
      }
      std::string oldt(p, e);
      p = e + 1;
      const char* e2 = strchr(p, delim);
      std::string newt = e2 ? std::string(p, e2) : std::string(p);
      p = e2 ? e2 + 1 : p + strlen(p);
      for (wordlist* w = result; w; w = w->wl_next) {
        char* at = w->wl_word ? strstr(w->wl_word, oldt.c_str()) : nullptr;
        if (at) {
          std::string nw = std::string(w->wl_word, at) + newt + (at + oldt.size());
          tfree(w->wl_word);
          w->wl_word = copy_string(nw.c_str());
          break;
        }
      }
    } else {
      fprintf(cp_cur_err, "Error: %s: bad modifier.\n", p);
      wordlist_free(result);
      return nullptr;
    }
  }
  *pp = p;
  return result;
}

}  // namespace

// A leading "^old^new" is rewritten as "!!:s^old^new", a substitution on the last event with '^'
// as delimiter.
wordlist* cp_history_expand(wordlist* words) {
  cp_history_done = false;
  if (!words) return words;
  if (words->wl_word && words->wl_word[0] == '^') {
    char* nw = tprintf("%c%c:s%s", '!', '!', words->wl_word);
    tfree(words->wl_word);
    words->wl_word = nw;
  }
  wordlist* head = words;
  for (wordlist* w = head; w;) {
    // Only the first '!' of a word is looked at, and text after a reference is not scanned again.
    char* bang = w->wl_word ? strchr(w->wl_word, '!') : nullptr;
    if (!bang) {
      w = w->wl_next;
      continue;
    }
    const char* p = bang + 1;
    bool keep;
    wordlist* r = event_reference(&p, &keep);
    if (keep) {
      w = w->wl_next;
      continue;
    }
    // On failure the line comes back with a null first word instead of being freed.
    if (!r) {
      tfree(head->wl_word);
      head->wl_word = nullptr;
      return head;
    }
    // Text before the '!' is joined to the first result word and text after the reference to the
    // last one; "x!!y" with the last event "a b" gives "xa" and "by".
    std::string before(w->wl_word, bang);
    std::string rest(p);
    std::string first = before + (r->wl_word ? r->wl_word : "");
    tfree(r->wl_word);
    r->wl_word = copy_string(first.c_str());
    wordlist* last = r;
    while (last->wl_next) last = last->wl_next;
    std::string lw = std::string(last->wl_word ? last->wl_word : "") + rest;
    tfree(last->wl_word);
    last->wl_word = copy_string(lw.c_str());
    bool was_head = w == head;
    wordlist* nl = wordlist_splice(w, r);
    if (was_head) head = r;
    cp_history_done = true;
    w = nl->wl_next;
  }
  return head;
}

// New entries go at the newest end, and the oldest are dropped until the count is at most
// cp_history_max. A count with no oldest entry ends the program.
void cp_history_add(int event, const wordlist* words) {
  auto* h = static_cast<history_entry*>(tmalloc(sizeof(history_entry)));
  h->event = event;
  h->words = wordlist_copy(words);
  h->older = hist_newest;
  if (hist_newest)
    hist_newest->newer = h;
  else
    hist_oldest = h;
  hist_newest = h;
  hist_count++;
  while (hist_count > cp_history_max) {
    history_entry* o = hist_oldest;
    if (!o) {
      fprintf(cp_cur_err, "Internal error: history list mangled\n");
      terminate_program(1);
    }
    hist_oldest = o->newer;
    if (hist_oldest)
      hist_oldest->older = nullptr;
    else
      hist_newest = nullptr;
    wordlist_free(o->words);
    tfree(o);
    hist_count--;
  }
}

static void print_event(const history_entry* h) {
  fprintf(cp_cur_out, "%d\t", h->event);
  wordlist_print(h->words, cp_cur_out);
  fputc('\n', cp_cur_out);
}

void com_history(wordlist* words) {
  bool reverse = false;
  if (words && words->wl_word && strcmp(words->wl_word, "-r") == 0) {
    reverse = true;
    words = words->wl_next;
  }
  // With cp_event_number 20, "history 5" starts at 20-5-1 = 14, so the forward listing shows
  // events 14 to 19.
  int from = cp_event_number - hist_count;
  if (words) from = cp_event_number - atoi(words->wl_word) - 1;
  if (reverse) {
    for (history_entry* h = hist_newest; h; h = h->older)
      if (h->event >= from) print_event(h);
  } else {
    for (history_entry* h = hist_oldest; h; h = h->newer)
      if (h->event >= from && h->event <= cp_event_number - 1) print_event(h);
  }
}

// ---- aliases ----

const wordlist* cp_alias_words(const char* name) {
  for (alias_entry* a = aliases; a; a = a->next)
    if (strcmp(a->name, name) == 0) return a->words;
  return nullptr;
}

// Replaces any alias of the same name and registers the name under CT_ALIASES and as a command
// word. The entry is inserted in name order.
void cp_set_alias(const char* name, const wordlist* words) {
  cp_remove_alias(name);
  cp_addkword(CT_ALIASES, name);
  auto* a = static_cast<alias_entry*>(tmalloc(sizeof(alias_entry)));
  a->name = copy_string(name);
  a->words = wordlist_copy(words);
  alias_entry** pp = &aliases;
  while (*pp && strcmp((*pp)->name, name) < 0) pp = &(*pp)->next;
  a->next = *pp;
  *pp = a;
  cp_add_command_word(name, 1, 1, 1, 1);
}

void cp_remove_alias(const char* name) {
  cp_remkword(CT_ALIASES, name);
  for (alias_entry** pp = &aliases; *pp; pp = &(*pp)->next)
    if (strcmp((*pp)->name, name) == 0) {
      alias_entry* a = *pp;
      *pp = a->next;
      cp_remove_command_word(name);
      tfree(a->name);
      wordlist_free(a->words);
      tfree(a);
      return;
    }
}

// Expands the aliases of one command (WORDS up to, not including, a ";" word).
static wordlist* expand_one_command(wordlist* cmd) {
  // A leading backslash stops expansion and is removed, so "\ls" runs "ls". An alias whose body
  // starts with its own name (ls to "ls -l") stops after one round. A loop is given up after 20
  // rounds.
  for (int round = 0;; round++) {
    if (!cmd || !cmd->wl_word) return cmd;
    if (cmd->wl_word[0] == '\\') {
      memmove(cmd->wl_word, cmd->wl_word + 1, strlen(cmd->wl_word));
      return cmd;
    }
    const wordlist* aw = cp_alias_words(cmd->wl_word);
    if (!aw) return cmd;
    if (round >= 20) {
      fprintf(cp_cur_err, "Error: alias loop.\n");
      wordlist_free(cmd);
      // The null-word list signals the loop to cp_alias_expand, which drops the line.
      return wordlist_from_string(nullptr);
    }
    wordlist* nw = wordlist_copy(aw);
    // Event references in an alias refer to the line just typed.
    bool saved_done = cp_history_done;
    nw = cp_history_expand(nw);
    bool changed = cp_history_done;
    cp_history_done = saved_done;
    if (!nw || !nw->wl_word) {
      wordlist_free(nw);
      wordlist_free(cmd);
      return wordlist_from_string(nullptr);
    }
    // When the body has no history reference, the command's own arguments are appended. When it
    // has one, the body already took what it needed through "!" references, and the newest history
    // entry is replaced by the expanded line.
    if (!changed) {
      nw = wordlist_concat(nw, wordlist_copy(cmd->wl_next));
    } else if (hist_newest) {
      wordlist_free(hist_newest->words);
      hist_newest->words = wordlist_copy(nw);
    }
    bool same = strcmp(nw->wl_word, cmd->wl_word) == 0;
    wordlist_free(cmd);
    cmd = nw;
    if (same) return cmd;
  }
}

// Splits the line at ";" words, expands each command on its own and puts the ";" words back
// between them. A loop in a later command drops the expansions made so far.
wordlist* cp_alias_expand(wordlist* words) {
  wordlist* result = nullptr;
  wordlist* w = words;
  while (w) {
    wordlist* sep = w;
    while (sep && !(sep->wl_word && strcmp(sep->wl_word, ";") == 0)) sep = sep->wl_next;
    wordlist* rest = nullptr;
    // Detaches the list from the ";" onward; the next split cuts just after the ";" so only the
    // separator is appended.
    if (sep) rest = wordlist_split_before(sep);  // rest starts with ";"
    // A command with no words, as when the line starts with ";", adds nothing.
    wordlist* cmd = sep == w ? nullptr : expand_one_command(w);
    if (cmd && !cmd->wl_word && result) {
      // an alias loop drops the whole line
      wordlist_free(result);
      wordlist_free(rest);
      return cmd;
    }
    result = wordlist_concat(result, cmd);
    if (!rest) break;
    wordlist* after = rest->wl_next;
    if (after) wordlist_split_before(after);
    result = wordlist_concat(result, rest);
    w = after;
  }
  return result;
}

// No arguments lists every alias, one argument shows that alias, and more arguments define it.
void com_alias(wordlist* words) {
  if (!words) {
    for (alias_entry* a = aliases; a; a = a->next) {
      fprintf(cp_cur_out, "%s\t", a->name);
      wordlist_print(a->words, cp_cur_out);
      fputc('\n', cp_cur_out);
    }
    return;
  }
  if (!words->wl_next) {
    if (const wordlist* aw = cp_alias_words(words->wl_word)) {
      wordlist_print(aw, cp_cur_out);
      fputc('\n', cp_cur_out);
    }
    return;
  }
  cp_set_alias(words->wl_word, words->wl_next);
}

void com_unalias(wordlist* words) {
  // "*" empties the alias list; any further names are removed one by one.
  if (words && words->wl_word && strcmp(words->wl_word, "*") == 0) {
    while (aliases) {
      alias_entry* a = aliases;
      aliases = a->next;
      tfree(a->name);
      wordlist_free(a->words);
      tfree(a);
    }
    words = words->wl_next;
  }
  for (; words; words = words->wl_next) cp_remove_alias(words->wl_word);
}

// ---- back quotes ----

// Runs COMMAND through the system shell and lexes its output into words; *OK false when the
// command could not be started.
static wordlist* run_backquote(const std::string& command, bool* ok) {
  // Runs the command under /bin/sh and lexes its output as if it were typed, with the lexer input
  // and prompting saved and restored around it. Output whose first word is null counts as empty
  // and gives null.
  plat_pipe p;
  *ok = plat_pipe_open({"/bin/sh", "-c", command}, "r", &p);
  if (!*ok) return nullptr;
  FILE* saved_in = cp_lexer_in;
  bool saved_prompting = cp_prompting;
  cp_lexer_in = p.stream;
  cp_prompting = false;
  cp_backquote_reading = true;
  wordlist* w = cp_split_line(nullptr);
  cp_backquote_reading = false;
  cp_lexer_in = saved_in;
  cp_prompting = saved_prompting;
  plat_pipe_close(&p);
  if (w && !w->wl_word) {
    wordlist_free(w);
    w = nullptr;
  }
  return w;
}

// Splits a word into the text before the back quote, the command up to the next back quote (or to
// the end) and the rest. "a`echo x y`b" becomes "ax" and "yb". Empty output joins the two sides
// and scans the word again; a command that cannot be started nulls the first word of the line.
wordlist* cp_backquote_expand(wordlist* words) {
  wordlist* head = words;
  for (wordlist* w = head; w;) {
    char* bq = w->wl_word ? strchr(w->wl_word, '`') : nullptr;
    if (!bq) {
      w = w->wl_next;
      continue;
    }
    std::string before(w->wl_word, bq);
    const char* c = bq + 1;
    const char* e = strchr(c, '`');
    std::string command = e ? std::string(c, e) : std::string(c);
    std::string after = e ? std::string(e + 1) : std::string();
    bool ok;
    wordlist* r = run_backquote(command, &ok);
    if (!ok) {
      fprintf(cp_cur_err, "Error: can't evaluate %s.\n", command.c_str());
      tfree(head->wl_word);
      head->wl_word = nullptr;
      return head;
    }
    if (!r) {
      std::string nw = before + after;
      tfree(w->wl_word);
      w->wl_word = copy_string(nw.c_str());
      continue;  // rescans the same word for a further back quote
    }
    std::string first = before + (r->wl_word ? r->wl_word : "");
    tfree(r->wl_word);
    r->wl_word = copy_string(first.c_str());
    wordlist* last = r;
    while (last->wl_next) last = last->wl_next;
    std::string lw = std::string(last->wl_word) + after;
    tfree(last->wl_word);
    last->wl_word = copy_string(lw.c_str());
    bool was_head = w == head;
    wordlist* nl = wordlist_splice(w, r);
    if (was_head) head = r;
    w = nl;
    // When the rest still holds a back quote, the same word is scanned again.
    if (!strchr(after.c_str(), '`')) w = w->wl_next;
  }
  return head;
}

// ---- globbing ----

namespace {

// Limits of brace expansion: groups nest at most this deep, and one word expands to at most
// this many words and bytes (a few groups of alternatives multiply quickly).
constexpr int kMaxBraceNesting = 100;
// 100000 words and 16 MiB (16 << 20 bytes).
constexpr size_t kMaxBraceWords = 100000;
constexpr size_t kMaxBraceBytes = size_t{16} << 20;

enum brace_status { BRACE_OK, BRACE_UNMATCHED, BRACE_TOO_DEEP, BRACE_TOO_MANY };

// Brace expansion of one word, appended to OUT; NESTING counts the enclosing groups. The
// groups of the word are taken from left to right, each multiplying the words so far.
brace_status brace_expand(const std::string& word, std::vector<std::string>& out, int nesting) {
  // "a{b,c}d{e,f}" starts from {""}; the first group gives {ab, ac} and the second {abde, abdf,
  // acde, acdf}. Commas split only at depth 1, so nested groups are expanded by the recursive
  // calls, and "{,x}" yields "" and "x".
  std::vector<std::string> results{std::string()};
  size_t pos = 0;
  for (;;) {
    size_t open = word.find('{', pos);
    std::string literal = word.substr(pos, open == std::string::npos ? std::string::npos : open - pos);
    if (open == std::string::npos) {
      for (std::string& r : results) r += literal;
      break;
    }
    if (nesting >= kMaxBraceNesting) return BRACE_TOO_DEEP;
    int depth = 0;
    size_t close = std::string::npos;
    std::vector<std::string> alternatives;
    size_t start = open + 1;
    for (size_t i = open; i < word.size(); i++) {
      char c = word[i];
      if (c == '{') {
        depth++;
      } else if (c == '}') {
        if (--depth == 0) {
          alternatives.push_back(word.substr(start, i - start));
          close = i;
          break;
        }
      } else if (c == ',' && depth == 1) {
        alternatives.push_back(word.substr(start, i - start));
        start = i + 1;
      }
    }
    if (close == std::string::npos) return BRACE_UNMATCHED;
    std::vector<std::string> expanded;
    for (const std::string& alt : alternatives) {
      brace_status st = brace_expand(alt, expanded, nesting + 1);
      if (st != BRACE_OK) return st;
    }
    // The size check comes before the product is built, and the division avoids overflow; results
    // is never empty, so the division is defined.
    if (expanded.size() > kMaxBraceWords / results.size()) return BRACE_TOO_MANY;
    std::vector<std::string> next;
    size_t bytes = 0;
    for (const std::string& r : results)
      for (const std::string& a : expanded) {
        bytes += r.size() + literal.size() + a.size();
        if (bytes > kMaxBraceBytes) return BRACE_TOO_MANY;
        next.push_back(r + literal + a);
      }
    results = std::move(next);
    pos = close + 1;
  }
  // The cap also counts words already in OUT from sibling alternatives.
  if (results.size() > kMaxBraceWords - std::min(out.size(), kMaxBraceWords)) return BRACE_TOO_MANY;
  for (std::string& r : results) out.push_back(std::move(r));
  return BRACE_OK;
}

}  // namespace

// Leading blanks are skipped. "~" and "~/x" take the home directory, while any other tilde form,
// or a failed home lookup, just loses the tilde ("~bob/x" becomes "bob/x").
char* cp_tilde_name(const char* name) {
  while (*name == ' ' || *name == '\t') name++;
  if (name[0] != '~') return copy_string(name);
  char* home = nullptr;
  int n = get_home_dir(0, &home);
  if ((name[1] == '\0' || name[1] == '/' || name[1] == '\\') && n >= 0) {
    std::string r = std::string(home) + (name + 1);
    tfree(home);
    return copy_string(r.c_str());
  }
  tfree(home);
  return copy_string(name + 1);
}

// Expands braces and then tildes; there is no wildcard matching. Null words are kept in place. It
// takes over WORDS and, after an error, frees both lists and returns null.
wordlist* cp_glob_expand(wordlist* words) {
  if (cp_noglob || !words) return words;
  wordlist *head = nullptr, *tail = nullptr;
  for (wordlist* w = words; w; w = w->wl_next) {
    if (!w->wl_word) {
      wordlist_append_word(&head, &tail, nullptr);
      continue;
    }
    std::vector<std::string> parts;
    if (strchr(w->wl_word, '{')) {
      brace_status st = brace_expand(w->wl_word, parts, 0);
      if (st != BRACE_OK) {
        if (st == BRACE_UNMATCHED)
          fprintf(cp_cur_err, "Error: missing }.\n");
        else if (st == BRACE_TOO_DEEP)
          fprintf(cp_cur_err, "Error: braces nested deeper than %d levels.\n", kMaxBraceNesting);
        else
          fprintf(cp_cur_err, "Error: brace expansion gives more than %zu words or %zu bytes.\n", kMaxBraceWords,
                  kMaxBraceBytes);
        wordlist_free(head);
        wordlist_free(words);
        return nullptr;
      }
    } else {
      parts.push_back(w->wl_word);
    }
    for (const std::string& p : parts) {
      // Tilde expansion applies to each brace result, so "~/{a,b}" gives two home-based names.
      char* word = p[0] == '~' ? cp_tilde_name(p.c_str()) : copy_string(p.c_str());
      wordlist_append_word(&head, &tail, word);
    }
  }
  wordlist_free(words);
  return head;
}
