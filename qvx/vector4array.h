#pragma once
// Word stores behind memories: a fixed number of four-state words of one width, static
// (one store) or automatic (one store per activation context).

#include <memory>
#include <vector>

#include "net.h"
#include "values.h"

class qvx_vector4array_t {
 public:
  qvx_vector4array_t(unsigned width, unsigned words) : width_(width), words_(words) {}
  virtual ~qvx_vector4array_t() = default;
  virtual qvx_vector4_t get_word(unsigned index) const = 0;
  virtual void set_word(unsigned index, const qvx_vector4_t& that) = 0;
  unsigned width() const { return width_; }
  unsigned words() const { return words_; }

 protected:
  // One word: narrow words inline (starting all X), wide words in a block made on first write.
  struct cell {
    uint32_t a = 0xffffffffu, b = 0xffffffffu;
    std::unique_ptr<uint32_t[]> wide;
  };
  qvx_vector4_t read_cell_(const cell& c) const;
  void write_cell_(cell& c, const qvx_vector4_t& that) const;
  unsigned width_;
  unsigned words_;
};

class qvx_vector4array_sa : public qvx_vector4array_t {
 public:
  qvx_vector4array_sa(unsigned width, unsigned words) : qvx_vector4array_t(width, words), cells_(words) {}
  qvx_vector4_t get_word(unsigned index) const override;
  void set_word(unsigned index, const qvx_vector4_t& that) override;

 private:
  std::vector<cell> cells_;
};

class qvx_vector4array_aa : public qvx_vector4array_t, public automatic_hooks_s {
 public:
  qvx_vector4array_aa(unsigned width, unsigned words);
  qvx_vector4_t get_word(unsigned index) const override;
  void set_word(unsigned index, const qvx_vector4_t& that) override;
  void alloc_instance(qvx_context_t context) override;
  void reset_instance(qvx_context_t context) override;

 private:
  unsigned context_index_;
};
