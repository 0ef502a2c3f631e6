#pragma once
// One keyword of the input with what the search and the output learn about it, the singly
// linked keyword list, and the factory that creates keywords.

#include <cstdint>
#include <deque>
#include <vector>

#include "positions.h"

namespace kwhash {

class KeywordExt {
 public:
  KeywordExt(const char* text, int length, const char* attributes, unsigned int lineno)
      : _text(text), _text_length(length), _attributes(attributes), _lineno(lineno) {}

  // The selected characters in position order (no increments).
  void select_chars_tuple(const Positions& positions, const unsigned int* unify);
  // The selected characters with per-position increments, sorted ascending.
  void select_chars_multiset(const Positions& positions, const unsigned int* unify,
                             const unsigned int* increments);
  void free_selchars() { _selchars.clear(); }
  int selchars_length() const { return static_cast<int>(_selchars.size()); }

  const char* _text;
  int _text_length;
  const char* _attributes;
  unsigned int _lineno;
  // Capacity is kept between recomputations so the search's trials do not allocate.
  std::vector<unsigned int> _selchars;
  KeywordExt* _duplicate_link = nullptr;
  std::vector<unsigned int> _pending_selchars;
  unsigned int _pending_selchars_length = 0;
  std::uint64_t _pending_signature = 0;
  int _hash_value = 0;
  int _final_index = -1;

 private:
  void select_chars(const Positions& positions, const unsigned int* unify, const unsigned int* increments);
};

struct KeywordExt_List {
  KeywordExt_List* _next = nullptr;
  KeywordExt* _keyword = nullptr;
};

// Creates keywords and keeps them alive until the factory goes.
template <class KT>
class Keyword_Factory {
 public:
  virtual ~Keyword_Factory() {}
  virtual KT* create_keyword(const char* text, int length, const char* attributes, unsigned int lineno) {
    _keywords.emplace_back(text, length, attributes, lineno);
    return &_keywords.back();
  }

 private:
  std::deque<KT> _keywords;
};

// Owns list nodes; lists made from its nodes stay valid while it lives.
class KeywordExt_List_Pool {
 public:
  KeywordExt_List* make(KeywordExt* keyword) {
    _nodes.emplace_back();
    _nodes.back()._keyword = keyword;
    return &_nodes.back();
  }

 private:
  std::deque<KeywordExt_List> _nodes;
};

// A new list of new nodes pointing at the same keywords, in the same order.
KeywordExt_List* clone_list(KeywordExt_List* list, KeywordExt_List_Pool& pool);
int list_length(const KeywordExt_List* list);
// Merge sort of the nodes by LESS; returns the new first node.
KeywordExt_List* sort_list(KeywordExt_List* list, bool (*less)(KeywordExt*, KeywordExt*));
bool hash_value_less(KeywordExt* a, KeywordExt* b);

}  // namespace kwhash
