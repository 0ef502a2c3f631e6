/*
 * Installs a set of fe_hooks for the lifetime of one FakeFrontend. Lookups are answered from the
 * ints and strings maps, only integer sets are stored, a plot's scale is described from its
 * vectors, and each added scale vector is recorded in added. The hooks are captureless lambdas, so
 * they reach the instance through the static self_; only the latest instance is seen. The
 * destructor reinstalls the hooks that were in place before.
 */
#pragma once
// A stand-in front end for the tests: shell variables in maps, plots with a scale, and a
// record of the scale vectors the functions add.

#include <map>
#include <string>
#include <vector>

#include "alloc.h"
#include "frontend_services.h"

struct plot {
  std::string scale_name = "time";
  int scale_type = 1;
  std::vector<double> scale;
  std::vector<cx_complex> cscale;  // used instead when not empty
  bool has_scale = true;
  int first_vector_type = 0;
};

struct AddedVector {
  std::string name;
  int type, flags;
  std::vector<double> data;
};

class FakeFrontend {
 public:
  FakeFrontend() {
    self_ = this;
    ops_.get = [](const char* n, fe_value* v) {
      fe_value found;
      // ints is searched before strings, so a name present in both reads as an int. A null v only
      // asks whether the name exists.
      if (auto it = self_->ints.find(n); it != self_->ints.end()) {
        found.kind = fe_value::INT;
        found.ival = it->second;
      } else if (auto is = self_->strings.find(n); is != self_->strings.end()) {
        found.kind = fe_value::STRING;
        found.sval = is->second;
      } else {
        return false;
      }
      if (v) *v = found;
      return true;
    };
    ops_.set = [](const char* n, const fe_value& v) {
      // Values of any other kind are ignored.
      if (v.kind == fe_value::INT) self_->ints[n] = v.ival;
    };
    ops_.plot_scale = [](const plot* pl, cx_scale_view* out) {
      if (!pl->has_scale) return false;
      out->name = pl->scale_name.c_str();
      out->type = pl->scale_type;
      // real is true when cscale is empty, and length follows whichever vector is in use.
      out->real = pl->cscale.empty();
      out->realdata = pl->scale.data();
      out->compdata = pl->cscale.data();
      out->length = static_cast<int>(pl->cscale.empty() ? pl->scale.size() : pl->cscale.size());
      return true;
    };
    ops_.set_first_vector_type = [](plot* pl, int type) { pl->first_vector_type = type; };
    // The hook owns data: it copies the values into added and then frees the block with tfree.
    ops_.add_scale_vector = [](const char* name, int type, int flags, double* data, int length) {
      self_->added.push_back({name, type, flags, std::vector<double>(data, data + length)});
      tfree(data);
    };
    old_ = fe_installed();
    fe_install(ops_);
  }
  ~FakeFrontend() { fe_install(old_); }

  std::map<std::string, int> ints;
  std::map<std::string, std::string> strings;
  std::vector<AddedVector> added;

 private:
  // Each constructor overwrites this, and every hook reads from it.
  static inline FakeFrontend* self_ = nullptr;
  fe_hooks ops_{};
  fe_hooks old_{};
};
