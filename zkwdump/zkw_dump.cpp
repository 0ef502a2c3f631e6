// Dump part of waveform files: snapshots, cycles of changes, directory and tailer, the
// section table, and stepping from one time to the next.

#include <cstdlib>
#include <cstring>

#include "zkw.h"

// Reads the body of a waveform file as sections, each opened by a four-byte tag that tag_is
// compares with a table name including its closing NUL. zkw_read_base loads the header sections
// listed at indexes 1 to 4 of this table until EOH. After that, either zkw_load_rest reads every
// remaining section to the end of the file, or zkw_step moves from one time to the next. Each
// zkw_step call loads a snapshot or one list of changes into the reader's signal slots. Directory
// and tailer sections carry nothing but printed positions.
const zkw_section zkw_section_table[10] = {
    {"", nullptr},
    {"STR", zkw_load_strings},
    {"HIE", zkw_read_hie},
    {"TYP", zkw_read_type},
    {"WKT", zkw_load_wkt},
    {"EOH", zkw_skip_eoh},
    {"SNP", zkw_load_snapshot},
    {"CYC", zkw_load_cycles},
    {"DIR", zkw_load_directory},
    {"TAI", zkw_load_tailer},
};

namespace {

// Reads a 4-byte tag: 0, -2 at a clean end of file, -1 when the file ends inside it.
int read_tag(zkw_reader* r, char tag[4]) {
  const size_t n = std::fread(tag, 1, 4, r->stream);
  if (n == 4) return 0;
  // Only a read that got nothing, at end of file and with no error, counts as a clean end; a
  // partial tag or a read error gives -1.
  return n == 0 && std::feof(r->stream) && !std::ferror(r->stream) ? -2 : -1;
}

bool tag_is(const char tag[4], const char* name) { return std::memcmp(tag, name, 4) == 0; }

int expect_tag(zkw_reader* r, const char* name) {
  char tag[4];
  return read_tag(r, tag) == 0 && tag_is(tag, name) ? 0 : -1;
}

void unknown_section(const char* who, const char tag[4]) {
  std::fflush(stdout);
  std::fprintf(stderr, "%sunknown ZKW section %c%c%c%c\n", who, tag[0], tag[1], tag[2], tag[3]);
}

// typed_index[j] is the slot of the j-th typed signal, counting from 1. Slot 0 is never listed,
// and entries past the last typed slot stay 0 from calloc. For example, slot_count 4 with slots 1
// and 3 typed gives {0, 1, 3, 0}.
void build_typed_index(zkw_reader* r) {
  r->typed_index = static_cast<uint32_t*>(std::calloc(r->slot_count, sizeof(uint32_t)));
  if (!r->typed_index) zkw_out_of_memory(r->slot_count, sizeof(uint32_t));
  uint32_t j = 1;
  for (uint32_t i = 1; i < r->slot_count; ++i)
    if (r->sigs[i].type) r->typed_index[j++] = i;
}

}  // namespace

int zkw_load_signal_value(zkw_reader* r, zkw_signal_slot* slot) {
  if (!slot->type) zkw_fail();
  return read_value(r, slot->cell, slot->type);
}

int zkw_load_snapshot(zkw_reader* r) {
  uint8_t h[12];
  if (zkw_read_bytes(r->stream, h, 12) != 0) return -1;
  if (zkw_get_u32(r, h) != 0) return -1;
  r->time = zkw_get_i64(r, h + 4);
  if (r->verbose >= 2) std::printf("Time is %lld fs\n", static_cast<long long>(r->time));
  for (uint32_t i = 0; i < r->slot_count; ++i) {
    zkw_signal_slot* s = &r->sigs[i];
    if (!s->type) continue;
    if (r->verbose >= 2) std::printf("read type %d for sig %u\n", static_cast<int>(s->type->kind), i);
    if (zkw_load_signal_value(r, s) != 0) return -1;
  }
  return expect_tag(r, "ESN");
}

