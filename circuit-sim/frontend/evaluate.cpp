// The vector expression evaluator: operators, indexing, ranges, the conditional and the
// application of built-in functions.
#include <cmath>
#include <cstring>
#include <string>

#include "alloc.h"
#include "dvec.h"
#include "ftstate.h"
#include "interp.h"
#include "spectral.h"
#include "streams.h"
#include "veclimit.h"
#include "vecexpr.h"
#include "vecfuncs.h"
#include "vecreduce.h"

using cx_plot_fn = void* (*)(void*, int16_t, int, int*, int16_t*, plot*, plot*, int);

namespace {

// Declared ahead so the operator tables below can refer to them.
dvec* op_plus(pnode* l, pnode* r);
dvec* op_minus(pnode* l, pnode* r);
dvec* op_times(pnode* l, pnode* r);
dvec* op_mod(pnode* l, pnode* r);
dvec* op_divide(pnode* l, pnode* r);
dvec* op_comma(pnode* l, pnode* r);
dvec* op_power(pnode* l, pnode* r);
dvec* op_eq(pnode* l, pnode* r);
dvec* op_gt(pnode* l, pnode* r);
dvec* op_lt(pnode* l, pnode* r);
dvec* op_ge(pnode* l, pnode* r);
dvec* op_le(pnode* l, pnode* r);
dvec* op_ne(pnode* l, pnode* r);
dvec* op_and(pnode* l, pnode* r);
dvec* op_or(pnode* l, pnode* r);
dvec* op_ind(pnode* l, pnode* r);
dvec* op_range(pnode* l, pnode* r);
dvec* op_uminus(pnode* a);
dvec* op_not(pnode* a);

// Table entries hold untyped pointers; ft_evaluate casts them back by arity, so an entry's arity
// must match its function's signature.
void* fp(op_binary_fn f) { return reinterpret_cast<void*>(f); }
void* fp1(op_unary_fn f) { return reinterpret_cast<void*>(f); }

// Records that let unary minus and '~' go through eval_func_node, which compares their addresses
// to name results "-(x)" and "~(x)".
const func minus_func = {"minus", reinterpret_cast<void*>(cx_uminus), 0};
const func not_func = {"not", reinterpret_cast<void*>(cx_not), 0};

}  // namespace

// ft_evaluate treats op_num 23 ("?:"), which has no function, by itself, and eval_ternary requires
// its right operand to be op_num 10 (","). The entry with a null name ends the table.
const op binary_ops[] = {
    {1, "+", 2, fp(op_plus)},   {2, "-", 2, fp(op_minus)},   {3, "*", 2, fp(op_times)},
    {4, "%", 2, fp(op_mod)},    {5, "/", 2, fp(op_divide)},  {10, ",", 2, fp(op_comma)},
    {6, "^", 2, fp(op_power)},  {12, "=", 2, fp(op_eq)},     {13, ">", 2, fp(op_gt)},
    {14, "<", 2, fp(op_lt)},    {15, ">=", 2, fp(op_ge)},    {16, "<=", 2, fp(op_le)},
    {17, "<>", 2, fp(op_ne)},   {18, "&", 2, fp(op_and)},    {19, "|", 2, fp(op_or)},
    {21, "[", 2, fp(op_ind)},   {22, "[[", 2, fp(op_range)}, {23, "?:", 2, nullptr},
    {0, nullptr, 0, nullptr},
};

const op unary_ops[] = {
    {7, "-", 1, fp1(op_uminus)},
    {20, "~", 1, fp1(op_not)},
    {0, nullptr, 0, nullptr},
};

// FUNC entries take one vector (kind 0). PLOTFUNC entries also get the source and current plots
// (kind 1), and the cast checks their signature. VFUNC entries have no function, which
// eval_func_node takes as a vector lookup by name.
#define FUNC(n, f) {n, reinterpret_cast<void*>(f), 0},
#define PLOTFUNC(n, f) {n, reinterpret_cast<void*>(static_cast<cx_plot_fn>(f)), 1},
#define VFUNC(n) {n, nullptr, 0},
const func func_table[] = {
#include "functions.def"
    {nullptr, nullptr, 0},
};
#undef FUNC
#undef PLOTFUNC
#undef VFUNC

