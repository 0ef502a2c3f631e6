// Constants and parameters.

#include <cstdio>
#include <cstring>

#include "vpi_priv.h"

// Text is read most significant bit first; bit i comes from text[width-1-i]. Positions past the
// end of the text stay X, and any character other than x, z or 1 becomes 0. For example, width 4
// with "10" sets bit3=1 and bit2=0, while bits 1 and 0 stay X. Only the first width characters of
// a longer text are used.
qvx_vector4_t vector4_from_text(const char* text, unsigned width) {
  qvx_vector4_t v(width, BIT4_X);
  size_t len = strlen(text);
  for (unsigned i = 0; i < width; i++) {
    if (width - 1 - i >= len) continue;
    switch (text[width - 1 - i]) {
      case 'x': v.set_bit(i, BIT4_X); break;
      case 'z': v.set_bit(i, BIT4_Z); break;
      case '1': v.set_bit(i, BIT4_1); break;
      default: v.set_bit(i, BIT4_0); break;
    }
  }
  return v;
}

// ---- string constants --------------------------------------------------------------------------

// Three octal digits after a backslash stand for one byte; everything else is copied.
static unsigned process_string(char* text) {
  // Rewrites the text in place; the output is never longer than the input. For example,
  // backslash-1-0-1 becomes one byte of value 65, and values over 255 are masked, so 777 becomes
  // 255. It returns the byte count, which is kept because decoded text may hold zero bytes.
  char* dp = text;
  for (const char* cp = text; *cp;) {
    if (cp[0] == '\\' && cp[1] >= '0' && cp[1] <= '7' && cp[2] >= '0' && cp[2] <= '7' && cp[3] >= '0' && cp[3] <= '7') {
      *dp++ = char(((cp[1] - '0') * 64 + (cp[2] - '0') * 8 + (cp[3] - '0')) & 0xff);
      cp += 4;
    } else {
      *dp++ = *cp++;
    }
  }
  *dp = 0;
  return unsigned(dp - text);
}

// Takes ownership of t, which the destructor releases with delete[].
__vpiStringConst::__vpiStringConst(char* t, unsigned len) : text(t), length(len) {}
__vpiStringConst::~__vpiStringConst() { delete[] text; }

int __vpiStringConst::vpi_get(int code) {
  switch (code) {
    // Size in bits, eight per byte.
    case vpiSize: return int(length * 8);
    case vpiConstType: return vpiStringConst;
    case vpiSigned:
    case vpiAutomatic:
    case _vpiValueSource: return 0;
  }
  fprintf(stderr, "qvx error: get %d not supported by vpiStringConst\n", code);
  return vpiUndefined;
}

