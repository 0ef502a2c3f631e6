// The zkwdump program: prints the types, hierarchy, sections, times and signal values of
// zkw waveform files.

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "zkwdump.h"
#include "zkw.h"

namespace {

struct options {
  bool types = false, hier = false, full_names = false, time = false, values = false;
  bool strings = false, list = false;
  int verbose = 0;
  std::vector<uint32_t> signals;
};

void usage(const char* prog) {
  std::printf("usage: %s [OPTIONS] FILEs...\n", prog);
  std::printf("Options are:\n -t  display types\n -h  display hierarchy\n -H  display hierarchy with full pathnames\n"
              " -T  display time\n -s  display signals (and time)\n -S  display strings\n"
              " -f  <lst> list of signals to display (default: all, example: -f 1,3,5-7,21-33)\n"
              " -l  display list of sections\n -v  verbose\n");
}

// Parses one decimal number covering [b, e); false when it is not one.
bool parse_number(const char* b, const char* e, uint32_t* out) {
  if (b == e) return false;
  uint64_t v = 0;
  for (const char* p = b; p < e; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + static_cast<uint64_t>(*p - '0');
    if (v > UINT32_MAX) return false;
  }
  *out = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

int zkwdump_parse_signal_list(const char* text, std::vector<uint32_t>& out) {
  const char* item = text;
  for (;;) {
    const char* end = std::strchr(item, ',');
    if (!end) end = item + std::strlen(item);
    const char* dash = static_cast<const char*>(std::memchr(item, '-', static_cast<size_t>(end - item)));
    uint32_t lo, hi;
    bool ok;
    if (dash) ok = parse_number(item, dash, &lo) && parse_number(dash + 1, end, &hi);
    else ok = parse_number(item, end, &lo) && (hi = lo, true);
    if (!ok) {
      std::fprintf(stderr, "incorrect signal range specification\"%s\" found in command line, aborting\n", item);
      return -1;
    }
    if (hi < lo) std::swap(lo, hi);
    // A list too long to hold is a memory failure, reported as the reader reports one.
    const uint64_t want = static_cast<uint64_t>(hi) - lo + 1 + out.size();
    bool held = want <= (uint64_t{1} << 28);
    if (held) {
      try {
        if (want > out.capacity()) out.reserve(std::max(static_cast<size_t>(want), 2 * out.capacity()));
      } catch (const std::bad_alloc&) {
        held = false;
      }
    }
    if (!held) zkw_out_of_memory(static_cast<size_t>(want), sizeof(uint32_t));
    for (uint64_t v = lo; v <= hi; ++v) out.push_back(static_cast<uint32_t>(v));
    if (*end == 0) return 0;
    item = end + 1;
  }
}

namespace {

void print_time(int64_t t) {
  char line[48] = "Time is ";
  char* e = std::to_chars(line + 8, line + sizeof line - 4, t).ptr;
  std::memcpy(e, " fs\n", 4);
  fwrite_unlocked(line, 1, static_cast<size_t>(e + 4 - line), stdout);
}

// A reader that is closed and released however its scope is left (a stop of libzkw may
// leave by an exception when a handler is installed).
struct open_reader {
  zkw_reader r{};
  open_reader() = default;
  open_reader(const open_reader&) = delete;
  open_reader& operator=(const open_reader&) = delete;
  ~open_reader() {
    zkw_close_input(&r);
    zkw_release(&r);
  }
};

// Normal mode for one file; the exit status when the run must end, else -1.
int dump_file(const options& o, const char* path) {
  open_reader reader;
  zkw_reader& r = reader.r;
  if (zkw_open_input(&r, path) != 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "cannot open zkw file %s\n", path);
    return 1;
  }
  r.verbose = o.verbose;
  if (zkw_read_base(&r) != 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "cannot read zkw file\n");
    return 2;
  }
  if (o.types) zkw_print_types(&r);
  if (o.hier) {
    r.full_names = o.full_names;
    zkw_print_hie(&r, r.hie);
  }
  int state = 0;
  bool selected = false;
  int status = -1;
  for (;;) {
    const int rc = zkw_step(&r, &state);
    if (rc == -2) break;
    if (rc < 0) {
      // A damaged dump part ends the run with a failure status.
      std::fflush(stdout);
      std::fprintf(stderr, "cannot read zkw file\n");
      status = 2;
      break;
    }
    if (o.time) print_time(r.time);
    if (o.values) {
      if (!selected) {
        zkw_select_signals(&r, o.signals.data(), o.signals.size());
        selected = true;
      }
      zkw_print_values(&r);
    }
    // Output that cannot be written (a full disk) ends the run; main reports it.
    if (std::ferror(stdout)) break;
  }
  return status;
}

// List mode for one file; 0 when the file was listed completely, 1 after an error in it.
int list_file(const options& o, const char* path, bool* cannot_open) {
  open_reader reader;
  zkw_reader& r = reader.r;
  if (zkw_open_input(&r, path) != 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "cannot open zkw file %s\n", path);
    *cannot_open = true;
    return 1;
  }
  r.verbose = o.verbose;
  int status = 0;
  for (;;) {
    const int idx = zkw_read_section(&r);
    if (idx == -2) {
      std::printf("eof of file\n");
      break;
    }
    if (idx < 0) {
      std::printf("Error in file\n");
      status = 1;
      break;
    }
    if (idx == 0) {
      std::printf("Unknown section\n");
      status = 1;
      break;
    }
    const zkw_section& s = zkw_section_table[idx];
    std::printf("Section %s\n", s.tag);
    if (s.loader(&r) != 0) {
      status = 1;
      break;
    }
    if (o.strings && idx == 1) {
      std::printf("String table:\n");
      for (uint32_t i = 1; i < r.str_count; ++i) std::printf(" %s\n", r.strings[i]);
    } else if (o.types && idx == 3) {
      zkw_print_types(&r);
    }
  }
  return status;
}

}  // namespace

