/*
 * Declares the functors that hold variable values and the filters that sit on wire nodes. A
 * variable takes procedural writes on port 0 and continuous assignments on port 1, which it tracks
 * through assign_mask_ for vectors and cassign_active for reals, and sends the values it stores on
 * from its node. Static kinds (_sa) keep one value each. Automatic kinds (_aa) also act as their
 * node's filter and serve reads through automatic_signal_base, with alloc_instance and
 * reset_instance hooks for each context. Wire filters keep driven and forced values and answer
 * reads through qvx_signal_value, and a quiet plain_wire lets qvx_fun_signal4_sa store straight
 * through store_vec4_direct and take_vec4.
 */
#pragma once
// Variable functors (procedural port 0, continuous-assign port 1) and the wire filters
// that record driven values and carry forces.

#include <string>

#include "net.h"

// State shared by every variable kind; as_signal lets a caller reach it from a plain functor
// pointer.
class qvx_fun_signal_base : public qvx_net_fun_t {
 public:
  qvx_fun_signal_base();
  qvx_fun_signal_base* as_signal() override { return this; }
  void deassign();
  void deassign_pv(unsigned base, unsigned wid);

  qvx_net_t* cassign_link = nullptr;
  // Set by a port 1 real value and cleared by deassign; while it is set, procedural real writes
  // are ignored.
  bool cassign_active = false;
  // Empty means no continuous assignment; otherwise it has the variable's width and a 1 marks each
  // bit that an assignment holds.
  qvx_vector2_t assign_mask_;
  // True until the first store, so the first value propagates even when it equals the initial one.
  bool init_pending = true;
};

class qvx_fun_signal_vec : public qvx_fun_signal_base {
 public:
  // The bits stored by the functor itself, not a filter's view of them.
  virtual const qvx_vector4_t& vec4_unfiltered_value() const = 0;
};

class qvx_fun_signal4_sa : public qvx_fun_signal_vec {
 public:
  // Every bit starts at init, X by default, with no continuous assignment.
  qvx_fun_signal4_sa(unsigned wid, qvx_bit4_t init = BIT4_X);
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec8(qvx_net_ptr_t port, const qvx_vector8_t& bit) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;
  void recv_vec8_pv(qvx_net_ptr_t port, const qvx_vector8_t& bit, unsigned base, unsigned vwid) override;
  const qvx_vector4_t& vec4_unfiltered_value() const override { return bits4_; }
  // Returns false and changes nothing when any condition of the fast path fails.
  bool store_vec4_direct(qvx_net_t* net, const qvx_vector4_t& val) override;
  // The wire the loader paired with this variable on its node.
  class qvx_wire_vec4* plain_wire = nullptr;

 private:
  // Its width is set at construction; whole-value writes on port 0 must match it.
  qvx_vector4_t bits4_;
};

class qvx_fun_signal_real : public qvx_fun_signal_base {
 public:
  virtual double real_unfiltered_value() const = 0;
};

class qvx_fun_signal_real_sa : public qvx_fun_signal_real {
 public:
  void recv_real(qvx_net_ptr_t port, double bit, qvx_context_t) override;
  double real_unfiltered_value() const override { return stored_real; }

 private:
  double stored_real = 0.0;
};

class qvx_fun_signal_string : public qvx_fun_signal_base {
 public:
  virtual const std::string& get_string() const = 0;
};

class qvx_fun_signal_string_sa : public qvx_fun_signal_string {
 public:
  void recv_string(qvx_net_ptr_t port, const std::string& bit, qvx_context_t) override;
  const std::string& get_string() const override { return stored_string; }

 private:
  std::string stored_string;
};

// ---- automatic variables: one value per activation context of their scope ----

// The filter half of an automatic variable: every value passes, and reads come from the
// running thread's read context.
class automatic_signal_base : public qvx_signal_value, public qvx_net_fil_t {
 public:
  qvx_signal_value* as_signal_value() override { return this; }
  void get_value(t_vpi_value* vp) override;
  void release(qvx_net_ptr_t port, bool net_flag) override;
  void release_pv(qvx_net_ptr_t port, unsigned base, unsigned wid, bool net_flag) override;
  unsigned filter_size() const override;
  void force_fil_vec4(const qvx_vector4_t& val, const qvx_vector2_t& mask) override;
  void force_fil_vec8(const qvx_vector8_t& val, const qvx_vector2_t& mask) override;
  void force_fil_real(double val, const qvx_vector2_t& mask) override;
};

