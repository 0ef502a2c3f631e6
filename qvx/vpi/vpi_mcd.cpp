// Output channels (multichannel descriptors) and file descriptors.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vpi_priv.h"

extern "C" {
// Sends text to multichannel descriptors (MCDs) and keeps a table of stdio file descriptors. In an
// MCD, bit 31 is clear: bit 0 selects stdout, copied to the log file, and each of bits 1 to 30
// selects a file opened with vpi_mcd_open. A value with bit 31 set is instead an index into the
// file-descriptor table. Most entry points first call init_tables, which builds both tables once.
// vpip_mcd_reset returns them to the unbuilt state, and all formatted and raw output passes
// through write_to.
bool vpip_mcd0_disable = false;
}

namespace {
struct mcd_entry {
  FILE* fp = nullptr;
  std::string name;
  bool open = false;
};

// Slot i serves MCD bit i; init_tables marks slot 0, stdout, as open.
mcd_entry mcd_table[31];
// Indexed by the low 31 bits of a file descriptor. It starts with 32 entries, the first three
// being the standard streams, and grows in steps of 32.
std::vector<mcd_entry> fd_table;
FILE* logfile = nullptr;
bool mcd_ready = false;

void init_tables() {
  if (mcd_ready) return;
  mcd_ready = true;
  mcd_table[0] = {stdout, "stdout", true};
  fd_table.assign(32, mcd_entry());
  fd_table[0] = {stdin, "stdin", true};
  fd_table[1] = {stdout, "stdout", true};
  fd_table[2] = {stderr, "stderr", true};
}

// Writes to every channel whose bit is set. A selected channel that is not open sets rc to -1 but
// does not stop output to the others; otherwise rc keeps the caller's value.
void write_to(PLI_UINT32 mcd, const char* buf, size_t len, int& rc) {
  if (mcd & 1) {
    if (mcd_table[0].open) {
      if (logfile) fwrite(buf, 1, len, logfile);
      // Only stdout is silenced; the log file still receives the text.
      if (!vpip_mcd0_disable) fwrite(buf, 1, len, stdout);
    } else {
      rc = -1;
    }
  }
  for (int i = 1; i < 31; i++) {
    if (!((mcd >> i) & 1)) continue;
    if (mcd_table[i].open)
      fwrite(buf, 1, len, mcd_table[i].fp);
    else
      rc = -1;
  }
}
}  // namespace

void vpip_mcd_reset() {
  // The standard streams and the log file are not closed here; logfile is only forgotten.
  for (int i = 1; i < 31; i++)
    if (mcd_table[i].open && mcd_table[i].fp) fclose(mcd_table[i].fp);
  for (size_t i = 3; i < fd_table.size(); i++)
    if (fd_table[i].open && fd_table[i].fp) fclose(fd_table[i].fp);
  for (mcd_entry& e : mcd_table) e = mcd_entry();
  fd_table.clear();
  logfile = nullptr;
  // Clearing the flag makes the next entry point rebuild both tables.
  mcd_ready = false;
  vpip_mcd0_disable = false;
}

void vpip_mcd_init(FILE* log) {
  init_tables();
  logfile = log;
}

