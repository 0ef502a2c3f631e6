// Dynamic libraries, clocks and machine facts.
#include "platform.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <thread>

plat_lib plat_dl_open(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
void* plat_dl_sym(plat_lib lib, const char* name) { return lib ? dlsym(lib, name) : nullptr; }
int plat_dl_close(plat_lib lib) { return lib ? dlclose(lib) : 0; }
std::string plat_dl_error() {
  const char* e = dlerror();
  return e ? e : "";
}

static double ts_seconds(clockid_t id) {
  struct timespec ts;
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}
double plat_clock_monotonic() { return ts_seconds(CLOCK_MONOTONIC); }
double plat_clock_wall() { return ts_seconds(CLOCK_REALTIME); }
double plat_clock_cpu() { return ts_seconds(CLOCK_PROCESS_CPUTIME_ID); }

int plat_cpu_count() {
  unsigned n = std::thread::hardware_concurrency();
  return n ? static_cast<int>(n) : 1;
}

std::string plat_cpu_name() {
  std::ifstream f("/proc/cpuinfo");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("model name", 0) == 0) {
      auto c = line.find(':');
      if (c != std::string::npos) {
        auto s = line.find_first_not_of(" \t", c + 1);
        return s == std::string::npos ? std::string("unknown") : line.substr(s);
      }
    }
  }
  return "unknown";
}

static std::uint64_t status_kb(const char* file, const char* key) {
  std::ifstream f(file);
  std::string line;
  std::string k(key);
  while (std::getline(f, line)) {
    if (line.rfind(k, 0) == 0) return std::stoull(line.substr(k.size())) * 1024ULL;
  }
  return 0;
}
std::uint64_t plat_mem_resident() { return status_kb("/proc/self/status", "VmRSS:"); }
std::uint64_t plat_mem_peak() { return status_kb("/proc/self/status", "VmHWM:"); }
std::uint64_t plat_mem_total() { return status_kb("/proc/meminfo", "MemTotal:"); }
std::uint64_t plat_mem_available() { return status_kb("/proc/meminfo", "MemAvailable:"); }
