// Signal handles of nets and variables, real variables, and the handles that read the
// calling thread's stacks.

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "../signals.h"
#include "../vthread.h"
#include "vpi_priv.h"

extern "C" {
// Counts signal handles; make_signal adds one for each net or variable handle.
unsigned long count_vpi_nets = 0;
}

unsigned __vpiSignal::width() const {
  // Works for either range direction: [7:0] and [0:7] both give 8.
  return unsigned(msb.value >= lsb.value ? msb.value - lsb.value : lsb.value - msb.value) + 1;
}

// The node's filter must supply a signal value interface; a missing filter or interface fails the
// check.
static qvx_signal_value* signal_value_of(qvx_net_t* node) {
  qvx_signal_value* sig = node->fil ? node->fil->as_signal_value() : nullptr;
  QVX_CHECK(sig);
  return sig;
}

// Formats the bits of a signal value interface for VPI (the readers of signals and filters).
static void format_signal(const qvx_signal_value* sig, unsigned wid, bool is_signed, p_vpi_value vp, bool as_bit) {
  unsigned size = sig->value_size();
  qvx_vector4_t v;
  sig->vec4_value(v);
  // The vector is resized to the requested width, and any added bits are X.
  if (v.size() != wid) v.resize(wid, BIT4_X);
  switch (vp->format) {
    case vpiObjTypeVal:
      // Object-type requests choose a concrete format and recurse once: int for bits, scalar for
      // width 1, and vector for anything wider.
      if (as_bit)
        vp->format = vpiIntVal;
      else
        vp->format = wid == 1 ? vpiScalarVal : vpiVectorVal;
      format_signal(sig, wid, is_signed, vp, as_bit);
      return;
    case vpiScalarVal: {
      // Only bit 0 is read; a value of size zero reads as X.
      qvx_bit4_t b = size > 0 ? sig->value(0) : BIT4_X;
      switch (b) {
        case BIT4_0: vp->value.scalar = vpi0; break;
        case BIT4_1: vp->value.scalar = vpi1; break;
        case BIT4_Z: vp->value.scalar = vpiZ; break;
        case BIT4_X: {
          qvx_scalar_t s = sig->scalar_value(0);
          if (s.strength0() == 1)
            vp->value.scalar = vpiH;
          else if (s.strength1() == 1)
            vp->value.scalar = vpiL;
          else
            vp->value.scalar = vpiX;
          break;
        }
      }
      return;
    }
    case vpiStrengthVal: {
      // One record per requested bit; bits past the value's size are reported as X at strong drive
      // on both sides.
      auto* rec = reinterpret_cast<s_vpi_strengthval*>(need_result_buf(wid * sizeof(s_vpi_strengthval), RBUF_VAL));
      for (unsigned i = 0; i < wid; i++) {
        if (i >= size) {
          rec[i].logic = vpiX;
          rec[i].s0 = rec[i].s1 = vpiStrongDrive;
          continue;
        }
        qvx_scalar_t s = sig->scalar_value(i);
        // Each strength level n becomes the single bit 1 << n, so level 6 gives 64; a clean 0 or 1
        // puts both levels on its own side.
        int l0 = 1 << s.strength0(), l1 = 1 << s.strength1();
        if (s.is_hiz()) {
          rec[i].logic = vpiZ;
          rec[i].s0 = rec[i].s1 = vpiHiZ;
        } else if (s.value() == BIT4_0) {
          rec[i].logic = vpi0;
          rec[i].s0 = l0 | l1;
          rec[i].s1 = 0;
        } else if (s.value() == BIT4_1) {
          rec[i].logic = vpi1;
          rec[i].s0 = 0;
          rec[i].s1 = l0 | l1;
        } else {
          rec[i].logic = vpiX;
          rec[i].s0 = l0;
          rec[i].s1 = l1;
        }
      }
      vp->value.strength = rec;
      return;
    }
    // All the remaining formats are built from the padded vector.
    default: vpip_vec4_get_value(v, wid, is_signed, vp); return;
  }
}

// String, integer, real and vector formats use the value's full size as unsigned; scalar uses bit
// 0; strength and object-type requests fall through to the error message.
void qvx_signal_get_value(const qvx_signal_value* sig, t_vpi_value* vp) {
  switch (vp->format) {
    case vpiBinStrVal:
    case vpiOctStrVal:
    case vpiDecStrVal:
    case vpiHexStrVal:
    case vpiIntVal:
    case vpiRealVal:
    case vpiStringVal:
    case vpiVectorVal: format_signal(sig, sig->value_size(), false, vp, false); break;
    case vpiScalarVal: format_signal(sig, 1, false, vp, false); break;
    case vpiSuppressVal: break;
    default: fprintf(stderr, "vpi_callback: value format %d not supported (fun_signal)\n", vp->format); break;
  }
}

