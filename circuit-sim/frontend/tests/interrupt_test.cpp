// An interrupt stops a running loop, clears the open blocks and the command loop goes on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "testkit.h"

namespace {

// The child runs corvane with -n and -p, reading its commands from a pipe. The parent starts an
// endless loop, sends SIGINT partway through, then sends more commands. The test checks that the
// process exits with status 0 and that both the interrupt messages and the later output appear.
TEST(Interrupt, StopsLoopAndCommandLoopContinues) {
  testkit::TempDir dir;
  std::string out_path = dir.file("out.txt");
  std::string err_path = dir.file("err.txt");
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The pipe's read end becomes the child's standard input. The child closes its copy of the
    // write end so that EOF arrives once the parent closes its own.
    dup2(in[0], 0);
    close(in[1]);
    FILE* o = freopen(out_path.c_str(), "w", stdout);
    FILE* e = freopen(err_path.c_str(), "w", stderr);
    (void)o;
    (void)e;
    std::string prog = testkit::bin_path("corvane");
    execl(prog.c_str(), prog.c_str(), "-n", "-p", static_cast<char*>(nullptr));
    // This line is reached only if execl fails. _exit skips the atexit handlers and stdio buffers
    // inherited from the test process.
    _exit(127);
  }
  close(in[0]);
  // Nothing in this loop ends it, so only the interrupt can hand control back to the command loop.
  const std::string loop = "let n = 0\nwhile 1\nlet n = n + 1\nend\n";
  ASSERT_EQ(write(in[1], loop.data(), loop.size()), static_cast<ssize_t>(loop.size()));
  // Wait until the loop has surely started, then interrupt it.
  usleep(400000);
  kill(pid, SIGINT);
  // This pause gives the child time to handle the signal before the next commands reach the pipe.
  usleep(200000);
  // The echo appears only if n kept the count the loop reached, at least 11, after the blocks were
  // cleared.
  const std::string after = "if n > 10\necho loop ran and stopped\nend\n";
  ASSERT_EQ(write(in[1], after.data(), after.size()), static_cast<ssize_t>(after.size()));
  // Closing the write end gives the child EOF so it can exit. Without it, waitpid would block
  // forever.
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string out = testkit::read_file(out_path);
  std::string err = testkit::read_file(err_path);
  EXPECT_NE(err.find("Interrupted once . . ."), std::string::npos) << err;
  EXPECT_NE(err.find("Warning: clearing control structures\n"), std::string::npos) << err;
  EXPECT_NE(out.find("loop ran and stopped\n"), std::string::npos) << out;
}

}  // namespace
