// System information and resource usage.
#include <sys/utsname.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "deckstats.h"
#include "envpaths.h"
#include "platform.h"
#include "simctl.h"
#include "streams.h"
#include "variables.h"
#include "wordlist.h"

namespace {

// Filled at most once by fill_cache and reused by later com_sysinfo calls; an empty string or a
// zero count means that item could not be read, and com_sysinfo then skips its line.
struct sys_cache {
  bool filled = false;
  std::string os;
  std::string cpu;
  unsigned physical = 0;
  unsigned logical = 0;
};
sys_cache cache;

// The "cputime" report measures from the stamp saved by the previous "cputime" request; the first
// request prints no interval and only saves the stamp.
bool have_last = false;
TimerStamp last_stamp;

// Physical processor packages from /proc/cpuinfo ("physical id" values).
unsigned count_packages() {
  FILE* fp = fopen("/proc/cpuinfo", "r");
  if (!fp) return 0;
  char line[512];
  // Each distinct id is kept wrapped as "|id|", so a search matches only a whole id and each
  // package is counted once. The id keeps the text after the colon, including its line end.
  std::string seen;
  unsigned n = 0;
  while (fgets(line, sizeof line, fp)) {
    if (strncmp(line, "physical id", 11) == 0) {
      const char* c = strchr(line, ':');
      std::string id = c ? std::string(c + 1) : std::string();
      std::string key = "|" + id + "|";
      if (seen.find(key) == std::string::npos) {
        seen += key;
        n++;
      }
    }
  }
  fclose(fp);
  return n;
}

void fill_cache() {
  if (cache.filled) return;
  // Set before the queries, so a failed query is not retried and the cache keeps whatever was
  // obtained.
  cache.filled = true;
  cache.cpu = plat_cpu_name();
  // Leading blanks are trimmed; an all-blank name becomes empty and is reported as missing.
  size_t b = cache.cpu.find_first_not_of(' ');
  cache.cpu = b == std::string::npos ? std::string() : cache.cpu.substr(b);
  if (cache.cpu.empty()) err_printf("Unable to get processor name data from the system.\n");
  struct utsname u;
  if (uname(&u) == 0) cache.os = std::string(u.sysname) + " " + u.release + ", Build " + u.version;
  cache.logical = static_cast<unsigned>(plat_cpu_count());
  cache.physical = count_packages();
}

void print_bytes(uint64_t n, bool precise) {
  // Above 1048576 bytes prints MB, up to 1024 prints bytes, otherwise kB. For example, 2048 gives
  // "2.000 kB", and exactly 1048576 gives "1024.000 kB". The precise flag changes only the MB
  // decimals (six against three) and the bytes format.
  if (n > 1048576)
    out_printf(precise ? "%8.6f MB" : "%8.3f MB", static_cast<double>(n) / 1048576.0);
  else if (n <= 1024)
    if (precise)
      out_printf("%u bytes", static_cast<unsigned>(n));
    else
      out_printf("%llu bytes", static_cast<unsigned long long>(n));
  else
    out_printf("%5.3f kB", static_cast<double>(n) / 1024.0);
}

void memory_lines() {
  out_printf("Total DRAM available = ");
  print_bytes(plat_mem_total(), false);
  out_printf(".\nDRAM currently available = ");
  print_bytes(plat_mem_available(), false);
  out_printf(".\nMaximum corvane program size = ");
  print_bytes(plat_mem_peak(), false);
  out_printf(".\nCurrent corvane program size = ");
  print_bytes(plat_mem_resident(), false);
  out_printf(".\n");
}

// One statistic as "name", SEPARATOR, its value as words and a line end.
void print_stat(const variable* v, const char* separator) {
  // The value is turned into a wordlist, printed to the current output and freed; v stays owned by
  // the caller.
  wordlist* words = cp_varwl(v);
  out_printf("%s%s", v->var_name, separator);
  wordlist_print(words, cp_cur_out);
  out_printf("\n");
  wordlist_free(words);
}

void report(const char* name) {
  bool all = !name;
  bool known = false;
  // known records whether any branch answered the request; the note at the end depends on it.
  if (all || strcmp(name, "totalcputime") == 0 || strcmp(name, "cputime") == 0) {
    known = true;
    TimerStamp now;
    timer_stamp(&now);
    if (all || strcmp(name, "totalcputime") == 0)
      out_printf("Total %s time (seconds) = %u.%03u \n", "elapsed", static_cast<unsigned>(now.whole_seconds),
                 static_cast<unsigned>(now.milliseconds));
    if (all || strcmp(name, "cputime") == 0) {
      if (have_last) {
        int s, ms;
        timer_diff(&now, &last_stamp, &s, &ms);
        out_printf("%s time since last call (seconds) = %lu.%03lu \n", "elapsed", static_cast<unsigned long>(s),
                   static_cast<unsigned long>(ms));
      }
      // The stamp is replaced on every "cputime" request, so the next interval starts here.
      last_stamp = now;
      have_last = true;
    }
  }
  if (all || strcmp(name, "space") == 0) {
    known = true;
    memory_lines();
  }
  // Circuit statistics need a current circuit. With a null name the whole chain is printed with "
  // = "; a single name uses "= ".
  if (ft_curckt) {
    if (all) {
      variable* list = deck_stats_query(ft_curckt, nullptr);
      out_printf("\n");
      for (const variable* v = list; v; v = v->var_next) print_stat(v, " = ");
      var_free_chain(list);
    } else {
      // "task" asks for the whole list and shows its head.
      variable* v = deck_stats_query(ft_curckt, strcmp(name, "task") == 0 ? nullptr : name);
      if (v) {
        known = true;
        print_stat(v, "= ");
        var_free_chain(v);
      }
    }
  }
  // The note is printed only for a named request that no branch answered, when there is no current
  // circuit or it has no ci_circuit.
  if (!known && !all && (!ft_curckt || !ft_curckt->ci_circuit)) {
    err_printf("Note: no resource usage information for '%s',\n", name);
    err_printf("\tor no active circuit available\n");
  }
}

}  // namespace

