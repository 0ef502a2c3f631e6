/*
 * Wraps POSIX calls and the platform layer so the compiler can handle paths as string views, files
 * as descriptor records that carry a sticky error flag, and the wall clock as a broken-down UTC
 * record. File I/O goes Open_Read or Create_File, then Read or Write, then Close, and callers
 * check Is_Error afterwards instead of a status from each call. Locate_Executable searches PATH,
 * and Spawn runs a program and waits for its status. The same unit holds a lookup table of host
 * math functions for foreign subprograms and a small string hash.
 */
#include "common/filesystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <ctime>

#include "common/types.h"
#include "platform.h"

namespace Filesystem {
namespace {
// Copies the view into a std::string so that c_str() supplies the NUL terminator the C calls need;
// a string_view does not guarantee one.
std::string Z(std::string_view s) { return std::string(s); }
}  // namespace

char Get_Directory_Separator() { return '/'; }

std::string Get_Current_Directory() {
  std::string buf(4096, '\0');
  // getcwd fails with ERANGE when the buffer is too small, so the buffer is doubled and the call
  // retried; any other error is thrown.
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) throw std::runtime_error("cannot get the current directory");
    buf.resize(buf.size() * 2);
  }
  buf.resize(std::strlen(buf.c_str()));
  if (buf.empty() || buf.back() != '/') buf.push_back('/');
  return buf;
}

bool Is_Absolute_Path(std::string_view path) { return !path.empty() && path[0] == '/'; }

bool Is_Regular_File(std::string_view path) { return plat_is_file(Z(path).c_str()); }
bool Is_Directory(std::string_view path) { return plat_is_dir(Z(path).c_str()); }
bool Is_Executable(std::string_view path) {
  std::string p = Z(path);
  return plat_is_file(p.c_str()) && ::access(p.c_str(), X_OK) == 0;
}
bool Delete_File(std::string_view path) { return ::unlink(Z(path).c_str()) == 0; }
bool Rename_File(std::string_view old_path, std::string_view new_path) {
  return std::rename(Z(old_path).c_str(), Z(new_path).c_str()) == 0;
}

OS_Time Get_File_Modification_Time(std::string_view path) {
  struct stat st;
  // Returns -1 when the file cannot be examined. The value has one-second resolution.
  if (::stat(Z(path).c_str(), &st) != 0) return -1;
  return static_cast<OS_Time>(st.st_mtime);
}

Utc_Time Utc_Time_Of(double t) {
  double whole = std::floor(t);
  double frac = t - whole;
  std::time_t tt = static_cast<std::time_t>(whole);
  struct tm tmv;
  gmtime_r(&tt, &tmv);
  Utc_Time r;
  r.Year = tmv.tm_year + 1900;
  r.Month = tmv.tm_mon + 1;
  r.Day = tmv.tm_mday;
  r.Sec = tmv.tm_hour * 3600 + tmv.tm_min * 60 + tmv.tm_sec;
  // Rounding can reach 1000: a fraction of 0.9996 gives lround(999.6) = 1000. The value is
  // therefore capped at 999 to keep three digits without carrying into the seconds.
  int ms = static_cast<int>(std::lround(frac * 1000.0));
  r.Ms = ms > 999 ? 999 : ms;
  // Sec can reach 86400 when the C library reports a leap second (tm_sec = 60).
  HDL_CHECK(r.Sec >= 0 && r.Sec <= 86400);
  HDL_CHECK(r.Year >= 2000 && r.Year <= 2099);
  return r;
}

Utc_Time Get_Current_Utc_Time() { return Utc_Time_Of(plat_clock_wall()); }

File_Descriptor Open_Read(std::string_view path) {
  File_Descriptor f;
  // O_CLOEXEC closes the descriptor across exec, so child programs do not inherit it.
  f.Fd = ::open(Z(path).c_str(), O_RDONLY | O_CLOEXEC);
  f.Error = f.Fd < 0;
  return f;
}

