// Dispatch of one statement: expansion, splitting at ";", redirection, lookup in the
// command table, argument counts; script files, implicit assignments and system commands
// for words that name no command.
#include <cstdlib>
#include <cstring>
#include <string>

#include "alloc.h"
#include "commands.h"
#include "control.h"
#include "ftstate.h"
#include "lexer.h"
#include "platform.h"
#include "source.h"
#include "streams.h"
#include "variables.h"
#include "wordlist.h"

// Name of the command whose handler is running: run_one sets it just before the handler and resets
// it to "" afterwards, and com_unavailable reads it for its message, so outside a handler it is
// always the empty string.
const char* cp_current_command = "";

namespace {

// Prints the label and every word in brackets on the current error stream; a null word prints as
// nothing, so a list holding only a null word shows as "[ ]".
void debug_words(const char* label, const wordlist* w) {
  fprintf(cp_cur_err, "%s : [ ", label);
  for (; w; w = w->wl_next) fprintf(cp_cur_err, "%s ", w->wl_word ? w->wl_word : "");
  fprintf(cp_cur_err, "]\n");
}

// Runs one command (words up to the next ";"): lookup, counts, handler.
void run_one(wordlist* cmd) {
  // The entry is dereferenced without a check, so cp_find_command has to return an entry even for
  // a word that names no command.
  const char* word = cmd->wl_word;
  const CommandEntry* e = cp_find_command(word);
  wordlist* args = cmd->wl_next;
  // A missing handler covers both an unknown word and an unimplemented command, so a script file
  // found on the source path, or a "name = value" assignment, wins over either.
  if (!e->handler) {
    if (cp_script_command(word, args)) return;
  }
  // An entry without a name means the word is no command. A system command counts only if it exits
  // with status zero; a nonzero status still falls through to the error message.
  if (!e->name) {
    if (cp_unixcom && cp_system_command(cmd)) return;
    err_printf("%s: no such command available in %s\n", word, cp_progname);
    return;
  }
  if (!e->handler) {
    err_printf("%s: command is not implemented\n", word);
    return;
  }
  int n = wordlist_length(args);
  cp_current_command = e->name;
  // With too few words, an interactive session asks for them through the entry's prompt routine
  // instead of failing. The handler itself runs only when the count lies within
  // min_args..max_args.
  if (n < e->min_args) {
    if (e->arg_prompt && cp_isset("interactive"))
      e->arg_prompt(args, e);
    else
      err_printf("%s: too few args.\n", e->name);
  } else if (n > e->max_args) {
    err_printf("%s: too many args.\n", e->name);
  } else {
    e->handler(args);
  }
  cp_current_command = "";
}

}  // namespace

// Applies the same three expansions as docommand, in the same order: variables, then backquotes,
// then globbing.
wordlist* cp_expand_words(wordlist* words) {
  words = cp_var_subst(words);
  words = cp_backquote_expand(words);
  return cp_glob_expand(words);
}

void docommand(const wordlist* words_in) {
  // The caller's list is copied because the expansions and the splitting below rebuild and free
  // the list they work on.
  wordlist* words = wordlist_copy(words_in);
  if (dbg_cshpar) {
    printf("docommand ");
    wordlist_print(words, stdout);
    putchar('\n');
  }
  words = cp_var_subst(words);
  if (dbg_cshpar) debug_words("After variable substitution", words);
  words = cp_backquote_expand(words);
  if (dbg_cshpar) debug_words("After backquote substitution", words);
  // Globbing is skipped when the first word is circbyline, so that line's words reach the command
  // unexpanded.
  if (!(words && words->wl_word && strcmp(words->wl_word, "circbyline") == 0)) words = cp_glob_expand(words);
  if (dbg_cshpar) debug_words("After globbing", words);
  if (cp_echo && !dbg_cshpar) {
    fprintf(cp_cur_err, "Becomes > ");
    for (wordlist* w = words; w; w = w->wl_next) fprintf(cp_cur_err, "%s ", w->wl_word ? w->wl_word : "");
    fprintf(cp_cur_err, "\n");
  }
  // Nothing to run, either after expansion or from an empty input; housekeeping still runs.
  if (!words || !words->wl_word) {
    wordlist_free(words);
    cp_housekeeping();
    return;
  }
  // Runs each ";"-separated command in turn. For "let x=1 ; print x", the first pass runs "let
  // x=1" and leaves "; print x" in after. The next pass frees the ";" and runs "print x".
  wordlist* rest = words;
  while (rest) {
    while (rest && rest->wl_word && strcmp(rest->wl_word, ";") == 0) {
      wordlist* next = rest->wl_next;
      // The word after a freed ";" becomes the new head, so its back link is cleared.
      if (next) next->wl_prev = nullptr;
      tfree(rest->wl_word);
      tfree(rest);
      rest = next;
    }
    if (!rest) break;
    wordlist* sep = rest;
    while (sep && !(sep->wl_word && strcmp(sep->wl_word, ";") == 0)) sep = sep->wl_next;
    // Cuts the list before the ";", so cmd ends at the word before it and after begins at the ";"
    // itself, which the next pass frees.
    wordlist* after = sep ? wordlist_split_before(sep) : nullptr;
    wordlist* cmd = rest;
    // Redirection is reset before each command, so one command's redirection never carries over to
    // the next.
    cp_io_reset();
    const char* w0 = cmd->wl_word ? cmd->wl_word : "";
    // These three commands skip redirection, so a "<" or ">" among their words stays an argument.
    if (strcmp(w0, "stop") != 0 && strcmp(w0, "define") != 0 && strcmp(w0, "circbyline") != 0) {
      cmd = cp_io_redirect(cmd);
      // When redirection fails, the rest of the line is dropped: the remaining commands are freed
      // unrun and the streams are reset.
      if (!cmd) {
        cp_io_reset();
        wordlist_free(after);
        cp_housekeeping();
        return;
      }
    }
    // Redirection may leave a list with no command word, and such a list is only freed.
    if (cmd->wl_word) run_one(cmd);
    wordlist_free(cmd);
    rest = after;
  }
  cp_housekeeping();
  cp_io_reset();
}

