// Memories: the word store, word reads and writes with change reports, the VPI handles of
// arrays, words and indexes, and value-change callbacks on words and whole arrays.

#include "vpi_array.h"

#include <cstdio>
#include <map>
#include <vector>

#include "../compile.h"
#include "../schedule.h"

extern "C" {
unsigned long count_var_arrays = 0, count_var_array_words = 0;
}

namespace {

// Maps labels to arrays. It is made on the first entry and dropped by compile_array_cleanup, after
// which array_find finds nothing.
std::unique_ptr<std::map<std::string, __vpiArray*>> array_table;

void enter_array(const std::string& label, __vpiArray* arr) {
  if (!array_table) array_table = std::make_unique<std::map<std::string, __vpiArray*>>();
  // Each label may name only one array. The array is also entered as a VPI symbol and attached to
  // the scope being loaded.
  QVX_REQUIRE(array_table->count(label) == 0, "an array label is defined twice");
  (*array_table)[label] = arr;
  compile_vpi_symbol(label, arr);
  vpip_attach_to_current_scope(arr);
}

// Arrays and their words all report the first file name as their vpiFile.
const char* first_file_name() { return file_names.empty() ? "" : file_names[0].c_str(); }

struct array_resolv_list_t : resolv_list_s {
  __vpiArray** ref;
  array_resolv_list_t(std::string l, __vpiArray** r) : resolv_list_s(std::move(l)), ref(r) {}
  // Returning false leaves the reference for a later pass. Only a reporting pass prints the
  // unresolved label.
  bool resolve(bool report) override {
    *ref = array_find(label());
    if (*ref) return true;
    if (report) fprintf(stderr, "unresolved array reference: %s\n", label().c_str());
    return false;
  }
};

// Steps through the words of an array, lowest address first, and frees itself at the end.
struct __vpiArrayIterator : public __vpiHandle {
  int get_type_code() const override { return vpiIterator; }
  // Each call gives the next word handle. Once every word has been given, the iterator deletes
  // itself and returns null, so the caller must not use or free it after that.
  vpiHandle vpi_index(int) override {
    if (next_index >= array->get_size()) {
      delete this;
      return nullptr;
    }
    return &array->word_at(next_index++)->word_handle;
  }
  free_object_fun_t free_object_fun() override {
    return [](vpiHandle h) {
      delete static_cast<__vpiArrayIterator*>(h);
      return 1;
    };
  }
  __vpiArray* array = nullptr;
  unsigned next_index = 0;
};

__vpiArrayWord* word_of(__vpiArrayWord::as_word_t* h) { return h->rec; }
// The record of word 0 is word0, so the pointer difference is the offset. In a 4-word table, word
// 2 is table+3, word0 is table+1, and the offset is 2.
unsigned offset_of(__vpiArrayWord* w) { return unsigned(w - w->link.word0); }
// The record just before word 0 is record -1, which holds the array.
__vpiArray* parent_of(__vpiArrayWord* w) { return (w->link.word0 - 1)->link.parent; }

// The bounds are stored low to high, and addr_reversed keeps the declared order. With first 7 and
// last 0, the array is reversed, low is 0, high is 7 and word_count is 8. The 64-bit difference
// keeps extreme bounds from overflowing.
__vpiArray* make_array(const std::string& label, const std::string& name, int first, int last, bool signed_flag) {
  auto* arr = new __vpiArray;
  arr->addr_reversed = last < first;
  arr->low_addr.value = first < last ? first : last;
  arr->high_addr.value = first < last ? last : first;
  arr->word_count = unsigned(int64_t(arr->high_addr.value) - arr->low_addr.value + 1);
  arr->signed_words = signed_flag;
  arr->scope = vpip_peek_current_scope();
  arr->name = vpip_name_string(name.c_str());
  enter_array(label, arr);
  return arr;
}

}  // namespace

// ---- the loader's operations ---------------------------------------------------------------

void compile_var_array(const std::string& label, const std::string& name, int last, int first, int msb, int lsb,
                       int type_code) {
  // Any nonzero type_code makes the words signed.
  __vpiArray* arr = make_array(label, name, first, last, type_code != 0);
  // The width is |msb - lsb| + 1, computed in 64 bits. msb 7 and lsb 0 give 8; msb 0 and lsb 15
  // give 16.
  arr->vals_width = unsigned(msb > lsb ? int64_t(msb) - lsb : int64_t(lsb) - msb) + 1;
  __vpiScope* scope = vpip_peek_current_scope();
  // An array in an automatic scope gets a store per activation context. Every other array gets one
  // store.
  if (scope && scope->is_automatic())
    arr->vals4 = std::make_shared<qvx_vector4array_aa>(arr->vals_width, arr->word_count);
  else
    arr->vals4 = std::make_shared<qvx_vector4array_sa>(arr->vals_width, arr->word_count);
  arr->msb.value = msb;
  arr->lsb.value = lsb;
  count_var_arrays += 1;
  count_var_array_words += arr->word_count;
}

