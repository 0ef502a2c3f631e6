/*
 * Tests the doubly linked wordlist: building from arrays and strings, copying, joining, ranges,
 * indexing, splicing, splitting and deletion. make turns an initializer list into the
 * null-terminated array that wordlist_from_array reads. words_of walks wl_next and checks that
 * every wl_prev points at the node visited before, so each expected string also verifies the back
 * links. Words are made with copy_string and released with tfree, and each list is freed with
 * wordlist_free unless a test passes it on.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "alloc.h"
#include "wordlist.h"

namespace {

wordlist* make(std::vector<const char*> words) {
  // wordlist_from_array reads up to this null sentinel.
  words.push_back(nullptr);
  return wordlist_from_array(words.data());
}

// The words in order, checking the back links on the way.
std::string words_of(const wordlist* w) {
  std::string out;
  const wordlist* prev = nullptr;
  for (; w; prev = w, w = w->wl_next) {
    EXPECT_EQ(w->wl_prev, prev) << "broken back link at " << (w->wl_word ? w->wl_word : "<null>");
    if (!out.empty()) out += ' ';
    out += w->wl_word ? w->wl_word : "<null>";
  }
  return out;
}

TEST(Wordlist, BuildCopyJoinLength) {
  wordlist* l = make({"a", "b", "c"});
  EXPECT_EQ(wordlist_length(l), 3);
  EXPECT_EQ(wordlist_length(nullptr), 0);
  wordlist* c = wordlist_copy(l);
  // The copy holds its own word strings, not the original pointers.
  EXPECT_NE(c->wl_word, l->wl_word);
  EXPECT_EQ(words_of(c), "a b c");
  char* j = wordlist_join(l);
  EXPECT_STREQ(j, "a b c");
  tfree(j);
  j = wordlist_join(nullptr);
  EXPECT_STREQ(j, "");
  tfree(j);
  wordlist* one = wordlist_from_string("solo");
  j = wordlist_join(one);
  EXPECT_STREQ(j, "solo");
  tfree(j);
  char** arr = wordlist_to_array(l);
  EXPECT_STREQ(arr[0], "a");
  EXPECT_STREQ(arr[2], "c");
  EXPECT_EQ(arr[3], nullptr);
  for (int i = 0; i < 3; ++i) tfree(arr[i]);
  tfree(arr);
  char** empty = wordlist_to_array(nullptr);
  EXPECT_EQ(empty[0], nullptr);
  tfree(empty);
  // An array holding only the sentinel yields no list.
  const char* none[] = {nullptr};
  EXPECT_EQ(wordlist_from_array(none), nullptr);
  wordlist_free(l);
  wordlist_free(c);
  wordlist_free(one);
}

TEST(Wordlist, RangeTable) {
  struct Case {
    int from, to;
    const char* want;
  } cases[] = {{3, 1, "d c b"}, {1, 1, "b"}, {2, 9, "c d e"}, {0, 4, "a b c d e"}, {4, 0, "e d c b a"}, {7, 9, ""}};
  for (const auto& c : cases) {
    wordlist* l = make({"a", "b", "c", "d", "e"});
    wordlist* r = wordlist_range(l, c.from, c.to);
    EXPECT_EQ(words_of(r), c.want) << "range " << c.from << ".." << c.to;
    wordlist_free(r);
  }
}

TEST(Wordlist, NthConcatReverseSort) {
  wordlist* l = make({"x", "y", "z"});
  // wordlist_nth clamps its index: 5 yields the last node and -3 the first.
  EXPECT_STREQ(wordlist_nth(5, l)->wl_word, "z");
  EXPECT_STREQ(wordlist_nth(0, l)->wl_word, "x");
  EXPECT_STREQ(wordlist_nth(-3, l)->wl_word, "x");
  EXPECT_STREQ(wordlist_nth(1, l)->wl_word, "y");
  EXPECT_EQ(wordlist_concat(nullptr, l), l);
  EXPECT_EQ(wordlist_concat(l, nullptr), l);
  l = wordlist_concat(l, make({"b", "a"}));
  EXPECT_EQ(words_of(l), "x y z b a");
  l = wordlist_reverse(l);
  EXPECT_EQ(words_of(l), "a b z y x");
  EXPECT_EQ(wordlist_reverse(nullptr), nullptr);
  wordlist_sort(l);
  EXPECT_EQ(words_of(l), "a b x y z");
  wordlist_free(l);
}

TEST(Wordlist, EditingOperations) {
  wordlist* head = nullptr;
  wordlist* tail = nullptr;
  wordlist_append_word(&head, &tail, copy_string("p"));
  wordlist_append_word(&head, &tail, copy_string("q"));
  wordlist_append_word(&head, &tail, copy_string("r"));
  head = wordlist_cons(copy_string("o"), head);
  EXPECT_EQ(words_of(head), "o p q r");
  EXPECT_EQ(wordlist_find("q", head), head->wl_next->wl_next);
  EXPECT_EQ(wordlist_find("zz", head), nullptr);
  EXPECT_EQ(wordlist_find(nullptr, head), nullptr);

  // Splice a two-word list in place of "q".
  wordlist* last = wordlist_splice(wordlist_find("q", head), make({"q1", "q2"}));
  // wordlist_splice puts the new list in place of the found node and returns the last spliced
  // node.
  EXPECT_STREQ(last->wl_word, "q2");
  EXPECT_EQ(words_of(head), "o p q1 q2 r");

  // split_after cuts after the node and returns the rest, or null after the last node;
  // split_before returns the list starting at the given node.
  wordlist* rest = wordlist_split_after(wordlist_find("p", head));
  EXPECT_EQ(words_of(head), "o p");
  EXPECT_EQ(words_of(rest), "q1 q2 r");
  EXPECT_EQ(wordlist_split_after(wordlist_find("r", rest)), nullptr);
  wordlist* tail2 = wordlist_split_before(wordlist_find("q2", rest));
  EXPECT_EQ(words_of(rest), "q1");
  EXPECT_EQ(words_of(tail2), "q2 r");
  EXPECT_EQ(wordlist_split_before(nullptr), nullptr);

  head = wordlist_concat(head, wordlist_concat(rest, tail2));
  // delete_range removes from up to but not including to, so p, q1 and q2 go and r stays; a null
  // to deletes through the end.
  wordlist_delete_range(wordlist_find("p", head), wordlist_find("r", head));
  EXPECT_EQ(words_of(head), "o r");
  wordlist_delete_range(wordlist_find("r", head), nullptr);
  EXPECT_EQ(words_of(head), "o");
  EXPECT_EQ(head->wl_next, nullptr);
  wordlist_delete_range(head, head);  // from == to: nothing happens
  EXPECT_EQ(words_of(head), "o");
  wordlist_free(head);
}

TEST(Wordlist, PrintSeparatesWithSingleBlanks) {
  wordlist* l = make({"a", "b", "c"});
  char buf[64] = {};
  // fmemopen writes into buf; fclose flushes it, so the string is complete before the check.
  FILE* f = fmemopen(buf, sizeof buf, "w");
  wordlist_print(l, f);
  std::fclose(f);
  EXPECT_STREQ(buf, "a b c");
  wordlist_free(l);
}

TEST(Wordlist, FreeNodesLeavesWords) {
  char* w = copy_string("kept");
  wordlist* l = wordlist_cons(w, nullptr);
  // Only the nodes are freed; the word was allocated by the test and is freed separately.
  wordlist_free_nodes(l);
  EXPECT_STREQ(w, "kept");
  tfree(w);
}

}  // namespace
