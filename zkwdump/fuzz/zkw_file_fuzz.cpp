// Fuzz target: one waveform file through zkwdump, once in normal mode (types, hierarchy with
// full names, every time and value) and once in list mode (sections, strings, types). The
// file lives in memory (a memfd named by its /proc path); compressed files are left out, as
// they only change where the same bytes come from and would start a decompressor per input.
// libzkw's stops leave by an exception here instead of ending the process, and what the
// program prints goes to /dev/null.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "zkw.h"
#include "zkwdump.h"

namespace {

struct stopped {
  int status;
};

[[noreturn]] void throw_stop(int status) { throw stopped{status}; }

int file_fd = -1;
int null_fd = -1;
std::string file_path;

void run(std::initializer_list<const char*> args) {
  std::string storage[8];
  char* argv[8];
  int argc = 0;
  for (const char* a : args) {
    storage[argc] = a;
    argv[argc] = storage[argc].data();
    ++argc;
  }
  try {
    zkwdump_main(argc, argv);
  } catch (const stopped&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zkw_set_exit_handler(throw_stop);
  file_fd = memfd_create("zkw-fuzz", MFD_CLOEXEC);
  null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (file_fd < 0 || null_fd < 0) {
    perror("zkw_file_fuzz");
    return 1;
  }
  file_path = "/proc/self/fd/" + std::to_string(file_fd);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 2 && ((data[0] == 0x1f && data[1] == 0x8b) || (data[0] == 'B' && data[1] == 'Z'))) return 0;
  if (ftruncate(file_fd, 0) != 0 || pwrite(file_fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  std::fflush(stdout);
  const int saved = dup(1);
  dup2(null_fd, 1);
  run({"zkwdump", "-t", "-H", "-s", file_path.c_str()});
  run({"zkwdump", "-l", "-S", "-t", "-v", file_path.c_str()});
  std::fflush(stdout);
  std::clearerr(stdout);
  dup2(saved, 1);
  close(saved);
  return 0;
}
