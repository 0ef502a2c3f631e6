// Starting the preprocessor and the compiler proper. Both are started from argument lists,
// never through a command interpreter, so no file name on the command line or in a command
// file can change what runs; their statuses are decoded so a failed or killed child always
// makes a non-zero exit.

#include "qbc.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform.h"

namespace {

std::string describe(const std::vector<std::string>& argv) {
  std::string s;
  for (const std::string& a : argv) s += (s.empty() ? "" : " ") + a;
  return s;
}

// plat_wait gives 128 + signal for a killed child; anything else is its exit code.
int wait_child(long pid, const std::vector<std::string>& argv, bool* signaled) {
  int st = pid < 0 ? 127 : plat_wait(pid);
  if (st < 0) st = 127;
  if (signaled) *signaled = st > 128;
  if (st > 128) std::fprintf(stderr, "Command signaled: %s\n", describe(argv).c_str());
  return st;
}

long start(const std::vector<std::string>& argv, int in_fd, int out_fd) {
  plat_spawn_opts o;
  o.argv = argv;
  o.stdin_fd = in_fd;
  o.stdout_fd = out_fd;
  std::string err;
  long pid = plat_spawn(o, &err);
  if (pid < 0) std::fprintf(stderr, "%s: cannot start %s: %s\n", qbc.prog.c_str(), argv[0].c_str(), err.c_str());
  return pid;
}

}  // namespace

int qbc_run_to_file(const std::vector<std::string>& argv, const std::string& out_path, bool* signaled) {
  int fd = -1;
  if (!out_path.empty()) {
    fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      std::fprintf(stderr, "%s: %s: %s\n", qbc.prog.c_str(), out_path.c_str(), std::strerror(errno));
      return 1;
    }
  }
  std::fflush(nullptr);
  long pid = start(argv, -1, fd);
  if (fd >= 0) ::close(fd);
  return wait_child(pid, argv, signaled);
}

int qbc_run_pipeline(const std::vector<std::string>& first, const std::vector<std::string>& second) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "%s: cannot make a pipe: %s\n", qbc.prog.c_str(), std::strerror(errno));
    return 1;
  }
  std::fflush(nullptr);
  long p1 = start(first, -1, fds[1]);
  ::close(fds[1]);
  long p2 = start(second, fds[0], -1);
  ::close(fds[0]);
  int s1 = wait_child(p1, first, nullptr);
  int s2 = wait_child(p2, second, nullptr);
  if (s2 != 0) return s2;
  return s1;
}
