#pragma once
// Logic gate functors: the boolean gates, buffers and inverters, the multiplexers and the
// tri-state buffers that the ".functor" statement builds. Gates and multiplexers evaluate in
// a scheduled event, so that several input changes within one step give one output.

#include <string>
#include <vector>

#include "net.h"
#include "schedule.h"

// AND, OR and XOR (each optionally inverted), EQUIV and IMPL: four inputs of the gate's width.
class qvx_fun_boolean_ : public qvx_net_fun_t, public qvx_deferred_eval {
 public:
  explicit qvx_fun_boolean_(unsigned wid);
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;
  void recv_real(qvx_net_ptr_t port, double bit, qvx_context_t) override;

 protected:
  qvx_vector4_t input_[4];
};

class qvx_fun_and : public qvx_fun_boolean_ {
 public:
  qvx_fun_and(unsigned wid, bool invert) : qvx_fun_boolean_(wid), invert_(invert) {}
  void run_run() override;

 private:
  bool invert_;
};

class qvx_fun_or : public qvx_fun_boolean_ {
 public:
  qvx_fun_or(unsigned wid, bool invert) : qvx_fun_boolean_(wid), invert_(invert) {}
  void run_run() override;

 private:
  bool invert_;
};

class qvx_fun_xor : public qvx_fun_boolean_ {
 public:
  qvx_fun_xor(unsigned wid, bool invert) : qvx_fun_boolean_(wid), invert_(invert) {}
  void run_run() override;

 private:
  bool invert_;
};

class qvx_fun_equiv : public qvx_fun_boolean_ {
 public:
  qvx_fun_equiv() : qvx_fun_boolean_(1) {}
  void run_run() override;
};

class qvx_fun_impl : public qvx_fun_boolean_ {
 public:
  qvx_fun_impl() : qvx_fun_boolean_(1) {}
  void run_run() override;
};

// BUF and NOT: one input (port 0) of the gate's width.
class qvx_fun_buf_not_ : public qvx_net_fun_t, public qvx_deferred_eval {
 public:
  explicit qvx_fun_buf_not_(unsigned wid);
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;
  void recv_real(qvx_net_ptr_t port, double bit, qvx_context_t) override;

 protected:
  qvx_vector4_t input_;
};

class qvx_fun_buf : public qvx_fun_buf_not_ {
 public:
  explicit qvx_fun_buf(unsigned wid) : qvx_fun_buf_not_(wid) {}
  void run_run() override;
};

class qvx_fun_not : public qvx_fun_buf_not_ {
 public:
  explicit qvx_fun_not(unsigned wid) : qvx_fun_buf_not_(wid) {}
  void run_run() override;
};

// BUFT: a BUFZ that also passes strength values unchanged.
class qvx_fun_buft : public qvx_fun_bufz {
 public:
  explicit qvx_fun_buft(qvx_net_t* n) : qvx_fun_bufz(n) {}
  void recv_vec8(qvx_net_ptr_t port, const qvx_vector8_t& bit) override;
};

// MUXZ: data on ports 0 and 1, the select on port 2.
class qvx_fun_muxz : public qvx_net_fun_t, public qvx_deferred_eval {
 public:
  explicit qvx_fun_muxz(unsigned wid);
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;
  void run_run() override;

 private:
  void data_changed_(qvx_net_t* node, unsigned port, bool changed);
  void select_(qvx_net_t* node, const qvx_vector4_t& bit);
  qvx_vector4_t a_, b_;
  unsigned select_value_ = 2;
  bool has_run_ = false;
};

// MUXR: real data on ports 0 and 1, the four-state select on port 2.
class qvx_fun_muxr : public qvx_net_fun_t, public qvx_deferred_eval {
 public:
  qvx_fun_muxr();
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_real(qvx_net_ptr_t port, double bit, qvx_context_t) override;
  void run_run() override;

 private:
  double a_ = 0.0, b_ = 0.0;
  unsigned select_value_ = 2;
};

// BUFIF0/1 and NOTIF0/1: data on port 0, enable on port 1, a strength vector out at once.
class qvx_fun_bufif : public qvx_net_fun_t {
 public:
  qvx_fun_bufif(bool pol, bool inv, unsigned drive0, unsigned drive1);
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;
  void recv_real(qvx_net_ptr_t port, double bit, qvx_context_t) override;

 private:
  qvx_vector4_t bit_, en_;
  unsigned pol_ : 1;
  unsigned inv_ : 1;
  unsigned drive0_ : 8;
  unsigned drive1_ : 8;
};

// Reductions (&, |, ^ and their complements) of one vector input, answered at once.
class qvx_reduce_base : public qvx_net_fun_t {
 public:
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t context) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t context) override;
  virtual qvx_bit4_t calculate_result() const = 0;

 protected:
  qvx_vector4_t bits_;
};

// Builds ".reduce/and", "/or", "/xor", "/nand", "/nor" or "/xnor" (kind is the word after the
// slash) on the labelled node, fed by the input.
void compile_reduce(const std::string& label, const std::string& kind, const std::string& input);

// The ".functor" statement: a gate of the named type and width on a new node whose inputs are
// the given labels, with a drive-strength functor on its output when the strengths are not
// both 6 (strong).
void compile_functor(const std::string& label, const std::string& type, unsigned width, unsigned drive0, unsigned drive1,
                     const std::vector<std::string>& inputs);
