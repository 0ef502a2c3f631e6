#pragma once
// A buffered file writer that checks every write: the first failure (a full disk, say) is
// kept with its system message, and nothing more is written after it.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace qvxsys {

class vcd_writer {
 public:
  vcd_writer() = default;
  vcd_writer(const vcd_writer&) = delete;
  vcd_writer& operator=(const vcd_writer&) = delete;
  ~vcd_writer();

  bool open(const std::string& path);
  bool is_open() const { return fp_ != nullptr; }
  void put(std::string_view s) {
    if (used_ + s.size() > buf_.size()) drain();
    if (s.size() > buf_.size()) {
      write_out(s.data(), s.size());
      return;
    }
    s.copy(buf_.data() + used_, s.size());
    used_ += s.size();
    bytes_ += s.size();
  }
  void put(char c) {
    if (used_ == buf_.size()) drain();
    buf_[used_++] = c;
    bytes_++;
  }
  void put_u64(uint64_t v);
  // Writes the buffer to the file and the file to the disk.
  void flush();
  // Flushes and closes; false when any write failed.
  bool close();
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }
  uint64_t bytes() const { return bytes_; }

 private:
  void drain();
  void write_out(const char* p, size_t n);
  FILE* fp_ = nullptr;
  std::string path_;
  std::vector<char> buf_ = std::vector<char>(size_t(1) << 16);
  size_t used_ = 0;
  uint64_t bytes_ = 0;
  std::string error_;
};

}  // namespace qvxsys
