// The checked buffered writer of the wave dumper.

#include "vcd_writer.h"

#include <cerrno>
#include <cstring>

namespace qvxsys {

vcd_writer::~vcd_writer() { close(); }

// Closes any earlier file first, so its buffer is written out, then clears the error and both
// counters; on failure the system message is kept in error().
bool vcd_writer::open(const std::string& path) {
  close();
  error_.clear();
  path_ = path;
  bytes_ = 0;
  used_ = 0;
  fp_ = fopen(path.c_str(), "w");
  if (!fp_) {
    error_ = strerror(errno);
    return false;
  }
  return true;
}

void vcd_writer::write_out(const char* p, size_t n) {
  // Nothing is written once an error is kept, so the first failure's message is the one reported.
  if (!fp_ || !error_.empty() || n == 0) return;
  errno = 0;
  if (fwrite(p, 1, n, fp_) != n) error_ = errno ? strerror(errno) : "write failed";
}

void vcd_writer::drain() {
  write_out(buf_.data(), used_);
  used_ = 0;
}

void vcd_writer::put_u64(uint64_t v) {
  char tmp[24];
  int n = 0;
  // Digits come out lowest first into tmp and are put in reverse; the 20 digits of the largest
  // value fit.
  do {
    tmp[n++] = char('0' + v % 10);
    v /= 10;
  } while (v);
  while (n > 0) put(tmp[--n]);
}

void vcd_writer::flush() {
  drain();
  if (fp_ && error_.empty()) {
    errno = 0;
    if (fflush(fp_) != 0) error_ = errno ? strerror(errno) : "write failed";
  }
}

bool vcd_writer::close() {
  if (!fp_) return error_.empty();
  flush();
  errno = 0;
  if (fclose(fp_) != 0 && error_.empty()) error_ = errno ? strerror(errno) : "close failed";
  fp_ = nullptr;
  return error_.empty();
}

}  // namespace qvxsys
