// The output interface during a run: plots in memory or a raw file written as the points come.
#include "outif.h"

#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "alloc.h"
#include "cktdefs.h"
#include "cosim.h"
#include "debug.h"
#include "params.h"
#include "dvec.h"
#include "ftstate.h"
#include "ifsim.h"
#include "inp_core.h"
#include "interrupts.h"
#include "measure.h"
#include "platform.h"
#include "simctl.h"
#include "streams.h"
#include "tskdefs.h"
#include "variables.h"
#include "version.h"

// Set by after_point when a raw-file write fails or the breakpoint check asks to stop; fe_pause
// reports it once to the simulator and clears it.
bool out_stop_requested = false;

namespace {

// One output column of a run. The reference column has outIndex -1. A device-parameter column
// keeps outIndex 0 but has regular false, so outIndex alone does not tell such a column from the
// simulator's first output.
struct data_desc {
  std::string name;
  int type = IF_REAL;  // IF_REAL or IF_COMPLEX
  // 1 for a linear grid, 3 for a logarithmic one, as set by fe_attribute; write_variables adds
  // "grid=3" to a file column's line.
  int gridType = 1;
  int outIndex = -1;  // -1: the reference
  bool regular = true;  // false: a device parameter asked at every point
  std::string dev, parm;
  dvec* vec = nullptr;
};

// Per-plot state made by fe_begin_plot, handed back to the simulator as the handle for fe_data and
// fe_attribute, and deleted in fe_close_plot. toFile decides whether file or pl is in use.
struct run_desc {
  JOB* analysis = nullptr;
  CKTcircuit* circuit = nullptr;
  std::string name, type;
  std::vector<data_desc> data;
  int scaleIndex = -1;
  bool toFile = false, binary = false, complex = false;
  plot* pl = nullptr;
  FILE* file = nullptr;
  // Offset of the point-count field in the raw-file header, rewritten by fe_close_plot once the
  // count is known.
  long countPosition = 0;
  // Incremented on each fe_data call; interp_data takes skipped points back off, so this counts
  // the rows actually stored.
  long long points = 0;
  // Buffer for one binary row, sized by write_variables to one double per column, or two for
  // complex files.
  std::vector<double> row;
  // CPU time of the last progress line; -1 means none has been printed yet.
  double lastProgress = -1;
  // Interpolation of transient output onto the regular time grid.
  bool interp = false, varsWritten = false;
  // next is the grid time still to be produced; last is the previous reference time, the left end
  // of the interpolation interval.
  double start = 0, stop = 0, step = 0, next = 0, last = 0;
  // Each column's value at time last, the left end used when a row is interpolated.
  std::vector<double> old;
};

// Set once by the variable interp; every later transient output is interpolated.
bool interp_flag = false;

// When every output is saved, names containing any of these substrings are left out.
const char* kSkipped[] = {"probe_int_", "#internal", "#source", "#drain", "#collector", "#collCX", "#emitter", "#base"};

bool contains_nocase(const std::string& s, const char* what) { return strcasestr(s.c_str(), what) != nullptr; }

std::string date_text() {
  time_t t = time(nullptr);
  char buf[64];
  struct tm tmv;
  localtime_r(&t, &tmv);
  strftime(buf, sizeof buf, "%a %b %e %H:%M:%S %Y", &tmv);
  return buf;
}

int fe_make_uid(CKTcircuit* ckt, IFuid* out, IFuid owner, IFuid name, int kind, CKTnodeEntry** node) {
  return inp_new_uid(ckt, out, owner, name, kind, node);
}
int fe_free_uid(CKTcircuit* ckt, IFuid name, int kind) { return inp_del_uid(ckt, name, kind); }

// Returns 1 once per interrupt or stop request and clears both flags, so the next poll lets the
// run go on.
int fe_pause() {
  if (ft_interrupted || out_stop_requested) {
    ft_interrupted = 0;
    out_stop_requested = false;
    return 1;
  }
  return 0;
}

// The static start is taken on the first call, so the result is seconds since that call.
double fe_seconds() {
  static const double start = plat_clock_monotonic();
  return plat_clock_monotonic() - start;
}

// Prints one label per set bit among the low four; mask 3 prints "Warning: Fatal error: ".
void class_prefix(int mask) {
  static const char* names[] = {"Warning", "Fatal error", "Panic", "Note"};
  for (int i = 0; i < 4; i++)
    if (mask & (1 << i)) err_printf("%s: ", names[i]);
}

// Each %s in the format takes the next entry of names, with "(null)" when names or the entry is
// null. All other characters are copied as they stand, so no other conversion is expanded, and a
// %s right after a % is copied literally.
int fe_error(int severity, const char* format, IFuid* names) {
  if (severity == ERR_INFO && cp_isset("printinfo")) return 0;
  class_prefix(severity);
  std::string out;
  int k = 0;
  for (const char* p = format; *p; p++) {
    if (p[0] == '%' && p[1] == 's' && (p == format || p[-1] != '%')) {
      const char* s = names ? names[k] : nullptr;
      k++;
      out += s ? s : "(null)";
      p++;
    } else {
      out += *p;
    }
  }
  err_printf("%s\n", out.c_str());
  fflush(stderr);
  return 0;
}

int fe_reportf(int severity, const char* format, ...) {
  if (severity == ERR_INFO && cp_isset("printinfo")) return 0;
  class_prefix(severity);
  va_list ap;
  va_start(ap, format);
  char* text = nullptr;
  // If formatting fails, text stays null and an empty line is printed.
  if (vasprintf(&text, format, ap) < 0) text = nullptr;
  va_end(ap);
  err_printf("%s\n", text ? text : "");
  free(text);
  fflush(stderr);
  return 0;
}

const char* type_name_of(int t) {
  const char* n = type_names(t);
  return n ? n : "notype";
}

// Writes the header's variable list, one line per column: index, name and type. Voltages appear as
// v(name), and branch currents as i(device) unless keep#branch is set; "vin#branch" becomes
// "i(vin)". The list ends with "Binary:" or "Values:", and the binary row buffer is sized here, so
// this must run before the first row.
void write_variables(run_desc* run) {
  FILE* fp = run->file;
  bool keep = cp_isset("keep#branch");
  for (size_t j = 0; j < run->data.size(); j++) {
    const std::string& n = run->data[j].name;
    int t = out_name_type(n.c_str(), nullptr);
    if (t != SV_CURRENT || keep) {
      fprintf(fp, t == SV_VOLTAGE ? "\t%d\tv(%s)\t%s" : "\t%d\t%s\t%s", (int)j, n.c_str(), type_name_of(t));
    } else {
      std::string base = n;
      size_t at = base.find("#branch");
      if (at != std::string::npos) base.resize(at);
      fprintf(fp, "\t%d\ti(%s)\t%s", (int)j, base.c_str(), "current");
    }
    if (run->data[j].gridType == 3) fputs("\tgrid=3", fp);
    fputc('\n', fp);
  }
  fprintf(fp, "%s:\n", run->binary ? "Binary" : "Values");
  fflush(fp);
  if (run->binary) run->row.assign(run->data.size() * (run->complex ? 2 : 1), 0.0);
}

// Appends one point, growing the storage when full. The first growth adds 1024 slots, or 1 in a DC
// operating point outside transient. From length 1024 on, each growth adds the current length: a
// full vector of 1024 grows to 2048.
void append(dvec* v, double re, double im, CKTcircuit* ckt) {
  if (v->v_length >= v->v_alloc_length) {
    int grow = 1024;
    if (ckt && (ckt->CKTmodeWord & MODEDCOP) && !(ckt->CKTmodeWord & MODETRAN)) grow = 1;
    if (v->v_length >= 1024) grow = v->v_length;  // doubling keeps appends amortised
    dvec_grow(v, v->v_alloc_length + grow);
  }
  if (isreal(v)) {
    v->v_realdata[v->v_length] = re;
  } else {
    v->v_compdata[v->v_length].re = re;
    v->v_compdata[v->v_length].im = im;
  }
  v->v_length++;
  v->v_dims[0] = v->v_length;
}

// Begins one analysis's output. It lists the columns (reference first, then saved outputs, device
// parameters, or a noise fallback) and fails with E_NOTFOUND when only the reference remains. It
// then writes the raw-file header or builds the in-memory plot and its vectors, and stores the run
// in *handle.
int fe_begin_plot(CKTcircuit* ckt, JOB* job, IFuid plotName, IFuid refName, int refType, int numNames,
                  IFuid* dataNames, int dataType, void** handle) {
  // When numNames and dataType are both 666, no plot is begun: an existing run only takes a new
  // file and toFile from get_rawfile, and its binary flag is left unchanged.
  if (numNames == 666 && dataType == 666) {
    auto* run = static_cast<run_desc*>(*handle);
    if (run) {
      FILE* fp = nullptr;
      bool binary = false;
      run->toFile = get_rawfile(&fp, &binary);
      run->file = fp;
    }
    return 0;
  }
  if (cp_isset("printinfo")) err_printf("(debug printing enabled)\n");
  if (cp_isset("interp")) {
    interp_flag = true;
    out_printf("Warning: Interpolated raw file data!\n\n");
  }
  auto* run = new run_desc;
  run->analysis = job;
  run->circuit = ckt;
  run->name = (ft_curckt && ft_curckt->ci_circuit == ckt) ? ft_curckt->ci_name : "circuit name";
  run->type = plotName ? plotName : "";
  if (ft_curckt && job) ft_curckt->ci_lastAnalysis = if_job_kind_name(job);
  // At most the scale and one column per output name (device-parameter requests are few).
  run->data.reserve(static_cast<size_t>(numNames > 0 ? numNames : 0) + 1);
  if (refName) {
    data_desc d;
    d.name = refName;
    d.type = refType == IF_COMPLEX ? IF_COMPLEX : IF_REAL;
    d.outIndex = -1;
    run->scaleIndex = 0;
    run->data.push_back(d);
  }
  std::string kind = job ? if_job_kind_name(job) : "";
  std::vector<save_request> saves = saves_collect();
  bool save_all = false, save_currents = false, nosub = false, nointernals = false;
  std::vector<save_request*> requests;
  for (save_request& r : saves) {
    // Requests with no analysis apply to every analysis; the rest apply only when their analysis
    // matches this job's kind, ignoring case.
    if (!r.analysis.empty() && strcasecmp(r.analysis.c_str(), kind.c_str()) != 0) continue;
    requests.push_back(&r);
    // Keyword requests are marked used here so that the name-matching and device-parameter passes
    // below skip them.
    if (strcasecmp(r.name.c_str(), "all") == 0 || strcasecmp(r.name.c_str(), "allv") == 0) {
      save_all = true;
      r.used = true;
    } else if (strcasecmp(r.name.c_str(), "alli") == 0) {
      save_currents = true;
      r.used = true;
    } else if (strcasecmp(r.name.c_str(), "nosub") == 0) {
      nosub = true;
      r.used = true;
    } else if (strcasecmp(r.name.c_str(), "nointernals") == 0) {
      nointernals = true;
      r.used = true;
    }
  }
  // A request naming the reference is already satisfied by the scale column.
  if (refName)
    for (save_request* r : requests)
      if (!r->used && out_name_eq(r->name.c_str(), refName)) r->used = true;
  auto add_column = [&](const std::string& n, int index) {
    data_desc d;
    d.name = n;
    d.type = dataType == IF_COMPLEX ? IF_COMPLEX : IF_REAL;
    d.outIndex = index;
    run->data.push_back(d);
  };
  // An explicit list is used only when there are requests and none of all, allv, nosub or
  // nointernals; otherwise every output is taken apart from the exclusions below.
  if (!requests.empty() && !save_all && !nosub && !nointernals) {
    for (save_request* r : requests) {
      if (r->used) continue;
      // Matching goes through out_name_eq, so "v(out)" picks output "out". Only the first match is
      // added, a column already present by outIndex is not added twice, and the request counts as
      // used either way.
      for (int i = 0; i < numNames; i++) {
        if (!dataNames[i] || (refName && strcmp(dataNames[i], refName) == 0)) continue;
        if (out_name_eq(r->name.c_str(), dataNames[i])) {
          bool dup = false;
          for (const data_desc& d : run->data) dup = dup || d.outIndex == i;
          if (!dup) add_column(dataNames[i], i);
          r->used = true;
          break;
        }
      }
    }
  } else {
    for (int i = 0; i < numNames; i++) {
      std::string n = dataNames[i] ? dataNames[i] : "";
      if (refName && n == refName) continue;
      // nosub drops names containing a dot; nointernals drops names with '#' other than branch
      // currents.
      if (nosub && n.find('.') != std::string::npos) continue;
      if (nointernals && n.find('#') != std::string::npos && n.find("#branch") == std::string::npos) continue;
      bool skip = false;
      for (const char* sk : kSkipped)
        if (n.find(sk) != std::string::npos) skip = true;
      if (skip) continue;
      add_column(n, i);
    }
  }
  (void)save_currents;
  // Device-parameter requests: @device[parameter].
  for (save_request* r : requests) {
    // "@m1[gm]" gives dev "m1" and parm "gm"; "@r1" gives dev "r1" with an empty parm. A bracket
    // with no ']' or with text after it is skipped, with a warning only for requests bound to an
    // analysis.
    if (r->used || r->name.empty() || r->name[0] != '@') continue;
    std::string t = r->name.substr(1);
    size_t lb = t.find('[');
    std::string dev = t, parm;
    if (lb != std::string::npos) {
      size_t rb = t.find(']', lb);
      if (rb == std::string::npos || rb != t.size() - 1) {
        if (!r->analysis.empty()) out_printf("Warning: can't parse '%s': ignored\n", r->name.c_str());
        continue;
      }
      dev = t.substr(0, lb);
      parm = t.substr(lb + 1, rb - lb - 1);
    }
    data_desc d;
    d.name = r->name;
    d.type = IF_REAL;
    d.outIndex = 0;
    d.regular = false;
    d.dev = dev;
    d.parm = parm;
    run->data.push_back(d);
    r->used = true;
  }
  // Noise outputs are neither node voltages nor branch currents, so save requests that name
  // none of a noise plot's outputs keep that whole plot (the spectrum or the integrated
  // totals) rather than dropping the analysis.
  if (numNames && run->data.size() == (refName ? 1u : 0u) && strcasecmp(kind.c_str(), "NOISE") == 0)
    for (int i = 0; i < numNames; i++)
      if (dataNames[i] && !(refName && strcmp(dataNames[i], refName) == 0)) add_column(dataNames[i], i);
  // Only the reference (or nothing) is left: the run is deleted and *handle is not set.
  if (numNames && run->data.size() == (refName ? 1u : 0u)) {
    const char* desc = job ? if_job_kind_name(job) : "";
    err_printf("Error: no data saved for %s; analysis not run\n", desc);
    delete run;
    return E_NOTFOUND;
  }
  // A single complex column makes every value in the file a pair.
  for (const data_desc& d : run->data)
    if (d.type == IF_COMPLEX) run->complex = true;
  FILE* fp = nullptr;
  bool binary = false;
  run->toFile = get_rawfile(&fp, &binary);
  if (run->toFile) {
    run->file = fp;
    run->binary = binary;
    std::string head = "Title: " + run->name + "\n" + "Date: " + date_text() + "\n" + "Command: " +
                       (ft_sim ? ft_sim->simulator : CORVANE_NAME) + "-" + (ft_sim ? ft_sim->version : CORVANE_VERSION) +
                       ", Build " + CORVANE_BUILD_DATE + "\n" + "Plotname: " + run->type + "\n" + "Flags: " +
                       (run->complex ? "complex" : "real") + "\n" + "No. Variables: " + std::to_string(run->data.size()) +
                       "\n" + "No. Points: ";
    fputs(head.c_str(), fp);
    fflush(fp);
    // pos is -1 for stdout or when ftell fails; both fall back to the header length, which equals
    // the offset when the file began empty.
    long pos = fp == stdout ? -1 : ftell(fp);
    run->countPosition = pos < 1 ? (long)head.size() : pos;
    // Room for any point count, so that the final count never runs into the next line.
    fprintf(fp, "%-*d\n", OUT_COUNT_FIELD, 0);
    fputs("Variables:\n", fp);
    out_printf("No. of Data Columns : %d  \n", (int)run->data.size());
  } else {
    plot* pl = plot_create(run->type.c_str());
    pl->pl_title = copy_string(run->name.c_str());
    pl->pl_name = copy_string(run->type.c_str());
    pl->pl_date = copy_string(date_text().c_str());
    pl->pl_ndims = refName ? 1 : 0;
    pl->pl_xdim = pl->pl_ydim = -1;
    plot_push(pl);
    plot_make_current(pl);
    run->pl = pl;
    short flags = static_cast<short>(DV_PERMANENT | (run->complex ? DV_COMPLEX : DV_REAL));
    // Vectors are created from last column to first. pl_scale becomes data[0], which is the
    // reference when one exists and otherwise the first output column.
    for (int j = (int)run->data.size() - 1; j >= 0; j--) {
      data_desc& d = run->data[j];
      // A name starting with a digit is shown wrapped, node "3" becoming "V(3)", while its type
      // comes from the bare name.
      std::string vn = std::isdigit((unsigned char)d.name[0]) ? "V(" + d.name + ")" : d.name;
      dvec* v = dvec_create(copy_string(vn.c_str()), out_name_type(d.name.c_str(), pl->pl_typename), flags, 0, nullptr);
      v->v_plot = pl;
      vec_new(v);
      d.vec = v;
    }
    if (!run->data.empty()) pl->pl_scale = run->data[0].vec;
  }
  // Interpolation applies only to TRAN runs whose column 0 is the reference. interp_flag is never
  // cleared here, so once the variable is seen it covers every later transient run.
  if (interp_flag && ckt && job && strcmp(if_job_kind_name(job), "TRAN") == 0 && run->scaleIndex == 0) {
    run->interp = true;
    run->start = ckt->CKTstartTime;
    run->stop = ckt->CKTstopTime;
    run->step = ckt->CKTprintStep;
    run->old.assign(run->data.size(), 0.0);
  }
  *handle = run;
  return 0;
}

// Binary output fills row slots, giving real values an imaginary 0 in complex files. ASCII prints
// 15 digits per value, as "re,im" when the file is complex.
void write_value(run_desc* run, size_t& fill, double re, double im, bool complex_value) {
  if (run->binary) {
    run->row[fill++] = re;
    if (run->complex) run->row[fill++] = complex_value ? im : 0.0;
  } else if (run->complex) {
    fprintf(run->file, "\t%.*e,%.*e\n", 15, re, 15, complex_value ? im : 0.0);
  } else {
    fprintf(run->file, "\t%.*e\n", 15, re);
  }
}

// The value of a device-parameter column; false when it cannot be asked.
bool special_value(const data_desc& d, double* out) {
  variable* v = if_getparam(d.dev.c_str(), d.parm.c_str(), 0);
  if (!v) return false;
  bool ok = true;
  if (v->var_kind == CP_REAL)
    *out = v->var_real;
  else if (v->var_kind == CP_NUM)
    *out = v->var_int;
  else if (v->var_kind == CP_BOOL)
    *out = 1;
  else
    ok = false;
  var_free_one(v);
  return ok;
}

void after_point(run_desc* run);

// A transient point mapped onto the regular grid start + k * step: exact grid points are
// kept, a point past the next grid time gives one row interpolated at that time, others are
// only remembered.
int interp_data(run_desc* run, IFvalue* ref, IFvalue* values) {
  enum { SKIP, EXACT, INTERP } mode;
  double r = ref->rValue, scale = 0, newt = 0;
  // fe_data has already counted this point, so points == 1 marks the first call.
  if (run->points == 1) run->next = run->start + run->step;
  if (r == run->start) {
    mode = EXACT;
    scale = r;
  } else if (r == run->stop) {
    mode = EXACT;
    scale = run->stop;
  } else if (std::isnan(r) || std::isnan(run->next)) {
    mode = SKIP;
  } else if (r == run->next) {
    mode = EXACT;
    scale = run->next;
    run->next += run->step;
  } else if (r > run->next) {
    mode = INTERP;
    newt = r;
    scale = run->next;
    run->next += run->step;
  } else {
    mode = SKIP;
  }
  // Skipped points are taken back off the count, so row indices and the final count match the rows
  // written.
  if (mode == SKIP) run->points--;
  if (run->toFile && !run->varsWritten) {
    write_variables(run);
    run->varsWritten = true;
  }
  size_t fill = 0;
  if (mode != SKIP && run->toFile && !run->binary) fprintf(run->file, "%lld\t", run->points - 1);
  for (size_t j = 0; j < run->data.size(); j++) {
    const data_desc& d = run->data[j];
    double v;
    // The reference column gets the grid time, not the simulator's time r.
    if (d.outIndex == -1) {
      v = scale;
    } else if (!d.regular) {
      v = 0;
      if (!special_value(d, &v)) {
        // An unreadable device parameter is left out in memory; in a file it is written as 0, with
        // a warning on the first row only.
        if (!run->toFile) continue;
        if (run->points <= 1) err_printf("Warning: unrecognized variable - %s\n", d.name.c_str());
      }
    } else {
      // Only the real vector is read, so interpolated output is treated as real.
      v = values->v.vec.rVec[d.outIndex];
    }
    double out = v;
    if (d.outIndex != -1) {
      // next has already advanced, so next - step is the grid time being produced.
      if (mode == INTERP) out = run->old[j] + (v - run->old[j]) * ((run->next - run->step - run->last) / (newt - run->last));
      run->old[j] = v;
    }
    if (mode == SKIP) continue;
    if (run->toFile)
      write_value(run, fill, out, 0.0, false);
    else
      append(d.vec, out, 0.0, run->circuit);
  }
  // last moves on for skipped points too, so the next interpolation spans only the most recent
  // interval.
  run->last = r;
  if (mode != SKIP && run->toFile && run->binary) fwrite(run->row.data(), sizeof(double), fill, run->file);
  after_point(run);
  return 0;
}

// Stores one simulator point. For a file, the variable list goes out before the first row. A null
// ref writes 0 in the reference column of a file and appends nothing to the reference in memory.
int fe_data(void* handle, IFvalue* ref, IFvalue* values) {
  auto* run = static_cast<run_desc*>(handle);
  if (!run) return 0;
  run->points++;
  if (run->interp && ref) return interp_data(run, ref, values);
  if (run->toFile) {
    if (run->points == 1) write_variables(run);
    if (!run->binary) fprintf(run->file, "%lld\t", run->points - 1);
    size_t fill = 0;
    for (const data_desc& d : run->data) {
      if (d.outIndex == -1) {
        if (!ref) {
          write_value(run, fill, 0.0, 0.0, false);
        } else if (d.type == IF_COMPLEX) {
          write_value(run, fill, ref->cValue.real, ref->cValue.imag, true);
        } else {
          write_value(run, fill, ref->rValue, 0.0, false);
        }
      } else if (!d.regular) {
        double x = 0;
        if (!special_value(d, &x) && run->points == 1)
          err_printf("Warning: unrecognized variable - %s\n", d.name.c_str());
        write_value(run, fill, x, 0.0, false);
      } else if (d.type == IF_COMPLEX) {
        const IFcomplex& c = values->v.vec.cVec[d.outIndex];
        write_value(run, fill, c.real, c.imag, true);
      } else {
        write_value(run, fill, values->v.vec.rVec[d.outIndex], 0.0, false);
      }
    }
    if (run->binary) fwrite(run->row.data(), sizeof(double), fill, run->file);
  } else {
    for (const data_desc& d : run->data) {
      if (d.outIndex == -1) {
        if (!ref) continue;
        if (d.type == IF_COMPLEX)
          append(d.vec, ref->cValue.real, ref->cValue.imag, run->circuit);
        else
          append(d.vec, ref->rValue, 0.0, run->circuit);
      } else if (!d.regular) {
        double x = 0;
        // A failed device-parameter read appends nothing, so that vector can end up shorter than
        // the others.
        if (special_value(d, &x)) append(d.vec, x, 0.0, run->circuit);
      } else if (d.type == IF_COMPLEX) {
        const IFcomplex& c = values->v.vec.cVec[d.outIndex];
        append(d.vec, c.real, c.imag, run->circuit);
      } else {
        append(d.vec, values->v.vec.rVec[d.outIndex], 0.0, run->circuit);
      }
    }
  }
  after_point(run);
  // Progress is shown only on a terminal stdout, at most every 0.25 CPU seconds, with \r
  // overwriting the previous line.
  if (!ft_norefvalue && ref && isatty(fileno(stdout))) {
    double now = plat_clock_cpu();
    if (run->lastProgress < 0 || now - run->lastProgress >= 0.25) {
      run->lastProgress = now;
      double r = run->scaleIndex >= 0 && run->data[0].type == IF_COMPLEX ? ref->cValue.real : ref->rValue;
      fprintf(stdout, " Reference value : % 12.5e\r", r);
      fflush(stdout);
    }
  }
  return 0;
}

// Runs after every stored point. A write error or a failed breakpoint check sets
// out_stop_requested, which the simulator sees through fe_pause. File runs pass a null plot to the
// breakpoint check.
void after_point(run_desc* run) {
  if (run->toFile && run->file != stdout && run->file != stderr && ferror(run->file)) {
    err_printf("Warning: rawfile write error !!\n");
    out_stop_requested = true;
  }
  if (!run->toFile) trace_update(run->pl);
  if (!ft_bpcheck(run->toFile ? nullptr : run->pl, run->points)) out_stop_requested = true;
}

// For a seekable file, the current position is saved, the count is rewritten in the header and the
// position is restored. For stdout, the position and count are printed to the error stream
// instead.
int fe_close_plot(void* handle) {
  auto* run = static_cast<run_desc*>(handle);
  if (!run) return 0;
  if (run->toFile) {
    cosim_close_notice();
    if (run->file == stdout) {
      err_printf("@@@ %ld %lld\n", run->countPosition, run->points);
    } else {
      long here = ftell(run->file);
      out_write_point_count(run->file, run->countPosition, run->points);
      out_printf("\nNo. of Data Rows : %lld\n", run->points);
      fseek(run->file, here, SEEK_SET);
    }
    fflush(run->file);
  } else {
    cosim_close_notice();
    out_printf("\nNo. of Data Rows : %lld\n", run->points);
    // The analysis's results are complete: its .meas cards are evaluated now, while its plot
    // is current, so that each analysis of a run is measured on its own results.
    const char* kind = run->analysis ? if_job_kind_name(run->analysis) : "";
    // Cards are measured only for in-memory plots; file runs have no plot to measure.
    if (run->pl && measure_cards_for(kind)) {
      plot_make_current(run->pl);
      measure_after_run(kind, false);
    }
  }
  delete run;
  return 0;
}

// Only linear and log scale attributes are accepted. A named attribute sets that column's grid.
// With no name, a file run marks its scale column, a log attribute sets the plot's scale to grid
// 3, and a linear one sets every vector's plottype to 1.
int fe_attribute(void* handle, IFuid varName, int kind, IFvalue*) {
  auto* run = static_cast<run_desc*>(handle);
  if (!run) return 0;
  if (kind != OUT_SCALE_LIN && kind != OUT_SCALE_LOG) return E_UNSUPP;
  int grid = kind == OUT_SCALE_LIN ? 1 : 3;
  if (run->toFile) {
    if (varName) {
      for (data_desc& d : run->data)
        if (d.name == varName) d.gridType = grid;
    } else if (run->scaleIndex >= 0) {
      run->data[run->scaleIndex].gridType = grid;
    }
  } else if (run->pl) {
    if (varName) {
      for (dvec* v = run->pl->pl_dvecs; v; v = v->v_next)
        if (strcmp(v->v_name, varName) == 0) v->v_gridtype = grid;
    } else if (kind == OUT_SCALE_LOG) {
      if (run->pl->pl_scale) run->pl->pl_scale->v_gridtype = 3;
    } else {
      for (dvec* v = run->pl->pl_dvecs; v; v = v->v_next) v->v_plottype = 1;
    }
  }
  return 0;
}

// Takes the same path as fe_begin_plot.
int fe_noop_begin(CKTcircuit* ckt, JOB* job, IFuid plotName, IFuid refName, int refType, int numNames,
                  IFuid* dataNames, int dataType, void** plot) {
  return fe_begin_plot(ckt, job, plotName, refName, refType, numNames, dataNames, dataType, plot);
}
// The windowed and domain callbacks accept their calls and do nothing.
int fe_wref(void*, IFvalue*, void**) { return 0; }
int fe_wdata(void*, int, IFvalue*, void*) { return 0; }
int fe_wend(void*) { return 0; }
int fe_domain(void*, IFuid, int, IFvalue*) { return 0; }
int fe_enddomain(void*) { return 0; }

// Aggregate initialisation: the entries must follow the field order of IFfrontEnd.
IFfrontEnd record = {fe_make_uid, fe_free_uid,  fe_pause, fe_seconds,  fe_error,     fe_reportf,
                     fe_begin_plot, fe_data,    fe_noop_begin, fe_wref, fe_wdata,     fe_wend,
                     fe_close_plot, fe_domain,  fe_enddomain, fe_attribute};

}  // namespace

