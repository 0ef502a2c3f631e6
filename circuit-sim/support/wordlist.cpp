/*
 * Implements the word-list operations over nodes from TMALLOC, freed with tfree. Builders such as
 * wordlist_copy and wordlist_from_array copy each word with copy_string and append through
 * wordlist_append_word, which keeps a head and tail pair. wordlist_cons and wordlist_append_word
 * instead take over the word they are given. Every routine here that frees nodes also frees their
 * words, except wordlist_free_nodes. Relinking routines keep wl_next and wl_prev consistent in
 * both directions but never update a caller's head pointer.
 */
#include "wordlist.h"

#include <cstdlib>
#include <cstring>

#include "alloc.h"

namespace {
wordlist* new_node(char* word) {
  wordlist* w = TMALLOC(wordlist, 1);
  w->wl_word = word;
  return w;
}
}  // namespace

int wordlist_length(const wordlist* list) {
  int n = 0;
  for (; list; list = list->wl_next) ++n;
  return n;
}

// Frees from LIST to the end, words included. The next link is read before each node is freed.
void wordlist_free(wordlist* list) {
  while (list) {
    wordlist* next = list->wl_next;
    tfree(list->wl_word);
    list->wl_word = nullptr;
    tfree(list);
    list = next;
  }
}

// Frees the nodes only, so the words stay allocated for whoever else holds those pointers.
void wordlist_free_nodes(wordlist* list) {
  while (list) {
    wordlist* next = list->wl_next;
    tfree(list);
    list = next;
  }
}

wordlist* wordlist_copy(const wordlist* list) {
  wordlist* head = nullptr;
  wordlist* tail = nullptr;
  for (; list; list = list->wl_next) wordlist_append_word(&head, &tail, copy_string(list->wl_word));
  return head;
}

wordlist* wordlist_splice(wordlist* node, wordlist* replacement) {
  // The null case unlinks NODE and returns its predecessor, which is null when NODE was the head.
  if (!replacement) {
    // Nothing to put in: simply unlink and free the node.
    if (node->wl_prev) node->wl_prev->wl_next = node->wl_next;
    if (node->wl_next) node->wl_next->wl_prev = node->wl_prev;
    wordlist* prev = node->wl_prev;
    tfree(node->wl_word);
    tfree(node);
    return prev;
  }
  // REPLACEMENT's wl_prev is overwritten, so it must be a list head. Its last node takes over
  // NODE's link to the successor.
  wordlist* last = replacement;
  while (last->wl_next) last = last->wl_next;
  replacement->wl_prev = node->wl_prev;
  if (node->wl_prev) node->wl_prev->wl_next = replacement;
  last->wl_next = node->wl_next;
  if (node->wl_next) node->wl_next->wl_prev = last;
  tfree(node->wl_word);
  tfree(node);
  return last;
}

void wordlist_print(const wordlist* list, FILE* stream) {
  for (const wordlist* w = list; w; w = w->wl_next) {
    if (w->wl_word)
      for (const char* s = w->wl_word; *s; ++s) std::fputc(*s, stream);
    // A null word writes nothing but keeps its separator: "a", null, "b" prints "a  b".
    if (w->wl_next) std::fputc(' ', stream);
  }
}

// STRINGS must end with a null entry. An array holding only that entry gives the empty list.
wordlist* wordlist_from_array(const char* const* strings) {
  wordlist* head = nullptr;
  wordlist* tail = nullptr;
  for (; *strings; ++strings) wordlist_append_word(&head, &tail, copy_string(*strings));
  return head;
}

wordlist* wordlist_from_string(const char* word) { return new_node(copy_string(word)); }

// The extra slot holds the null terminator, so the empty list gives a one-entry array.
char** wordlist_to_array(const wordlist* list) {
  char** a = TMALLOC(char*, wordlist_length(list) + 1);
  int i = 0;
  for (; list; list = list->wl_next) a[i++] = copy_string(list->wl_word);
  a[i] = nullptr;
  return a;
}

// Walks FIRST to its end, so the cost grows with its length. SECOND's wl_prev is overwritten, so
// SECOND must be a head.
wordlist* wordlist_concat(wordlist* first, wordlist* second) {
  if (!first) return second;
  if (!second) return first;
  wordlist* last = first;
  while (last->wl_next) last = last->wl_next;
  last->wl_next = second;
  second->wl_prev = last;
  return first;
}

// Swaps both links of each node, so the old last node becomes the head: a b c becomes c b a.
wordlist* wordlist_reverse(wordlist* list) {
  wordlist* last = nullptr;
  while (list) {
    wordlist* next = list->wl_next;
    list->wl_next = list->wl_prev;
    list->wl_prev = next;
    last = list;
    list = next;
  }
  return last;
}