class qvx_fun_signal4_aa : public qvx_fun_signal_vec, public automatic_signal_base, public automatic_hooks_s {
 public:
  qvx_fun_signal4_aa(unsigned wid, qvx_bit4_t init);
  void alloc_instance(qvx_context_t context) override;
  void reset_instance(qvx_context_t context) override;
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t context) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t context) override;
  const qvx_vector4_t& vec4_unfiltered_value() const override;
  unsigned value_size() const override { return size_; }
  qvx_bit4_t value(unsigned idx) const override;
  qvx_scalar_t scalar_value(unsigned idx) const override;
  void vec4_value(qvx_vector4_t& val) const override;
  // Storage comes from qvx_net_fun_t's allocator; deleting one of these functors fails a check.
  static void* operator new(size_t size) { return qvx_net_fun_t::operator new(size); }
  static void operator delete(void*) { QVX_CHECK(0 && "automatic functors are never deleted"); }

 private:
  unsigned context_index_;
  unsigned size_;
  qvx_bit4_t init_bit_;
};

class qvx_fun_signal_real_aa : public qvx_fun_signal_real, public automatic_signal_base, public automatic_hooks_s {
 public:
  qvx_fun_signal_real_aa();
  void alloc_instance(qvx_context_t context) override;
  void reset_instance(qvx_context_t context) override;
  void recv_real(qvx_net_ptr_t port, double bit, qvx_context_t context) override;
  double real_unfiltered_value() const override { return real_value(); }
  unsigned value_size() const override;
  qvx_bit4_t value(unsigned idx) const override;
  qvx_scalar_t scalar_value(unsigned idx) const override;
  void vec4_value(qvx_vector4_t& val) const override;
  double real_value() const override;
  void get_signal_value(t_vpi_value* vp) override;
  static void* operator new(size_t size) { return qvx_net_fun_t::operator new(size); }
  static void operator delete(void*) { QVX_CHECK(0 && "automatic functors are never deleted"); }

 private:
  unsigned context_index_;
};

class qvx_fun_signal_string_aa : public qvx_fun_signal_string, public automatic_signal_base, public automatic_hooks_s {
 public:
  qvx_fun_signal_string_aa();
  void alloc_instance(qvx_context_t context) override;
  void reset_instance(qvx_context_t context) override;
  void recv_string(qvx_net_ptr_t port, const std::string& bit, qvx_context_t context) override;
  const std::string& get_string() const override;
  unsigned value_size() const override;
  qvx_bit4_t value(unsigned idx) const override;
  qvx_scalar_t scalar_value(unsigned idx) const override;
  void vec4_value(qvx_vector4_t& val) const override;
  double real_value() const override;
  void get_signal_value(t_vpi_value* vp) override;
  static void* operator new(size_t size) { return qvx_net_fun_t::operator new(size); }
  static void operator delete(void*) { QVX_CHECK(0 && "automatic functors are never deleted"); }

 private:
  unsigned context_index_;
};

// ---- wire filters ----

class qvx_wire_base : public qvx_net_fil_t, public qvx_signal_value {
 public:
  // as_signal_value and as_wire let a caller reach these interfaces from a plain filter pointer;
  // force_vector4_event_s reads a net's current value this way.
  qvx_signal_value* as_signal_value() override { return this; }
  qvx_wire_base* as_wire() override { return this; }
  virtual qvx_bit4_t driven_value(unsigned idx) const;
  virtual bool is_forced(unsigned idx) const;
};

