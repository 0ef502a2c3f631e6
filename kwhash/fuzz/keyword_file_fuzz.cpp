// Fuzz target: one keyword file through the input reader (declarations, %{ %} code, the
// struct declaration, keywords with their attributes, trailing code). The reader's fatal
// path leaves by an exception here instead of ending the process; the option record the
// directives write into is made afresh for every input.

#include <cstdint>
#include <cstdio>
#include <memory>

#include "fatal.h"
#include "input.h"
#include "keyword.h"
#include "options.h"

namespace {

struct stopped {
  int status;
};

[[noreturn]] void throw_stop(int status) { throw stopped{status}; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kwhash::set_exit_handler(throw_stop);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::destroy_at(&kwhash::options);
  std::construct_at(&kwhash::options);
  // fmemopen cannot open an empty buffer; an empty stream is what an empty file gives.
  static const char nothing = 0;
  FILE* in = size ? fmemopen(const_cast<uint8_t*>(data), size, "r") : fmemopen(const_cast<char*>(&nothing), 1, "r");
  if (!in) return 0;
  if (!size) std::fgetc(in);
  try {
    kwhash::Keyword_Factory<kwhash::KeywordExt> factory;
    kwhash::Input_Reader reader(in, &factory);
    reader.read();
  } catch (const stopped&) {
  }
  std::fclose(in);
  return 0;
}
