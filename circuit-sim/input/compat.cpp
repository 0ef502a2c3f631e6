/*
 * Turns the cvbehavior text into the global newcompat flags and prints the result.
 * inp_select_compat_from resets every flag first, so each read starts from no mode, and
 * inp_print_compat reports whatever the last selection left.
 */
#include "compat.h"

#include <cstring>
#include <string>

#include "frontend_services.h"

void inp_select_compat_from(const char* text) {
  newcompat = compat_modes{};
  if (!text) return;
  std::string t(text);
  // Only the first 79 characters are searched, and each mode is matched as a substring anywhere in
  // them, so "hsa" sets both hs and a.
  if (t.size() > 79) t.resize(79);
  auto has = [&](const char* k) { return t.find(k) != std::string::npos; };
  compat_modes& m = newcompat;
  if (has("hs")) m.hs = m.any = true;
  if (has("ps")) m.ps = m.any = true;
  if (has("xs")) m.xs = m.any = true;
  if (has("lt")) m.lt = m.any = true;
  if (has("ki")) m.ki = m.any = true;
  if (has("a")) m.a = m.any = true;
  if (has("ll")) m.ll = m.any = true;
  if (has("s3")) m.s3 = m.any = true;
  if (has("eg")) m.eg = m.any = true;
  if (has("spe")) {
    m.spe = m.any = true;
    m.ps = m.lt = m.ki = m.eg = false;
  }
  if (has("mc")) {
    m.any = false;
    m.mc = true;
  }
  if (m.hs && m.ps) {
    fe_err("Warning: hs and ps compatibility are mutually exclusive, switch to ps!\n");
    m.hs = false;
  }
  // mc overrides everything except s3: for a text holding "mc" and "s3" the result is just mc and
  // s3 with any false, so inp_print_compat prints nothing.
  if (m.mc) {
    bool s3 = m.s3;
    m = compat_modes{};
    m.mc = true;
    m.s3 = s3;
  }
}

void inp_select_compat() {
  std::string v;
  if (fe_var_string("cvbehavior", &v)) inp_select_compat_from(v.c_str());
  else inp_select_compat_from(nullptr);
}

void inp_print_compat() {
  const compat_modes& m = newcompat;
  if (m.mc) return;
  if (!m.any) {
    fe_out("\n");
    fe_out("Note: No compatibility mode selected!\n\n");
    return;
  }
  std::string s = "\nNote: Compatibility modes selected:";
  if (m.hs) s += " hs";
  if (m.ps) s += " ps";
  if (m.xs) s += " xs";
  if (m.lt) s += " lt";
  if (m.ki) s += " ki";
  if (m.ll) s += " ll";
  if (m.s3) s += " s3";
  if (m.eg) s += " eg";
  if (m.spe) s += " spe";
  if (m.a) s += " a";
  s += "\n\n";
  fe_out("%s", s.c_str());
}
