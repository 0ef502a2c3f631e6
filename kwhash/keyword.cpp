/*
 * Builds each keyword's selected characters, the values the search hashes and compares, and
 * provides helpers for singly linked KeywordExt lists: copying into pool nodes, counting, and
 * merge sorting by a caller's less predicate, used with hash_value_less to order keywords by hash
 * value.
 */
#include "keyword.h"

namespace kwhash {

void KeywordExt::select_chars(const Positions& positions, const unsigned int* unify,
                              const unsigned int* increments) {
  const unsigned char* k = reinterpret_cast<const unsigned char*>(_text);
  // Only positions from first_index_for_length's result to the end are used, so the selection has
  // that many entries.
  unsigned int first = positions.first_index_for_length(_text_length);
  unsigned int n = positions.get_size() - first;
  _selchars.resize(n);
  unsigned int* out = _selchars.data();
  for (unsigned int i = first; i < positions.get_size(); ++i) {
    int p = positions[i];
    unsigned int c;
    // LAST_CHAR_POSITION takes the final character; increments are added only at fixed positions,
    // and unify maps the value afterwards.
    if (p == LAST_CHAR_POSITION) {
      c = k[_text_length - 1];
    } else {
      c = k[p];
      if (increments) c += increments[p];
    }
    if (unify) c = unify[c];
    *out++ = c;
  }
}

void KeywordExt::select_chars_tuple(const Positions& positions, const unsigned int* unify) {
  select_chars(positions, unify, nullptr);
}

void KeywordExt::select_chars_multiset(const Positions& positions, const unsigned int* unify,
                                       const unsigned int* increments) {
  // Sorting makes the selection order-free: at positions 0 and 1, "ab" and "ba" both give {a, b}.
  select_chars(positions, unify, increments);
  // Insertion sort: the sets are short and often nearly sorted.
  unsigned int* s = _selchars.data();
  int n = static_cast<int>(_selchars.size());
  for (int i = 1; i < n; ++i) {
    unsigned int v = s[i];
    int j = i;
    for (; j > 0 && s[j - 1] > v; --j) s[j] = s[j - 1];
    s[j] = v;
  }
}

// The copy points at the same keywords; only the nodes are new, taken from POOL.
KeywordExt_List* clone_list(KeywordExt_List* list, KeywordExt_List_Pool& pool) {
  KeywordExt_List* head = nullptr;
  KeywordExt_List** tail = &head;
  for (; list; list = list->_next) {
    *tail = pool.make(list->_keyword);
    tail = &(*tail)->_next;
  }
  return head;
}

int list_length(const KeywordExt_List* list) {
  int n = 0;
  for (; list; list = list->_next) ++n;
  return n;
}

namespace {

KeywordExt_List* merge(KeywordExt_List* list1, KeywordExt_List* list2, bool (*less)(KeywordExt*, KeywordExt*)) {
  KeywordExt_List* result = nullptr;
  KeywordExt_List** resultp = &result;
  for (;;) {
    if (!list1) {
      *resultp = list2;
      break;
    }
    if (!list2) {
      *resultp = list1;
      break;
    }
    // Keep taking from the half taken from last unless the other head is strictly smaller.
    if (less(list2->_keyword, list1->_keyword)) {
      *resultp = list2;
      resultp = &list2->_next;
      list2 = list1;
      list1 = *resultp;
    } else {
      *resultp = list1;
      resultp = &list1->_next;
      list1 = *resultp;
    }
  }
  return result;
}

}  // namespace

KeywordExt_List* sort_list(KeywordExt_List* list, bool (*less)(KeywordExt*, KeywordExt*)) {
  // Lists of zero or one node are already sorted.
  if (list == nullptr || list->_next == nullptr) return list;
  int n = list_length(list);
  KeywordExt_List* cut = list;
  // The first half keeps (n + 1) / 2 nodes: n = 5 splits into 3 and 2.
  for (int i = 1; i < (n + 1) / 2; ++i) cut = cut->_next;
  KeywordExt_List* second = cut->_next;
  cut->_next = nullptr;
  return merge(sort_list(list, less), sort_list(second, less), less);
}

bool hash_value_less(KeywordExt* a, KeywordExt* b) { return a->_hash_value < b->_hash_value; }

}  // namespace kwhash
