#pragma once
// User-defined primitives: a definition compiles the rows of its table into bit masks once,
// and every instance (a wide functor with one-bit inputs and a one-bit output) is evaluated
// against them whenever one of its inputs changes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net.h"
#include "schedule.h"

// The levels present at, or accepted by a row for, each input (bit i) and, in a sequential
// primitive, the current output (the bit after the last input).
struct udp_levels_table {
  uint32_t mask0 = 0, mask1 = 0, maskx = 0;
  bool operator==(const udp_levels_table& o) const { return mask0 == o.mask0 && mask1 == o.mask1 && maskx == o.maskx; }
  // Every present level is one the row accepts.
  bool accepts(const udp_levels_table& present) const {
    return (present.mask0 & ~mask0) == 0 && (present.mask1 & ~mask1) == 0 && (present.maskx & ~maskx) == 0;
  }
};

// A row that names one input's change: which input, the old values it accepts there, and the
// new levels it accepts.
struct udp_edges_table {
  unsigned edge_pos = 0;
  bool old0 = false, old1 = false, oldx = false;
  udp_levels_table levels;
};

class qvx_udp_s {
 public:
  qvx_udp_s(std::string name, unsigned inputs, qvx_bit4_t init) : name_(std::move(name)), inputs_(inputs), init_(init) {}
  virtual ~qvx_udp_s() = default;
  // Compiles the rows; false (after a message on the error stream) when a row is malformed.
  virtual bool compile_table(const std::vector<std::string>& rows) = 0;
  virtual qvx_bit4_t calculate_output(const udp_levels_table& cur, const udp_levels_table& prev, qvx_bit4_t out) const = 0;
  unsigned port_count() const { return inputs_; }
  qvx_bit4_t get_init() const { return init_; }

 protected:
  std::string name_;
  unsigned inputs_;
  qvx_bit4_t init_;
};

class qvx_udp_comb_s : public qvx_udp_s {
 public:
  qvx_udp_comb_s(std::string name, unsigned inputs) : qvx_udp_s(std::move(name), inputs, BIT4_X) {}
  bool compile_table(const std::vector<std::string>& rows) override;
  qvx_bit4_t calculate_output(const udp_levels_table& cur, const udp_levels_table& prev, qvx_bit4_t out) const override;

 private:
  std::vector<udp_levels_table> rows0_, rows1_;
};

class qvx_udp_seq_s : public qvx_udp_s {
 public:
  qvx_udp_seq_s(std::string name, unsigned inputs, qvx_bit4_t init) : qvx_udp_s(std::move(name), inputs, init) {}
  bool compile_table(const std::vector<std::string>& rows) override;
  qvx_bit4_t calculate_output(const udp_levels_table& cur, const udp_levels_table& prev, qvx_bit4_t out) const override;

 private:
  // Level rows by next state 0, 1, x and "-"; edge entries by next state 0, 1 and "-".
  std::vector<udp_levels_table> levels_[4];
  std::vector<udp_edges_table> edges_[3];
};

class qvx_udp_fun_core : public qvx_wide_fun_core, public qvx_deferred_eval {
 public:
  qvx_udp_fun_core(qvx_net_t* net, const qvx_udp_s* def);
  void recv_vec4_from_inputs(unsigned port) override;
  void run_run() override;

 private:
  qvx_net_t* node_;
  const qvx_udp_s* def_;
  qvx_bit4_t out_;
  udp_levels_table current_;
};

// The ".udp/comb" and ".udp/sequ" definitions and the ".udp" instance statement.
void compile_udp_def(bool sequential, const std::string& label, const std::string& name, uint64_t inputs, uint64_t init,
                     const std::vector<std::string>& rows);
void compile_udp_functor(const std::string& label, const std::string& def_label, const std::vector<std::string>& inputs);
// Forgets the definition labels when loading ends; the definitions stay for the run.
void udp_delete_symbols();
// Abandons the definitions of an earlier design (a reset of the library).
void udp_retire_definitions();