char* wordlist_join(const wordlist* list) {
  size_t size = 0;
  // Each node adds its length plus one byte, covering the blanks between words and the terminator:
  // "ab", "c" gives 3 + 2 = 5 bytes for "ab c".
  for (const wordlist* w = list; w; w = w->wl_next) size += (w->wl_word ? std::strlen(w->wl_word) : 0) + 1;
  // The empty list still gets one byte, for an empty string.
  if (size == 0) size = 1;
  char* r = static_cast<char*>(tmalloc(size));
  char* out = r;
  for (const wordlist* w = list; w; w = w->wl_next) {
    if (w->wl_word) {
      size_t n = std::strlen(w->wl_word);
      std::memcpy(out, w->wl_word, n);
      out += n;
    }
    if (w->wl_next) *out++ = ' ';
  }
  *out = '\0';
  return r;
}

// Stops at the last node: in a three-node list, N = 5 returns the third node. N <= 0 returns LIST.
wordlist* wordlist_nth(int n, wordlist* list) {
  for (; n > 0 && list && list->wl_next; --n) list = list->wl_next;
  return list;
}

int cmp_string_ptrs(const void* a, const void* b) {
  return std::strcmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}

// Moves the words between nodes instead of moving nodes, so every link and the head stay as they
// were.
void wordlist_sort(wordlist* list) {
  const int n = wordlist_length(list);
  if (n < 2) return;
  char** words = TMALLOC(char*, n);
  int i = 0;
  for (wordlist* w = list; w; w = w->wl_next) words[i++] = w->wl_word;
  std::qsort(words, static_cast<size_t>(n), sizeof(char*), cmp_string_ptrs);
  i = 0;
  for (wordlist* w = list; w; w = w->wl_next) w->wl_word = words[i++];
  tfree(words);
}

// With a b c d e, FROM 3 and TO 1: lo 1, hi 3. Node a is freed and hi drops to 2, the walk stops
// at d, e is freed, and the reversal gives d c b.
wordlist* wordlist_range(wordlist* list, int from, int to) {
  const bool reverse = to < from;
  int lo = reverse ? to : from;
  int hi = reverse ? from : to;
  if (lo < 0) lo = 0;
  // Drop the leading nodes before the lower index.
  for (; lo > 0 && list; --lo, --hi) {
    wordlist* next = list->wl_next;
    tfree(list->wl_word);
    tfree(list);
    list = next;
  }
  // A list no longer than the lower index is freed whole.
  if (!list) return nullptr;
  list->wl_prev = nullptr;
  // Walk to the upper index and drop everything behind it.
  wordlist* last = list;
  for (int k = hi; k > 0 && last->wl_next; --k) last = last->wl_next;
  if (last->wl_next) {
    wordlist_free(last->wl_next);
    last->wl_next = nullptr;
  }
  return reverse ? wordlist_reverse(list) : list;
}

wordlist* wordlist_cons(char* word, wordlist* list) {
  wordlist* w = new_node(word);
  w->wl_next = list;
  if (list) list->wl_prev = w;
  return w;
}

wordlist* wordlist_append_word(wordlist** head, wordlist** tail, char* word) {
  wordlist* w = new_node(word);
  if (*tail) {
    (*tail)->wl_next = w;
    w->wl_prev = *tail;
  } else {
    *head = w;
  }
  *tail = w;
  return w;
}

wordlist* wordlist_split_before(wordlist* node) {
  if (!node) return nullptr;
  if (node->wl_prev) node->wl_prev->wl_next = nullptr;
  node->wl_prev = nullptr;
  return node;
}

wordlist* wordlist_split_after(wordlist* node) {
  wordlist* rest = node->wl_next;
  if (!rest) return nullptr;
  node->wl_next = nullptr;
  rest->wl_prev = nullptr;
  return rest;
}

wordlist* wordlist_find(const char* word, wordlist* list) {
  if (!word) return nullptr;
  for (; list; list = list->wl_next)
    if (list->wl_word && std::strcmp(list->wl_word, word) == 0) return list;
  return nullptr;
}

void wordlist_delete_range(wordlist* from, wordlist* to) {
  if (!from || from == to) return;
  wordlist* prev = from->wl_prev;
  while (from && from != to) {
    wordlist* next = from->wl_next;
    tfree(from->wl_word);
    tfree(from);
    from = next;
  }
  if (prev) prev->wl_next = to;
  if (to) to->wl_prev = prev;
}
