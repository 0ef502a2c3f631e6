#pragma once
// The net graph: nodes with four input ports and a fan-out list threaded through the
// receivers, the functor and filter bases, the permanent allocators, and the send paths.

#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>

#include "check.h"
#include "values.h"

struct t_vpi_value;
class qvx_net_t;
class value_callback;
class qvx_fun_signal_base;
class waitable_hooks_s;
class qvx_signal_value;
class qvx_wire_base;
struct __vpiArray;

// Per-activation storage of an automatic scope: pointer slots, items from slot 2.
typedef void** qvx_context_t;

extern unsigned long count_qvx_nets, count_functors, count_filters, count_functors_sig;
extern unsigned long count_functors_logic, count_functors_bufif, count_functors_resolv;
extern size_t size_qvx_nets;

// A node and one of its four input ports in one word.
class qvx_net_ptr_t {
 public:
  qvx_net_ptr_t() : bits_(0) {}
  qvx_net_ptr_t(qvx_net_t* net, unsigned port) {
    bits_ = reinterpret_cast<uintptr_t>(net);
    QVX_CHECK((bits_ & uintptr_t(3)) == 0);
    QVX_CHECK((port & ~uintptr_t(3)) == 0);
    bits_ |= port;
  }
  qvx_net_t* ptr() const { return reinterpret_cast<qvx_net_t*>(bits_ & ~uintptr_t(3)); }
  unsigned port() const { return unsigned(bits_ & 3); }
  bool is_null() const { return bits_ < 4; }
  bool operator==(const qvx_net_ptr_t& o) const { return bits_ == o.bits_; }
  bool operator!=(const qvx_net_ptr_t& o) const { return bits_ != o.bits_; }

 private:
  uintptr_t bits_;
};

// Bump allocator for objects that live for the whole run.
class permaheap {
 public:
  static const size_t CHUNK_SIZE = 256 * 1024;
  permaheap();
  ~permaheap() = default;
  void* alloc(size_t size);
  size_t pool() const { return heap_total_; }

 private:
  char* next_;
  size_t remaining_;
  size_t heap_total_;
  alignas(16) char initial_chunk_[512 * 1024];
};

class qvx_net_fun_t {
 public:
  qvx_net_fun_t();
  virtual ~qvx_net_fun_t();
  virtual void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t context);
  virtual void recv_vec8(qvx_net_ptr_t port, const qvx_vector8_t& bit);
  virtual void recv_real(qvx_net_ptr_t port, double bit, qvx_context_t context);
  virtual void recv_string(qvx_net_ptr_t port, const std::string& bit, qvx_context_t context);
  virtual void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t context);
  virtual void recv_vec8_pv(qvx_net_ptr_t port, const qvx_vector8_t& bit, unsigned base, unsigned vwid);
  virtual void force_flag(bool run_now);
  // A whole-width store of a thread into the variable this functor keeps, taken directly
  // when nothing else can see it happen; false when the store must travel the functor chain.
  virtual bool store_vec4_direct(qvx_net_t* net, const qvx_vector4_t& val) { return false; }
  // Cheap type questions asked on hot paths instead of dynamic_cast.
  virtual qvx_fun_signal_base* as_signal() { return nullptr; }
  virtual waitable_hooks_s* as_waitable() { return nullptr; }
  // Module-path sources receive before every other reader of a net.
  virtual bool is_modpath_src() const { return false; }

  static void* operator new(size_t size);
  static void operator delete(void*);
  static permaheap heap_;

 protected:
  void recv_vec4_pv_(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid);
  void recv_vec8_pv_(qvx_net_ptr_t port, const qvx_vector8_t& bit, unsigned base, unsigned vwid);
};

// What keeps value-change callbacks of a net (the VPI side of every filter).
class qvx_vpi_callback {
 public:
  qvx_vpi_callback() = default;
  virtual ~qvx_vpi_callback();
  virtual void get_value(t_vpi_value* vp) = 0;
  void add_vpi_callback(value_callback* cb);
  void run_vpi_callbacks();
  bool has_callbacks() const { return vpi_callbacks_ != nullptr; }

 private:
  value_callback* vpi_callbacks_ = nullptr;
};

class qvx_net_fil_t : public qvx_vpi_callback {
 public:
  enum prop_t { STOP = 0, PROP = 1, REPL = 2 };
  qvx_net_fil_t();
  ~qvx_net_fil_t() override;
  virtual prop_t filter_vec4(const qvx_vector4_t& bit, qvx_vector4_t& rep, unsigned base, unsigned vwid);
  virtual prop_t filter_vec8(const qvx_vector8_t& bit, qvx_vector8_t& rep, unsigned base, unsigned vwid);
  virtual bool filter_real(double& val);
  virtual bool filter_string(const std::string& val);
  virtual void release(qvx_net_ptr_t port, bool net_flag) = 0;
  virtual void release_pv(qvx_net_ptr_t port, unsigned base, unsigned wid, bool net_flag) = 0;
  virtual unsigned filter_size() const = 0;
  virtual void force_fil_vec4(const qvx_vector4_t& val, const qvx_vector2_t& mask) = 0;
  virtual void force_fil_vec8(const qvx_vector8_t& val, const qvx_vector2_t& mask) = 0;
  virtual void force_fil_real(double val, const qvx_vector2_t& mask) = 0;
  virtual qvx_signal_value* as_signal_value() { return nullptr; }
  virtual qvx_wire_base* as_wire() { return nullptr; }
  // The value of a plain four-state wire that nothing forces, read directly by the loads of
  // threads; null for every other filter.
  const qvx_vector4_t* unforced_vec4() const { return plain_vec4_ && test_force_mask_is_zero() ? plain_vec4_ : nullptr; }

