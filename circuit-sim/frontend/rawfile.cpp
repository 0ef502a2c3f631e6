// Raw data files in text and binary form.
#include "rawfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"
#include "dvec.h"
#include "envpaths.h"
#include "ftstate.h"
#include "streams.h"

namespace {

int digits() { return ft_rawprec > 0 ? ft_rawprec : 15; }

}  // namespace

bool raw_write(const char* name, plot* pl, bool append, bool binary) {
  FILE* fp = fopen(name, append ? (binary ? "ab" : "a") : (binary ? "wb" : "w"));
  if (!fp) {
    fprintf(stderr, "%s: %s\n", name, strerror(errno));
    return false;
  }
  std::vector<dvec*> vecs;
  for (dvec* v = pl->pl_dvecs; v; v = v->v_next) vecs.push_back(v);
  bool complex = false;
  int points = 0;
  for (dvec* v : vecs) {
    if (iscomplex(v)) complex = true;
    if (v->v_length > points) points = v->v_length;
  }
  fprintf(fp, "Title: %s\n", pl->pl_title ? pl->pl_title : "");
  fprintf(fp, "Date: %s\n", pl->pl_date ? pl->pl_date : "");
  fprintf(fp, "Plotname: %s\n", pl->pl_name ? pl->pl_name : "");
  fprintf(fp, "Flags: %s\n", complex ? "complex" : "real");
  fprintf(fp, "No. Variables: %d\n", static_cast<int>(vecs.size()));
  fprintf(fp, "No. Points: %d\n", points);
  fprintf(fp, "Variables:\n");
  for (size_t i = 0; i < vecs.size(); i++) {
    const dvec* v = vecs[i];
    const char* tn = type_names(v->v_type);
    fprintf(fp, "\t%d\t%s\t%s", static_cast<int>(i), v->v_name, tn ? tn : "notype");
    if (v->v_numdims > 1) {
      char buf[128];
      dims_text(v->v_dims, v->v_numdims, buf);
      fprintf(fp, "\tdims=%s", buf);
    }
    fputc('\n', fp);
  }
  auto value = [](const dvec* v, int i, double* re, double* im) {
    if (i >= v->v_length) {
      *re = *im = 0;
    } else if (isreal(v)) {
      *re = v->v_realdata[i];
      *im = 0;
    } else {
      *re = v->v_compdata[i].re;
      *im = v->v_compdata[i].im;
    }
  };
  if (binary) {
    fprintf(fp, "Binary:\n");
    for (int p = 0; p < points; p++)
      for (const dvec* v : vecs) {
        double re, im;
        value(v, p, &re, &im);
        fwrite(&re, sizeof re, 1, fp);
        if (complex) fwrite(&im, sizeof im, 1, fp);
      }
  } else {
    fprintf(fp, "Values:\n");
    int d = digits();
    for (int p = 0; p < points; p++) {
      fprintf(fp, " %d", p);
      for (const dvec* v : vecs) {
        double re, im;
        value(v, p, &re, &im);
        if (complex)
          fprintf(fp, "\t%.*e,%.*e\n", d, re, d, im);
        else
          fprintf(fp, "\t%.*e\n", d, re);
      }
    }
  }
  bool ok = !ferror(fp);
  if (fclose(fp) != 0) ok = false;
  if (!ok) fprintf(stderr, "%s: %s\n", name, strerror(errno));
  return ok;
}

namespace {

char* rest_of(const char* line, const char* key) {
  const char* p = line + strlen(key);
  while (*p == ' ' || *p == '\t') p++;
  std::string s(p);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return copy_string(s.c_str());
}

}  // namespace

