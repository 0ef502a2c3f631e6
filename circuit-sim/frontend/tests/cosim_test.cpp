// The co-simulation close notice against small listeners on the loopback address.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "cosim.h"
#include "testkit.h"

namespace {

// Owns a TCP socket bound to the loopback address and closes it when destroyed. It does not
// listen, so a test that wants to accept connections must call listen itself.
struct listener {
  int fd = -1;
  int port = 0;
  listener() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero from sa{}, so bind takes a free port, and getsockname then reads back
    // which one it was.
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
  }
  ~listener() { close(fd); }
};

// A port on which nothing listens (bound and released again).
int closed_port() {
  // The socket closes when l leaves scope, after its port number has been copied out, so a connect
  // to that port is expected to fail.
  listener l;
  return l.port;
}

// Points LocalAppData at a fresh temporary directory, so cosim_port_list_path resolves inside it.
// The member dir is built before the constructor body runs and is destroyed after the destructor
// body has unset the variable.
struct env_dir {
  testkit::TempDir dir;
  env_dir() {
    setenv("LocalAppData", dir.path().c_str(), 1);
  }
  ~env_dir() { unsetenv("LocalAppData"); }
};

TEST(CosimNotice, SendsTheCloseMessageToEveryReachableServer) {
  env_dir env;
  listener l;
  ASSERT_EQ(listen(l.fd, 1), 0);
  std::string received;
  // Accepts one connection and reads until the peer closes, so received holds every byte the
  // notice sent.
  std::thread server([&] {
    int c = accept(l.fd, nullptr, nullptr);
    if (c < 0) return;
    char buf[64];
    ssize_t n;
    while ((n = read(c, buf, sizeof buf)) > 0) received.append(buf, static_cast<size_t>(n));
    close(c);
  });
  std::string path = cosim_port_list_path();
  // The list is written relative to the temporary directory, so the directory path and its
  // separator are stripped; this needs path to lie inside env.dir.
  std::string rel = path.substr(env.dir.path().size() + 1);
  // Four lines: a refused port, the live listener, a line with no port, and port 1 after it.
  env.dir.write(rel, "127.0.0.1 " + std::to_string(closed_port()) + "\n127.0.0.1 " + std::to_string(l.port) +
                         "\n127.0.0.1\n127.0.0.1 1\n");
  testing::internal::CaptureStderr();
  cosim_close_notice();
  std::string err = testing::internal::GetCapturedStderr();
  // The join returns only once the notice has closed its connection and read() has returned 0.
  server.join();
  // The length 19 keeps the trailing NUL, which the plain const char* constructor would drop.
  EXPECT_EQ(received, std::string("CLOSE_FROM_CORVANE\0", 19));
  // The unreachable first server is reported once; the line without a port ends the list, so
  // the server after it is never tried.
  size_t first = err.find("Client Termination - Connection Failed: ");
  EXPECT_NE(first, std::string::npos) << err;
  // Searching from just past the first report finds any second termination message.
  EXPECT_EQ(err.find("Client Termination", first + 1), std::string::npos) << err;
  // A nonzero result from access means the file no longer exists.
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "the port list is removed";
}

TEST(CosimNotice, NothingHappensWithoutAPortList) {
  env_dir env;
  testing::internal::CaptureStderr();
  // Without a port list the call returns nonzero and writes nothing to stderr.
  EXPECT_NE(cosim_close_notice(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  unsetenv("LocalAppData");
  // With LocalAppData unset there is no path at all, not even a default one.
  EXPECT_EQ(cosim_port_list_path(), "");
}

}  // namespace
