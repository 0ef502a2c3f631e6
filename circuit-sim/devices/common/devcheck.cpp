// Model-check reports.
#include "devcheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "alloc.h"
#include "enghooks.h"

namespace {

// A null result from tvprintf becomes an empty string.
std::string formatted(const char* format, va_list ap) {
  char* text = tvprintf(format, ap);
  std::string s = text ? text : "";
  tfree(text);
  return s;
}

// Opens NAME for writing as a fresh regular file: no symbolic link is followed and no
// device, pipe or directory is written to. Null with errno set otherwise.
FILE* openLog(const char* name) {
  // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps it from waiting on a
  // pipe. There is no O_TRUNC, so nothing is cut before fstat confirms a regular file.
  int fd = open(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return nullptr;
  }
  if (ftruncate(fd, 0) != 0) {
    // errno is saved because close could overwrite it before the caller reads it.
    int e = errno;
    close(fd);
    errno = e;
    return nullptr;
  }
  int flags = fcntl(fd, F_GETFL);
  // Blocking writes are restored once the file is known to be regular.
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* f = fdopen(fd, "w");
  if (!f) close(fd);
  return f;
}

}  // namespace

bool DEVcheckDisabled() { return ENGvarSet("cv_nomodcheck"); }

// Discards any earlier lines, leaving the heading alone, and clears the fatal mark.
void DEVcheckStart(DEVcheckReport* report, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  report->lines.assign(1, formatted(format, ap));
  va_end(ap);
  report->fatal = false;
}

void DEVcheckAdd(DEVcheckReport* report, bool fatal, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  report->lines.push_back(formatted(format, ap));
  va_end(ap);
  // The fatal mark only turns on, so one fatal finding makes the whole report fatal.
  if (fatal) report->fatal = true;
}

int DEVcheckFinish(const DEVcheckReport& report, const char* logName) {
  // More than one line means at least one finding besides the heading.
  if (report.lines.size() > 1) {
    FILE* log = openLog(logName);
    if (!log) ENGprintf(stderr, "Warning: cannot write the model check log %s: %s\n", logName, strerror(errno));
    for (const std::string& line : report.lines) {
      if (log) fprintf(log, "%s", line.c_str());
      ENGprintf(stderr, "%s", line.c_str());
    }
    if (log) fclose(log);
  }
  return report.fatal ? 1 : 0;
}
