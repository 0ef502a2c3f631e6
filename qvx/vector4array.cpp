// Word stores behind memories.

#include "vector4array.h"

#include "vpi/vpi_priv.h"
#include "vthread.h"

// Narrow words (32 bits or fewer) sit in a and b. A wide word sits in one block, its a words first
// and its b words after. A wide cell never written has no block and reads as all X.
qvx_vector4_t qvx_vector4array_t::read_cell_(const cell& c) const {
  qvx_vector4_t v(width_, BIT4_X);
  if (width_ <= 32) {
    v.aw()[0] = c.a;
    v.bw()[0] = c.b;
  } else if (c.wide) {
    unsigned n = v.nwords();
    for (unsigned i = 0; i < n; i++) {
      v.aw()[i] = c.wide[i];
      // For width 40, n is 2, so the a words are in wide[0..1] and the b words in wide[2..3].
      v.bw()[i] = c.wide[n + i];
    }
  }
  return v;
}

void qvx_vector4array_t::write_cell_(cell& c, const qvx_vector4_t& that) const {
  QVX_REQUIRE(that.size() == width_, "a word of another width than its memory");
  if (width_ <= 32) {
    c.a = that.aw()[0];
    c.b = that.bw()[0];
    return;
  }
  unsigned n = that.nwords();
  // The block is made on the first write, sized for both halves, and is reused by later writes.
  if (!c.wide) c.wide.reset(new uint32_t[2 * n]);
  for (unsigned i = 0; i < n; i++) {
    c.wide[i] = that.aw()[i];
    c.wide[n + i] = that.bw()[i];
  }
}

qvx_vector4_t qvx_vector4array_sa::get_word(unsigned index) const {
  // Reads past the end give all X instead of failing.
  if (index >= words_) return qvx_vector4_t(width_, BIT4_X);
  return read_cell_(cells_[index]);
}

void qvx_vector4array_sa::set_word(unsigned index, const qvx_vector4_t& that) {
  QVX_CHECK(index < words_);
  write_cell_(cells_[index], that);
}

// In an automatic scope the store of the running activation lives in its context.
qvx_vector4array_aa::qvx_vector4array_aa(unsigned width, unsigned words) : qvx_vector4array_t(width, words) {
  context_index_ = vpip_add_item_to_context(this, vpip_peek_context_scope());
}

void qvx_vector4array_aa::alloc_instance(qvx_context_t context) { context[context_index_] = new std::vector<cell>(words_); }

void qvx_vector4array_aa::reset_instance(qvx_context_t context) {
  // Returns every word of this activation's store to all X and keeps any wide blocks already made.
  for (cell& c : *static_cast<std::vector<cell>*>(context[context_index_])) {
    c.a = c.b = 0xffffffffu;
    if (c.wide) {
      unsigned n = (width_ + 31) / 32;
      for (unsigned i = 0; i < 2 * n; i++) c.wide[i] = 0xffffffffu;
    }
  }
}

qvx_vector4_t qvx_vector4array_aa::get_word(unsigned index) const {
  if (index >= words_) return qvx_vector4_t(width_, BIT4_X);
  // Reads use the read context item, while set_word uses the write context item.
  auto* cells = static_cast<std::vector<cell>*>(vthread_get_rd_context_item(context_index_));
  return read_cell_((*cells)[index]);
}

void qvx_vector4array_aa::set_word(unsigned index, const qvx_vector4_t& that) {
  QVX_CHECK(index < words_);
  auto* cells = static_cast<std::vector<cell>*>(vthread_get_wt_context_item(context_index_));
  write_cell_((*cells)[index], that);
}
