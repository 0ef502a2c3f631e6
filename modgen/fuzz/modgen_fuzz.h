#pragma once
// What modgen's fuzz targets share: a scratch folder for the files modgen reads and writes
// (MODGEN_IDIR and MODGEN_ODIR point there), modgen's exit routed into an exception, and
// standard output sent to /dev/null while an input runs.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "modgen.h"
#include "platform.h"

namespace modgen_fuzz {

struct stopped {
  int status;
};

[[noreturn]] inline void throw_stop(int status) { throw stopped{status}; }

inline std::string& scratch() {
  static std::string dir;
  return dir;
}

inline void remove_scratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratch(), ec);
}

// Makes the scratch folder and routes modgen's exit; 0 on success.
inline int init() {
  mg_set_exit_handler(throw_stop);
  std::string tmpl = plat_join(plat_temp_dir(), "modgen-fuzz-XXXXXX");
  if (!mkdtemp(tmpl.data())) {
    perror("modgen fuzz");
    return 1;
  }
  scratch() = tmpl;
  std::atexit(remove_scratch);
  plat_setenv("MODGEN_IDIR", tmpl.c_str());
  plat_setenv("MODGEN_ODIR", tmpl.c_str());
  return 0;
}

// Writes the input as NAME in the scratch folder.
inline bool put(const char* name, const uint8_t* data, size_t size) {
  return plat_write_file(plat_join(scratch(), name).c_str(),
                         std::string_view(reinterpret_cast<const char*>(data), size));
}

// Runs BODY with standard output on /dev/null; modgen's stops end only BODY.
template <class Body>
void run_quietly(Body body) {
  static const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::fflush(stdout);
  const int saved = dup(1);
  dup2(null_fd, 1);
  try {
    body();
  } catch (const stopped&) {
  }
  std::fflush(stdout);
  std::clearerr(stdout);
  dup2(saved, 1);
  close(saved);
}

}  // namespace modgen_fuzz