// vpiStringVal drops zero bytes before the first nonzero byte and turns later ones into spaces, so
// the bytes {0,'a',0,'b'} read "a b". vpiIntVal shifts every byte in, so only the last four
// survive. vpiVectorVal puts byte k into word k/4 at bit 8*(k%4), so the first character is least
// significant; five bytes need (5+3)/4 = 2 words. All strings live in the shared value buffer.
void __vpiStringConst::vpi_get_value(p_vpi_value vp) {
  unsigned size = length;
  char* rbuf;
  switch (vp->format) {
    case vpiObjTypeVal: vp->format = vpiStringVal; [[fallthrough]];
    case vpiStringVal: {
      rbuf = need_result_buf(size + 1, RBUF_VAL);
      char* dp = rbuf;
      bool started = false;
      for (unsigned i = 0; i < size; i++) {
        if (text[i] == 0) {
          if (started) *dp++ = ' ';
        } else {
          *dp++ = text[i];
          started = true;
        }
      }
      *dp = 0;
      vp->value.str = rbuf;
      break;
    }
    case vpiDecStrVal: {
      if (size > 4) fprintf(stderr, "Warning (vpi_const): %%d on constant strings only looks at first 4 bytes!\n");
      uint32_t v = 0;
      // Big-endian over at most the first four bytes: "ab" gives 0x6162.
      for (unsigned i = 0; i < size && i < 4; i++) v = (v << 8) | (unsigned char)text[i];
      rbuf = need_result_buf(16, RBUF_VAL);
      snprintf(rbuf, 16, "%u", v);
      vp->value.str = rbuf;
      break;
    }
    case vpiBinStrVal:
      rbuf = need_result_buf(8 * size + 1, RBUF_VAL);
      for (unsigned i = 0; i < size; i++)
        for (unsigned b = 0; b < 8; b++) rbuf[i * 8 + b] = ((unsigned char)text[i] >> (7 - b)) & 1 ? '1' : '0';
      rbuf[8 * size] = 0;
      vp->value.str = rbuf;
      break;
    case vpiHexStrVal:
      rbuf = need_result_buf(2 * size + 1, RBUF_VAL);
      // Each snprintf writes two digits plus a terminator that the next pair overwrites.
      for (unsigned i = 0; i < size; i++) snprintf(rbuf + 2 * i, 3, "%02x", (unsigned char)text[i]);
      rbuf[2 * size] = 0;
      vp->value.str = rbuf;
      break;
    case vpiOctStrVal: fprintf(stderr, "ERROR (vpi_const): %%o display of constant strings not yet implemented\n"); break;
    case vpiIntVal: {
      uint32_t v = 0;
      for (unsigned i = 0; i < size; i++) v = (v << 8) | (unsigned char)text[i];
      vp->value.integer = int32_t(v);
      break;
    }
    case vpiVectorVal: {
      unsigned n = (size + 3) / 4;
      auto* vec = reinterpret_cast<s_vpi_vecval*>(need_result_buf(n * sizeof(s_vpi_vecval) + 1, RBUF_VAL));
      for (unsigned i = 0; i < n; i++) vec[i].aval = vec[i].bval = 0;
      for (unsigned k = 0; k < size; k++) vec[k / 4].aval |= int32_t(uint32_t((unsigned char)text[k]) << (8 * (k % 4)));
      vp->value.vector = vec;
      break;
    }
    default: fprintf(stderr, "ERROR (vpi_const): vp->format: %d\n", vp->format); break;
  }
}

// Temporary string constants are deleted when freed through vpi_free_object; persistent ones keep
// the base free function, which deletes nothing.
static int free_temp_string(vpiHandle ref) {
  delete static_cast<__vpiStringConstTEMP*>(ref);
  return 1;
}
__vpiHandle::free_object_fun_t __vpiStringConstTEMP::free_object_fun() { return &free_temp_string; }

// Decodes octal escapes in place, then hands ownership of text to the new object.
vpiHandle vpip_make_string_const(char* text, bool persistent) {
  unsigned len = process_string(text);
  if (persistent) return new __vpiStringConst(text, len);
  return new __vpiStringConstTEMP(text, len);
}

// ---- parameters share their naming ----

static char* param_get_str(vpip_param_info& p, int code) {
  if (code == vpiFile) return simple_set_rbuf_str(p.file_idx >= 0 && unsigned(p.file_idx) < file_names.size()
                                                      ? file_names[p.file_idx].c_str()
                                                      : "");
  return generic_get_str(code, p.scope, p.param_name.c_str(), nullptr);
}

// Only vpiModule and vpiScope are answered; anything else gives null.
static vpiHandle param_handle(vpip_param_info& p, int code) {
  if (code == vpiModule) return vpip_module(p.scope);
  if (code == vpiScope) return p.scope;
  return nullptr;
}

// Parameter-only properties first, then the string constant's answers.
int __vpiStringParam::vpi_get(int code) {
  if (code == vpiLineNo) return lineno;
  if (code == vpiLocalParam) return local_flag;
  return __vpiStringConst::vpi_get(code);
}
char* __vpiStringParam::vpi_get_str(int code) { return param_get_str(*this, code); }
vpiHandle __vpiStringParam::vpi_handle(int code) { return param_handle(*this, code); }