// An alias shares the source's word store, so a write through either name is seen by both. Its
// read ports and callbacks are its own, though. An undefined source is reported as a compile error
// and nothing is defined.
void compile_array_alias(const std::string& label, const std::string& name, const std::string& mem) {
  __vpiArray* src = array_find(mem);
  if (!src) {
    std::string msg = "an array alias names an undefined array: " + mem;
    compile_error_msg(msg.c_str());
    return;
  }
  auto* arr = new __vpiArray;
  arr->scope = vpip_peek_current_scope();
  arr->name = vpip_name_string(name.c_str());
  arr->low_addr.value = src->low_addr.value;
  arr->high_addr.value = src->high_addr.value;
  arr->msb.value = src->msb.value;
  arr->lsb.value = src->lsb.value;
  arr->word_count = src->word_count;
  arr->signed_words = src->signed_words;
  arr->addr_reversed = src->addr_reversed;
  arr->vals_width = src->vals_width;
  arr->vals4 = src->vals4;
  enter_array(label, arr);
}

__vpiArray* array_find(const std::string& label) {
  if (!array_table) return nullptr;
  auto it = array_table->find(label);
  return it == array_table->end() ? nullptr : it->second;
}

// The reference is filled when the resolve list is worked through, so the array may be defined
// later in the file.
void compile_array_lookup(__vpiArray** ref, const std::string& label) {
  resolv_submit(new array_resolv_list_t(label, ref));
}

void compile_array_cleanup() { array_table.reset(); }

// ---- read ports ----------------------------------------------------------------------------

namespace {

struct array_port_resolv_list_t : resolv_list_s {
  qvx_net_t* port_net;
  bool use_fixed_address;
  unsigned fixed_address;
  array_port_resolv_list_t(std::string l, qvx_net_t* net, bool fixed, unsigned address)
      : resolv_list_s(std::move(l)), port_net(net), use_fixed_address(fixed), fixed_address(address) {}
  // Builds the port's functor, puts it at the head of the array's port list and, for a static
  // array with a store, schedules an initial all-X value on the port net.
  bool resolve(bool report) override {
    __vpiArray* arr = array_find(label());
    if (!arr) {
      if (report) fprintf(stderr, "unresolved array reference: %s\n", label().c_str());
      return false;
    }
    // A port addressed by a net starts at address 0 until its first address arrives.
    auto* fun = new qvx_fun_arrayport(arr, port_net, use_fixed_address ? fixed_address : 0);
    port_net->fun = fun;
    fun->next_ = arr->port_list;
    arr->port_list = fun;
    if (!(arr->scope && arr->scope->is_automatic()) && arr->vals4)
      schedule_init_propagate(port_net, qvx_vector4_t(arr->vals_width, BIT4_X));
    return true;
  }
};

// Both kinds of read port refuse an automatic scope and define nothing there.
bool port_scope_ok() {
  __vpiScope* scope = vpip_peek_current_scope();
  if (scope && scope->is_automatic()) {
    compile_error_msg("sorry: array read ports in automatic scopes are not supported by this run time");
    return false;
  }
  return true;
}

}  // namespace

void compile_array_port(const std::string& label, const std::string& array, const std::string& addr_label) {
  if (!port_scope_ok()) return;
  auto* net = new qvx_net_t;
  define_functor_symbol(label, net);
  // Input 0 of the port net carries the address.
  input_connect(net, 0, addr_label);
  resolv_submit(new array_port_resolv_list_t(array, net, false, 0));
}

void compile_array_port(const std::string& label, const std::string& array, unsigned address) {
  if (!port_scope_ok()) return;
  auto* net = new qvx_net_t;
  define_functor_symbol(label, net);
  resolv_submit(new array_port_resolv_list_t(array, net, true, address));
}