extern "C" {

// Takes the lowest free channel from 1 to 30 and truncates or creates the file, so the first open
// returns 1 << 1 = 0x2. It returns 0 when all 30 channels are taken or fopen fails.
PLI_UINT32 vpi_mcd_open(char* name) {
  init_tables();
  int i;
  for (i = 1; i < 31; i++)
    if (!mcd_table[i].open) break;
  PLI_UINT32 rc = 0;
  if (i < 31) {
    FILE* fp = fopen(name, "w");
    if (fp) {
      mcd_table[i] = {fp, name, true};
      rc = 1u << i;
    }
  }
  if (vpi_trace) fprintf(vpi_trace, "vpi_mcd_open(%s) --> 0x%08x\n", name, rc);
  return rc;
}

PLI_INT32 vpi_fopen(const char* name, const char* mode) {
  init_tables();
  size_t i;
  for (i = 0; i < fd_table.size(); i++)
    if (!fd_table[i].open) break;
  // With no free slot, the table grows by 32 unless it has reached 1024 entries. The new slots
  // remain even if the fopen below fails.
  if (i == fd_table.size()) {
    if (fd_table.size() >= 1024) {
      vpi_printf("WARNING: Quibar only supports 1024 open files!\n");
      return 0;
    }
    fd_table.resize(fd_table.size() + 32);
  }
  FILE* fp = fopen(name, mode);
  if (!fp) return 0;
  fd_table[i] = {fp, name, true};
  // The first user file gets 0x80000003. A failure returns 0, which lacks bit 31 and so is never a
  // descriptor.
  return PLI_INT32(0x80000000u | PLI_UINT32(i));
}

FILE* vpi_get_file(PLI_INT32 fd) {
  PLI_UINT32 w = PLI_UINT32(fd);
  if (!(w & 0x80000000u)) return nullptr;
  w &= 0x7fffffffu;
  if (w >= fd_table.size() || !fd_table[w].open) return nullptr;
  return fd_table[w].fp;
}

PLI_UINT32 vpi_mcd_close(PLI_UINT32 mcd) {
  init_tables();
  if (mcd & 0x80000000u) {
    PLI_UINT32 idx = mcd & 0x7fffffffu;
    // Descriptors 0 to 2 are refused and returned unchanged as the error result, as unknown or
    // closed ones are.
    if (idx <= 2 || idx >= fd_table.size() || !fd_table[idx].open) return mcd;
    int r = fclose(fd_table[idx].fp);
    // The entry is freed even when fclose fails.
    fd_table[idx] = mcd_entry();
    return r == 0 ? 0 : mcd;
  }
  // Bit 0 is never closed, so it is always reported back; closing 0x3 with channel 1 open returns
  // 0x1.
  PLI_UINT32 rc = mcd & 1;
  for (int i = 1; i < 31; i++) {
    if (!((mcd >> i) & 1)) continue;
    if (mcd_table[i].open) {
      if (fclose(mcd_table[i].fp) != 0) rc |= 1u << i;
      mcd_table[i] = mcd_entry();
    } else {
      rc |= 1u << i;
    }
  }
  return rc;
}

char* vpi_mcd_name(PLI_UINT32 mcd) {
  init_tables();
  if (mcd & 0x80000000u) {
    PLI_UINT32 idx = mcd & 0x7fffffffu;
    if (idx >= fd_table.size() || !fd_table[idx].open) return nullptr;
    return fd_table[idx].name.data();
  }
  for (int i = 0; i < 31; i++) {
    // Only the lowest set bit counts. The pointer refers to the entry's own string, which changes
    // when a close or reset overwrites that entry.
    if ((mcd >> i) & 1) return mcd_table[i].open ? mcd_table[i].name.data() : nullptr;
  }
  return nullptr;
}

PLI_INT32 vpi_mcd_vprintf(PLI_UINT32 mcd, const char* fmt, va_list ap) {
  init_tables();
  if (mcd & 0x80000000u) return -1;
  if (vpi_trace) fprintf(vpi_trace, "vpi_mcd_vprintf(0x%08x, %s, ...);\n", mcd, fmt);
  char buffer[4096];
  va_list saved;
  // vsnprintf consumes ap, so a copy is kept for the second pass that long output needs.
  va_copy(saved, ap);
  int len = vsnprintf(buffer, sizeof buffer, fmt, ap);
  int rc = len;
  if (len < 0) {
    va_end(saved);
    return -1;
  }
  // Output of 4096 characters or more is formatted again into a heap buffer of len + 1 bytes.
  if (size_t(len) >= sizeof buffer) {
    std::vector<char> big(size_t(len) + 1);
    vsnprintf(big.data(), big.size(), fmt, saved);
    write_to(mcd, big.data(), size_t(len), rc);
  } else {
    write_to(mcd, buffer, size_t(len), rc);
  }
  va_end(saved);
  return rc;
}

PLI_INT32 vpi_mcd_printf(PLI_UINT32 mcd, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = vpi_mcd_vprintf(mcd, fmt, ap);
  va_end(ap);
  return r;
}

PLI_INT32 vpi_vprintf(const char* fmt, va_list ap) { return vpi_mcd_vprintf(1, fmt, ap); }

PLI_INT32 vpi_printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = vpi_mcd_vprintf(1, fmt, ap);
  va_end(ap);
  return r;
}

void vpip_mcd_rawwrite(PLI_UINT32 mcd, const char* buf, size_t count) {
  init_tables();
  if (mcd & 0x80000000u) return;
  int rc = 0;
  write_to(mcd, buf, count, rc);
}

PLI_INT32 vpi_mcd_flush(PLI_UINT32 mcd) {
  init_tables();
  if (mcd & 0x80000000u) {
    PLI_UINT32 idx = mcd & 0x7fffffffu;
    if (idx >= fd_table.size() || !fd_table[idx].open) return 0;
    return fflush(fd_table[idx].fp);
  }
  PLI_INT32 rc = 0;
  if (mcd & 1) {
    if (logfile) fflush(logfile);
    if (!vpip_mcd0_disable && fflush(stdout) != 0) rc = 1;
  }
  for (int i = 1; i < 31; i++) {
    // Unlike write and close, a selected channel that is not open is not an error here; only
    // failed flushes set their bit.
    if (((mcd >> i) & 1) && mcd_table[i].open && fflush(mcd_table[i].fp) != 0) rc |= 1 << i;
  }
  return rc;
}

PLI_INT32 vpi_flush(void) { return vpi_mcd_flush(1); }

}  // extern "C"