// Each entry is a nonzero gap added to pos, so positions strictly rise and no signal is listed
// twice; a zero gap ends the list. Because pos must stay below slot_count, LIST needs room for at
// most slot_count entries, including the 0 terminator.
int zkw_read_cycle_cont(zkw_reader* r, uint32_t* list) {
  uint64_t pos = 0;
  size_t out = 0;
  for (;;) {
    uint32_t d;
    if (zkw_read_uv32(r->stream, &d) != 0) return -1;
    if (d == 0) {
      if (list) list[out] = 0;
      return 0;
    }
    pos += d;
    uint32_t sig = 0;
    // In dense files pos is the slot number itself; otherwise it is the rank among typed slots.
    // With typed_index {0, 1, 3, 0}, gaps 1, 1, 0 give slots 1 and 3 and the list {1, 3, 0}.
    if (r->dense) {
      if (pos < r->slot_count) sig = static_cast<uint32_t>(pos);
    } else {
      if (!r->typed_index) build_typed_index(r);
      if (pos < r->slot_count) sig = r->typed_index[pos];
    }
    if (sig == 0) {
      std::fflush(stdout);
      std::fprintf(stderr, "Error: zkw_read_cycle_cont: Invalid entry in ZKW file.\n");
      return -1;
    }
    if (zkw_load_signal_value(r, &r->sigs[sig]) != 0) return -1;
    if (list) list[out++] = sig;
  }
}

int zkw_load_cycle_time(zkw_reader* r) {
  uint8_t b[8];
  if (zkw_read_bytes(r->stream, b, 8) != 0) return -1;
  r->time = zkw_get_i64(r, b);
  return 0;
}

int zkw_load_cycle_delta(zkw_reader* r) {
  int64_t step;
  if (zkw_read_sv64(r->stream, &step) != 0) return -1;
  // A step of -1 marks that the section has no more times. Any other step is added, so time 100
  // with step 5 becomes 105.
  if (step == -1) return 0;
  // A time past the end of the 64-bit range is damaged data, not a design.
  if (__builtin_add_overflow(r->time, step, &r->time)) return -1;
  return 1;
}

int zkw_check_cycle_end(zkw_reader* r) { return expect_tag(r, "ECY"); }

// An absolute time and its change list come first, then pairs of time step and change list until
// the -1 marker, then the closing ECY tag.
int zkw_load_cycles(zkw_reader* r) {
  if (zkw_load_cycle_time(r) != 0) return -1;
  for (;;) {
    if (zkw_read_cycle_cont(r, nullptr) != 0) return -1;
    const int rc = zkw_load_cycle_delta(r);
    if (rc < 0) return -1;
    if (rc == 0) return zkw_check_cycle_end(r);
  }
}

int zkw_load_directory(zkw_reader* r) {
  uint8_t h[8];
  if (zkw_read_bytes(r->stream, h, 8) != 0) return -1;
  const int32_t n = zkw_get_i32(r, h + 4);
  if (r->verbose >= 1) std::printf("Directory (%d entries):\n", n);
  for (int32_t i = 0; i < n; ++i) {
    uint8_t e[8];
    if (zkw_read_bytes(r->stream, e, 8) != 0) return -1;
    if (r->verbose >= 1) {
      char tag[5] = {static_cast<char>(e[0]), static_cast<char>(e[1]), static_cast<char>(e[2]),
                     static_cast<char>(e[3]), 0};
      std::printf(" %s at %d\n", tag, static_cast<int>(zkw_get_u32(r, e + 4)));
    }
  }
  return expect_tag(r, "EOD");
}

int zkw_load_tailer(zkw_reader* r) {
  uint8_t h[8];
  if (zkw_read_bytes(r->stream, h, 8) != 0) return -1;
  if (r->verbose >= 1) std::printf("Tailer: directory at %d\n", static_cast<int>(zkw_get_u32(r, h + 4)));
  return 0;
}

int zkw_read_section(zkw_reader* r) {
  char tag[4];
  const int rc = read_tag(r, tag);
  if (rc != 0) return rc;
  for (int i = 1; i < 10; ++i)
    if (tag_is(tag, zkw_section_table[i].tag)) return i;
  unknown_section("zkw_read_section: ", tag);
  return 0;
}

