// Allocation, the invalid-data stop, primitive decoders, and opening and closing of
// waveform files (plain or through a decompressor).

#include <sys/stat.h>

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "zkw.h"

// Header part structures live in blocks chained from the reader, freed together.
struct zkw_arena_block {
  zkw_arena_block* prev;
  size_t size, used;
  alignas(16) unsigned char data[];
};

namespace {

constexpr size_t k_block_size = 64 * 1024;
constexpr size_t k_io_buffer = 256 * 1024;
// Counts needing at most this many bytes are taken from a compressed file without counting
// its data first: only larger ones are worth a second pass of the decompressor.
constexpr uint64_t k_pipe_allowance = 64 * 1024;

zkw_exit_handler g_exit_handler = nullptr;

// Gives the input stream a large buffer: the file is read byte by byte through it.
void buffer_stream(zkw_reader* r) {
  if (!r->iobuf) r->iobuf = static_cast<char*>(std::malloc(k_io_buffer));
  if (r->iobuf) std::setvbuf(r->stream, r->iobuf, _IOFBF, k_io_buffer);
}

[[noreturn]] void out_of_memory_block(size_t size) {
  std::fflush(stdout);
  std::fprintf(stderr, "libzkw could not allocate %zu bytes. Terminating.\n", size);
  zkw_exit(12);
}

// Bytes of data a decompressor gives for the file: one extra pass over it, run only when a
// large count has to be checked. -1 when the decompressor cannot be run.
int64_t count_pipe_data(const zkw_reader* r) {
  plat_pipe p;
  if (!plat_pipe_open({r->decompressor, "-c", "-d", "--", r->path}, "r", &p)) return -1;
  static char buf[64 * 1024];
  int64_t total = 0;
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p.stream)) > 0) total += static_cast<int64_t>(n);
  plat_pipe_close(&p);
  return total;
}

// Bytes still to come in the file, or -1 when that cannot be known.
int64_t bytes_left(zkw_reader* r, uint64_t need) {
  if (!r->decompressor) {
    if (r->data_size < 0) return -1;
    const int64_t pos = ftello(r->stream);
    return pos < 0 ? -1 : r->data_size - pos;
  }
  // The position in a decompressor's output is not kept; its whole size is the bound.
  if (need <= k_pipe_allowance) return static_cast<int64_t>(need);
  if (r->data_size < 0) r->data_size = count_pipe_data(r);
  return r->data_size;
}

zkw_arena_block* new_block(size_t payload, size_t requested) {
  // calloc: large zeroed blocks come straight from fresh pages.
  auto* b = static_cast<zkw_arena_block*>(std::calloc(1, sizeof(zkw_arena_block) + payload));
  if (!b) out_of_memory_block(requested);
  b->size = payload;
  b->used = 0;
  b->prev = nullptr;
  return b;
}

}  // namespace

void* zkw_alloc(zkw_reader* r, size_t size) {
  if (size > SIZE_MAX / 2) out_of_memory_block(size);
  const size_t rounded = (size + 15) & ~size_t{15};
  zkw_arena_block* b = r->arena;
  if (rounded > k_block_size / 4) {
    // Large blocks get a block of their own, chained behind the current one.
    zkw_arena_block* big = new_block(rounded, size);
    if (b) {
      big->prev = b->prev;
      b->prev = big;
    } else {
      r->arena = big;
    }
    big->used = rounded;
    return big->data;
  }
  if (!b || b->size - b->used < rounded) {
    zkw_arena_block* nb = new_block(k_block_size, size);
    nb->prev = b;
    r->arena = b = nb;
  }
  void* p = b->data + b->used;  // blocks are zeroed when made and never reused
  b->used += rounded;
  return p;
}

void* zkw_alloc_array(zkw_reader* r, size_t count, size_t size) {
  if (size != 0 && count > (SIZE_MAX / 2) / size) zkw_out_of_memory(count, size);
  return zkw_alloc(r, count * size);
}

