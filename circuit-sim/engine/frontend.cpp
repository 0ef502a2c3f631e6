// The stand-in front end used until a front end hands over its record.

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "alloc.h"
#include "frontend.h"
#include "hash.h"

IFfrontEnd* SPfrontEnd = nullptr;

namespace {

// The table is created on the first call and never freed, so every name interned in it lives for
// the whole program.
cvhash_table* names() {
  static cvhash_table* table = cvhash_init(256);
  return table;
}

int makeUid(CKTcircuit*, IFuid* out, IFuid owner, IFuid name, int kind, CKTnodeEntry** node) {
  if (kind < 1 || kind > 32 || (kind & (kind - 1))) return E_BADPARM;
  char* text = owner ? tprintf("%s#%s", owner, name) : copy_string(name);
  char* kept = static_cast<char*>(cvhash_find(names(), text));
  if (!kept) {
    kept = text;
    cvhash_insert(names(), text, text);
  } else {
    tfree(text);
  }
  if (node) *node = nullptr;
  *out = kept;
  return OK;
}

// Only the kind is checked; names stay in the table.
int releaseUid(CKTcircuit*, IFuid, int kind) {
  return (kind < 1 || kind > 32 || (kind & (kind - 1))) ? E_BADPARM : OK;
}

int noPause() { return 0; }

// The clock starts at the first call, so times are measured from then.
double seconds() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The format is printed as it stands; the names in ARGS are not substituted.
int report(int severity, const char* format, IFuid* args) {
  (void)args;
  return fprintf(stderr, "%s\n", format ? format : "") < 0 ? 1 : 0;
}

int reportf(int severity, const char* format, ...) {
  static const char* const labels[] = {"Warning", "Fatal error", "Panic", "Note"};
  // One label is printed per set bit, in bit order, so severity 3 prints "Warning: Fatal error: "
  // before the text.
  for (int bit = 0; bit < 4; bit++)
    if (severity & (1 << bit)) fprintf(stderr, "%s: ", labels[bit]);
  va_list ap;
  va_start(ap, format);
  vfprintf(stderr, format, ap);
  va_end(ap);
  fputc('\n', stderr);
  return 0;
}

int pOpen(CKTcircuit*, JOB*, IFuid, IFuid, int, int, IFuid*, int, void** plot) {
  if (plot) *plot = nullptr;
  return OK;
}
int pData(void*, IFvalue*, IFvalue*) { return OK; }
int wRef(void*, IFvalue*, void**) { return OK; }
int wData(void*, int, IFvalue*, void*) { return OK; }
int pClose(void*) { return OK; }
int beginDomain(void*, IFuid, int, IFvalue*) { return OK; }
int endDomain(void*) { return OK; }
int attribute(void*, IFuid, int, IFvalue*) { return OK; }

// The entries follow the field order of IFfrontEnd. pOpen fills both OUTpOpen and OUTwBeginPlot,
// and pClose fills both OUTwEnd and OUTpClose.
IFfrontEnd standIn = {makeUid, releaseUid, noPause, seconds, report, reportf, pOpen, pData,
                      pOpen,   wRef,       wData,   pClose,  pClose, beginDomain, endDomain, attribute};

}  // namespace

IFfrontEnd* ENGfrontEnd() { return SPfrontEnd ? SPfrontEnd : &standIn; }
double ENGseconds() { return ENGfrontEnd()->IFelapsedSeconds(); }