  void force_link(qvx_net_t* dst, qvx_net_t* src);
  void force_unlink();

  static void* operator new(size_t size);
  static void operator delete(void*);
  static permaheap heap_;

 protected:
  void force_mask(const qvx_vector2_t& mask);
  void release_mask(const qvx_vector2_t& mask);
  template <class T> prop_t filter_mask_(const T& val, const T& force, T& rep, unsigned base);
  bool test_force_mask(unsigned bit) const { return bit < force_mask_.size() && force_mask_.value(bit); }
  bool test_force_mask_is_zero() const { return force_mask_.size() == 0 || force_mask_.is_zero(); }

  qvx_vector2_t force_mask_;
  const qvx_vector4_t* plain_vec4_ = nullptr;
  bool force_propagate_ = false;
  qvx_net_t* force_link_ = nullptr;
};

// The value-reading interface of whatever holds a net's or variable's value.
class qvx_signal_value {
 public:
  virtual ~qvx_signal_value() = default;
  virtual unsigned value_size() const = 0;
  virtual qvx_bit4_t value(unsigned idx) const = 0;
  virtual qvx_scalar_t scalar_value(unsigned idx) const = 0;
  virtual void vec4_value(qvx_vector4_t& val) const = 0;
  virtual double real_value() const;
  virtual void get_signal_value(t_vpi_value* vp);
};

class automatic_hooks_s {
 public:
  virtual ~automatic_hooks_s() = default;
  virtual void alloc_instance(qvx_context_t context) = 0;
  virtual void reset_instance(qvx_context_t context) = 0;
};

class qvx_net_t {
 public:
  qvx_net_t() = default;
  qvx_net_ptr_t port[4];
  qvx_net_fun_t* fun = nullptr;
  qvx_net_fil_t* fil = nullptr;
  qvx_net_ptr_t out;

  void link(qvx_net_ptr_t port_to_link);
  void unlink(qvx_net_ptr_t port_to_unlink);
  void count_drivers(unsigned idx, unsigned counts[4]);

  void send_vec4(const qvx_vector4_t& val, qvx_context_t context);
  void send_vec4_pv(const qvx_vector4_t& val, unsigned base, unsigned vwid, qvx_context_t context);
  void send_vec8(const qvx_vector8_t& val);
  void send_real(double val, qvx_context_t context);
  void send_string(const std::string& val, qvx_context_t context);

  void force_vec4(const qvx_vector4_t& val, const qvx_vector2_t& mask);
  void force_vec8(const qvx_vector8_t& val, const qvx_vector2_t& mask);
  void force_real(double val, const qvx_vector2_t& mask);

  static void* operator new(size_t size);
  static void operator delete(void*);
};

void qvx_send_vec4(qvx_net_ptr_t ptr, const qvx_vector4_t& val, qvx_context_t context);
void qvx_send_vec4_pv(qvx_net_ptr_t ptr, const qvx_vector4_t& val, unsigned base, unsigned vwid, qvx_context_t context);
void qvx_send_vec8(qvx_net_ptr_t ptr, const qvx_vector8_t& val);
void qvx_send_real(qvx_net_ptr_t ptr, double val, qvx_context_t context);
void qvx_send_string(qvx_net_ptr_t ptr, const std::string& val, qvx_context_t context);

// Functors of more than four inputs: input groups of four ports each feed one core,
// which keeps the last value of every input and drives its own output node.
class qvx_wide_fun_core : public qvx_net_fun_t {
 public:
  qvx_wide_fun_core(qvx_net_t* net, unsigned nports);
  ~qvx_wide_fun_core() override;
  virtual void recv_vec4_from_inputs(unsigned port) = 0;
  virtual void recv_real_from_inputs(unsigned port);
  unsigned port_count() const { return nports_; }
  const qvx_vector4_t& value(unsigned idx) const;
  double value_r(unsigned idx) const;
  void dispatch_vec4_from_input_(unsigned port, const qvx_vector4_t& bit);
  void dispatch_real_from_input_(unsigned port, double bit);

 protected:
  void propagate_vec4(const qvx_vector4_t& bit, uint64_t delay = 0);
  void propagate_real(double bit, uint64_t delay = 0);

 private:
  qvx_net_t* ptr_;
  unsigned nports_;
  qvx_vector4_t* port_values_ = nullptr;
  double* port_rvalues_ = nullptr;
};

class qvx_wide_fun_t : public qvx_net_fun_t {
 public:
  qvx_wide_fun_t(qvx_wide_fun_core* core, unsigned base) : core_(core), port_base_(base) {}
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_real(qvx_net_ptr_t port, double bit, qvx_context_t) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;

 private:
  qvx_wide_fun_core* core_;
  unsigned port_base_;
};

// Functor that turns four-state values into strength values of fixed drive.
class qvx_fun_drive : public qvx_net_fun_t {
 public:
  qvx_fun_drive(unsigned str0, unsigned str1);
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;
  qvx_net_t* node = nullptr;

 private:
  unsigned drive0_, drive1_;
};

// A functor that passes its port-0 input unchanged to its own output.
class qvx_fun_bufz : public qvx_net_fun_t {
 public:
  explicit qvx_fun_bufz(qvx_net_t* n) : node_(n) {}
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec8(qvx_net_ptr_t port, const qvx_vector8_t& bit) override;
  void recv_real(qvx_net_ptr_t port, double bit, qvx_context_t) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;

 private:
  qvx_net_t* node_;
};

// Readable name of a dynamic type for diagnostics.
std::string qvx_type_name(const std::type_info& ti);