void zkw_set_exit_handler(zkw_exit_handler handler) { g_exit_handler = handler; }

void zkw_exit(int status) {
  std::fflush(stdout);
  if (g_exit_handler) g_exit_handler(status);
  std::exit(status);
}

void zkw_out_of_memory(size_t count, size_t size) {
  std::fflush(stdout);
  std::fprintf(stderr, "libzkw could not allocate %zu elements of size %zu bytes. Terminating.\n", count, size);
  zkw_exit(12);
}

void zkw_check_count(zkw_reader* r, uint64_t count, uint32_t min_bytes, const char* what) {
  const uint64_t need = count * min_bytes;  // counts are 32-bit: no overflow
  const int64_t left = bytes_left(r, need);
  if (left < 0 || need <= static_cast<uint64_t>(left)) return;
  std::fflush(stdout);
  std::fprintf(stderr, "Invalid number of %s (%" PRIu64 ") in ZKW file: only %" PRId64 " bytes follow.\n", what, count,
               left);
  zkw_fail();
}

void zkw_release(zkw_reader* r) {
  for (zkw_arena_block* b = r->arena; b;) {
    zkw_arena_block* prev = b->prev;
    std::free(b);
    b = prev;
  }
  r->arena = nullptr;
  std::free(r->typed_index);
  r->typed_index = nullptr;
  std::free(r->shown);
  r->shown = nullptr;
}

void zkw_fail_at(const char* file, int line) {
  std::fflush(stdout);
  const char* base = std::strrchr(file, '/');
  std::fprintf(stderr, "Failed to load zkw file due to invalid data. Terminating.\n");
  std::fprintf(stderr, "Error raised at %s:%d.\n", base ? base + 1 : file, line);
  zkw_exit(1);
}

// ---- primitives ---------------------------------------------------------------------------

int zkw_read_byte(FILE* f, uint8_t* out) {
  const int c = getc_unlocked(f);
  if (c == EOF) return -1;
  *out = static_cast<uint8_t>(c);
  return 0;
}

int zkw_read_bytes(FILE* f, void* buf, size_t n) {
  return std::fread(buf, 1, n, f) == n ? 0 : -1;
}

int zkw_read_uv32(FILE* f, uint32_t* out) {
  uint32_t v = 0;
  unsigned shift = 0;
  for (;;) {
    const int c = getc_unlocked(f);
    if (c == EOF) return -1;
    if (shift < 32) v |= static_cast<uint32_t>(c & 0x7f) << shift;
    shift += 7;
    if (!(c & 0x80)) break;
    if (shift >= 35) return -1;  // longer than five bytes
  }
  *out = v;
  return 0;
}

int zkw_read_sv32(FILE* f, int32_t* out) {
  uint32_t v = 0;
  unsigned shift = 0;
  int c;
  for (;;) {
    c = getc_unlocked(f);
    if (c == EOF) return -1;
    if (shift < 32) v |= static_cast<uint32_t>(c & 0x7f) << shift;
    shift += 7;
    if (!(c & 0x80)) break;
    if (shift >= 35) return -1;
  }
  if ((c & 0x40) && shift < 32) v |= ~uint32_t{0} << shift;
  *out = static_cast<int32_t>(v);
  return 0;
}

int zkw_read_sv64(FILE* f, int64_t* out) {
  uint64_t v = 0;
  unsigned shift = 0;
  int c;
  for (;;) {
    c = getc_unlocked(f);
    if (c == EOF) return -1;
    if (shift < 64) v |= static_cast<uint64_t>(c & 0x7f) << shift;
    shift += 7;
    if (!(c & 0x80)) break;
    if (shift >= 70) return -1;  // longer than ten bytes
  }
  if ((c & 0x40) && shift < 64) v |= ~uint64_t{0} << shift;
  *out = static_cast<int64_t>(v);
  return 0;
}