// Exact match on a name the caller has already lowered; returns null for an unknown name.
const func* find_func(const char* lowered) {
  for (const func* f = func_table; f->fu_name; f++)
    if (strcmp(f->fu_name, lowered) == 0) return f;
  return nullptr;
}

namespace {

dvec* eval_ternary(pnode* cond, pnode* branches);


void* data_of(const dvec* v) {
  return isreal(v) ? static_cast<void*>(v->v_realdata) : static_cast<void*>(v->v_compdata);
}

// Copies the data of V into a new array of N elements, padded with its last element.
void* padded(const dvec* v, int n) {
  if (isreal(v)) {
    double* d = TMALLOC(double, n);
    double last = v->v_length ? v->v_realdata[v->v_length - 1] : 0.0;
    for (int i = 0; i < n; i++) d[i] = i < v->v_length ? v->v_realdata[i] : last;
    return d;
  }
  cx_complex* d = TMALLOC(cx_complex, n);
  cx_complex last = v->v_length ? v->v_compdata[v->v_length - 1] : cx_complex{0, 0};
  for (int i = 0; i < n; i++) d[i] = i < v->v_length ? v->v_compdata[i] : last;
  return d;
}

// Fails when either operand fails. Wildcard results, which arrive as chains, are refused.
dvec* op_common(char ch, cx_binary_fn routine, pnode* ln, pnode* rn) {
  dvec* a = ft_evaluate(ln);
  if (!a) return nullptr;
  dvec* b = ft_evaluate(rn);
  if (!b) return nullptr;
  if (a->v_chain || b->v_chain) {
    err_printf("Warning: no operations on wildcards yet.\n");
    if (a->v_chain && b->v_chain) err_printf("\t(You couldn't do that one anyway)\n");
    return nullptr;
  }
  // Only when both operands have several dimensions must they agree, and then only beyond the
  // first dimension; the first may differ.
  if (a->v_numdims > 1 && b->v_numdims > 1) {
    bool ok = a->v_numdims == b->v_numdims;
    for (int i = 1; ok && i < a->v_numdims; i++) ok = a->v_dims[i] == b->v_dims[i];
    if (!ok) {
      err_printf("Warning: operands %s and %s have incompatible shapes.\n", a->v_name, b->v_name);
      return nullptr;
    }
  }
  // The shorter operand is padded to the longer one's length, so 2 + v with v of length 4 adds 2
  // to each element.
  int n = a->v_length > b->v_length ? a->v_length : b->v_length;
  void* da = data_of(a);
  void* db = data_of(b);
  void* pa = nullptr;
  void* pb = nullptr;
  if (a->v_length < n) da = pa = padded(a, n);
  if (b->v_length < n) db = pb = padded(b, n);
  int16_t ta = isreal(a) ? VF_REAL : VF_COMPLEX;
  int16_t tb = isreal(b) ? VF_REAL : VF_COMPLEX;
  void* data = routine(da, db, ta, tb, n);
  tfree(pa);
  tfree(pb);
  if (!data) return nullptr;
  // Comparisons and logic, coded here by single characters ('G' is >=, 'L' is <=, 'N' is <>),
  // always give real results. Arithmetic is real only when both sides are real, and ',' is always
  // complex.
  bool real = strchr("=><GLN&|", ch) != nullptr || (isreal(a) && isreal(b) && ch != ',');
  short flags = static_cast<short>(((a->v_flags | b->v_flags) & ~(DV_REAL | DV_COMPLEX | DV_PERMANENT)) |
                                   (real ? DV_REAL : DV_COMPLEX));
  dvec* r = dvec_create(tprintf("(%s)%c(%s)", a->v_name, ch, b->v_name), SV_NOTYPE, flags, n, data);
  dvec* sa = a->v_scale;
  dvec* sb = b->v_scale;
  // The scale comes from the operand that was not padded, that is, the longer one; with equal
  // lengths a's scale wins, with a warning when both operands have a scale.
  if (sa == sb) {
    r->v_scale = sa;
  } else if (pb) {
    r->v_scale = sa;
  } else if (pa) {
    r->v_scale = sb;
  } else if (sa) {
    if (sb) err_printf("Warning: scales of %s and %s are different.\n", a->v_name, b->v_name);
    r->v_scale = sa;
  } else {
    r->v_scale = sb;
  }
  r->v_defcolor = a->v_defcolor;
  r->v_gridtype = a->v_gridtype;
  r->v_plottype = a->v_plottype;
  // The shape comes from the operand with more dimensions (b on a tie). It is copied when that
  // operand is multidimensional or already has the full length; a one-dimensional result then gets
  // n as its only size.
  const dvec* dimsrc = a->v_numdims > b->v_numdims ? a : b;
  if (dimsrc->v_numdims > 1 || dimsrc->v_length == n) {
    r->v_numdims = dimsrc->v_numdims;
    memcpy(r->v_dims, dimsrc->v_dims, sizeof r->v_dims);
    if (r->v_numdims <= 1) r->v_dims[0] = n;
  }
  // Products and quotients of voltages and currents get a physical type. Any other combination
  // stays SV_NOTYPE.
  if (ch == '*') {
    int x = a->v_type, y = b->v_type;
    if (x == SV_VOLTAGE && y == SV_VOLTAGE) r->v_type = SV_VOLTAGE;
    else if ((x == SV_VOLTAGE && y == SV_CURRENT) || (x == SV_CURRENT && y == SV_VOLTAGE)) r->v_type = SV_POWER;
    else if (x == SV_CURRENT && y == SV_CURRENT) r->v_type = SV_CURRENT;
  } else if (ch == '/') {
    int x = a->v_type, y = b->v_type;
    if (x == SV_VOLTAGE && y == SV_CURRENT) r->v_type = SV_IMPEDANCE;
    else if (x == SV_CURRENT && y == SV_VOLTAGE) r->v_type = SV_ADMITTANCE;
  }
  vec_new(r);
  return r;
}

dvec* op_plus(pnode* l, pnode* r) { return op_common('+', cx_plus, l, r); }
dvec* op_minus(pnode* l, pnode* r) { return op_common('-', cx_minus, l, r); }
dvec* op_times(pnode* l, pnode* r) { return op_common('*', cx_times, l, r); }
dvec* op_mod(pnode* l, pnode* r) { return op_common('%', cx_mod, l, r); }
dvec* op_divide(pnode* l, pnode* r) { return op_common('/', cx_divide, l, r); }
dvec* op_comma(pnode* l, pnode* r) { return op_common(',', cx_comma, l, r); }
dvec* op_power(pnode* l, pnode* r) { return op_common('^', cx_power, l, r); }
dvec* op_eq(pnode* l, pnode* r) { return op_common('=', cx_eq, l, r); }
dvec* op_gt(pnode* l, pnode* r) { return op_common('>', cx_gt, l, r); }
dvec* op_lt(pnode* l, pnode* r) { return op_common('<', cx_lt, l, r); }
dvec* op_ge(pnode* l, pnode* r) { return op_common('G', cx_ge, l, r); }
dvec* op_le(pnode* l, pnode* r) { return op_common('L', cx_le, l, r); }
dvec* op_ne(pnode* l, pnode* r) { return op_common('N', cx_ne, l, r); }
dvec* op_and(pnode* l, pnode* r) { return op_common('&', cx_and, l, r); }
dvec* op_or(pnode* l, pnode* r) { return op_common('|', cx_or, l, r); }

// An index from the input: out-of-range values saturate (the caller clamps them anyway).
int round_half_up(double x) { return cx_count(std::floor(x + 0.5)); }

// Indexes along the first dimension, where each index picks a block of v_length/dims[0] elements.
// For dims {3,4} (length 12), index 1 takes elements 4..7.
dvec* op_ind(pnode* ln, pnode* rn) {
  dvec* v = ft_evaluate(ln);
  if (!v) return nullptr;
  dvec* ind = ft_evaluate(rn);
  if (!ind) return nullptr;
  int dims[DV_MAXDIMS];
  int nd = v->v_numdims;
  if (nd > 1) {
    long prod = 1;
    for (int i = 0; i < nd; i++) prod *= v->v_dims[i];
    // A multidimensional vector must hold exactly the product of its dimensions, or the block
    // arithmetic below would read past its data.
    if (prod != v->v_length) {
      err_printf("op_ind: Internal Error: len %d should be %ld\n", v->v_length, prod);
      return nullptr;
    }
    memcpy(dims, v->v_dims, sizeof dims);
  } else {
    nd = 1;
    dims[0] = v->v_length;
    if (v->v_length <= 1) {
      err_printf("Error: indexing a scalar (%s)\n", v->v_name);
      return nullptr;
    }
  }
  if (ind->v_length != 1) {
    err_printf("Error:strchr %s is not of length 1\n", ind->v_name);
    return nullptr;
  }
  int block = v->v_length / dims[0];
  int down, up;
  bool reversed = false;
  bool real_index = isreal(ind);
  // A real index picks one block. A complex index, as built by ',', gives the range from its real
  // part to its imaginary part, so (3,1) yields blocks 3, 2, 1 in that order.
  if (real_index) {
    down = up = round_half_up(ind->v_realdata[0]);
  } else {
    down = round_half_up(ind->v_compdata[0].re);
    up = round_half_up(ind->v_compdata[0].im);
    if (up < down) {
      std::swap(up, down);
      reversed = true;
    }
  }
  // Each limit is clamped into 0..dims[0]-1 with a warning rather than failing.
  if (up < 0) {
    err_printf("Warning: upper limit %d should be 0\n", up);
    up = 0;
  }
  if (up >= dims[0]) {
    err_printf("Warning: upper limit %d should be %d\n", up, dims[0] - 1);
    up = dims[0] - 1;
  }
  if (down < 0) {
    err_printf("Warning: lower limit %d should be 0\n", down);
    down = 0;
  }
  if (down >= dims[0]) {
    err_printf("Warning: lower limit %d should be %d\n", down, dims[0] - 1);
    down = dims[0] - 1;
  }
  int nblocks = up - down + 1;
  int length = nblocks * block;
  dvec* r = dvec_create(tprintf("%s[%s]", v->v_name, ind->v_name), v->v_type,
                        static_cast<short>(v->v_flags & ~DV_PERMANENT), length, nullptr);
  r->v_defcolor = v->v_defcolor;
  r->v_gridtype = v->v_gridtype;
  r->v_plottype = v->v_plottype;
  // One real index on a multidimensional vector drops the first dimension; on a one-dimensional
  // vector it leaves a scalar. A complex index selecting a single block keeps one dimension.
  if (down == up) {
    if (real_index && nd > 1) {
      r->v_numdims = nd - 1;
      for (int i = 1; i < nd; i++) r->v_dims[i - 1] = dims[i];
    } else if (real_index) {
      r->v_numdims = 0;  // vec_new gives it one dimension of its length
    } else {
      r->v_numdims = 1;
      r->v_dims[0] = length;
    }
  } else {
    r->v_numdims = nd;
    memcpy(r->v_dims, dims, sizeof dims);
    r->v_dims[0] = nblocks;
  }
  for (int k = 0; k < nblocks; k++) {
    int src = reversed ? up - k : down + k;
    if (isreal(v))
      memcpy(r->v_realdata + k * block, v->v_realdata + src * block, sizeof(double) * static_cast<size_t>(block));
    else
      memcpy(r->v_compdata + k * block, v->v_compdata + src * block, sizeof(cx_complex) * static_cast<size_t>(block));
  }
  vec_new(r);
  return r;
}

// A complex scale, as in AC results, is compared by its real part.
double scale_value(const dvec* s, int i) { return isreal(s) ? s->v_realdata[i] : s->v_compdata[i].re; }

// Keeps the elements whose scale value lies in the inclusive range. A real index keeps only exact
// matches; a complex index (low,up) keeps low..up, read backwards when given reversed.
dvec* op_range(pnode* ln, pnode* rn) {
  dvec* v = ft_evaluate(ln);
  if (!v) return nullptr;
  dvec* ind = ft_evaluate(rn);
  if (!ind) return nullptr;
  dvec* scale = vec_scale(v);
  if (!scale) {
    err_printf("Error: no scale for vector %s\n", v->v_name);
    return nullptr;
  }
  if (ind->v_length != 1) {
    err_printf("Error: strange range specification\n");
    return nullptr;
  }
  double low, up;
  bool reversed = false;
  if (isreal(ind)) {
    low = up = ind->v_realdata[0];
  } else {
    low = ind->v_compdata[0].re;
    up = ind->v_compdata[0].im;
    if (up < low) {
      std::swap(low, up);
      reversed = true;
    }
  }
  // Only positions that both the vector and its scale have are looked at.
  int n = v->v_length < scale->v_length ? v->v_length : scale->v_length;
  // A counting pass sizes the result before the copying pass fills it.
  int count = 0;
  for (int i = 0; i < n; i++) {
    double x = scale_value(scale, i);
    if (x >= low && x <= up) count++;
  }
  dvec* r = dvec_create(tprintf("%s[[%s]]", v->v_name, ind->v_name), v->v_type,
                        static_cast<short>(v->v_flags & ~DV_PERMANENT), count, nullptr);
  r->v_scale = scale;
  r->v_defcolor = v->v_defcolor;
  r->v_gridtype = v->v_gridtype;
  r->v_plottype = v->v_plottype;
  int k = 0;
  for (int j = 0; j < n; j++) {
    int i = reversed ? n - 1 - j : j;
    double x = scale_value(scale, i);
    if (x < low || x > up) continue;
    if (k >= count) break;
    if (isreal(v))
      r->v_realdata[k++] = v->v_realdata[i];
    else
      r->v_compdata[k++] = v->v_compdata[i];
  }
  if (k != count) err_printf("Error: something funny..\n");
  vec_new(r);
  return r;
}

dvec* op_uminus(pnode* a) { return eval_func_node(&minus_func, a); }
dvec* op_not(pnode* a) { return eval_func_node(&not_func, a); }

// "c ? a : b" arrives as op 23 whose right operand is a ',' node holding the two branches. The
// condition must be one real or complex value, and it counts as true when nonzero or NaN.
dvec* eval_ternary(pnode* cond, pnode* branches) {
  if (!branches || !branches->pn_op || branches->pn_op->op_num != 10) {
    err_printf("Error: ft_ternary(), daemons ...\n");
    return nullptr;
  }
  dvec* c = ft_evaluate(cond);
  if (!c) return nullptr;
  if (c->v_chain) {
    err_printf("Error: ft_ternary(), whats that ?\n");
    return nullptr;
  }
  if (c->v_numdims != 1) {
    err_printf("Error: ft_ternary(), condition must be scalar, but numdims=%d\n", c->v_numdims);
    return nullptr;
  }
  if (c->v_length != 1) {
    err_printf("Error: ft_ternary(), condition must be scalar, but length=%d\n", c->v_length);
    return nullptr;
  }
  bool truth;
  if (isreal(c)) {
    truth = c->v_realdata[0] != 0.0 || std::isnan(c->v_realdata[0]);
  } else {
    cx_complex z = c->v_compdata[0];
    truth = z.re != 0.0 || z.im != 0.0 || std::isnan(z.re) || std::isnan(z.im);
  }
  dvec* r = ft_evaluate(truth ? branches->pn_left : branches->pn_right);
  if (!r) return nullptr;
  // A clone of the chosen branch is registered and returned, not the branch's result itself.
  dvec* copy = vec_clone(r);
  vec_new(copy);
  return copy;
}

}  // namespace

