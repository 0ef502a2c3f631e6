// TCP client sockets over IPv4 with a bounded connect.
#include "plat_sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

struct fd_guard {
  int fd;
  ~fd_guard() {
    if (fd >= 0) close(fd);
  }
};

void set_error(std::string* error, int code) {
  if (error) *error = std::strerror(code);
}

}  // namespace

plat_tcp_status plat_tcp_send(const char* address, int port, const void* data, size_t n, int timeout_ms,
                              std::string* error) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  if (port < 1 || port > 65535 || !address || inet_pton(AF_INET, address, &sa.sin_addr) != 1) {
    if (error) *error = "invalid address";
    return PLAT_TCP_BAD_ADDRESS;
  }
  sa.sin_port = htons(static_cast<uint16_t>(port));
  fd_guard s{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
  if (s.fd < 0) {
    set_error(error, errno);
    return PLAT_TCP_SOCKET_FAILED;
  }
  if (connect(s.fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    if (errno != EINPROGRESS) {
      set_error(error, errno);
      return PLAT_TCP_CONNECT_FAILED;
    }
    pollfd p{s.fd, POLLOUT, 0};
    int r;
    do r = poll(&p, 1, timeout_ms < 0 ? 0 : timeout_ms);
    while (r < 0 && errno == EINTR);
    if (r == 0) {
      set_error(error, ETIMEDOUT);
      return PLAT_TCP_CONNECT_FAILED;
    }
    int so = 0;
    socklen_t len = sizeof so;
    if (r < 0 || getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &so, &len) != 0 || so != 0) {
      set_error(error, r < 0 ? errno : (so ? so : errno));
      return PLAT_TCP_CONNECT_FAILED;
    }
  }
  // Back to blocking for the send: the message is small and the peer has accepted.
  int flags = fcntl(s.fd, F_GETFL);
  if (flags >= 0) fcntl(s.fd, F_SETFL, flags & ~O_NONBLOCK);
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = send(s.fd, p, n, MSG_NOSIGNAL);
    if (w < 0) {
      if (errno == EINTR) continue;
      set_error(error, errno);
      return PLAT_TCP_SEND_FAILED;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return PLAT_TCP_OK;
}
