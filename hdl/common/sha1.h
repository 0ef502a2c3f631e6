#pragma once
// SHA-1 digests, used for the checksums of source files.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Sha1 {

using Digest = std::array<std::uint8_t, 20>;

class Context {
 public:
  Context();
  void Update(const void* data, std::size_t len);
  Digest Final();

 private:
  void Block(const std::uint8_t* p);
  std::uint32_t h_[5];
  std::uint8_t buf_[64];
  std::size_t buf_len_ = 0;
  std::uint64_t total_ = 0;
};

Digest Compute(const void* data, std::size_t len);
// 40 lower-case hexadecimal digits.
std::string Hex(const Digest& d);
inline std::string Hex_Of(std::string_view s) { return Hex(Compute(s.data(), s.size())); }

}  // namespace Sha1
