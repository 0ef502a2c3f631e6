#pragma once
// Fixed-size unpacked arrays of a loaded design (memories): the word store, the object
// through which threads read and write words, and the VPI handle of the array, its words
// and their indexes.

#include <memory>
#include <string>

#include "../vector4array.h"
#include "vpi_priv.h"

struct __vpiArray;

// The most words one array holds.
const unsigned QVX_MAX_ARRAY_WORDS = 1u << 26;

// The handles of one word: the word itself and its index. A table of these is made on the
// first request for a word handle; record -1 holds the array, every word record points at
// word 0, so a word finds its array and its offset in constant time.
struct __vpiArrayWord {
  struct as_word_t : public __vpiHandle {
    int get_type_code() const override { return vpiMemoryWord; }
    int vpi_get(int code) override;
    char* vpi_get_str(int code) override;
    void vpi_get_value(p_vpi_value val) override;
    vpiHandle vpi_put_value(p_vpi_value val, int flags) override;
    vpiHandle vpi_handle(int code) override;
    __vpiArrayWord* rec = nullptr;
  };
  struct as_index_t : public __vpiHandle {
    int get_type_code() const override { return vpiIndex; }
    void vpi_get_value(p_vpi_value val) override;
    __vpiArrayWord* rec = nullptr;
  };
  as_word_t word_handle;
  as_index_t index_handle;
  union {
    __vpiArray* parent;     // record -1
    __vpiArrayWord* word0;  // word records
  } link;
  __vpiArrayWord() {
    link.parent = nullptr;
    word_handle.rec = this;
    index_handle.rec = this;
  }
};

class array_word_value_callback : public value_callback {
 public:
  array_word_value_callback(p_cb_data data, int word) : value_callback(data), watched_word(word) {}
  int watched_word;  // offset of the word watched, -1 for the whole array
};

// A read port: sends the word at the address arriving on input 0 out of its net, and sends it
// again whenever that word is written.
class qvx_fun_arrayport : public qvx_net_fun_t {
 public:
  qvx_fun_arrayport(__vpiArray* arr, qvx_net_t* net, unsigned addr) : array(arr), net(net), addr(addr) {}
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t context) override;
  void check_word_change(unsigned changed);
  __vpiArray* array;
  qvx_net_t* net;
  unsigned addr;
  qvx_fun_arrayport* next_ = nullptr;

 private:
  void send_word();
};

struct __vpiArray : public __vpiHandle {
  int get_type_code() const override { return vpiMemory; }
  int vpi_get(int code) override;
  char* vpi_get_str(int code) override;
  vpiHandle vpi_handle(int code) override;
  vpiHandle vpi_iterate(int code) override;
  vpiHandle vpi_index(int address) override;

  unsigned get_size() const { return word_count; }
  unsigned get_word_size() const { return vals_width; }
  qvx_vector4_t get_word(unsigned addr) const;
  // Writes val at bit part_off of the word at offset addr; offsets past the end are ignored.
  void set_word(unsigned addr, unsigned part_off, const qvx_vector4_t& val);
  void word_change(unsigned addr);

  __vpiArrayWord* word_at(unsigned offset);
  void get_word_value(unsigned offset, p_vpi_value val);

  const char* name = nullptr;
  __vpiDecConst low_addr, high_addr, msb, lsb;
  unsigned vals_width = 0;
  std::shared_ptr<qvx_vector4array_t> vals4;
  __vpiArrayWord* vals_words = nullptr;  // word 0 of the shared word table, null until needed
  qvx_fun_arrayport* port_list = nullptr;
  array_word_value_callback* callback_list = nullptr;
  bool signed_words = false;
  bool addr_reversed = false;
  unsigned word_count = 0;
  __vpiScope* scope = nullptr;
};

// A system-task argument that names a word of an array, at a fixed address or at the
// address held by another object (an undefined address reads past the end).
struct __vpiArrayVthrA : public __vpiHandle {
  int get_type_code() const override { return vpiMemoryWord; }
  int vpi_get(int code) override;
  char* vpi_get_str(int code) override;
  void vpi_get_value(p_vpi_value val) override;
  vpiHandle vpi_put_value(p_vpi_value val, int flags) override;
  vpiHandle vpi_handle(int code) override;
  unsigned get_address() const;
  __vpiArray* array = nullptr;
  vpiHandle index_source = nullptr;
  unsigned fixed_address = 0;
};
vpiHandle vpip_make_vthr_A(const std::string& label, unsigned address);
vpiHandle vpip_make_vthr_A(const std::string& label, const std::string& symbol);

// Array-making operations of the loader. first and last are the address bounds in
// declaration order.
void compile_var_array(const std::string& label, const std::string& name, int last, int first, int msb, int lsb,
                       int type_code);
void compile_array_alias(const std::string& label, const std::string& name, const std::string& mem);
// Read ports: the address comes from the net of addr_label, or is fixed.
void compile_array_port(const std::string& label, const std::string& array, const std::string& addr_label);
void compile_array_port(const std::string& label, const std::string& array, unsigned address);
__vpiArray* array_find(const std::string& label);
// Fills *ref with the array of the label now or when it is defined later in the file.
void compile_array_lookup(__vpiArray** ref, const std::string& label);
void compile_array_cleanup();

// Value-change callbacks on a word (vpiMemoryWord) and on a whole array (vpiMemory).
vpiHandle vpip_array_word_change(p_cb_data data);
vpiHandle vpip_array_change(p_cb_data data);

extern "C" {
extern unsigned long count_var_arrays, count_var_array_words;
}