plot* raw_read(const char* name) {
  FILE* fp = fopen(name, "rb");
  if (!fp) {
    fprintf(stderr, "%s: %s\n", name, strerror(errno));
    return nullptr;
  }
  plot *head = nullptr, *tail = nullptr;
  char line[4096];
  plot* cur = nullptr;
  int nvars = 0, npoints = 0;
  bool complex = false;
  std::vector<dvec*> vars;
  auto finish = [&]() {
    if (!cur) return;
    for (auto it = vars.rbegin(); it != vars.rend(); ++it) {
      (*it)->v_next = cur->pl_dvecs;
      cur->pl_dvecs = *it;
    }
    if (!vars.empty()) cur->pl_scale = vars.front();
    if (tail)
      tail->pl_next = cur;
    else
      head = cur;
    tail = cur;
    cur = nullptr;
    vars.clear();
  };
  while (fgets(line, sizeof line, fp)) {
    if (strncmp(line, "Title:", 6) == 0) {
      finish();
      cur = static_cast<plot*>(tmalloc(sizeof(plot)));
      cur->pl_title = rest_of(line, "Title:");
      nvars = npoints = 0;
      complex = false;
    } else if (!cur) {
      continue;
    } else if (strncmp(line, "Date:", 5) == 0) {
      cur->pl_date = rest_of(line, "Date:");
    } else if (strncmp(line, "Plotname:", 9) == 0) {
      cur->pl_name = rest_of(line, "Plotname:");
    } else if (strncmp(line, "Flags:", 6) == 0) {
      complex = strstr(line, "complex") != nullptr;
    } else if (strncmp(line, "No. Variables:", 14) == 0) {
      nvars = atoi(line + 14);
    } else if (strncmp(line, "No. Points:", 11) == 0) {
      npoints = atoi(line + 11);
    } else if (strncmp(line, "Variables:", 10) == 0) {
      if (nvars < 0 || npoints < 0) break;
      for (int i = 0; i < nvars; i++) {
        if (!fgets(line, sizeof line, fp)) break;
        char vname[1024] = "", vtype[256] = "";
        int idx;
        if (sscanf(line, "%d %1023s %255s", &idx, vname, vtype) < 2) break;
        dvec* v = dvec_create(copy_string(vname), type_number(vtype),
                              static_cast<short>((complex ? DV_COMPLEX : DV_REAL) | DV_PERMANENT), npoints, nullptr);
        if (const char* d = strstr(line, "dims=")) {
          int dims[DV_MAXDIMS], n = 0;
          std::string dt(d + 5);
          while (!dt.empty() && (dt.back() == '\n' || dt.back() == '\r' || dt.back() == ' ' || dt.back() == '\t'))
            dt.pop_back();
          if (dims_parse(dt.c_str(), dims, &n) == 0 && n > 0) {
            v->v_numdims = n;
            memcpy(v->v_dims, dims, sizeof(int) * static_cast<size_t>(n));
          }
        }
        v->v_plot = cur;
        vars.push_back(v);
      }
    } else if (strncmp(line, "Values:", 7) == 0) {
      for (int p = 0; p < npoints; p++) {
        for (size_t k = 0; k < vars.size(); k++) {
          double re = 0, im = 0;
          if (k == 0) {
            int idx;
            if (fscanf(fp, " %d", &idx) != 1) break;
          }
          if (complex) {
            if (fscanf(fp, " %lf , %lf", &re, &im) != 2) break;
            vars[k]->v_compdata[p] = {re, im};
          } else {
            if (fscanf(fp, " %lf", &re) != 1) break;
            vars[k]->v_realdata[p] = re;
          }
        }
      }
      if (!fgets(line, sizeof line, fp)) break;  // rest of the last line
    } else if (strncmp(line, "Binary:", 7) == 0) {
      for (int p = 0; p < npoints; p++)
        for (dvec* v : vars) {
          double re = 0, im = 0;
          if (fread(&re, sizeof re, 1, fp) != 1) break;
          if (complex) {
            if (fread(&im, sizeof im, 1, fp) != 1) break;
            v->v_compdata[p] = {re, im};
          } else {
            v->v_realdata[p] = re;
          }
        }
    }
  }
  finish();
  fclose(fp);
  return head;
}
