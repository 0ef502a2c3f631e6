// linearize and cutout: a new transient plot resampled onto an even time scale, or a copied
// time window of the current plot.
#include <strings.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"
#include "commands.h"
#include "dvec.h"
#include "interp.h"
#include "simctl.h"
#include "streams.h"
#include "tskdefs.h"
#include "veclimit.h"
#include "wordlist.h"

namespace {

// Reads element 0 of the named vector in the current plot, taking the real part when it is
// complex. It is false when the vector is missing or empty.
bool first_value(const char* name, double* out) {
  dvec* v = vec_find_in_plot(name, plot_cur);
  if (!v || v->v_length < 1) return false;
  *out = isreal(v) ? v->v_realdata[0] : v->v_compdata[0].re;
  return true;
}

// tstart, tstop and tstep of the current circuit's transient job.
bool tran_params(double* start, double* stop, double* step) {
  // Takes the last analysis named TRAN, then looks for the first job of that type in the run task
  // and then in the default task. If any of the three parameters cannot be read, the call fails,
  // even after earlier outputs have been written.
  if (!ft_curckt || !ft_curckt->ci_circuit || !ft_sim) return false;
  int tran = -1;
  for (int i = 0; i < ft_sim->numAnalyses; i++)
    if (strcmp(ft_sim->analyses[i]->name, "TRAN") == 0) tran = i;
  if (tran < 0) return false;
  for (TSKtask* t : {ft_curckt->ci_runTask, ft_curckt->ci_defaultTask}) {
    if (!t) continue;
    for (JOB* j = t->jobs; j; j = j->JOBnextJob) {
      if (j->JOBtype != tran) continue;
      const SPICEanalysis* an = ft_sim->analyses[tran];
      double* outs[3] = {start, stop, step};
      const char* keys[3] = {"tstart", "tstop", "tstep"};
      for (int k = 0; k < 3; k++) {
        const IFparm* p = nullptr;
        for (int i = 0; i < an->numParms; i++)
          if (strcmp(an->analysisParms[i].keyword, keys[k]) == 0) p = &an->analysisParms[i];
        IFvalue v{};
        if (!p || ft_sim->askAnalysisParm(ft_curckt->ci_circuit, j, p->id, &v, nullptr)) return false;
        *outs[k] = v.rValue;
      }
      return true;
    }
  }
  return false;
}

// The new plot is pushed and made current, so plot_cur points at it from here on. Its scale has
// LENGTH elements with the source scale's name, type and flags plus DV_PERMANENT, and its data is
// left for the caller to fill.
plot* new_plot(plot* src, const char* suffix, dvec* scale_src, int length) {
  plot* pl = plot_create("transient");
  pl->pl_title = copy_string(src->pl_title ? src->pl_title : "");
  pl->pl_name = copy_string((std::string(src->pl_name ? src->pl_name : "") + suffix).c_str());
  pl->pl_date = copy_string(src->pl_date ? src->pl_date : "");
  pl->pl_xdim = pl->pl_ydim = -1;
  plot_push(pl);
  plot_make_current(pl);
  dvec* s = dvec_create(copy_string(scale_src->v_name), scale_src->v_type,
                        static_cast<short>(scale_src->v_flags | DV_PERMANENT), length, nullptr);
  s->v_plot = pl;
  vec_new(s);
  pl->pl_scale = s;
  return pl;
}

// Skips complex vectors, scalars and vectors shorter than the old scale. The result, as long as
// the new scale, is added to plot_cur, which is the new plot at this point, and it is released if
// interpolation fails.
void interpolate_onto_scale(dvec* v, const dvec* newscale, const dvec* oldscale) {
  if (iscomplex(v)) {
    err_printf("Warning: vector %s is a complex vector - complex vectors cannot be interpolated\n", v->v_name);
    return;
  }
  if (v->v_length == 1) {
    err_printf("Warning: %s is a scalar - interpolation is not possible\n", v->v_name);
    return;
  }
  if (v->v_length < oldscale->v_length) {
    err_printf("Warning: %s only contains %d points - interpolation is not performed unless there are at least as "
               "many points as the scale vector (%d)\n",
               v->v_name, v->v_length, oldscale->v_length);
    return;
  }
  dvec* n = dvec_create(copy_string(v->v_name), v->v_type, static_cast<short>(v->v_flags | DV_PERMANENT),
                        newscale->v_length, nullptr);
  if (!ft_interpolate(v->v_realdata, n->v_realdata, oldscale->v_realdata, oldscale->v_length, newscale->v_realdata,
                      newscale->v_length, 1)) {
    err_printf("Error: can't interpolate %s\n", v->v_name);
    dvec_release(n);
    return;
  }
  n->v_plot = plot_cur;
  vec_new(n);
}

std::vector<dvec*> vectors_of(plot* pl) {
  std::vector<dvec*> out;
  for (dvec* v = pl->pl_dvecs; v; v = v->v_next) out.push_back(v);
  return out;
}

}  // namespace