int zkw_read_double(FILE* f, double* out) {
  unsigned char b[8];
  if (zkw_read_bytes(f, b, 8) != 0) return -1;
  std::memcpy(out, b, 8);
  return 0;
}

uint32_t zkw_get_u32(const zkw_reader* r, const uint8_t* b) {
  if (r->big_endian)
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  return (uint32_t{b[3]} << 24) | (uint32_t{b[2]} << 16) | (uint32_t{b[1]} << 8) | b[0];
}

int32_t zkw_get_i32(const zkw_reader* r, const uint8_t* b) {
  const int32_t v = static_cast<int32_t>(zkw_get_u32(r, b));
  if (v < 0) zkw_fail();
  return v;
}

int64_t zkw_get_i64(const zkw_reader* r, const uint8_t* b) {
  const uint32_t first = zkw_get_u32(r, b), second = zkw_get_u32(r, b + 4);
  const uint32_t hi = r->big_endian ? first : second, lo = r->big_endian ? second : first;
  return static_cast<int64_t>((uint64_t{hi} << 32) | lo);
}

// ---- opening and closing ---------------------------------------------------------------------

int zkw_open_pipe(zkw_reader* r, const char* decompressor, const char* path) {
  if (r->stream) std::fclose(r->stream);
  r->stream = nullptr;
  plat_pipe p;
  // The path is one argument after "--": nothing in it can become an option or a command.
  if (!plat_pipe_open({decompressor, "-c", "-d", "--", path}, "r", &p)) return -1;
  r->stream = p.stream;
  r->pipe_pid = p.pid;
  r->from_pipe = 1;
  r->decompressor = decompressor;
  r->path = path;
  r->data_size = -1;
  buffer_stream(r);
  return 0;
}

int zkw_open_input(zkw_reader* r, const char* path) {
  std::free(r->typed_index);
  r->typed_index = nullptr;
  r->hie = nullptr;
  r->stream = std::fopen(path, "rb");
  if (!r->stream) return -1;
  r->from_pipe = 0;
  r->path = path;
  r->decompressor = nullptr;
  // Only a regular file has a size to check counts against.
  struct stat st;
  r->data_size = fstat(fileno(r->stream), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
  buffer_stream(r);
  uint8_t h[16];
  size_t n = std::fread(h, 1, sizeof h, r->stream);
  if (n >= 2 && ((h[0] == 0x1f && h[1] == 0x8b) || (h[0] == 'B' && h[1] == 'Z'))) {
    if (zkw_open_pipe(r, h[0] == 'B' ? "bzip2" : "gzip", path) != 0) {
      zkw_close_input(r);
      return -1;
    }
    n = std::fread(h, 1, sizeof h, r->stream);
  }
  if (n != sizeof h) {
    zkw_close_input(r);
    return -1;
  }
  int bad = 0;
  if (std::memcmp(h, "Zelkwave\n", 9) != 0 || h[9] != 16 || h[10] != 0) bad = -2;
  else if (h[11] > 1) bad = -3;
  else if (h[12] != 1 && h[12] != 2) bad = -4;
  else if (h[15] != 0) bad = -5;
  if (bad) {
    zkw_close_input(r);
    return bad;
  }
  r->version = h[11];
  r->big_endian = h[12] == 2;
  r->hdr13 = h[13];
  r->hdr14 = h[14];
  return 0;
}

void zkw_close_input(zkw_reader* r) {
  if (r->stream) {
    if (r->from_pipe) {
      plat_pipe p;
      p.stream = r->stream;
      p.pid = r->pipe_pid;
      plat_pipe_close(&p);
    } else {
      std::fclose(r->stream);
    }
  }
  r->stream = nullptr;
  r->from_pipe = 0;
  std::free(r->typed_index);
  r->typed_index = nullptr;
  std::free(r->iobuf);
  r->iobuf = nullptr;
}
