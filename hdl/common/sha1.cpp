/*
 * Computes SHA-1 digests in a stream: Update may be called any number of times, then Final once.
 * Update gathers input into 64-byte blocks, keeping a partial block in buf_, and Block folds each
 * full block into the five words of h_. Final pads the message, appends its bit length and returns
 * h_ as big-endian bytes. Compute does all three steps for one buffer, and Hex formats a digest.
 */
#include "common/sha1.h"

#include <cstring>

namespace Sha1 {
namespace {
// N must be 1 to 31, since N = 0 would shift by 32; the callers pass 1, 5 and 30.
inline std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
}  // namespace

Context::Context() : h_{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u} {}

void Context::Block(const std::uint8_t* p) {
  std::uint32_t w[80];
  // Each group of four input bytes is read as one big-endian word.
  for (int i = 0; i < 16; i++)
    w[i] = (std::uint32_t{p[4 * i]} << 24) | (std::uint32_t{p[4 * i + 1]} << 16) |
           (std::uint32_t{p[4 * i + 2]} << 8) | std::uint32_t{p[4 * i + 3]};
  for (int i = 16; i < 80; i++) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
  // There are 80 rounds in four groups of 20: choice, parity, majority, then parity again.
  for (int i = 0; i < 80; i++) {
    std::uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    std::uint32_t t = Rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = t;
  }
  h_[0] += a;
  h_[1] += b;
  h_[2] += c;
  h_[3] += d;
  h_[4] += e;
}

void Context::Update(const void* data, std::size_t len) {
  const std::uint8_t* p = static_cast<const std::uint8_t*>(data);
  total_ += len;
  if (buf_len_ > 0) {
    // A partial block is filled first, so the bytes stay in order.
    std::size_t n = 64 - buf_len_ < len ? 64 - buf_len_ : len;
    std::memcpy(buf_ + buf_len_, p, n);
    buf_len_ += n;
    p += n;
    len -= n;
    // The buffer is still not full, so all the input is used up.
    if (buf_len_ < 64) return;
    Block(buf_);
    buf_len_ = 0;
  }
  // Whole blocks are compressed straight from the input, without copying.
  while (len >= 64) {
    Block(p);
    p += 64;
    len -= 64;
  }
  if (len > 0) {
    std::memcpy(buf_, p, len);
    buf_len_ = len;
  }
}

Digest Context::Final() {
  // The bit count is taken before padding, since the Update calls below add to total_.
  std::uint64_t bits = total_ * 8;
  std::uint8_t pad = 0x80;
  Update(&pad, 1);
  // Zeros fill the buffer up to 56 bytes, leaving 8 for the length. With 56 bytes of input, the
  // 0x80 byte makes 57, zeros complete the block, and 56 more zeros follow.
  std::uint8_t zero = 0;
  while (buf_len_ != 56) Update(&zero, 1);
  std::uint8_t len_be[8];
  for (int i = 0; i < 8; i++) len_be[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  Update(len_be, 8);
  Digest d;
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 4; j++) d[4 * i + j] = static_cast<std::uint8_t>(h_[i] >> (24 - 8 * j));
  return d;
}

Digest Compute(const void* data, std::size_t len) {
  Context c;
  c.Update(data, len);
  return c.Final();
}

std::string Hex(const Digest& d) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(40);
  for (std::uint8_t b : d) {
    // The high nibble comes first, so byte 0xA5 gives "a5".
    s.push_back(digits[b >> 4]);
    s.push_back(digits[b & 15]);
  }
  return s;
}

}  // namespace Sha1
