#pragma once
// Instruction cells, the chunked code store, and the opcode table.

#include <cstddef>
#include <cstdint>

class vthread_s;
class qvx_vector4_t;
class qvx_net_t;
struct __vpiHandle;
struct __vpiScope;

struct qvx_code_s;
typedef bool (*qvx_code_fun)(vthread_s* thr, qvx_code_s* code);

struct qvx_code_s {
  qvx_code_fun opcode;
  union {
    uint32_t number;
    qvx_net_t* net;
    qvx_code_s* cptr;
    __vpiHandle* handle;
    struct __vpiArray* array;
    __vpiScope* scope;
    char* text;
  };
  union {
    uint32_t bit_idx[2];
    qvx_net_t* net2;
    qvx_code_s* cptr2;
    void* core;
    const class qvx_vector4_t* imm;
  };
};

extern unsigned long count_opcodes;
extern size_t size_opcodes;

void codespace_init();
// Drops the code of a finished design so that another can be loaded.
void codespace_reset();
qvx_code_s* codespace_next();
qvx_code_s* codespace_allocate();
qvx_code_s* codespace_null();
// Keeps a constant of the code (an immediate built when the code loads) until the code is dropped.
const qvx_vector4_t* codespace_keep_vector(const qvx_vector4_t& v);

// Operand kinds of the opcode table, and the range each operand must respect.
enum operand_e { OA_NONE, OA_NUMBER, OA_BIT1, OA_BIT2, OA_ARR_PTR, OA_CODE_PTR, OA_CODE_PTR2, OA_FUNC_PTR, OA_FUNC_PTR2, OA_VPI_PTR, OA_STRING };
enum range_e { RC_ANY, RC_FLAG, RC_REG, RC_CODE4, RC_WIDTH };

struct opcode_table_s {
  const char* mnemonic;
  qvx_code_fun opcode;
  unsigned argc;
  operand_e argt[3];
  range_e range[3];
};

const opcode_table_s* opcode_lookup(const char* mnemonic);
unsigned opcode_table_size();
const opcode_table_s* opcode_table_entry(unsigned i);

// Handlers placed by the loader rather than by mnemonic.
bool of_ZOMBIE(vthread_s* thr, qvx_code_s* code);
bool of_CHUNK_LINK(vthread_s* thr, qvx_code_s* code);
bool of_VPI_CALL(vthread_s* thr, qvx_code_s* code);
bool of_FILE_LINE(vthread_s* thr, qvx_code_s* code);
bool of_END(vthread_s* thr, qvx_code_s* code);

#define QVX_OPCODE(mn, fn, argc, a1, a2, a3, r1, r2, r3) bool fn(vthread_s* thr, qvx_code_s* code);
#include "opcodes.def"
#undef QVX_OPCODE
