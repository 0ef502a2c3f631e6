// File attributes, paths, directory listing, whole-file I/O and exclusive temporary files.
#include "platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

plat_file_kind plat_file_kind_of(const char* path) {
  struct stat st;
  // stat follows links, so a dangling link reports PLAT_NONE.
  if (!path || stat(path, &st) != 0) return PLAT_NONE;
  if (S_ISDIR(st.st_mode)) return PLAT_DIR;
  if (S_ISREG(st.st_mode)) return PLAT_FILE;
  return PLAT_OTHER;
}

bool plat_exists(const char* path) { return plat_file_kind_of(path) != PLAT_NONE; }

double plat_mtime(const char* path) {
  struct stat st;
  if (!path || stat(path, &st) != 0) return -1.0;
  // Adds the nanosecond part as a fraction of a second.
  return static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec * 1e-9;
}

std::optional<std::string> plat_full_path(const char* path) {
  if (!path) return std::nullopt;
  // With a null buffer, realpath mallocs the result, which is freed after copying.
  char* r = realpath(path, nullptr);
  if (!r) return std::nullopt;
  std::string s(r);
  std::free(r);
  return s;
}

std::string plat_dirname(std::string_view path) {
  auto pos = path.find_last_of('/');
  if (pos == std::string_view::npos) return ".";
  // "/a" gives "/" and "dir/x.c" gives "dir". A trailing slash is cut off only once: "a/b/" gives
  // "a/b".
  if (pos == 0) return "/";
  return std::string(path.substr(0, pos));
}

std::string plat_basename(std::string_view path) {
  auto pos = path.find_last_of('/');
  if (pos == std::string_view::npos) return std::string(path);
  // A path ending in '/' has an empty basename.
  return std::string(path.substr(pos + 1));
}

std::string plat_join(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string r(a);
  if (r.back() != '/') r += '/';
  while (!b.empty() && b.front() == '/') b.remove_prefix(1);
  r += b;
  return r;
}

bool plat_is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

bool plat_list_dir(const char* dir, std::vector<plat_dir_entry>& out) {
  DIR* d = opendir(dir);
  if (!d) return false;
  while (struct dirent* e = readdir(d)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    bool is_dir;
    if (e->d_type == DT_DIR) {
      is_dir = true;
    } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      is_dir = plat_is_dir(plat_join(dir, e->d_name).c_str());
    } else {
      is_dir = false;
    }
    out.push_back({e->d_name, is_dir});
  }
  closedir(d);
  return true;
}

bool plat_mkdirs(const char* path) {
  std::string p(path);
  if (p.empty()) return false;
  // Creates each prefix ending before a '/' and then the whole path: "a/b" makes "a", then "a/b".
  // Starting at 1 skips the empty prefix of an absolute path.
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '/') {
      std::string head = p.substr(0, i);
      if (mkdir(head.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
  }
  // EEXIST also passes when a plain file is in the way, so the final check is needed.
  return plat_is_dir(path);
}

std::optional<std::string> plat_read_file(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return std::nullopt;
  std::string data;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  // fread returns 0 both at end of file and on error; ferror tells the two apart.
  bool bad = std::ferror(f);
  std::fclose(f);
  if (bad) return std::nullopt;
  return data;
}

bool plat_write_file(const char* path, std::string_view data) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose flushes buffered data, so a write error may only show up here.
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

std::string plat_temp_dir() {
  if (const char* t = std::getenv("TMPDIR"); t && *t) return t;
  return "/tmp";
}

FILE* plat_temp_file(const char* dir, const char* prefix, const char* suffix, std::string* path) {
  static const char alnum[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string base = (dir && *dir) ? std::string(dir) : plat_temp_dir();
  std::random_device rd;
  // The seed mixes two random_device draws with the pid.
  std::mt19937_64 gen((static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^ static_cast<std::uint64_t>(getpid()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix ? prefix : "";
    for (int i = 0; i < 10; ++i) name += alnum[gen() % (sizeof alnum - 1)];
    if (suffix) name += suffix;
    std::string full = plat_join(base, name);
    // O_EXCL makes open fail instead of reusing an existing name. EEXIST retries with a new name,
    // up to 100 times, while any other error fails at once.
    int fd = open(full.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    FILE* f = fdopen(fd, "w+b");
    // If fdopen fails, the descriptor is closed and the new empty file removed.
    if (!f) {
      close(fd);
      unlink(full.c_str());
      return nullptr;
    }
    if (path) *path = full;
    return f;
  }
  return nullptr;
}