void com_linearize(wordlist* words) {
  plot* src = plot_cur;
  if (!src || !src->pl_typename || strncasecmp(src->pl_typename, "tran", 4) != 0) {
    err_printf("Error: plot must be a transient analysis\n");
    return;
  }
  if (!src->pl_dvecs || !src->pl_scale) {
    err_printf("Error: no vectors available\n");
    return;
  }
  dvec* oldscale = src->pl_scale;
  if (!isreal(oldscale)) {
    err_printf("Error: non-real time scale for %s\n", src->pl_typename);
    return;
  }
  double start, stop, step;
  if (!tran_params(&start, &stop, &step)) {
    err_printf("Warning: Can't get transient parameters from circuit.\n         Use transient analysis scale vector data instead.\n");
    if (oldscale->v_length < 1) {
      err_printf("Error: no data in vector\n");
      return;
    }
    start = oldscale->v_realdata[0];
    stop = oldscale->v_realdata[oldscale->v_length - 1];
    // The fallback step divides the span by the point count, not by the number of intervals. For 0
    // to 1ms over 101 points this gives about 9.9us instead of 10us, so m below becomes 102.
    step = (stop - start) / oldscale->v_length;
  }
  double x;
  if (first_value("lin-tstart", &x)) {
    start = x;
    out_printf("linearize tstart is set to: %8e\n", start);
  }
  if (first_value("lin-tstop", &x)) {
    stop = x;
    out_printf("linearize tstop is set to: %8e\n", stop);
  }
  if (first_value("lin-tstep", &x)) {
    step = x;
    out_printf("linearize tstep is set to: %8e\n", step);
  }
  // Rejects a zero or reversed span, a zero step, a step whose sign differs from the span, and a
  // step larger than the span.
  if ((stop - start) * step <= 0 || step > stop - start) {
    err_printf("Error: bad parameters -- start = %G, stop = %G, step = %G\n", start, stop, step);
    return;
  }
  // Adding 1 counts both ends and the extra 0.5 rounds. For 0 to 1e-3 with step 1e-4, 10 + 1.5
  // gives 11 points.
  if (!cx_length_ok((stop - start) / step + 1.5, "linearize")) return;
  int m = (int)((stop - start) / step + 1.5);
  std::vector<dvec*> olds = vectors_of(src);
  plot* pl = new_plot(src, " (linearized)", oldscale, m);
  dvec* ns = pl->pl_scale;
  double t = start;
  // Built by repeated addition, so rounding builds up and the last point may differ slightly from
  // stop.
  for (int i = 0; i < m; i++) {
    ns->v_realdata[i] = t;
    t += step;
  }
  // Named vectors are looked up in the source plot, even though the new plot is now current.
  if (words) {
    for (wordlist* w = words; w; w = w->wl_next) {
      dvec* v = vec_find_vi(w->wl_word, src);
      if (!v)
        err_printf("Error: no such vector %s\n", w->wl_word);
      else
        interpolate_onto_scale(v, ns, oldscale);
    }
  } else {
    for (dvec* v : olds)
      if (v != oldscale) interpolate_onto_scale(v, ns, oldscale);
  }
}

// Copies the samples whose scale value is strictly greater than cut-tstart and at most cut-tstop.
// Without either variable it makes a full copy.
void com_cutout(wordlist* words) {
  plot* src = plot_cur;
  if (!src || !src->pl_dvecs || !src->pl_scale) {
    err_printf("Error: no vectors available\n");
    return;
  }
  dvec* scale = src->pl_scale;
  if (!isreal(scale)) {
    err_printf("Error: non-real time scale for %s\n", src->pl_typename);
    return;
  }
  if (!src->pl_typename || strncasecmp(src->pl_typename, "tran", 4) != 0) {
    err_printf("Error: plot must be a transient analysis\n");
    return;
  }
  if (scale->v_length < 1) {
    err_printf("Error: no data in vector\n");
    return;
  }
  double start = scale->v_realdata[0], stop = scale->v_realdata[scale->v_length - 1];
  bool has_start = first_value("cut-tstart", &start);
  bool has_stop = first_value("cut-tstop", &stop);
  int from = 0, to = scale->v_length;  // [from, to)
  // For scale 0,1,2,3 with cut-tstart 1 and cut-tstop 2.5, from becomes 2 and to becomes 3, so
  // only the point 2 is kept; a sample equal to the start is left out. With no sample past the
  // start, from is the length and the check below fails.
  if (has_start) {
    from = scale->v_length;
    for (int i = 0; i < scale->v_length; i++)
      if (scale->v_realdata[i] > start) {
        from = i;
        break;
      }
  }
  if (has_stop) {
    to = 0;
    for (int i = scale->v_length; i-- > 0;)
      if (scale->v_realdata[i] <= stop) {
        to = i + 1;
        break;
      }
  }
  if (stop - start <= 0 || to <= from) {
    err_printf("Error: bad parameters -- start = %G, stop = %G\n", start, stop);
    return;
  }
  std::vector<dvec*> olds = vectors_of(src);
  const char* suffix = (has_start || has_stop) ? " (cut out)" : " (copy)";
  plot* pl = new_plot(src, suffix, scale, to - from);
  memcpy(pl->pl_scale->v_realdata, scale->v_realdata + from, sizeof(double) * (size_t)(to - from));
  // Copies the slice [from, to) against the new scale and marks it permanent. Vectors with at most
  // one dimension get that dimension set to the new length.
  auto copy = [&](dvec* v) {
    dvec* c = vec_copy_part(v, pl->pl_scale, from, to);
    if (c) {
      c->v_flags = static_cast<short>(c->v_flags | DV_PERMANENT);
      if (c->v_numdims <= 1) {
        c->v_numdims = 1;
        c->v_dims[0] = c->v_length;
      }
      vec_new(c);
    }
  };
  if (words) {
    for (wordlist* w = words; w; w = w->wl_next) {
      dvec* v = vec_find_vi(w->wl_word, src);
      if (!v)
        err_printf("Error: no such vector %s\n", w->wl_word);
      else
        copy(v);
    }
  } else {
    // Without names, vectors shorter than 'to' are skipped, while named vectors are copied
    // whatever their length.
    for (dvec* v : olds)
      if (v != scale && v->v_length >= to) copy(v);
  }
}