void qvx_signal_value::get_signal_value(t_vpi_value* vp) { qvx_signal_get_value(this, vp); }

// ---- signals ---------------------------------------------------------------------------------

int __vpiSignal::vpi_get(int code) {
  switch (code) {
    case vpiSize: return int(width());
    // For example, [3:3] is neither scalar nor vector: it is not [0:0], and msb equals lsb.
    case vpiScalar: return msb.value == 0 && lsb.value == 0;
    case vpiVector: return msb.value != lsb.value;
    case vpiLineNo: return 0;
    case vpiNetType: return type_code_ == vpiNet ? vpiWire : -1;
    case vpiArray: return 0;
    case vpiAutomatic: return scope && scope->is_automatic() ? 1 : 0;
    case vpiSigned: return is_signed;
    case vpiIndex: return -1;
    case vpiLeftRange: return msb.value;
    case vpiRightRange: return lsb.value;
    case _vpiValueSource: return 0;
  }
  fprintf(stderr, "VPI error: unknown signal_get property %d.\n", code);
  return -1;
}

int64_t __vpiSignal::vpi_get64(int code) {
  // Only one-bit signals report a nexus id, which is the node's address; wider signals report 0.
  if (code == _vpiNexusId) return msb.value == lsb.value ? int64_t(reinterpret_cast<uintptr_t>(node)) : 0;
  fprintf(stderr, "VPI error: unknown signal_get64 property %d.\n", code);
  return -1;
}

char* __vpiSignal::vpi_get_str(int code) {
  // Every signal reports the first recorded file name, or "" when there is none.
  if (code == vpiFile) return simple_set_rbuf_str(file_names.empty() ? "" : file_names[0].c_str());
  if (code == vpiName || code == vpiFullName) return generic_get_str(code, scope, name, nullptr);
  return nullptr;
}

vpiHandle __vpiSignal::vpi_handle(int code) {
  switch (code) {
    case vpiModule: return vpip_module(scope);
    case vpiScope: return scope;
    // The range handles are the msb and lsb constant objects stored in the signal itself.
    case vpiLeftRange: return &msb;
    case vpiRightRange: return &lsb;
  }
  return nullptr;
}

void __vpiSignal::vpi_get_value(p_vpi_value vp) {
  qvx_signal_value* sig = signal_value_of(node);
  switch (vp->format) {
    case vpiBinStrVal:
    case vpiOctStrVal:
    case vpiDecStrVal:
    case vpiHexStrVal:
    case vpiScalarVal:
    case vpiIntVal:
    case vpiRealVal:
    case vpiStringVal:
    case vpiVectorVal:
    case vpiStrengthVal:
    case vpiObjTypeVal: format_signal(sig, width(), is_signed, vp, false); break;
    case vpiSuppressVal: break;
    default:
      fprintf(stderr, "qvx internal error: get_value: value type %d not implemented. Signal is %s in scope %s\n", vp->format,
              name ? name : "", scope ? scope->name : "");
      break;
  }
}

vpiHandle __vpiSignal::vpi_put_value(p_vpi_value vp, int flags) {
  // Release unlinks the force, releases the filter (passing whether this is a net), sets the
  // functor's force flag when there is one, and then reads back the new value when vp is given.
  if (flags == vpiReleaseFlag) {
    QVX_CHECK(node->fil);
    node->fil->force_unlink();
    node->fil->release(qvx_net_ptr_t(node, 0), type_code_ == vpiNet);
    if (node->fun) node->fun->force_flag(true);
    if (vp) vpi_get_value(vp);
    return this;
  }
  // The incoming value is converted to exactly the signal's width before it is forced or sent.
  qvx_vector4_t val = vec4_from_vpi_value(vp, width());
  if (flags == vpiForceFlag) {
    // The all-ones mask forces every bit of the signal.
    node->force_vec4(val, qvx_vector2_t(qvx_vector2_t::FILL1, width()));
    return this;
  }
  // Nets send through their node; variables go through qvx_send_vec4 on port 0 of the node.
  if (type_code_ == vpiNet) {
    node->send_vec4(val, vthread_get_wt_context());
  } else {
    qvx_send_vec4(qvx_net_ptr_t(node, 0), val, vthread_get_wt_context());
  }
  return this;
}