IFfrontEnd* out_frontend_record() { return &record; }

// If the seek fails nothing is written. The count is printed unpadded, so it relies on the field
// reserved in the header being wide enough.
void out_write_point_count(FILE* fp, long pos, long long count) {
  if (fseek(fp, pos, SEEK_SET) != 0) return;
  fprintf(fp, "%lld", count);
}

// Compares the text inside the first parentheses, or the whole name when there are none: "v(out)"
// equals "out" and "i(out)". An unclosed parenthesis never compares equal, and case matters.
bool out_name_eq(const char* a, const char* b) {
  auto reduce = [](const char* s, std::string* out) {
    const char* l = strchr(s, '(');
    if (!l) {
      *out = s;
      return true;
    }
    const char* r = strchr(l + 1, ')');
    if (!r) return false;
    out->assign(l + 1, r);
    return true;
  };
  std::string x, y;
  if (!reduce(a, &x) || !reduce(b, &y)) return false;
  return x == y;
}

// The checks run in order and the first match wins, so a "#branch" name is a current before any
// other test. The S_, Y_, Z_ and similar names are typed only in plots whose type starts with
// "sp". Names not starting with '@' end as voltages.
int out_name_type(const char* name, const char* plot_type) {
  std::string n = name ? name : "";
  auto prefix = [&](const char* p) { return strncasecmp(n.c_str(), p, strlen(p)) == 0; };
  auto eq = [&](const char* p) { return strcasecmp(n.c_str(), p) == 0; };
  if (n.find("#branch") != std::string::npos) return SV_CURRENT;
  if (eq("time") || eq("speedcheck")) return SV_TIME;
  if (eq("frequency")) return SV_FREQUENCY;
  if (prefix("inoise")) return 8;  // current^2-density by default
  if (prefix("onoise")) return 7;
  if (eq("temp-sweep")) return 14;
  if (eq("res-sweep")) return 15;
  if (eq("i-sweep")) return SV_CURRENT;
  if (n.find(":power") != std::string::npos) return SV_POWER;
  if (plot_type && strncasecmp(plot_type, "sp", 2) == 0) {
    if (prefix("S_")) return 13;
    if (prefix("Y_")) return SV_ADMITTANCE;
    if (prefix("Z_")) return SV_IMPEDANCE;
    if (eq("NF") || eq("NFmin")) return SV_DB;
    if (eq("Rn")) return SV_IMPEDANCE;
    if (eq("SOpt")) return SV_NOTYPE;
    if (prefix("Cy_")) return SV_CURRENT;
  }
  // "@i" is looked for anywhere in the name, ignoring case.
  if (contains_nocase(n, "@i") &&
      (n.find("[c]") != std::string::npos || n.find("[dc]") != std::string::npos || n.find("[current]") != std::string::npos))
    return SV_CURRENT;
  if (n.empty() || n[0] != '@') return SV_VOLTAGE;
  if (n.find("[g") != std::string::npos) return SV_ADMITTANCE;
  // For other '@' names, the first bracket letter picks the type; "[p]" must match exactly.
  if (n.find("[c") != std::string::npos) return 21;
  if (n.find("[i") != std::string::npos) return SV_CURRENT;
  if (n.find("[q") != std::string::npos) return 22;
  if (n.find("[p]") != std::string::npos) return SV_POWER;
  return SV_VOLTAGE;
}