int zkwdump_main(int argc, char** argv) {
  const char* prog = argc > 0 ? argv[0] : "zkwdump";
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    usage(prog);
    return 0;
  }
  static char out_buffer[1 << 16];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  options o;
  opterr = 1;
  optind = 0;  // a complete restart of the option scan, also for a second call in one process
  int c;
  while ((c = getopt(argc, argv, "thHTsSlvf:")) != -1) {
    switch (c) {
      case 't': o.types = true; break;
      case 'h': o.hier = true; break;
      case 'H': o.hier = o.full_names = true; break;
      case 'T': o.time = true; break;
      case 's': o.values = o.time = true; break;
      case 'S': o.strings = true; break;
      case 'l': o.list = true; break;
      case 'v': ++o.verbose; break;
      case 'f':
        if (zkwdump_parse_signal_list(optarg, o.signals) != 0) {
          std::fflush(stdout);
          return 1;
        }
        break;
      default:
        usage(prog);
        std::fflush(stdout);
        return 2;
    }
  }
  if (optind >= argc) {
    usage(prog);
    std::fflush(stdout);
    return 1;
  }
  int status = 0;
  for (int i = optind; i < argc; ++i) {
    if (o.list) {
      bool cannot_open = false;
      if (list_file(o, argv[i], &cannot_open) != 0) status = 1;
      if (cannot_open) break;
      continue;
    }
    const int rc = dump_file(o, argv[i]);
    if (rc >= 0) {
      status = rc;
      break;
    }
    if (std::ferror(stdout)) break;
  }
  // Output that did not reach its file is a failure, whatever else went right.
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    // The reason is known when this last flush failed; an earlier failure may have lost it.
    if (errno) std::fprintf(stderr, "%s: cannot write the output: %s\n", prog, std::strerror(errno));
    else std::fprintf(stderr, "%s: cannot write the output\n", prog);
    if (status == 0) status = 1;
  }
  return status;
}