dvec* eval_func_node(const func* f, pnode* arg) {
  // The argument must be a plain vector node. Its name is looked up in the first plot whose type
  // name equals that of the vector's own plot, or else in the current plot.
  if (!f->fu_func) {
    if (!arg || !arg->pn_value) {
      err_printf("Error: bad v() syntax\n");
      return nullptr;
    }
    dvec* a = arg->pn_value;
    plot* pl = plot_cur;
    if (a->v_plot && a->v_plot->pl_typename) {
      for (plot* p = plot_list; p; p = p->pl_next)
        if (p->pl_typename && strcmp(p->pl_typename, a->v_plot->pl_typename) == 0) {
          pl = p;
          break;
        }
    }
    dvec* found = vec_find_vi(a->v_name, pl);
    if (!found) {
      err_printf("Error: no such vector %s\n", a->v_name);
      return nullptr;
    }
    dvec* c = vec_clone(found);
    vec_new(c);
    return c;
  }
  dvec* v = ft_evaluate(arg);
  if (!v) return nullptr;
  dvec *head = nullptr, *tail = nullptr;
  // The function is applied to each vector of a wildcard chain, and the results form a new chain.
  // A failure on any member fails the whole call.
  for (dvec* x = v; x; x = x->v_chain) {
    int newlength = 0;
    int16_t newtype = VF_REAL;
    int16_t kind = isreal(x) ? VF_REAL : VF_COMPLEX;
    void* data;
    if (f->fu_kind == 1)
      data = reinterpret_cast<cx_plot_fn>(f->fu_func)(data_of(x), kind, x->v_length, &newlength, &newtype, x->v_plot,
                                                     plot_cur, x->v_dims[0]);
    else
      data = reinterpret_cast<cx_unary_fn>(f->fu_func)(data_of(x), kind, x->v_length, &newlength, &newtype);
    if (!data) return nullptr;
    char* name;
    if (f == &minus_func)
      name = tprintf("-(%s)", x->v_name);
    else if (f == &not_func)
      name = tprintf("~(%s)", x->v_name);
    else
      name = tprintf("%s(%s)", f->fu_name, x->v_name);
    // Min/max flags are dropped along with the data type, which is then reset from what the
    // function returned.
    short flags = static_cast<short>((x->v_flags & ~(DV_REAL | DV_COMPLEX | DV_MINGIVEN | DV_MAXGIVEN | DV_PERMANENT)) |
                                     (newtype == VF_REAL ? DV_REAL : DV_COMPLEX));
    dvec* r = dvec_create(name, x->v_type, flags, newlength, data);
    if (newlength == 0) tfree(data);
    r->v_scale = x->v_scale;
    r->v_defcolor = x->v_defcolor;
    r->v_gridtype = x->v_gridtype;
    r->v_plottype = x->v_plottype;
    // The shape is kept only when the function preserved the length.
    if (x->v_numdims > 1 && newlength == x->v_length) {
      r->v_numdims = x->v_numdims;
      memcpy(r->v_dims, x->v_dims, sizeof r->v_dims);
    }
    if (strcmp(f->fu_name, "cph") == 0 || strcmp(f->fu_name, "ph") == 0) r->v_type = SV_PHASE;
    if (strcmp(f->fu_name, "db") == 0) r->v_type = SV_DB;
    vec_new(r);
    if (tail)
      tail->v_chain = r;
    else
      head = r;
    tail = r;
  }
  return head;
}

