#pragma once
// The interpreter's current streams, redirection of one command, and the pager for long
// listings. Every command reads from cp_cur_in and writes to cp_cur_out / cp_cur_err.

#include <cstdio>

struct wordlist;

extern FILE* cp_cur_in;
extern FILE* cp_cur_out;
extern FILE* cp_cur_err;
extern FILE* cp_def_in;
extern FILE* cp_def_out;
extern FILE* cp_def_err;
extern bool cp_out_is_terminal;

// Closes redirected streams and returns to the defaults.
void cp_io_reset();
// Applies the redirections of one command; returns the words without them, or null after
// an error (the caller resets the streams). Takes over WORDS.
wordlist* cp_io_redirect(wordlist* words);

void page_init();
void page_puts(const char* text);
void page_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void term_size_defaults();

// Formatted writes on the current output and error streams.
void out_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void err_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
