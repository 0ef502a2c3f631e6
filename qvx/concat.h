/*
 * Five functors that take whole values or parts of them on their ports. The two concatenation
 * classes also derive from qvx_deferred_eval and override run_run. Of these, only the concat8 form
 * accepts strength vectors as well as four-state ones. The repeat, sign-extend and substitute
 * classes keep only their widths, plus a stored vector for substitution. The compile_ functions at
 * the end build each kind from a label and the names of its inputs.
 */
#pragma once
// Functors that only move bits: concatenation of up to four inputs (four-state, or strength
// values that keep their drive), replication, sign extension and the substitution of one part
// of a vector. Concatenations evaluate in a scheduled event; the others answer at once.

#include <string>
#include <vector>

#include "net.h"
#include "schedule.h"

// Takes one width per input port, four in all, and overrides only the four-state receivers.
class qvx_fun_concat : public qvx_net_fun_t, public qvx_deferred_eval {
 public:
  qvx_fun_concat(unsigned w0, unsigned w1, unsigned w2, unsigned w3);
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;
  void run_run() override;

 private:
  unsigned wid_[4];
  // The four-state output vector of this concatenation.
  qvx_vector4_t val_;
};

// Same four widths as the four-state form, but it overrides the strength receivers as well.
class qvx_fun_concat8 : public qvx_net_fun_t, public qvx_deferred_eval {
 public:
  qvx_fun_concat8(unsigned w0, unsigned w1, unsigned w2, unsigned w3);
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec8(qvx_net_ptr_t port, const qvx_vector8_t& bit) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;
  void recv_vec8_pv(qvx_net_ptr_t port, const qvx_vector8_t& bit, unsigned base, unsigned vwid) override;
  void run_run() override;

 private:
  unsigned wid_[4];
  // Strength vector, so each bit keeps its drive through the concatenation.
  qvx_vector8_t val_;
};

class qvx_fun_repeat : public qvx_net_fun_t {
 public:
  qvx_fun_repeat(unsigned wid, unsigned rep) : wid_(wid), rep_(rep) {}
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;

 private:
  unsigned wid_, rep_;
};

class qvx_fun_extend_signed : public qvx_net_fun_t {
 public:
  explicit qvx_fun_extend_signed(unsigned wid) : wid_(wid) {}
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;

 private:
  unsigned wid_;
};

class qvx_fun_substitute : public qvx_net_fun_t {
 public:
  // The stored vector starts as wid bits of Z and holds that value until inputs arrive.
  qvx_fun_substitute(unsigned wid, unsigned soff, unsigned swid) : wid_(wid), soff_(soff), swid_(swid), val_(wid, BIT4_Z) {}
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;

 private:
  // wid_ is the full output width; soff_ and swid_ are kept exactly as passed.
  unsigned wid_, soff_, swid_;
  qvx_vector4_t val_;
};

// Builders of ".concat" (strength false) and ".concat8" (true), ".repeat", ".extend/s" and
// ".substitute".
void compile_concat(const std::string& label, bool strength, const unsigned wid[4], const std::vector<std::string>& inputs);
void compile_repeat(const std::string& label, unsigned width, unsigned count, const std::string& input);
void compile_extend_signed(const std::string& label, unsigned width, const std::string& input);
void compile_substitute(const std::string& label, unsigned width, unsigned soff, unsigned swid,
                        const std::vector<std::string>& inputs);