class qvx_wire_vec4 : public qvx_wire_base {
 public:
  qvx_wire_vec4(unsigned wid, qvx_bit4_t init);
  // Nothing watches the wire's changes and no bit of it is forced.
  bool quiet() const { return !has_callbacks() && test_force_mask_is_zero(); }
  // What a whole-width value does to a quiet wire (an equal value leaves it as it is).
  void take_vec4(const qvx_vector4_t& val) {
    bits4_ = val;
    init_pending_ = false;
  }
  void get_value(t_vpi_value* vp) override;
  prop_t filter_vec4(const qvx_vector4_t& bit, qvx_vector4_t& rep, unsigned base, unsigned vwid) override;
  prop_t filter_vec8(const qvx_vector8_t& val, qvx_vector8_t& rep, unsigned base, unsigned vwid) override;
  void release(qvx_net_ptr_t port, bool net_flag) override;
  void release_pv(qvx_net_ptr_t port, unsigned base, unsigned wid, bool net_flag) override;
  // filter_size and value_size both report the width of bits4_.
  unsigned filter_size() const override { return bits4_.size(); }
  void force_fil_vec4(const qvx_vector4_t& val, const qvx_vector2_t& mask) override;
  void force_fil_vec8(const qvx_vector8_t& val, const qvx_vector2_t& mask) override;
  void force_fil_real(double val, const qvx_vector2_t& mask) override;
  qvx_bit4_t driven_value(unsigned idx) const override;
  bool is_forced(unsigned idx) const override;
  unsigned value_size() const override { return bits4_.size(); }
  qvx_bit4_t value(unsigned idx) const override;
  qvx_scalar_t scalar_value(unsigned idx) const override;
  void vec4_value(qvx_vector4_t& val) const override;

 private:
  bool init_pending_ = true;
  qvx_vector4_t bits4_;
  qvx_vector4_t force4_;
};

class qvx_wire_vec8 : public qvx_wire_base {
 public:
  explicit qvx_wire_vec8(unsigned wid);
  void get_value(t_vpi_value* vp) override;
  prop_t filter_vec4(const qvx_vector4_t& bit, qvx_vector4_t& rep, unsigned base, unsigned vwid) override;
  prop_t filter_vec8(const qvx_vector8_t& val, qvx_vector8_t& rep, unsigned base, unsigned vwid) override;
  void release(qvx_net_ptr_t port, bool net_flag) override;
  void release_pv(qvx_net_ptr_t port, unsigned base, unsigned wid, bool net_flag) override;
  unsigned filter_size() const override { return bits8_.size(); }
  void force_fil_vec4(const qvx_vector4_t& val, const qvx_vector2_t& mask) override;
  void force_fil_vec8(const qvx_vector8_t& val, const qvx_vector2_t& mask) override;
  void force_fil_real(double val, const qvx_vector2_t& mask) override;
  qvx_bit4_t driven_value(unsigned idx) const override;
  bool is_forced(unsigned idx) const override;
  unsigned value_size() const override { return bits8_.size(); }
  qvx_bit4_t value(unsigned idx) const override;
  qvx_scalar_t scalar_value(unsigned idx) const override;
  void vec4_value(qvx_vector4_t& val) const override;
  qvx_vector8_t vec8_value() const;

 private:
  qvx_scalar_t filtered_value_(unsigned idx) const;
  bool init_pending_ = true;
  qvx_vector8_t bits8_;
  qvx_vector8_t force8_;
};

class qvx_wire_real : public qvx_wire_base {
 public:
  void get_value(t_vpi_value* vp) override;
  // The value is taken by reference, so the filter may rewrite it, and a false result stops it;
  // propagate_real_event_s relies on both.
  bool filter_real(double& bit) override;
  void release(qvx_net_ptr_t port, bool net_flag) override;
  void release_pv(qvx_net_ptr_t port, unsigned base, unsigned wid, bool net_flag) override;
  unsigned filter_size() const override;
  void force_fil_vec4(const qvx_vector4_t& val, const qvx_vector2_t& mask) override;
  void force_fil_vec8(const qvx_vector8_t& val, const qvx_vector2_t& mask) override;
  void force_fil_real(double val, const qvx_vector2_t& mask) override;
  unsigned value_size() const override;
  qvx_bit4_t value(unsigned idx) const override;
  qvx_scalar_t scalar_value(unsigned idx) const override;
  void vec4_value(qvx_vector4_t& val) const override;
  double real_value() const override;
  void get_signal_value(t_vpi_value* vp) override;

 private:
  // The driven and the forced real are kept apart.
  double driven_real_ = 0.0;
  double forced_real_ = 0.0;
};

// The functor of a force link node: every value of the source re-forces the destination.
class qvx_fun_force : public qvx_net_fun_t {
 public:
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_real(qvx_net_ptr_t port, double bit, qvx_context_t) override;
};

// VPI formatting of a signal value interface.
void qvx_signal_get_value(const qvx_signal_value* sig, t_vpi_value* vp);
