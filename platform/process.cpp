// Starting and waiting for processes, captured runs and pipes. Nothing here goes through a
// shell except plat_system, whose callers run a user's own command line.
#include "platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

std::vector<char*> argv_ptrs(const std::vector<std::string>& argv) {
  std::vector<char*> v;
  v.reserve(argv.size() + 1);
  for (const auto& a : argv) v.push_back(const_cast<char*>(a.c_str()));
  v.push_back(nullptr);
  return v;
}

int decode_status(int st) {
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
  return -1;
}

}  // namespace

long plat_spawn(const plat_spawn_opts& o, std::string* err) {
  if (o.argv.empty()) {
    if (err) *err = "empty command";
    return -1;
  }
  // posix_spawn cannot change directory portably on this libc's version, so fork/exec with
  // an error pipe that reports a failed exec back to the parent.
  int ep[2];
  if (pipe2(ep, O_CLOEXEC) != 0) {
    if (err) *err = std::strerror(errno);
    return -1;
  }
  auto args = argv_ptrs(o.argv);
  pid_t pid = fork();
  if (pid < 0) {
    if (err) *err = std::strerror(errno);
    close(ep[0]);
    close(ep[1]);
    return -1;
  }
  if (pid == 0) {
    close(ep[0]);
    if (o.new_session) setsid();
    if (o.stdin_fd >= 0) dup2(o.stdin_fd, 0);
    if (o.stdout_fd >= 0) dup2(o.stdout_fd, 1);
    if (o.stderr_fd >= 0) dup2(o.stderr_fd, 2);
    if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) {
      int e = errno;
      (void)!write(ep[1], &e, sizeof e);
      _exit(127);
    }
    execvp(args[0], args.data());
    int e = errno;
    (void)!write(ep[1], &e, sizeof e);
    _exit(127);
  }
  close(ep[1]);
  int child_errno = 0;
  ssize_t n;
  do {
    n = read(ep[0], &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  close(ep[0]);
  if (n == static_cast<ssize_t>(sizeof child_errno)) {
    int st;
    waitpid(pid, &st, 0);
    if (err) *err = std::strerror(child_errno);
    return -1;
  }
  return static_cast<long>(pid);
}

int plat_wait(long pid) {
  int st;
  pid_t r;
  do {
    r = waitpid(static_cast<pid_t>(pid), &st, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return -1;
  return decode_status(st);
}

plat_run_result plat_run(const std::vector<std::string>& argv, const std::string& cwd,
                         std::string_view input) {
  plat_run_result res;
  int in[2], out[2], errp[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(errp, O_CLOEXEC)) return res;
  plat_spawn_opts o;
  o.argv = argv;
  o.cwd = cwd;
  o.stdin_fd = in[0];
  o.stdout_fd = out[1];
  o.stderr_fd = errp[1];
  std::string e;
  long pid = plat_spawn(o, &e);
  close(in[0]);
  close(out[1]);
  close(errp[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    close(errp[0]);
    res.err = e;
    return res;
  }
  // Feed input and drain both outputs together so that neither side can block the other.
  size_t written = 0;
  int wfd = in[1];
  if (input.empty()) {
    close(wfd);
    wfd = -1;
  } else {
    fcntl(wfd, F_SETFL, O_NONBLOCK);
  }
  bool out_open = true, err_open = true;
  char buf[65536];
  void (*old)(int) = signal(SIGPIPE, SIG_IGN);
  while (out_open || err_open || wfd >= 0) {
    struct pollfd p[3];
    int np = 0;
    int io = -1, ie = -1, iw = -1;
    if (out_open) { io = np; p[np++] = {out[0], POLLIN, 0}; }
    if (err_open) { ie = np; p[np++] = {errp[0], POLLIN, 0}; }
    if (wfd >= 0) { iw = np; p[np++] = {wfd, POLLOUT, 0}; }
    if (poll(p, np, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (io >= 0 && p[io].revents) {
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n > 0) res.out.append(buf, n); else if (n == 0 || errno != EINTR) out_open = false;
    }
    if (ie >= 0 && p[ie].revents) {
      ssize_t n = read(errp[0], buf, sizeof buf);
      if (n > 0) res.err.append(buf, n); else if (n == 0 || errno != EINTR) err_open = false;
    }
    if (iw >= 0 && p[iw].revents) {
      ssize_t n = write(wfd, input.data() + written, input.size() - written);
      if (n > 0) written += n;
      if (n < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
      if (written >= input.size()) { close(wfd); wfd = -1; }
    }
  }
  signal(SIGPIPE, old);
  if (wfd >= 0) close(wfd);
  close(out[0]);
  close(errp[0]);
  res.status = plat_wait(pid);
  return res;
}

int plat_system(const char* command_line) {
  if (!command_line) return -1;
  int st = std::system(command_line);
  if (st == -1) return -1;
  return decode_status(st);
}

bool plat_pipe_open(const std::vector<std::string>& argv, const char* mode, plat_pipe* p) {
  bool reading = mode && mode[0] == 'r';
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  plat_spawn_opts o;
  o.argv = argv;
  if (reading) o.stdout_fd = fds[1]; else o.stdin_fd = fds[0];
  long pid = plat_spawn(o, nullptr);
  close(reading ? fds[1] : fds[0]);
  int mine = reading ? fds[0] : fds[1];
  if (pid < 0) {
    close(mine);
    return false;
  }
  p->stream = fdopen(mine, reading ? "r" : "w");
  p->pid = pid;
  if (!p->stream) {
    close(mine);
    plat_wait(pid);
    return false;
  }
  return true;
}

int plat_pipe_close(plat_pipe* p) {
  if (p->stream) std::fclose(p->stream);
  p->stream = nullptr;
  int st = p->pid >= 0 ? plat_wait(p->pid) : -1;
  p->pid = -1;
  return st;
}
