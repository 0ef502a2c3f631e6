#pragma once
// Word lists: doubly linked lists of heap strings with no header node. A list is named by
// its first node; null is the empty list. A node owns its word (freed with tfree).

#include <cstdio>

struct wordlist {
  char* wl_word;       // the word, owned by the node (may be null)
  wordlist* wl_next;   // following node, null at the end
  wordlist* wl_prev;   // preceding node, null at the head
};

int wordlist_length(const wordlist* list);
void wordlist_free(wordlist* list);
void wordlist_free_nodes(wordlist* list);
wordlist* wordlist_copy(const wordlist* list);
// Puts REPLACEMENT (non-empty) in the place of NODE, frees NODE with its word and returns
// the last node of the replacement. The caller fixes its head pointer when NODE was the head.
wordlist* wordlist_splice(wordlist* node, wordlist* replacement);
// Writes the words separated by single blanks, no newline.
void wordlist_print(const wordlist* list, FILE* stream);
wordlist* wordlist_from_array(const char* const* strings);
wordlist* wordlist_from_string(const char* word);
// Null-terminated array of copies of the words; the caller frees strings and array.
char** wordlist_to_array(const wordlist* list);
wordlist* wordlist_concat(wordlist* first, wordlist* second);
wordlist* wordlist_reverse(wordlist* list);
// The words joined with single blanks, as a new string.
char* wordlist_join(const wordlist* list);
wordlist* wordlist_nth(int n, wordlist* list);
void wordlist_sort(wordlist* list);
// Keeps the nodes with 0-based indices between FROM and TO (reversed when TO < FROM) and
// frees the rest; returns the new head.
wordlist* wordlist_range(wordlist* list, int from, int to);
// New node holding WORD (taken over, not copied) in front of LIST.
wordlist* wordlist_cons(char* word, wordlist* list);
// Appends a node holding WORD (taken over) after *TAIL; starts the list when *TAIL is null.
wordlist* wordlist_append_word(wordlist** head, wordlist** tail, char* word);
wordlist* wordlist_split_before(wordlist* node);
wordlist* wordlist_split_after(wordlist* node);
wordlist* wordlist_find(const char* word, wordlist* list);
// Frees the nodes from FROM up to, not including, TO (null: to the end) and relinks.
void wordlist_delete_range(wordlist* from, wordlist* to);

// strcmp of two string pointers, for qsort over arrays of char*.
int cmp_string_ptrs(const void* a, const void* b);