File_Descriptor Create_File(std::string_view path) {
  File_Descriptor f;
  // Truncates an existing file. The 0666 permissions are further reduced by the process umask.
  f.Fd = ::open(Z(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  f.Error = f.Fd < 0;
  return f;
}

std::int32_t File_Length(const File_Descriptor& f) {
  struct stat st;
  if (f.Fd < 0 || ::fstat(f.Fd, &st) != 0) return -1;
  HDL_CHECK(st.st_size <= 0x7fffffff);
  return static_cast<std::int32_t>(st.st_size);
}

void Read(File_Descriptor& f, void* buf, std::int64_t len) {
  HDL_CHECK(len >= 0);
  char* p = static_cast<char*>(buf);
  std::int64_t done = 0;
  // The loop is needed because read may return fewer bytes than asked. EINTR retries; 0 (end of
  // file) or an error stops with done short of len, which sets Error. Read never clears Error, so
  // one failure stays visible through later calls.
  while (done < len) {
    ssize_t n = ::read(f.Fd, p + done, static_cast<std::size_t>(len - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  if (done < len) f.Error = true;
}

void Write(File_Descriptor& f, const void* buf, std::int64_t len) {
  HDL_CHECK(len >= 0);
  const char* p = static_cast<const char*>(buf);
  std::int64_t done = 0;
  while (done < len) {
    ssize_t n = ::write(f.Fd, p + done, static_cast<std::size_t>(len - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  if (done < len) f.Error = true;
}

void Close(File_Descriptor& f) {
  if (f.Fd >= 0) ::close(f.Fd);
  // Fd is reset so that a second Close does nothing.
  f.Fd = -1;
}

int Spawn(const std::string& program, const std::vector<std::string>& args) {
  plat_spawn_opts o;
  // The program name becomes argv[0], followed by ARGS unchanged.
  o.argv.push_back(program);
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  std::string err;
  long pid = plat_spawn(o, &err);
  // A failed spawn gives -1; otherwise the result is what plat_wait reports for the child.
  if (pid < 0) return -1;
  return plat_wait(pid);
}

std::optional<std::string> Getenv(std::string_view name) { return plat_getenv(Z(name).c_str()); }

std::optional<std::string> Locate_Executable(std::string_view name) {
  std::string n = Z(name);
  // A name containing a slash is taken as a path and is not searched in PATH.
  if (n.find('/') != std::string::npos) {
    if (Is_Executable(n)) return n;
    return std::nullopt;
  }
  std::optional<std::string> path = plat_getenv("PATH");
  if (!path) return std::nullopt;
  std::size_t start = 0;
  // The <= bound lets a trailing colon yield one more, empty element: with PATH "/bin:" the loop
  // tries "/bin/NAME", then start = 5 equals the size and "./NAME" is tried.
  while (start <= path->size()) {
    std::size_t end = path->find(':', start);
    if (end == std::string::npos) end = path->size();
    std::string dir = path->substr(start, end - start);
    // An empty PATH element stands for the current directory.
    if (dir.empty()) dir.assign(1, '.');
    std::string cand = dir + "/" + n;
    if (Is_Executable(cand)) return cand;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace Filesystem

namespace Foreigns {
namespace {
using F1 = double (*)(double);
using F2 = double (*)(double, double);
// Maps a C name to the function's address. The static_cast in each table entry picks the double
// overload of the name before its address is taken.
struct Foreign_Entry {
  const char* name;
  void* addr;
};
// Host mathematical functions, by their C names.
const Foreign_Entry Foreign_Table[] = {
    {"ceil", reinterpret_cast<void*>(static_cast<F1>(::ceil))},
    {"floor", reinterpret_cast<void*>(static_cast<F1>(::floor))},
    {"round", reinterpret_cast<void*>(static_cast<F1>(::round))},
    {"trunc", reinterpret_cast<void*>(static_cast<F1>(::trunc))},
    {"fmod", reinterpret_cast<void*>(static_cast<F2>(::fmod))},
    {"fmin", reinterpret_cast<void*>(static_cast<F2>(::fmin))},
    {"fmax", reinterpret_cast<void*>(static_cast<F2>(::fmax))},
    {"log", reinterpret_cast<void*>(static_cast<F1>(::log))},
    {"log2", reinterpret_cast<void*>(static_cast<F1>(::log2))},
    {"log10", reinterpret_cast<void*>(static_cast<F1>(::log10))},
    {"exp", reinterpret_cast<void*>(static_cast<F1>(::exp))},
    {"sqrt", reinterpret_cast<void*>(static_cast<F1>(::sqrt))},
    {"cbrt", reinterpret_cast<void*>(static_cast<F1>(::cbrt))},
    {"pow", reinterpret_cast<void*>(static_cast<F2>(::pow))},
    {"sin", reinterpret_cast<void*>(static_cast<F1>(::sin))},
    {"cos", reinterpret_cast<void*>(static_cast<F1>(::cos))},
    {"tan", reinterpret_cast<void*>(static_cast<F1>(::tan))},
    {"asin", reinterpret_cast<void*>(static_cast<F1>(::asin))},
    {"acos", reinterpret_cast<void*>(static_cast<F1>(::acos))},
    {"atan", reinterpret_cast<void*>(static_cast<F1>(::atan))},
    {"atan2", reinterpret_cast<void*>(static_cast<F2>(::atan2))},
    {"sinh", reinterpret_cast<void*>(static_cast<F1>(::sinh))},
    {"cosh", reinterpret_cast<void*>(static_cast<F1>(::cosh))},
    {"tanh", reinterpret_cast<void*>(static_cast<F1>(::tanh))},
    {"asinh", reinterpret_cast<void*>(static_cast<F1>(::asinh))},
    {"acosh", reinterpret_cast<void*>(static_cast<F1>(::acosh))},
    {"atanh", reinterpret_cast<void*>(static_cast<F1>(::atanh))},
};
}  // namespace

// Linear search with an exact, case-sensitive match.
Foreign_Address Find_Foreign(std::string_view name) {
  for (const Foreign_Entry& e : Foreign_Table)
    if (name == e.name) return e.addr;
  return nullptr;
}
}  // namespace Foreigns

// For "ab": 0*5 + 97 = 97, then 97*5 + 98 = 583.
std::uint32_t String_Hash(std::string_view s) {
  std::uint32_t h = 0;
  for (unsigned char c : s) h = h * 5 + c;
  return h;
}