void qvx_fun_arrayport::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  // Only input 0, the address, is handled.
  if (port.port() != 0) {
    fprintf(stderr, "XXXX write ports not implemented.\n");
    QVX_CHECK(0 && "array write port");
  }
  // An address with an x or z bit reads past the end.
  unsigned a = 0;
  bool xz = false;
  for (unsigned i = 0; i < bit.size(); i++) {
    qvx_bit4_t b = bit.value(i);
    if (b == BIT4_X || b == BIT4_Z) xz = true;
    // Address bits at 32 and above are dropped. An address 0101 gives a = 5.
    if (i < 32 && b == BIT4_1) a |= 1u << i;
  }
  // get_size() is one past the last offset, so get_word returns all X for it.
  addr = xz ? array->get_size() : a;
  send_word();
}

// A write resends the value only when it hits the word this port reads.
void qvx_fun_arrayport::check_word_change(unsigned changed) {
  if (changed == addr) send_word();
}

void qvx_fun_arrayport::send_word() { net->send_vec4(array->get_word(addr), nullptr); }

// ---- words ---------------------------------------------------------------------------------

qvx_vector4_t __vpiArray::get_word(unsigned addr) const {
  // With no store, or an offset at or past word_count, the word reads as all X.
  if (!vals4 || addr >= word_count) return qvx_vector4_t(vals_width, BIT4_X);
  return vals4->get_word(addr);
}

void __vpiArray::set_word(unsigned addr, unsigned part_off, const qvx_vector4_t& val) {
  if (addr >= word_count || !vals4) return;
  // A full-width write at offset 0 goes straight to the store. Any other write reads the word,
  // replaces the part and writes it back. For width 16, part_off 4 and an 8-bit val, bits 4..11
  // change. The end is checked in 64 bits so a large offset cannot wrap.
  if (part_off == 0 && val.size() == vals_width) {
    vals4->set_word(addr, val);
  } else {
    qvx_vector4_t tmp = vals4->get_word(addr);
    if (uint64_t(part_off) + val.size() > tmp.size()) {
      fprintf(stderr, "part_off=%u val.size()=%u vals[address].size()=%u vals_width=%u\n", part_off, val.size(), tmp.size(),
              vals_width);
      QVX_CHECK(0 && "part write past the end of an array word");
    }
    tmp.set_vec(part_off, val);
    vals4->set_word(addr, tmp);
  }
  // Readers hear of the change only after the store holds the new word.
  word_change(addr);
}

void __vpiArray::word_change(unsigned addr) {
  // Read ports are told first, then the callbacks in list order.
  for (qvx_fun_arrayport* port = port_list; port; port = port->next_) port->check_word_change(addr);
  array_word_value_callback* prev = nullptr;
  array_word_value_callback* cur = callback_list;
  while (cur) {
    auto* next = static_cast<array_word_value_callback*>(cur->next_vc);
    // Callbacks that watch another word are passed over.
    if (cur->watched_word >= 0 && unsigned(cur->watched_word) != addr) {
      prev = cur;
      cur = next;
      continue;
    }
    // A whole-array callback gets the declared address of the changed word. With low address 4 and
    // offset 2, the index is 6.
    if (cur->watched_word < 0) cur->cb_data.index = int(int64_t(addr) + low_addr.value);
    // A callback with no routine is unlinked and deleted here, when a change reaches it.
    if (!cur->cb_data.cb_rtn) {
      if (prev)
        prev->next_vc = next;
      else
        callback_list = next;
      delete cur;
      cur = next;
      continue;
    }
    // Callbacks that are not ready stay in the list without running. With vpiSuppressVal no value
    // is filled in.
    if (cur->test_value_callback_ready()) {
      if (cur->cb_value.format != vpiSuppressVal) vpip_vec4_get_value(get_word(addr), vals_width, signed_words, &cur->cb_value);
      callback_execute(cur);
    }
    prev = cur;
    cur = next;
  }
}

// The table has word_count + 1 records and is made on the first call. Callers keep offset below
// word_count, because the offset is not checked here.
__vpiArrayWord* __vpiArray::word_at(unsigned offset) {
  if (!vals_words) {
    // Record -1 names the array; the table lives as long as the array.
    auto* table = new __vpiArrayWord[word_count + 1];
    table[0].link.parent = this;
    // Every word record points at word 0 (table + 1), which is what offset_of and parent_of depend
    // on.
    for (unsigned i = 1; i <= word_count; i++) table[i].link.word0 = table + 1;
    vals_words = table + 1;
  }
  return vals_words + offset;
}

void __vpiArray::get_word_value(unsigned offset, p_vpi_value val) {
  // A request for the object's own type is answered as an integer.
  if (val->format == vpiObjTypeVal) val->format = vpiIntVal;
  vpip_vec4_get_value(get_word(offset), vals_width, signed_words, val);
}

