// Own executable path, environment variables and the home folder.
#include "platform.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <climits>

std::string plat_self_exe_path() {
  std::string buf(PATH_MAX, '\0');
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  // readlink does not NUL-terminate and truncates silently. A result that fills the whole buffer
  // may be cut short, so it is treated as unknown.
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return {};
  buf.resize(static_cast<size_t>(n));
  return buf;
}

std::string plat_exe_name(std::string_view stem) { return std::string(stem); }

std::string plat_windowless_exe_name(std::string_view stem) { return plat_exe_name(stem); }

std::optional<std::string> plat_getenv(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

int plat_setenv(const char* name, const char* value) {
  // A null value removes the variable instead of setting it.
  if (!value) return unsetenv(name);
  return setenv(name, value, 1);
}

std::string plat_home_dir() {
  // Empty values are skipped. USERPROFILE wins over HOME, and the password database is the last
  // resort.
  if (const char* p = std::getenv("USERPROFILE"); p && *p) return p;
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  if (struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

long plat_getpid() { return static_cast<long>(getpid()); }

void plat_message_box(const char* title, const char* text) {
  std::fprintf(stderr, "%s: %s\n", title ? title : "", text ? text : "");
  std::fflush(stderr);
}