// ---- bit handles -----------------------------------------------------------------------------

struct __vpiBit : public __vpiHandle {
  __vpiSignal* parent = nullptr;
  unsigned pos = 0;  // vector position, 0 = least significant
  __vpiDecConst index;
  int get_type_code() const override {
    // Only net and reg parents are allowed, which vpi_index enforces before it creates any bits.
    if (parent->type_code_ == vpiNet) return vpiNetBit;
    QVX_CHECK(parent->type_code_ == vpiReg);
    return vpiRegBit;
  }
  int vpi_get(int code) override {
    switch (code) {
      case vpiSize:
      case vpiScalar: return 1;
      case vpiVector:
      case vpiArray:
      case vpiSigned: return 0;
      case vpiLineNo: return 0;
      case vpiAutomatic: return parent->vpi_get(vpiAutomatic);
      case vpiIndex: return index.value;
    }
    fprintf(stderr, "VPI error: unknown bit_get property %d.\n", code);
    return -1;
  }
  char* vpi_get_str(int code) override {
    if (code == vpiFile) return simple_set_rbuf_str(file_names.empty() ? "" : file_names[0].c_str());
    if (code == vpiName || code == vpiFullName) {
      std::string idx = std::to_string(index.value);
      return generic_get_str(code, parent->scope, parent->name, idx.c_str());
    }
    return nullptr;
  }
  vpiHandle vpi_handle(int code) override {
    switch (code) {
      case vpiModule:
      case vpiScope: return parent->vpi_handle(code);
      case vpiIndex: return &index;
      case vpiParent: return parent;
    }
    return nullptr;
  }
  void vpi_get_value(p_vpi_value vp) override {
    qvx_signal_value* sig = signal_value_of(parent->node);
    // Reads the one bit at pos; a position past the value's size reads as X.
    qvx_vector4_t v(1, pos < sig->value_size() ? sig->value(pos) : BIT4_X);
    if (vp->format == vpiObjTypeVal) vp->format = vpiIntVal;
    switch (vp->format) {
      case vpiBinStrVal:
      case vpiOctStrVal:
      case vpiDecStrVal:
      case vpiHexStrVal:
      case vpiScalarVal:
      case vpiIntVal:
      case vpiRealVal:
      case vpiStringVal:
      case vpiVectorVal: vpip_vec4_get_value(v, 1, false, vp); break;
      case vpiSuppressVal: break;
      default:
        fprintf(stderr, "internal error: get_value() type %d is not implemented for bit select %s[%d] in scope %s.\n",
                vp->format, parent->name ? parent->name : "", index.value, parent->scope ? parent->scope->name : "");
    }
  }
  vpiHandle vpi_put_value(p_vpi_value vp, int flags) override {
    // Force and release are refused for single bits, and the call returns null.
    if (flags == vpiForceFlag || flags == vpiReleaseFlag) {
      fprintf(stderr, "Sorry: vpi_put_value() for %s does not currently support force/release.\n",
              vpi_get_str(vpiFullName));
      return nullptr;
    }
    qvx_vector4_t v = vec4_from_vpi_value(vp, 1);
    unsigned w = parent->width();
    // Writes one bit at position pos of a vector of width w, through the node for nets and through
    // port 0 for variables.
    if (parent->type_code_ == vpiNet)
      parent->node->send_vec4_pv(v, pos, w, vthread_get_wt_context());
    else
      qvx_send_vec4_pv(qvx_net_ptr_t(parent->node, 0), v, pos, w, vthread_get_wt_context());
    return this;
  }
};

vpiHandle __vpiSignal::vpi_index(int idx) {
  if (type_code_ != vpiNet && type_code_ != vpiReg) return nullptr;
  return get_index(idx);
}

vpiHandle __vpiSignal::get_index(int idx) {
  int lo = std::min(msb.value, lsb.value), hi = std::max(msb.value, lsb.value);
  // The range check works for either direction, so [0:7] and [7:0] both accept 0 through 7.
  if (idx < lo || idx > hi) return nullptr;
  if (!bits) {
    // All bits of a signal are made together on first use and kept with it.
    unsigned w = width();
    bits = new __vpiBit[w];
    for (unsigned k = 0; k < w; k++) {
      bits[k].parent = this;
      bits[k].pos = k;
      // For [7:0], position k has index k; for [0:7], it has index 7 - k, so the least significant
      // position carries index 7.
      bits[k].index.value = msb.value >= lsb.value ? lsb.value + int(k) : lsb.value - int(k);
    }
  }
  // Maps the index back to a position; for example, in [0:7], index 2 is position 5.
  unsigned pos = unsigned(msb.value >= lsb.value ? idx - lsb.value : lsb.value - idx);
  return &bits[pos];
}

