#pragma once
// The command-line lexer with its prompt, getcommand, history and aliases, back-quote
// substitution, globbing (braces and tilde), quote removal and the number reader.

#include <cstdio>

struct wordlist;

extern int cp_event_number;
extern bool cp_history_done;

wordlist* cp_split_line(const char* text);
wordlist* getcommand(const char* text);
void cp_print_prompt();
// Prompt marker while a block is open (set by the command loop before each read).
extern const char* cp_block_marker;

wordlist* cp_history_expand(wordlist* words);
void cp_history_add(int event, const wordlist* words);
wordlist* cp_alias_expand(wordlist* words);
void cp_set_alias(const char* name, const wordlist* words);
void cp_remove_alias(const char* name);
// The words of alias NAME, or null.
const wordlist* cp_alias_words(const char* name);

wordlist* cp_backquote_expand(wordlist* words);
wordlist* cp_glob_expand(wordlist* words);
char* cp_tilde_name(const char* name);
char* strip_outer_quotes(const char* text);

// -1 not a number, 0 a number that is not whole, 1 a whole number. Advances *TEXT.
int numparse(const char** text, bool whole, double* value);

// The lexer's input stream (null: the current input stream at first use).
extern FILE* cp_lexer_in;

void com_history(wordlist* words);
void com_alias(wordlist* words);
void com_unalias(wordlist* words);
