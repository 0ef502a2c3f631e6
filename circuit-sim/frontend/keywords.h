/*
 * Declares the keyword prefix trees. Each node holds a prefix of its word and links to its sorted
 * siblings, to a child and to its parent; the invalid flag marks a bare prefix. There is one tree
 * per completion class, numbered like the CT_ values, plus a separate tree of command words, whose
 * nodes carry four masks.
 */
#pragma once
// The keyword store: prefix trees of the words that commands accept, by class.

#include <cstdint>

struct wordlist;

struct KeywordNode {
  char* name;
  uint32_t masks[4];
  bool invalid;
  KeywordNode* child;
  KeywordNode* next;
  KeywordNode* prev;
  KeywordNode* parent;
};

enum {
  CT_FILENAME = 0, CT_ALIASES = 1, CT_CKTNAMES = 2, CT_COMMANDS = 3, CT_DBNUMS = 4,
  CT_DEVNAMES = 5, CT_LISTINGARGS = 6, CT_NODENAMES = 7, CT_PLOT = 8, CT_PLOTKEYWORDS = 9,
  CT_RUSEARGS = 10, CT_STOPARGS = 11, CT_UDFUNCS = 12, CT_OPTIONS = 13, CT_VECTOR = 14,
  CT_LABEL = 15, CT_TYPENAMES = 16, CT_DEVICES = 17
};

extern KeywordNode* cp_command_words;
extern KeywordNode* cp_keyword_classes[32];

KeywordNode* clookup(const char* word, KeywordNode** root, bool insert);
void cp_addkword(int kw_class, const char* word);
void cp_remkword(int kw_class, const char* word);
void cp_add_command_word(const char* name, uint32_t m0, uint32_t m1, uint32_t m2, uint32_t m3);
void cp_remove_command_word(const char* name);
KeywordNode* cp_kwclass_swap(int kw_class, KeywordNode* tree);
wordlist* kw_tree_words(const KeywordNode* tree);
void kw_tree_free(KeywordNode* tree);