// The scope is taken from whatever scope is current at creation, so this must run while the
// declaring scope is current.
vpiHandle vpip_make_string_param(const char* name, char* text, bool local_flag, long file_idx, long lineno) {
  unsigned len = process_string(text);
  auto* obj = new __vpiStringParam(text, len);
  obj->scope = vpip_peek_current_scope();
  obj->param_name = name;
  obj->local_flag = local_flag;
  obj->file_idx = int(file_idx);
  obj->lineno = int(lineno);
  return obj;
}

// ---- binary constants --------------------------------------------------------------------------

int __vpiBinaryConst::vpi_get(int code) {
  // Size is the vector width in bits; signedness comes from the leading 's' of the text.
  switch (code) {
    case vpiSize: return int(value.size());
    case vpiConstType: return vpiBinaryConst;
    case vpiSigned: return signed_flag;
    case vpiLineNo:
    case vpiAutomatic:
    case _vpiValueSource: return 0;
  }
  fprintf(stderr, "qvx error: get %d not supported by vpiBinaryConst\n", code);
  return vpiUndefined;
}

// Every listed format goes through the shared four-state routine; other formats report an error
// and set vpiSuppressVal.
void __vpiBinaryConst::vpi_get_value(p_vpi_value vp) {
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
    case vpiObjTypeVal: vpip_vec4_get_value(value, value.size(), signed_flag, vp); break;
    default:
      fprintf(stderr, "qvx error: format %d not supported by vpiBinaryConst\n", vp->format);
      vp->format = vpiSuppressVal;
      break;
  }
}

vpiHandle vpip_make_binary_const(unsigned width, const char* text) {
  auto* obj = new __vpiBinaryConst;
  // A leading 's' marks the constant signed and is skipped before the bits are read.
  if (text[0] == 's') {
    obj->signed_flag = true;
    text++;
  }
  obj->value = vector4_from_text(text, width);
  return obj;
}

int __vpiBinaryParam::vpi_get(int code) {
  if (code == vpiLineNo) return lineno;
  if (code == vpiLocalParam) return local_flag;
  return __vpiBinaryConst::vpi_get(code);
}
char* __vpiBinaryParam::vpi_get_str(int code) { return param_get_str(*this, code); }
vpiHandle __vpiBinaryParam::vpi_handle(int code) { return param_handle(*this, code); }

vpiHandle vpip_make_binary_param(const char* name, const qvx_vector4_t& bits, bool signed_flag, bool local_flag, long file_idx,
                                 long lineno) {
  // Takes the bits as already built and does not parse text.
  auto* obj = new __vpiBinaryParam;
  obj->value = bits;
  obj->signed_flag = signed_flag;
  obj->scope = vpip_peek_current_scope();
  obj->param_name = name;
  obj->local_flag = local_flag;
  obj->file_idx = int(file_idx);
  obj->lineno = int(lineno);
  return obj;
}

// ---- decimal, real and null constants ----------------------------------------------------------

int __vpiDecConst::vpi_get(int code) {
  // Always reported as a signed 32-bit value.
  switch (code) {
    case vpiSize: return 32;
    case vpiConstType: return vpiDecConst;
    case vpiSigned: return 1;
    case vpiAutomatic:
    case _vpiValueSource: return 0;
  }
  fprintf(stderr, "qvx error: get %d not supported by vpiDecConst\n", code);
  return vpiUndefined;
}

// u is the same bits read unsigned, so -1 prints as ffffffff in hex and as 32 ones in binary.
// Eleven octal digits cover 33 bits, enough for any 32-bit value. vpiObjTypeVal becomes vpiIntVal.
// Unknown formats set vpiSuppressVal.
void __vpiDecConst::vpi_get_value(p_vpi_value vp) {
  char* rbuf = need_result_buf(64, RBUF_VAL);
  uint32_t u = uint32_t(value);
  switch (vp->format) {
    case vpiObjTypeVal: vp->format = vpiIntVal; [[fallthrough]];
    case vpiIntVal: vp->value.integer = value; break;
    case vpiDecStrVal:
      snprintf(rbuf, 64, "%d", value);
      vp->value.str = rbuf;
      break;
    case vpiBinStrVal:
      for (int i = 0; i < 32; i++) rbuf[i] = (u >> (31 - i)) & 1 ? '1' : '0';
      rbuf[32] = 0;
      vp->value.str = rbuf;
      break;
    case vpiOctStrVal:
      snprintf(rbuf, 64, "%011o", u);
      vp->value.str = rbuf;
      break;
    case vpiHexStrVal:
      snprintf(rbuf, 64, "%08x", u);
      vp->value.str = rbuf;
      break;
    default:
      fprintf(stderr, "qvx error (vpi_const): format %d not supported by vpiDecConst\n", vp->format);
      vp->format = vpiSuppressVal;
      break;
  }
}

