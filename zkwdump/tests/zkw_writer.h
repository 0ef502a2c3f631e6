#pragma once
// Test-side writer of zkw waveform files, built from the format description: primitive
// encoders on a byte buffer and a builder of the fixtures the tests read.

#include <cstdint>
#include <string>
#include <vector>

struct zw_buf {
  std::string bytes;
  bool big_endian = false;
};

void zw_u8(zw_buf& b, unsigned v);
void zw_w32(zw_buf& b, uint32_t v);
void zw_i64(zw_buf& b, int64_t v);
void zw_uv32(zw_buf& b, uint32_t v);
void zw_sv32(zw_buf& b, int32_t v);
void zw_sv64(zw_buf& b, int64_t v);
void zw_f64(zw_buf& b, double v);
void zw_tag(zw_buf& b, const char* tag);
// The 16-byte header: version, byte order (1 little, 2 big).
void zw_header(zw_buf& b, int version, int order);
// A STR section with prefix-compressed strings.
void zw_strings(zw_buf& b, const std::vector<std::string>& strings);

// The main fixture: every type kind, a hierarchy with scopes, ports, a generate-for and a
// record; one snapshot, a CYC section of three cycles, a directory and a tailer.
std::string zw_fixture(bool big_endian = false);
// A fixture where signal 5 has no type, so that changes select signals by rank.
std::string zw_sparse_fixture();
// A file of NSIGS 32-bit integer signals, one snapshot and NCYCLES cycles each changing
// CHANGES signals.
std::string zw_big_file(uint32_t nsigs, uint32_t ncycles, uint32_t changes);
