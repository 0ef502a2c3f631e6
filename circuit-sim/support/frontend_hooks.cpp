/*
 * Holds a pointer to the front end's operation table, which starts at built-in defaults that
 * report every variable unset and no plot scale, and that free dropped vector data.
 * support_set_frontend swaps the table, and the shorthands go through whichever table is current.
 */
#include "frontend_hooks.h"

#include "alloc.h"

namespace {

bool no_int(const char*, int*) { return false; }
bool no_string(const char*, char*, size_t) { return false; }
void drop_int(const char*, int) {}
bool no_scale(const plot*, cx_scale_view*) { return false; }
void no_type(plot*, int) {}
// Frees DATA because the caller hands it over even when no vector is made.
void drop_vector(const char*, int, int, double* data, int) { tfree(data); }

const support_frontend_ops k_defaults = {no_int, no_string, drop_int, no_scale, no_type, drop_vector};
const support_frontend_ops* g_ops = &k_defaults;

}  // namespace

const support_frontend_ops* support_set_frontend(const support_frontend_ops* ops) {
  const support_frontend_ops* old = g_ops;
  g_ops = ops ? ops : &k_defaults;
  return old;
}

const support_frontend_ops* support_frontend() { return g_ops; }

// A null entry in an installed table counts as unset instead of being called.
bool support_get_int(const char* name, int* value) { return g_ops->get_int && g_ops->get_int(name, value); }

bool support_get_string(const char* name, char* buffer, size_t size) {
  return g_ops->get_string && g_ops->get_string(name, buffer, size);
}

void support_set_int(const char* name, int value) {
  if (g_ops->set_int) g_ops->set_int(name, value);
}