bool cp_script_command(const char* word, wordlist* args) {
  std::string path;
  // With no script file by this name, "x = 5" becomes com_let("x", "=", "5") on a fresh copy. Any
  // other word is left for the caller.
  if (!source_path_find(word, &path)) {
    if (args && args->wl_word && strcmp(args->wl_word, "=") == 0) {
      wordlist* full = wordlist_cons(copy_string(word), wordlist_copy(args));
      com_let(full);
      wordlist_free(full);
      return true;
    }
    return false;
  }
  // The script sees its arguments as argc and argv. For args "a b" the text is "argc = 2 argv = (
  // a b )". Both variables are removed once the file has run, whatever values they held before.
  std::string text = "argc = " + std::to_string(wordlist_length(args)) + " argv = ( ";
  for (wordlist* a = args; a; a = a->wl_next) {
    text += a->wl_word ? a->wl_word : "";
    text += ' ';
  }
  text += ")";
  wordlist* setwords = cp_split_line(text.c_str());
  com_set(setwords);
  wordlist_free(setwords);
  source_command_file(path.c_str());
  cp_remvar("argc");
  cp_remvar("argv");
  return true;
}

bool cp_system_command(const wordlist* words) {
  char* line = wordlist_join(words);
  // Flushing stdout first keeps earlier output ahead of the child's. Only a zero exit status
  // counts as success.
  fflush(stdout);
  int status = plat_system(line ? line : "");
  tfree(line);
  return status == 0;
}

void prompt_print(const char* text) {
  fprintf(cp_cur_out, "%s: ", text);
  fflush(cp_cur_out);
}

char* prompt_read_line(FILE* stream) {
  char buf[100];
  // Returns null at end of input. The last character read is dropped, which is the newline for any
  // line that fits in the 99 characters fgets stores.
  if (!fgets(buf, sizeof buf, stream)) return nullptr;
  size_t n = strlen(buf);
  if (n) buf[n - 1] = '\0';
  return copy_string(buf);
}

// The line is split and expanded like a typed command, then given straight to the handler with no
// argument-count check. At end of input nothing runs.
static void prompt_one_word(const char* text, const CommandEntry* entry) {
  prompt_print(text);
  char* line = prompt_read_line(cp_cur_in);
  if (!line) return;
  wordlist* w = wordlist_from_string(line);
  tfree(line);
  w = cp_expand_words(w);
  entry->handler(w);
  wordlist_free(w);
}

void arg_which_variable(wordlist* args, const CommandEntry* entry) {
  if (!args) prompt_one_word("which variable", entry);
}
void arg_which_vector(wordlist* args, const CommandEntry* entry) {
  if (!args) prompt_one_word("which vector", entry);
}
// Unlike prompt_one_word, these words are not expanded, and a blank answer does not run the
// handler.
void arg_event_nodes(wordlist* args, const CommandEntry* entry) {
  if (args) return;
  prompt_print("which event nodes");
  char* line = prompt_read_line(cp_cur_in);
  if (!line) return;
  wordlist* w = cp_split_line(line);
  tfree(line);
  if (w && w->wl_word) entry->handler(w);
  wordlist_free(w);
}
// Runs the handler even with too few words; the handler gets its own copy of the list, which is
// freed afterwards.
void arg_load(wordlist* args, const CommandEntry* entry) {
  wordlist* copy = wordlist_copy(args);
  entry->handler(copy);
  wordlist_free(copy);
}
// Leaves a command with too few arguments silently undone.
void arg_nothing(wordlist*, const CommandEntry*) {}

void com_unavailable(wordlist*) {
  err_printf("Error: %s: this build has no simulation engine for this command.\n", cp_current_command);
}

void com_aspice(wordlist*) { err_printf("Asynchronous spice jobs are not available.\n"); }
void com_jobs(wordlist*) { err_printf("Asynchronous spice jobs are not available.\n"); }
void com_rspice(wordlist*) { err_printf("Remote spice jobs are not available.\n"); }

void cp_quit_hook() { com_quit(nullptr); }
