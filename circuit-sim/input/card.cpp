/*
 * Creates, links, unlinks, counts and frees deck cards, and keeps one process-wide pool of
 * interned source file names. A card owns its actual list, so freeing a card also frees the cards
 * it was made from. The cards after it are freed only through card_free_list.
 */
#include "card.h"

#include <memory>
#include <string>
#include <unordered_set>

card* card_new(std::string text, unsigned linenum, unsigned file_linenum, const char* source_file) {
  card* c = new card;
  c->line = std::move(text);
  c->linenum = linenum;
  c->file_linenum = file_linenum;
  c->source_file = source_file;
  return c;
}

void card_free(card* c) {
  if (!c) return;
  // The actual list goes first and next is left untouched, so a caller walking a list must read
  // next before freeing, as card_free_list does.
  card_free_list(c->actual);
  delete c;
}

void card_free_list(card* c) {
  while (c) {
    card* n = c->next;
    card_free(c);
    c = n;
  }
}

card* card_insert_after(card* c, std::string text, unsigned linenum, unsigned file_linenum,
                        const char* source_file) {
  card* n = card_new(std::move(text), linenum, file_linenum, source_file);
  if (c) {
    n->scope = c->scope;
    n->next = c->next;
    c->next = n;
  }
  return n;
}

card* card_delete_after(card* prev) {
  card* d = prev->next;
  if (!d) return nullptr;
  prev->next = d->next;
  card_free(d);
  return prev->next;
}

card* card_last(card* c) {
  if (!c) return nullptr;
  while (c->next) c = c->next;
  return c;
}

size_t card_count(const card* c) {
  size_t n = 0;
  for (; c; c = c->next) ++n;
  return n;
}

const char* inp_intern_file_name(std::string_view name) {
  // Node-based set: element addresses stay valid as it grows.
  static std::unordered_set<std::string>* names = new std::unordered_set<std::string>;
  auto it = names->emplace(name).first;
  return it->c_str();
}