void com_sysinfo(wordlist*) {
  fill_cache();
  // The physical count ends with ", " so the logical count follows on the same line.
  if (!cache.os.empty()) out_printf("\nOS: %s\n", cache.os.c_str());
  if (!cache.cpu.empty()) out_printf("CPU: %s\n", cache.cpu.c_str());
  if (cache.physical) out_printf("Physical processors: %u, ", cache.physical);
  if (cache.logical) out_printf("Logical processors: %u\n", cache.logical);
  if (cache.os.empty() && cache.cpu.empty() && !cache.physical && !cache.logical) err_printf("No system info available!\n");
  uint64_t total = plat_mem_total();
  // A zero total is taken to mean no memory data, and the available figure is then not printed
  // either.
  if (!total) {
    err_printf("Memory info is unavailable! \n");
    return;
  }
  out_printf("Total DRAM available = ");
  print_bytes(total, true);
  out_printf(".\nDRAM currently available = ");
  print_bytes(plat_mem_available(), true);
  out_printf(".\n\n");
}

void com_rusage(wordlist* words) {
  // Only the first word is checked; any words after "all" or "everything" are ignored.
  if (words && (strcmp(words->wl_word, "everything") == 0 || strcmp(words->wl_word, "all") == 0)) {
    report(nullptr);
    return;
  }
  // With no words, "time" is requested, but only the circuit statistics can answer that name,
  // since the time branches match only "totalcputime" and "cputime".
  if (!words) {
    out_printf("\n");
    report("time");
    out_printf("\n");
    report("totalcputime");
    out_printf("\n");
    report("space");
    return;
  }
  // Each word is reported on its own, with a blank line between reports.
  for (wordlist* w = words; w; w = w->wl_next) {
    report(w->wl_word);
    if (w->wl_next) out_printf("\n");
  }
}

void mem_check() {
  // Called before every statement: the memory figures are read at most once a second.
  static double last = -10.0;
  // last starts at -10, so the first call always reads the figures.
  double now = plat_clock_monotonic();
  if (now - last < 1.0) return;
  last = now;
  uint64_t a = plat_mem_available();
  uint64_t c = plat_mem_resident();
  // Without an available figure, no limit can be formed.
  if (a == 0) return;
  // The limit is available plus resident. For example, 40 MB available and 800 MB resident warns
  // because 800 > 0.95 × 840 = 798.
  if (static_cast<double>(c) > 0.95 * static_cast<double>(a + c)) {
    err_printf("Warning - approaching max data size: current size = %8.3f MB, limit = %8.3f MB\n", c / 1048576.0,
               (a + c) / 1048576.0);
  }
}