// ---- the array handle ----------------------------------------------------------------------

int __vpiArray::vpi_get(int code) {
  switch (code) {
    case vpiSize: return int(word_count);
    case vpiAutomatic: return scope && scope->is_automatic() ? 1 : 0;
  }
  return 0;
}

char* __vpiArray::vpi_get_str(int code) {
  if (code == vpiFile) return simple_set_rbuf_str(first_file_name());
  return generic_get_str(code, scope, name, nullptr);
}

vpiHandle __vpiArray::vpi_handle(int code) {
  switch (code) {
    // Left and right follow the declared order, so a reversed array has its high address on the
    // left.
    case vpiLeftRange: return addr_reversed ? &high_addr : &low_addr;
    case vpiRightRange: return addr_reversed ? &low_addr : &high_addr;
    case vpiScope: return scope;
    case vpiModule: return vpip_module(scope);
  }
  return nullptr;
}

vpiHandle __vpiArray::vpi_iterate(int code) {
  // Only memory words and regs can be iterated, and each call makes a new iterator.
  if (code != vpiMemoryWord && code != vpiReg) return nullptr;
  auto* it = new __vpiArrayIterator;
  it->array = this;
  return it;
}

vpiHandle __vpiArray::vpi_index(int address) {
  // The declared address is turned into an offset in 64 bits. With low address 4 and 8 words,
  // address 11 is offset 7 and address 12 gives null.
  int64_t off = int64_t(address) - low_addr.value;
  if (off < 0 || off >= int64_t(word_count)) return nullptr;
  return &word_at(unsigned(off))->word_handle;
}

// ---- word and index handles ----------------------------------------------------------------

int __vpiArrayWord::as_word_t::vpi_get(int code) {
  __vpiArrayWord* w = word_of(this);
  __vpiArray* arr = parent_of(w);
  switch (code) {
    case vpiSize: return int(arr->get_word_size());
    case vpiAutomatic: return arr->vpi_get(vpiAutomatic);
    // The index is the declared address, not the offset.
    case vpiIndex: return int(int64_t(offset_of(w)) + arr->low_addr.value);
    case vpiLeftRange: return arr->msb.value;
    case vpiRightRange: return arr->lsb.value;
    case vpiSigned: return arr->signed_words ? 1 : 0;
  }
  return 0;
}

char* __vpiArrayWord::as_word_t::vpi_get_str(int code) {
  __vpiArrayWord* w = word_of(this);
  __vpiArray* arr = parent_of(w);
  if (code == vpiFile) return simple_set_rbuf_str(first_file_name());
  std::string idx = std::to_string(int64_t(offset_of(w)) + arr->low_addr.value);
  return generic_get_str(code, arr->scope, arr->name, idx.c_str());
}

void __vpiArrayWord::as_word_t::vpi_get_value(p_vpi_value val) {
  __vpiArrayWord* w = word_of(this);
  parent_of(w)->get_word_value(offset_of(w), val);
}

// The value is converted to the full word width and written at part offset 0. The flags are
// ignored.
vpiHandle __vpiArrayWord::as_word_t::vpi_put_value(p_vpi_value val, int) {
  __vpiArrayWord* w = word_of(this);
  __vpiArray* arr = parent_of(w);
  arr->set_word(offset_of(w), 0, vec4_from_vpi_value(val, arr->get_word_size()));
  return this;
}

vpiHandle __vpiArrayWord::as_word_t::vpi_handle(int code) {
  __vpiArrayWord* w = word_of(this);
  __vpiArray* arr = parent_of(w);
  switch (code) {
    case vpiIndex: return &w->index_handle;
    case vpiLeftRange: return &arr->msb;
    case vpiRightRange: return &arr->lsb;
    case vpiParent: return arr;
    case vpiScope: return arr->scope;
    case vpiModule: return vpip_module(arr->scope);
  }
  return nullptr;
}

void __vpiArrayWord::as_index_t::vpi_get_value(p_vpi_value val) {
  // An index has only an integer value.
  if (val->format != vpiIntVal) return;
  // This gives the offset from the low address, while vpiIndex on the word handle gives the
  // declared address.
  val->value.integer = int(offset_of(rec));
}

// ---- words named by system-task arguments ----------------------------------------------------

vpiHandle vpip_make_vthr_A(const std::string& label, unsigned address) {
  auto* h = new __vpiArrayVthrA;
  // The array pointer stays null until the label resolves, which is why each method here checks
  // it.
  compile_array_lookup(&h->array, label);
  h->fixed_address = address;
  return h;
}