int zkw_read_base(zkw_reader* r) {
  for (;;) {
    char tag[4];
    if (read_tag(r, tag) != 0) return -1;
    if (tag_is(tag, "EOH")) return 0;
    int idx = 0;
    // Only STR, HIE, TYP and WKT may come before EOH; a snapshot or any later section is refused
    // here.
    for (int i = 1; i <= 4; ++i)
      if (tag_is(tag, zkw_section_table[i].tag)) idx = i;
    if (idx == 0) {
      unknown_section("zkw_read_base: ", tag);
      return -1;
    }
    if (zkw_section_table[idx].loader(r) != 0) {
      std::fflush(stdout);
      std::fprintf(stderr, "zkw_read_base: error in section %s\n", zkw_section_table[idx].tag);
      return -1;
    }
  }
}

// Returns 1 after a snapshot, 2 after a cycle's first change list, 3 after a directory or tailer,
// -2 at a clean end of file and -1 on error.
int zkw_step_section(zkw_reader* r, uint32_t* list) {
  char tag[4];
  const int rc = read_tag(r, tag);
  if (rc != 0) return rc;
  if (tag_is(tag, "SNP")) return zkw_load_snapshot(r) == 0 ? 1 : -1;
  if (tag_is(tag, "CYC")) {
    if (zkw_load_cycle_time(r) != 0) return -1;
    return zkw_read_cycle_cont(r, list) == 0 ? 2 : -1;
  }
  if (tag_is(tag, "DIR")) {
    const int d = zkw_load_directory(r);
    return d == 0 ? 3 : d;
  }
  if (tag_is(tag, "TAI")) return zkw_load_tailer(r) == 0 ? 3 : -1;
  unknown_section("", tag);
  return -1;
}

// STATE starts at 0. States 0 and 1 mean the next read is a section tag, and 2 means the stream is
// inside a cycle section, before its next time step. Directories and tailers are passed over
// within the same call.
int zkw_step(zkw_reader* r, int* state) {
  for (;;) {
    if (*state == 0 || *state == 1) {
      const int rc = zkw_step_section(r, nullptr);
      if (rc == 3) continue;
      if (rc == 1 || rc == 2) *state = rc;
      return rc;
    }
    const int rc = zkw_load_cycle_delta(r);
    if (rc < 0) return -1;
    if (rc == 1) return zkw_read_cycle_cont(r, nullptr) == 0 ? 2 : -1;
    // At the -1 marker the cycle must close with ECY. The loop then reads the next section, so the
    // call still returns a new time or the end of file.
    if (zkw_check_cycle_end(r) != 0) return -1;
    *state = 1;
  }
}

int zkw_load_rest(zkw_reader* r) {
  for (;;) {
    char tag[4];
    const int rc = read_tag(r, tag);
    if (rc == -2) return 0;
    if (rc != 0) return -1;
    int res;
    if (tag_is(tag, "SNP")) res = zkw_load_snapshot(r);
    else if (tag_is(tag, "CYC")) res = zkw_load_cycles(r);
    else if (tag_is(tag, "DIR")) res = zkw_load_directory(r);
    else if (tag_is(tag, "TAI")) res = zkw_load_tailer(r);
    else {
      unknown_section("", tag);
      return -1;
    }
    if (res != 0) return -1;
  }
}

// With no numbers, skip is set to null. Otherwise every slot is first marked skipped, then each
// listed number below slot_count is unmarked, and larger numbers are ignored. The arena buffer is
// made on the first call and reused by later ones.
void zkw_select_signals(zkw_reader* r, const uint32_t* numbers, size_t count) {
  r->shown_valid = 0;
  if (count == 0 || !numbers) {
    r->skip = nullptr;
    return;
  }
  if (!r->skip) r->skip = static_cast<uint8_t*>(zkw_alloc(r, r->slot_count));
  std::memset(r->skip, 1, r->slot_count);
  for (size_t i = 0; i < count; ++i)
    if (numbers[i] < r->slot_count) r->skip[numbers[i]] = 0;
}
