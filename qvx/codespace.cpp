// The code store: chunks of instruction cells linked end to end, and the opcode table.

#include "codespace.h"

#include <cstring>
#include <memory>
#include <vector>

#include "check.h"
#include "retire.h"
#include "values.h"
#include "schedule.h"
#include "vthread.h"

// count_opcodes counts the cells handed out since codespace_init; size_opcodes counts the bytes of
// every chunk allocated.
unsigned long count_opcodes = 0;
size_t size_opcodes = 0;

namespace {
// Each chunk holds 1023 instruction cells, and its last cell links to the next chunk.
const unsigned CHUNK_COUNT = 1024;
qvx_code_s* first_chunk = nullptr;
qvx_code_s* current_chunk = nullptr;
unsigned current_within_chunk = 0;
std::vector<std::unique_ptr<qvx_code_s[]>>* chunks = nullptr;
// Each constant sits in its own heap object, so pointers returned by codespace_keep_vector stay
// valid as the vector grows.
std::vector<std::unique_ptr<qvx_vector4_t>> kept_vectors;

qvx_code_s* new_chunk() {
  if (!chunks) chunks = new std::vector<std::unique_ptr<qvx_code_s[]>>;
  chunks->emplace_back(new qvx_code_s[CHUNK_COUNT]);
  qvx_code_s* c = chunks->back().get();
  memset(static_cast<void*>(c), 0, sizeof(qvx_code_s) * CHUNK_COUNT);
  // A label after the last instruction names a cell that is never filled: a thread that
  // reaches it stops there.
  for (unsigned i = 0; i < CHUNK_COUNT - 1; i++) c[i].opcode = &of_ZOMBIE;
  c[CHUNK_COUNT - 1].opcode = &of_CHUNK_LINK;
  c[CHUNK_COUNT - 1].cptr = nullptr;
  size_opcodes += sizeof(qvx_code_s) * CHUNK_COUNT;
  return c;
}

// Entry order comes from opcodes.def; opcode_lookup's binary search needs the mnemonics there to
// be sorted as strcmp orders them.
const opcode_table_s opcode_table[] = {
#define QVX_OPCODE(mn, fn, argc, a1, a2, a3, r1, r2, r3) {mn, &fn, argc, {a1, a2, a3}, {r1, r2, r3}},
#include "opcodes.def"
#undef QVX_OPCODE
};
const unsigned opcode_count = sizeof(opcode_table) / sizeof(opcode_table[0]);
}  // namespace

// Cell 0 of the first chunk is reserved, and codespace_null returns it, so a null code address
// stops any thread that reaches it. Calling this twice without codespace_reset fails the check.
void codespace_init() {
  QVX_CHECK(current_chunk == 0);
  first_chunk = current_chunk = new_chunk();
  current_chunk[0].opcode = &of_ZOMBIE;
  current_within_chunk = 1;
  count_opcodes = 0;
}

void codespace_reset() {
  // The chunks and constants are handed to qvx_retire rather than deleted here; the containers are
  // then cleared for the next load.
  if (chunks) qvx_retire(std::move(*chunks));
  if (chunks) chunks->clear();
  qvx_retire(std::move(kept_vectors));
  kept_vectors.clear();
  first_chunk = current_chunk = nullptr;
  current_within_chunk = 0;
  count_opcodes = 0;
  size_opcodes = 0;
}

// Returns the next free cell without taking it, so a code label names the instruction that follows
// it. When only the link cell is left, a new chunk is chained in first.
qvx_code_s* codespace_next() {
  if (current_within_chunk == CHUNK_COUNT - 1) {
    qvx_code_s* c = new_chunk();
    current_chunk[CHUNK_COUNT - 1].cptr = c;
    current_chunk = c;
    current_within_chunk = 0;
  }
  return current_chunk + current_within_chunk;
}

// Takes the cell from codespace_next and resets it to a stopping cell until the caller installs a
// handler.
qvx_code_s* codespace_allocate() {
  qvx_code_s* res = codespace_next();
  current_within_chunk++;
  count_opcodes++;
  memset(static_cast<void*>(res), 0, sizeof *res);
  res->opcode = &of_ZOMBIE;
  return res;
}

qvx_code_s* codespace_null() { return first_chunk; }

const qvx_vector4_t* codespace_keep_vector(const qvx_vector4_t& v) {
  kept_vectors.push_back(std::make_unique<qvx_vector4_t>(v));
  return kept_vectors.back().get();
}

const opcode_table_s* opcode_lookup(const char* mnemonic) {
  unsigned lo = 0, hi = opcode_count;
  while (lo < hi) {
    unsigned mid = (lo + hi) / 2;
    int c = strcmp(mnemonic, opcode_table[mid].mnemonic);
    if (c == 0) return &opcode_table[mid];
    if (c < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return nullptr;
}

unsigned opcode_table_size() { return opcode_count; }
const opcode_table_s* opcode_table_entry(unsigned i) { return i < opcode_count ? &opcode_table[i] : nullptr; }

bool of_CHUNK_LINK(vthread_s* thr, qvx_code_s* code) {
  QVX_CHECK(code->cptr);
  thr->pc = code->cptr;
  return true;
}
