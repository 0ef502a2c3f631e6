// The co-simulation close notice over TCP.
#include "cosim.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plat_sockets.h"
#include "streams.h"

namespace {

constexpr char kCloseMessage[] = "CLOSE_FROM_CORVANE";  // sent with its terminating zero: 19 bytes
constexpr int kAttempts = 10;
constexpr int kConnectTimeoutMs = 50;  // an absent server must not hold up the end of a run
constexpr int kMaxServers = 256;

}  // namespace

std::string cosim_port_list_path() {
  const char* dir = getenv("LocalAppData");
  if (!dir || !*dir) return {};
  char file[64];
  snprintf(file, sizeof file, "/Temp/DRAVIK_COMMON_IP_%d.txt", (int)getpid());
  return std::string(dir) + file;
}

int cosim_close_notice() {
  std::string path = cosim_port_list_path();
  if (path.empty()) return -1;
  FILE* fp = fopen(path.c_str(), "r");
  if (!fp) return -1;
  char line[256];
  int servers = 0;
  // One server per line: a dotted address and a port. Reading stops at the first line that
  // does not hold both, and after a bounded number of servers.
  while (servers < kMaxServers && fgets(line, sizeof line, fp)) {
    char address[64];
    int port = 0;
    if (sscanf(line, "%63s %d", address, &port) != 2) break;
    servers++;
    std::string error;
    plat_tcp_status st = PLAT_TCP_CONNECT_FAILED;
    for (int i = 0; i < kAttempts; i++) {
      st = plat_tcp_send(address, port, kCloseMessage, sizeof kCloseMessage, kConnectTimeoutMs, &error);
      if (st == PLAT_TCP_OK || st == PLAT_TCP_BAD_ADDRESS || st == PLAT_TCP_SEND_FAILED) break;
      usleep(0);
    }
    if (st == PLAT_TCP_SOCKET_FAILED)
      err_printf("\nClient Termination - Socket Failed: %s\n", error.c_str());
    else if (st != PLAT_TCP_OK)
      err_printf("\nClient Termination - Connection Failed: %s\n", error.c_str());
  }
  fclose(fp);
  return unlink(path.c_str());
}