int __vpiRealConst::vpi_get(int code) {
  switch (code) {
    case vpiSize: return 1;
    case vpiConstType: return vpiRealConst;
    case vpiSigned: return 1;
    case vpiLineNo:
    case vpiAutomatic:
    case _vpiValueSource: return 0;
  }
  fprintf(stderr, "qvx error: get %d not supported by vpiRealConst\n", code);
  return vpiUndefined;
}

// All formats go through the shared real-value routine.
void __vpiRealConst::vpi_get_value(p_vpi_value vp) { vpip_real_get_value(value, vp); }

vpiHandle vpip_make_real_const(double value) { return new __vpiRealConst(value); }

int __vpiRealParam::vpi_get(int code) {
  if (code == vpiLineNo) return lineno;
  if (code == vpiLocalParam) return local_flag;
  return __vpiRealConst::vpi_get(code);
}
char* __vpiRealParam::vpi_get_str(int code) { return param_get_str(*this, code); }
vpiHandle __vpiRealParam::vpi_handle(int code) { return param_handle(*this, code); }

// Like the other parameters, the scope is the one current at creation.
vpiHandle vpip_make_real_param(const char* name, double value, bool local_flag, long file_idx, long lineno) {
  auto* obj = new __vpiRealParam;
  obj->value = value;
  obj->scope = vpip_peek_current_scope();
  obj->param_name = name;
  obj->local_flag = local_flag;
  obj->file_idx = int(file_idx);
  obj->lineno = int(lineno);
  return obj;
}

int __vpiNullConst::vpi_get(int code) {
  switch (code) {
    // Reported as 32 bits wide and unsigned.
    case vpiSize: return 32;
    case vpiConstType: return vpiNullConst;
    case vpiSigned:
    case vpiLineNo:
    case vpiAutomatic:
    case _vpiValueSource: return 0;
  }
  fprintf(stderr, "qvx error: get %d not supported by vpiNullConst\n", code);
  return vpiUndefined;
}

// Numeric formats give zero, and every string format, including vpiObjTypeVal, gives "null". The
// vector form is one zeroed word.
void __vpiNullConst::vpi_get_value(p_vpi_value vp) {
  char* rbuf;
  switch (vp->format) {
    case vpiScalarVal: vp->value.scalar = 0; break;
    case vpiIntVal: vp->value.integer = 0; break;
    case vpiRealVal: vp->value.real = 0.0; break;
    case vpiVectorVal: {
      auto* vec = reinterpret_cast<s_vpi_vecval*>(need_result_buf(sizeof(s_vpi_vecval), RBUF_VAL));
      vec[0].aval = vec[0].bval = 0;
      vp->value.vector = vec;
      break;
    }
    case vpiObjTypeVal: vp->format = vpiStringVal; [[fallthrough]];
    case vpiBinStrVal:
    case vpiOctStrVal:
    case vpiDecStrVal:
    case vpiHexStrVal:
    case vpiStringVal:
      rbuf = need_result_buf(8, RBUF_VAL);
      strcpy(rbuf, "null");
      vp->value.str = rbuf;
      break;
    default:
      fprintf(stderr, "qvx error: format %d not supported by vpiNullConst\n", vp->format);
      vp->format = vpiSuppressVal;
      break;
  }
}

vpiHandle vpip_make_null_const() { return new __vpiNullConst; }