vpiHandle vpip_make_vthr_A(const std::string& label, const std::string& symbol) {
  auto* h = new __vpiArrayVthrA;
  compile_array_lookup(&h->array, label);
  compile_vpi_lookup(&h->index_source, symbol);
  return h;
}

// Reads the index source as a vector. Any x or z bit gives UINT32_MAX, which is past the end, so
// reads give all X and writes are dropped. Otherwise the low 32 bits are the address. A 40-bit
// source needs two vector words, and a size of 0 or less uses one.
unsigned __vpiArrayVthrA::get_address() const {
  if (!index_source) return fixed_address;
  int size = index_source->vpi_get(vpiSize);
  unsigned words = size > 0 ? unsigned(size + 31) / 32 : 1;
  std::vector<s_vpi_vecval> buf(words, s_vpi_vecval{0, 0});
  s_vpi_value v;
  v.format = vpiVectorVal;
  v.value.vector = buf.data();
  ::vpi_get_value(index_source, &v);
  // Some objects answer with their own buffer.
  const s_vpi_vecval* vec = v.value.vector;
  for (unsigned i = 0; i < words; i++)
    if (vec[i].bval != 0) return UINT32_MAX;
  return unsigned(vec[0].aval);
}

int __vpiArrayVthrA::vpi_get(int code) {
  if (!array) return 0;
  switch (code) {
    case vpiSize: return int(array->get_word_size());
    case vpiAutomatic: return array->vpi_get(vpiAutomatic);
    case vpiConstantSelect: return index_source ? 0 : 1;
    case vpiIndex: return int(int64_t(get_address()) + array->low_addr.value);
    case vpiLeftRange: return array->msb.value;
    case vpiRightRange: return array->lsb.value;
    case vpiSigned: return array->signed_words ? 1 : 0;
    case _vpiValueSource: return 5;
  }
  return 0;
}

char* __vpiArrayVthrA::vpi_get_str(int code) {
  if (!array) return nullptr;
  if (code == vpiFile) return simple_set_rbuf_str(first_file_name());
  std::string idx = std::to_string(int64_t(get_address()) + array->low_addr.value);
  return generic_get_str(code, array->scope, array->name, idx.c_str());
}

void __vpiArrayVthrA::vpi_get_value(p_vpi_value val) {
  if (!array) return;
  if (val->format == vpiObjTypeVal) val->format = vpiIntVal;
  vpip_vec4_get_value(array->get_word(get_address()), array->get_word_size(), array->signed_words, val);
}

vpiHandle __vpiArrayVthrA::vpi_put_value(p_vpi_value val, int) {
  if (!array) return this;
  unsigned addr = get_address();
  // Addresses outside the array are dropped before the value is converted.
  if (addr < array->get_size()) array->set_word(addr, 0, vec4_from_vpi_value(val, array->get_word_size()));
  return this;
}

vpiHandle __vpiArrayVthrA::vpi_handle(int code) {
  if (!array) return nullptr;
  switch (code) {
    case vpiArray:
    case vpiParent: return array;
    case vpiModule: return vpip_module(array->scope);
    case vpiLeftRange: return &array->msb;
    case vpiRightRange: return &array->lsb;
    case vpiScope: return array->scope;
  }
  return nullptr;
}

// ---- callbacks -----------------------------------------------------------------------------

vpiHandle vpip_array_word_change(p_cb_data data) {
  __vpiArray* arr = nullptr;
  int watched = 0;
  // A system-task argument watches its fixed_address. Any other object is taken to be a word
  // handle and watches its own offset.
  if (auto* a = dynamic_cast<__vpiArrayVthrA*>(data->obj)) {
    arr = a->array;
    watched = int(a->fixed_address);
  } else {
    __vpiArrayWord* w = word_of(static_cast<__vpiArrayWord::as_word_t*>(data->obj));
    arr = parent_of(w);
    watched = int(offset_of(w));
  }
  // An argument whose array is not yet resolved gets no callback.
  if (!arr) return nullptr;
  auto* cb = new array_word_value_callback(data, watched);
  // New callbacks go to the head of the list and so run before older ones.
  cb->next_vc = arr->callback_list;
  arr->callback_list = cb;
  return cb;
}

vpiHandle vpip_array_change(p_cb_data data) {
  auto* arr = static_cast<__vpiArray*>(data->obj);
  // A watched word of -1 makes the callback run on a write to any word.
  auto* cb = new array_word_value_callback(data, -1);
  cb->next_vc = arr->callback_list;
  arr->callback_list = cb;
  return cb;
}
