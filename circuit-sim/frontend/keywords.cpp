// The keyword store: one prefix tree per keyword class plus the command tree.
#include "keywords.h"

#include <cstring>

#include "alloc.h"
#include "ftstate.h"
#include "streams.h"
#include "wordlist.h"

KeywordNode* cp_command_words = nullptr;
// Slot 0 is never filled by the functions below, which accept only classes 1 to 31.
KeywordNode* cp_keyword_classes[32] = {};

namespace {

// The node's name is the first DEPTH characters of WORD, so a node at depth d holds a prefix of
// length d+1. A new node starts invalid, meaning a bare prefix rather than a stored keyword.
KeywordNode* new_node(const char* word, size_t depth, KeywordNode* parent) {
  auto* n = static_cast<KeywordNode*>(tmalloc(sizeof(KeywordNode)));
  n->name = copy_string_n(word, depth);
  n->invalid = true;
  n->parent = parent;
  return n;
}

// Unlinks and frees NODE (childless), then parents that became empty prefixes.
void delete_node(KeywordNode* node, KeywordNode** root) {
  while (node) {
    KeywordNode* parent = node->parent;
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    // When the parent's child link points at the removed node, it moves to a remaining sibling,
    // because the whole sibling list can be reached from any of its members.
    if (parent && parent->child == node) parent->child = node->prev ? node->prev : node->next;
    if (!parent && *root == node) *root = node->next;
    tfree(node->name);
    tfree(node);
    // Climbs only while the parent is itself a bare prefix that has just lost its last child; a
    // parent that is a stored keyword stays.
    if (parent && parent->invalid && !parent->child)
      node = parent;
    else
      node = nullptr;
  }
}

// Walks depth first, visiting each sibling and then its subtree, and appends a copy of every valid
// node's full name.
void collect(const KeywordNode* n, wordlist** head, wordlist** tail) {
  for (; n; n = n->next) {
    if (!n->invalid) wordlist_append_word(head, tail, copy_string(n->name));
    collect(n->child, head, tail);
  }
}

}  // namespace

// Descends one level per character. At depth d the siblings are sorted by character d, so the scan
// stops at the first sibling not below word[d]. Example: inserting "let" into an empty tree makes
// root "l", child "le" and grandchild "let", and returns "let"; the caller marks it valid.
KeywordNode* clookup(const char* word, KeywordNode** root, bool insert) {
  // The empty word names no keyword; it is refused rather than ending the program.
  if (!word || !*word) return nullptr;
  if (!*root) {
    if (!insert) return nullptr;
    *root = new_node(word, 1, nullptr);
  }
  size_t len = strlen(word);
  if (len == 0) return nullptr;
  KeywordNode* level = *root;
  KeywordNode* parent = nullptr;
  for (size_t d = 0;; d++) {
    // find the sibling whose d-th character matches
    KeywordNode* n = level;
    KeywordNode* prev = nullptr;
    // Characters compare as unsigned, so bytes above 127 sort after ASCII.
    while (n && static_cast<unsigned char>(n->name[d]) < static_cast<unsigned char>(word[d])) {
      prev = n;
      n = n->next;
    }
    // A missing prefix is spliced in at its sorted place between prev and n; it becomes the
    // parent's child, or the root when nothing precedes it at the top level.
    if (!n || n->name[d] != word[d]) {
      if (!insert) return nullptr;
      KeywordNode* fresh = new_node(word, d + 1, parent);
      fresh->prev = prev;
      fresh->next = n;
      if (n) n->prev = fresh;
      if (prev) {
        prev->next = fresh;
      } else if (parent) {
        parent->child = fresh;
      } else {
        *root = fresh;
      }
      n = fresh;
    }
    if (d + 1 == len) {
      // A plain lookup reports a bare prefix as not found, while an insert returns it so the
      // caller can mark it valid.
      if (!insert && n->invalid) return nullptr;
      return n;
    }
    if (!n->child) {
      if (!insert) return nullptr;
      n->child = new_node(word, d + 2, n);
    }
    // siblings at depth d+1 are kept sorted from the first child's leftmost sibling
    KeywordNode* first = n->child;
    while (first->prev) first = first->prev;
    parent = n;
    level = first;
  }
}

// An insert may create several prefix nodes, but only the final one is marked valid. The call does
// nothing while completion is off.
void cp_addkword(int kw_class, const char* word) {
  if (cp_no_completion) return;
  if (kw_class < 1 || kw_class > 31) {
    err_printf("cp_addkword: Internal Error: bad class %d\n", kw_class);
    return;
  }
  if (!word || !*word) return;
  KeywordNode* n = clookup(word, &cp_keyword_classes[kw_class], true);
  if (n) n->invalid = false;
}

void cp_remkword(int kw_class, const char* word) {
  if (kw_class < 1 || kw_class > 31) {
    err_printf("cp_remkword: Internal Error: bad class %d\n", kw_class);
    return;
  }
  if (!word || !*word) return;
  KeywordNode* n = clookup(word, &cp_keyword_classes[kw_class], false);
  if (!n) return;
  n->invalid = true;
  // A node that still has children stays as an invalid prefix, because longer keywords pass
  // through it.
  if (!n->child) delete_node(n, &cp_keyword_classes[kw_class]);
}

// Re-adding a name replaces its four masks.
void cp_add_command_word(const char* name, uint32_t m0, uint32_t m1, uint32_t m2, uint32_t m3) {
  if (cp_no_completion || !name || !*name) return;
  KeywordNode* n = clookup(name, &cp_command_words, true);
  n->invalid = false;
  n->masks[0] = m0;
  n->masks[1] = m1;
  n->masks[2] = m2;
  n->masks[3] = m3;
}

void cp_remove_command_word(const char* name) {
  if (!name || !*name) return;
  KeywordNode* n = clookup(name, &cp_command_words, false);
  if (!n) return;
  n->invalid = true;
  if (!n->child) delete_node(n, &cp_command_words);
}

// Returns the old tree without freeing it; the caller then holds it and can swap it back in later.
KeywordNode* cp_kwclass_swap(int kw_class, KeywordNode* tree) {
  if (kw_class < 1 || kw_class > 31) {
    err_printf("cp_kwclass_swap: Internal Error: bad class %d\n", kw_class);
    return nullptr;
  }
  KeywordNode* old = cp_keyword_classes[kw_class];
  cp_keyword_classes[kw_class] = tree;
  return old;
}

// Rewinds to the leftmost sibling first, because the given pointer may sit in the middle of a
// sibling list.
wordlist* kw_tree_words(const KeywordNode* tree) {
  wordlist *head = nullptr, *tail = nullptr;
  const KeywordNode* first = tree;
  while (first && first->prev) first = first->prev;
  collect(first, &head, &tail);
  return head;
}

// Recursively frees every sibling and descendant, together with their names.
void kw_tree_free(KeywordNode* tree) {
  while (tree && tree->prev) tree = tree->prev;
  while (tree) {
    KeywordNode* next = tree->next;
    kw_tree_free(tree->child);
    tfree(tree->name);
    tfree(tree);
    tree = next;
  }
}