static __vpiSignal* make_signal(int type, __vpiScope* scope, const char* name, int msb, int lsb, bool is_signed, qvx_net_t* net) {
  auto* obj = new __vpiSignal;
  obj->type_code_ = type;
  obj->scope = scope;
  // A null name is kept as null rather than interned.
  obj->name = name ? vpip_name_string(name) : nullptr;
  obj->msb.value = msb;
  obj->lsb.value = lsb;
  obj->is_signed = is_signed;
  obj->node = net;
  count_vpi_nets++;
  return obj;
}

vpiHandle vpip_make_var4(const char* name, int msb, int lsb, bool is_signed, qvx_net_t* net) {
  // Variables join the current scope, while nets take an explicit scope.
  return make_signal(vpiReg, vpip_peek_current_scope(), name, msb, lsb, is_signed, net);
}

vpiHandle vpip_make_int4(const char* name, int msb, int lsb, qvx_net_t* net) {
  return make_signal(vpiIntegerVar, vpip_peek_current_scope(), name, msb, lsb, true, net);
}

vpiHandle vpip_make_int2(const char* name, int msb, int lsb, bool is_signed, qvx_net_t* net) {
  int type = vpiBitVar;
  // Only signed vectors ending at bit 0 with widths 8, 16, 32 or 64 get the named integer types;
  // for example, an unsigned [31:0] stays vpiBitVar.
  if (is_signed && lsb == 0) {
    if (msb == 7) type = vpiByteVar;
    if (msb == 15) type = vpiShortIntVar;
    if (msb == 31) type = vpiIntVar;
    if (msb == 63) type = vpiLongIntVar;
  }
  return make_signal(type, vpip_peek_current_scope(), name, msb, lsb, is_signed, net);
}

vpiHandle vpip_make_net4(__vpiScope* scope, const char* name, int msb, int lsb, bool is_signed, qvx_net_t* net) {
  return make_signal(vpiNet, scope, name, msb, lsb, is_signed, net);
}

qvx_vector4_t vec4_from_vpi_value(p_vpi_value vp, unsigned width) {
  // Starts as all zeros, so any bits that the input does not set stay 0.
  qvx_vector4_t val(width, BIT4_0);
  switch (vp->format) {
    case vpiBinStrVal: vpip_bin_str_to_vec4(val, vp->value.str); break;
    case vpiOctStrVal: vpip_oct_str_to_vec4(val, vp->value.str); break;
    case vpiDecStrVal: vpip_dec_str_to_vec4(val, vp->value.str); break;
    case vpiHexStrVal: vpip_hex_str_to_vec4(val, vp->value.str); break;
    case vpiScalarVal:
      if (width > 0) {
        int s = vp->value.scalar;
        // Scalar codes 0 to 3 map directly to a bit value; anything else gives X, and only bit 0
        // is ever set.
        if (s < 0 || s > 3) {
          fprintf(stderr, "Unsupported scalar value %d.\n", s);
          val.set_bit(0, BIT4_X);
        } else {
          val.set_bit(0, qvx_bit4_t(s));
        }
      }
      break;
    case vpiIntVal: {
      uint32_t v = uint32_t(vp->value.integer);
      for (unsigned i = 0; i < width; i++) {
        // Bits above 31 repeat bit 31, so the integer -1 fills a 40-bit target with ones.
        unsigned b = i < 32 ? (v >> i) & 1 : (v >> 31) & 1;
        if (b) val.set_bit(i, BIT4_1);
      }
      break;
    }
    case vpiRealVal: val = qvx_vector4_t(width, vp->value.real); break;
    case vpiStringVal: {
      const char* s = vp->value.str;
      size_t len = strlen(s);
      // The last character is the least significant byte; for example, "AB" at width 16 puts 'B'
      // in bits 0-7 and 'A' in bits 8-15, and width 8 keeps only 'B'.
      for (unsigned i = 0; i < width && i / 8 < len; i++) {
        unsigned char c = (unsigned char)s[len - 1 - i / 8];
        if ((c >> (i % 8)) & 1) val.set_bit(i, BIT4_1);
      }
      break;
    }
    case vpiVectorVal:
      for (unsigned i = 0; i < width; i++) {
        // Each 32-bit aval/bval word pair supplies 32 bits, and each bit becomes a | (b << 1).
        unsigned a = (uint32_t(vp->value.vector[i / 32].aval) >> (i % 32)) & 1;
        unsigned b = (uint32_t(vp->value.vector[i / 32].bval) >> (i % 32)) & 1;
        val.set_bit(i, qvx_bit4_t(a | (b << 1)));
      }
      break;
    // An unsupported format prints an error, and the caller gets all zeros.
    default: fprintf(stderr, "qvx internal error: put_value: value type %d not implemented here.\n", vp->format); break;
  }
  return val;
}

