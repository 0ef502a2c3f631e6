#pragma once
// TCP client sockets over IPv4: one short connection that sends a block of bytes and closes.

#include <cstddef>
#include <string>

enum plat_tcp_status {
  PLAT_TCP_OK = 0,
  PLAT_TCP_BAD_ADDRESS = 1,  // not a dotted IPv4 address or a port outside 1..65535
  PLAT_TCP_SOCKET_FAILED = 2,
  PLAT_TCP_CONNECT_FAILED = 3,
  PLAT_TCP_SEND_FAILED = 4,
};

// Connects to ADDRESS:PORT (dotted IPv4), waiting at most TIMEOUT_MS for the connection, sends
// the N bytes of DATA and closes. On failure *ERROR (when given) holds the system's reason.
plat_tcp_status plat_tcp_send(const char* address, int port, const void* data, size_t n, int timeout_ms,
                              std::string* error);