dvec* ft_evaluate(pnode* node) {
  if (!node) return nullptr;
  dvec* r = nullptr;
  // A value node is returned as is. Function nodes and operator nodes are dispatched by arity, and
  // op 23 goes to eval_ternary.
  if (node->pn_value) {
    r = node->pn_value;
  } else if (node->pn_func) {
    r = eval_func_node(node->pn_func, node->pn_left);
  } else if (node->pn_op) {
    if (node->pn_op->op_arity == 1) {
      r = reinterpret_cast<op_unary_fn>(node->pn_op->op_func)(node->pn_left);
    } else if (node->pn_op->op_arity == 2) {
      if (node->pn_op->op_num == 23)
        r = eval_ternary(node->pn_left, node->pn_right);
      else
        r = reinterpret_cast<op_binary_fn>(node->pn_op->op_func)(node->pn_left, node->pn_right);
    }
  } else {
    err_printf("ft_evaluate: Internal Error: bad node\n");
  }
  if (!r) {
    // Each enclosing node that has a name adds its own line, so a failure shows the chain of terms
    // it passed through.
    if (node->pn_name) fprintf(stderr, "  in term: %s\n\n", node->pn_name);
    return nullptr;
  }
  // A result that belongs to a plot takes its source text as its name, unless eval debugging is on
  // or the result is a chain.
  if (node->pn_name && !dbg_eval && !r->v_chain && r->v_plot) {
    tfree(r->v_name);
    r->v_name = copy_string(node->pn_name);
  }
  // A zero-length result counts as a missing vector and fails.
  if (r->v_length == 0) {
    err_printf("Error: no such vector %s\n", r->v_name);
    return nullptr;
  }
  return r;
}