// ---- real variables --------------------------------------------------------------------------

int __vpiRealVar::vpi_get(int code) {
  switch (code) {
    case vpiSize: return 1;
    case vpiAutomatic: return scope && scope->is_automatic() ? 1 : 0;
    case vpiSigned: return 1;
    case vpiLineNo: return 0;
    case _vpiValueSource: return 0;
  }
  return vpiUndefined;
}

char* __vpiRealVar::vpi_get_str(int code) {
  if (code == vpiName || code == vpiFullName) return generic_get_str(code, scope, name, nullptr);
  return nullptr;
}

vpiHandle __vpiRealVar::vpi_handle(int code) {
  if (code == vpiScope) return scope;
  if (code == vpiModule) return vpip_module(scope);
  return nullptr;
}

// The net's filter must provide a signal value interface; the real is read from it.
void __vpiRealVar::vpi_get_value(p_vpi_value vp) {
  QVX_CHECK(net->fil);
  qvx_signal_value* sig = net->fil->as_signal_value();
  QVX_CHECK(sig);
  vpip_real_get_value(sig->real_value(), vp);
}

vpiHandle __vpiRealVar::vpi_put_value(p_vpi_value vp, int flags) {
  if (flags == vpiReleaseFlag) {
    net->fil->force_unlink();
    // Release follows the same order as for vector signals, minus the functor force flag, and
    // reads the value back when vp is given.
    net->fil->release(qvx_net_ptr_t(net, 0), is_net);
    if (vp) vpi_get_value(vp);
    return this;
  }
  double result = real_from_vpi_value(vp);
  if (flags == vpiForceFlag) {
    // A one-bit all-ones mask covers the single real value.
    net->force_real(result, qvx_vector2_t(qvx_vector2_t::FILL1, 1));
    return this;
  }
  // Nets send through their node; variables go through qvx_send_real on port 0.
  if (is_net)
    net->send_real(result, vthread_get_wt_context());
  else
    qvx_send_real(qvx_net_ptr_t(net, 0), result, vthread_get_wt_context());
  return this;
}

vpiHandle vpip_make_real_var(const char* name, qvx_net_t* net) {
  auto* obj = new __vpiRealVar;
  // Real variables join the current scope; real nets take an explicit scope and set is_net.
  obj->scope = vpip_peek_current_scope();
  obj->name = vpip_name_string(name);
  obj->net = net;
  return obj;
}

vpiHandle vpip_make_real_net(__vpiScope* scope, const char* name, qvx_net_t* net) {
  auto* obj = new __vpiRealVar;
  obj->scope = scope;
  obj->name = vpip_name_string(name);
  obj->net = net;
  obj->is_net = true;
  return obj;
}

// ---- thread stack values ---------------------------------------------------------------------

namespace {
// Reads the vec4 stack of whichever thread is current at the time of each read, so the same handle
// can give different values in different threads; a current thread is required.
struct vthr_vec4_stack : public __vpiHandle {
  unsigned depth, wid;
  bool is_signed;
  int get_type_code() const override { return vpiConstant; }
  int vpi_get(int code) override {
    switch (code) {
      case vpiSize: return int(wid);
      case vpiSigned: return is_signed;
      case vpiConstType: return vpiBinaryConst;
      case _vpiValueSource: return 2;
      case vpiAutomatic: return 0;
    }
    return vpiUndefined;
  }
  void vpi_get_value(p_vpi_value vp) override {
    QVX_CHECK(vpip_current_vthread);
    const qvx_vector4_t& v = vthread_get_vec4_stack(vpip_current_vthread, depth);
    vpip_vec4_get_value(v, wid, is_signed, vp);
  }
};

struct vthr_str_stack : public __vpiHandle {
  unsigned depth;
  int get_type_code() const override { return vpiConstant; }
  int vpi_get(int code) override {
    switch (code) {
      // Size is the string length in bits, 8 per character, and 0 when no thread is current.
      case vpiSize: return vpip_current_vthread ? int(vthread_get_str_stack(vpip_current_vthread, depth).size() * 8) : 0;
      case vpiConstType: return vpiStringConst;
      case _vpiValueSource: return 1;
      case vpiSigned:
      case vpiAutomatic: return 0;
    }
    return vpiUndefined;
  }
  void vpi_get_value(p_vpi_value vp) override {
    QVX_CHECK(vpip_current_vthread);
    vpip_string_get_value(vthread_get_str_stack(vpip_current_vthread, depth), vp);
  }
};

struct vthr_real_word : public __vpiHandle {
  unsigned depth;
  int get_type_code() const override { return vpiConstant; }
  int vpi_get(int code) override {
    switch (code) {
      case vpiSize: return 1;
      case vpiConstType: return vpiRealConst;
      case vpiSigned: return 1;
      case _vpiValueSource: return 3;
      case vpiAutomatic: return 0;
    }
    return vpiUndefined;
  }
  void vpi_get_value(p_vpi_value vp) override {
    QVX_CHECK(vpip_current_vthread);
    vpip_real_get_value(vthread_get_real_stack(vpip_current_vthread, depth), vp);
  }
};
}  // namespace

vpiHandle vpip_make_vthr_vec4_stack(unsigned depth, bool is_signed, unsigned wid) {
  auto* obj = new vthr_vec4_stack;
  obj->depth = depth;
  obj->is_signed = is_signed;
  obj->wid = wid;
  return obj;
}

vpiHandle vpip_make_vthr_str_stack(unsigned depth) {
  auto* obj = new vthr_str_stack;
  obj->depth = depth;
  return obj;
}

vpiHandle vpip_make_vthr_word(unsigned base, const char*) {
  auto* obj = new vthr_real_word;
  // The base is stored as the real stack depth; the name argument is ignored.
  obj->depth = base;
  return obj;
}

// Real values read by value-change callbacks and VPI reads of real nets.
void qvx_wire_real::get_signal_value(t_vpi_value* vp) {
  double real = real_value();
  char* rbuf;
  switch (vp->format) {
    case vpiObjTypeVal: vp->format = vpiRealVal; [[fallthrough]];
    case vpiRealVal: vp->value.real = real; break;
    case vpiIntVal:
      // Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3; NaN and infinity give 0.
      vp->value.integer = (std::isnan(real) || std::isinf(real)) ? 0 : int32_t(real < 0 ? ceil(real - 0.5) : floor(real + 0.5));
      break;
    case vpiBinStrVal: {
      rbuf = need_result_buf(65, RBUF_VAL);
      int64_t v = std::isnan(real) ? 0 : int64_t(real < 0 ? ceil(real - 0.5) : floor(real + 0.5));
      // Negative values show as their 64-bit two's complement, so -1 gives 64 ones; zero gives
      // "0".
      uint64_t u = uint64_t(v);
      if (u == 0) {
        strcpy(rbuf, "0");
      } else {
        // Starts at the highest set bit, so the output has no leading zeros.
        int top = 63;
        while (!((u >> top) & 1)) top--;
        int k = 0;
        for (int i = top; i >= 0; i--) rbuf[k++] = ((u >> i) & 1) ? '1' : '0';
        rbuf[k] = 0;
      }
      vp->value.str = rbuf;
      break;
    }
    case vpiDecStrVal:
      rbuf = need_result_buf(65, RBUF_VAL);
      // NaN is printed as "nan"; other values are rounded like the integer case and printed with
      // no fraction.
      if (std::isnan(real))
        strcpy(rbuf, "nan");
      else
        snprintf(rbuf, 65, "%0.0f", real < 0 ? ceil(real - 0.5) : floor(real + 0.5));
      vp->value.str = rbuf;
      break;
    case vpiHexStrVal:
      rbuf = need_result_buf(65, RBUF_VAL);
      // Hex also shows negative values as 64-bit two's complement, for example -1 gives
      // ffffffffffffffff.
      snprintf(rbuf, 65, "%llx", (unsigned long long)int64_t(real < 0 ? ceil(real - 0.5) : floor(real + 0.5)));
      vp->value.str = rbuf;
      break;
    case vpiSuppressVal: break;
    default: fprintf(stderr, "vpi_callback: value format %d not supported (fun_signal_real)\n", vp->format); break;
  }
}
