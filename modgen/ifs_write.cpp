// Writer of "ifspec.c": the parameter, connection and static-variable descriptors and the
// device record of one code model, written section by section.

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "modgen.h"

namespace {

// Output stream that remembers whether any write of the current section failed.
struct out_file {
  FILE* f = nullptr;
  bool failed = false;
};

void put(out_file& o, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void put(out_file& o, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  if (std::vfprintf(o.f, fmt, ap) < 0) o.failed = true;
  va_end(ap);
}

const char* tf(bool b) { return b ? "MIF_TRUE" : "MIF_FALSE"; }

std::string esc(const std::string& s) { return mg_c_escape(s); }

// Type word of an IFparm entry; false for a type that has none.
bool ifparm_type(int type, bool pointer_as_string, const char** word) {
  switch (type) {
    case MODGEN_BOOLEAN: *word = "IF_FLAG"; return true;
    case MODGEN_INTEGER: *word = "IF_INTEGER"; return true;
    case MODGEN_REAL: *word = "IF_REAL"; return true;
    case MODGEN_COMPLEX: *word = "IF_COMPLEX"; return true;
    case MODGEN_STRING: *word = "IF_STRING"; return true;
    case MODGEN_POINTER:
      if (pointer_as_string) {
        *word = "IF_STRING";
        return true;
      }
      return false;
    default: return false;
  }
}

// Returns false when the section must fail for a reason other than a write error.
bool write_mPTable(out_file& o, const ifs_table& t) {
  if (t.num_param == 0) return true;
  bool ok = true;
  put(o, "\nstatic IFparm MIFmPTable[] = {\n");
  for (int k = 0; k < t.num_param; ++k) {
    const param_info& p = t.param[k];
    put(o, "    IOP(");
    put(o, "\"%s\", ", p.name.c_str());
    put(o, "%d, ", k);
    if (p.is_array) put(o, "(");
    const char* word;
    if (ifparm_type(p.type, false, &word)) {
      put(o, "%s", word);
    } else {
      print_error("INTERNAL ERROR - write_mPTable() - Impossible data type.");
      ok = false;
    }
    if (p.is_array) put(o, "|IF_VECTOR)");
    put(o, ", \"%s\"),\n", esc(p.description).c_str());
  }
  put(o, "};\n\n");
  return ok;
}

bool write_pTable(out_file& o, const ifs_table& t) {
  if (t.num_inst_var == 0) return true;
  bool ok = true;
  put(o, "\nstatic IFparm MIFpTable[] = {\n");
  for (int k = 0; k < t.num_inst_var; ++k) {
    const inst_var_info& v = t.inst_var[k];
    put(o, "    OP(");
    put(o, "\"%s\", ", v.name.c_str());
    put(o, "%d, ", t.num_param + k);
    if (v.is_array) put(o, "(");
    const char* word;
    if (ifparm_type(v.type, true, &word)) {
      put(o, "%s", word);
    } else {
      print_error("INTERNAL ERROR - write_pTable() - Impossible data type.");
      put(o, "INVALID DATA TYPE");
      ok = false;
    }
    if (v.is_array) put(o, "|IF_VECTOR)");
    put(o, ", \"%s\"),\n", esc(v.description).c_str());
  }
  put(o, "};\n\n");
  return ok;
}

std::string type_name_text(int kind, const std::string& user_name) {
  return kind == MG_PORT_USER ? user_name : gen_port_type_str(kind);
}

bool write_conn_info(out_file& o, const ifs_table& t) {
  if (t.num_conn == 0) return true;
  bool ok = true;
  for (int k = 0; k < t.num_conn; ++k) {
    const conn_info& c = t.conn[k];
    if (c.num_allowed_types() == 0) {
      print_error("ERROR - write_conn_info() - Number of allowed types cannot be zero");
      ok = false;
    }
    put(o, "\nstatic Mif_Port_Type_t MIFportEnum%d[] = {\n", k);
    for (int j = 0; j < c.num_allowed_types(); ++j) put(o, "    %s,\n", port_type_to_str(c.allowed_type[j]));
    put(o, "};\n\n\nstatic char *MIFportStr%d[] = {\n", k);
    for (int j = 0; j < c.num_allowed_types(); ++j)
      put(o, "    \"%s\",\n", type_name_text(c.allowed_type[j], c.allowed_type_str[j]).c_str());
    put(o, "};\n\n");
  }
  put(o, "\nstatic Mif_Conn_Info_t MIFconnTable[] = {\n");
  for (int k = 0; k < t.num_conn; ++k) {
    const conn_info& c = t.conn[k];
    put(o, "  {\n");
    put(o, "    \"%s\",\n", c.name.c_str());
    put(o, "    \"%s\",\n", esc(c.description).c_str());
    put(o, "    %s,\n", dir_to_str(c.direction));
    put(o, "    %s,\n", port_type_to_str(c.default_port_type));
    put(o, "    \"%s\",\n", type_name_text(c.default_port_type, c.default_type).c_str());
    put(o, "    %d,\n", c.num_allowed_types());
    put(o, "    MIFportEnum%d,\n", k);
    put(o, "    MIFportStr%d,\n", k);
    put(o, "    %s,\n", tf(c.is_array));
    if (c.is_array) {
      put(o, "    %s,\n", tf(c.has_lower_bound));
      put(o, "    %d,\n", c.has_lower_bound ? c.lower_bound : 0);
      put(o, "    %s,\n", tf(c.has_upper_bound));
      put(o, "    %d,\n", c.has_upper_bound ? c.upper_bound : 0);
    } else {
      put(o, "    MIF_FALSE,\n    0,\n    MIF_FALSE,\n    0,\n");
    }
    put(o, "    %s,\n", tf(c.null_allowed));
    put(o, "  },\n");
  }
  put(o, "};\n\n");
  return ok;
}

// Writes the default-value arrays and fills default_count; false on a default-value error.
bool write_defaults(out_file& o, ifs_table& t) {
  const auto& dv = t.default_values;
  std::size_t cur = 0;
  for (int k = 0; k < t.num_param; ++k) {
    param_info& p = t.param[k];
    if (cur >= dv.size()) {
      std::fprintf(stderr, "Not enough default values for parameter: %s.\n", p.name.c_str());
      return false;
    }
    if (!dv[cur].has_value) {
      p.default_count = 0;
      ++cur;
      continue;
    }
    if (!p.null_allowed) {
      std::fprintf(stderr,
                   "Default value given for parameter %s but the user must set instance value "
                   "(Null_Allowed: no).",
                   p.name.c_str());
      return false;
    }
    put(o, "static union Mif_Parse_Value %s_default[] = {\n", p.name.c_str());
    int count = 0;
    for (; cur < dv.size() && (count == 0 || !dv[cur].starts_group); ++cur) {
      const default_value& d = dv[cur];
      if (!d.starts_group && !p.is_array) {
        std::fprintf(stderr, "Vector initialisation of default values for non-vector parameter: %s.\n",
                     p.name.c_str());
        return false;
      }
      modgen_value v = d;
      if (v.kind != p.type) {
        if (v.kind == MODGEN_INTEGER && p.type == MODGEN_REAL) {
          v.rvalue = v.ivalue;
          v.kind = MODGEN_REAL;
        } else {
          std::fprintf(stderr, "Data type of default value does not match for parameter: %s.\n",
                       p.name.c_str());
          return false;
        }
      }
      put(o, "    %s,\n", value_to_str(p.type, v));
      ++count;
    }
    put(o, "};\n\n");
    p.default_count = count;
  }
  return true;
}

void write_param_info(out_file& o, const ifs_table& t) {
  put(o, "\nstatic Mif_Param_Info_t MIFparamTable[] = {\n");
  for (int k = 0; k < t.num_param; ++k) {
    const param_info& p = t.param[k];
    put(o, "  {\n");
    put(o, "    \"%s\",\n", p.name.c_str());
    put(o, "    \"%s\",\n", esc(p.description).c_str());
    put(o, "    %s,\n", data_type_to_str(p.type));
    put(o, "    %d,\n", p.default_count);
    if (p.default_count != 0) put(o, "    %s_default,\n", p.name.c_str());
    else put(o, "    NULL,\n");
    put(o, "    %s,\n", tf(p.has_lower_limit));
    put(o, "    %s,\n", p.has_lower_limit ? value_to_str(p.type, p.lower_limit) : "{ .bvalue=MIF_FALSE }");
    put(o, "    %s,\n", tf(p.has_upper_limit));
    put(o, "    %s,\n", p.has_upper_limit ? value_to_str(p.type, p.upper_limit) : "{ .bvalue=MIF_FALSE }");
    put(o, "    %s,\n", tf(p.is_array));
    if (p.is_array) {
      put(o, "    %s,\n", tf(p.has_conn_ref));
      if (p.has_conn_ref) {
        put(o, "    %d,\n", p.conn_ref);
        put(o, "    MIF_FALSE,\n    0,\n    MIF_FALSE,\n    0,\n");
      } else {
        put(o, "    0,\n");
        put(o, "    %s,\n", tf(p.has_lower_bound));
        put(o, "    %d,\n", p.has_lower_bound ? p.lower_bound : 0);
        put(o, "    %s,\n", tf(p.has_upper_bound));
        put(o, "    %d,\n", p.has_upper_bound ? p.upper_bound : 0);
      }
    } else {
      put(o, "    MIF_FALSE,\n    0,\n    MIF_FALSE,\n    0,\n    MIF_FALSE,\n    0,\n");
    }
    put(o, "    %s,\n", tf(p.null_allowed));
    put(o, "  },\n");
  }
  put(o, "};\n\n");
}

void write_inst_var_info(out_file& o, const ifs_table& t) {
  put(o, "\nstatic Mif_Inst_Var_Info_t MIFinst_varTable[] = {\n");
  for (int k = 0; k < t.num_inst_var; ++k) {
    const inst_var_info& v = t.inst_var[k];
    put(o, "  {\n");
    put(o, "    \"%s\",\n", v.name.c_str());
    put(o, "    \"%s\",\n", esc(v.description).c_str());
    put(o, "    %s,\n", data_type_to_str(v.type));
    put(o, "    %s,\n", tf(v.is_array));
    put(o, "  },\n");
  }
  put(o, "};\n\n");
}

const char* const k_device_ops[] = {
#define DEVICE_OP(line) line,
#include "device_ops.def"
#undef DEVICE_OP
};

void write_SPICEdev(out_file& o, const ifs_table& t) {
  put(o, "\nextern void %s(Mif_Private_t *);\n", t.function_name.c_str());
  put(o,
      "\nstatic int val_terms             = 0;\nstatic int val_numNames          = 0;\nstatic int "
      "val_numInstanceParms  = %d;\nstatic int val_numModelParms     = %d;\nstatic int "
      "val_sizeofMIFinstance = sizeof(MIFinstance);\nstatic int val_sizeofMIFmodel    = "
      "sizeof(MIFmodel);\n",
      t.num_inst_var, t.num_param);
  put(o, "\nSPICEdev %s_info = {\n", t.function_name.c_str());
  put(o, "    .DEVpublic = {\n");
  put(o, "        .name = \"%s\",\n", t.model_name.c_str());
  put(o, "        .description = \"%s\",\n", esc(t.description).c_str());
  put(o,
      "        .terms = &val_terms,\n        .numNames = &val_numNames,\n        .termNames = "
      "NULL,\n        .numInstanceParms = &val_numInstanceParms,\n");
  put(o, t.num_inst_var ? "        .instanceParms = MIFpTable,\n" : "        .instanceParms = NULL,\n");
  put(o, "        .numModelParms = &val_numModelParms,\n");
  put(o, t.num_param ? "        .modelParms = MIFmPTable,\n" : "        .modelParms = NULL,\n");
  put(o, "        .flags = 0,\n\n");
  put(o, "        .cm_func = %s,\n", t.function_name.c_str());
  put(o, "        .num_conn = %d,\n", t.num_conn);
  put(o, t.num_conn ? "        .conn = MIFconnTable,\n" : "        .conn = NULL,\n");
  put(o, "        .num_param = %d,\n", t.num_param);
  put(o, t.num_param ? "        .param = MIFparamTable,\n" : "        .param = NULL,\n");
  put(o, "        .num_inst_var = %d,\n", t.num_inst_var);
  put(o, t.num_inst_var ? "        .inst_var = MIFinst_varTable,\n" : "        .inst_var = NULL,\n");
  put(o, "    },\n\n");
  for (const char* line : k_device_ops) put(o, "%s\n", line);
}

}  // namespace

const char* port_type_to_str(int kind) {
  static const char* const names[] = {
#define PORT_TYPE(kind, word, cname) cname,
#include "port_types.def"
#undef PORT_TYPE
      "MIF_USER_DEFINED"};
  if (kind >= 0 && kind <= MG_PORT_USER) return names[kind];
  print_error("INTERNAL ERROR - port_type_to_str() - Impossible port type.");
  return "INVALID PORT TYPE";
}

const char* gen_port_type_str(int kind) {
  static const char* const words[] = {
#define PORT_TYPE(kind, word, cname) word,
#include "port_types.def"
#undef PORT_TYPE
      ""};
  if (kind >= 0 && kind <= MG_PORT_USER) return words[kind];
  print_error("INTERNAL ERROR - gen_port_type_str() - Impossible port type.");
  return "INVALID PORT TYPE";
}

const char* dir_to_str(int direction) {
  switch (direction) {
    case MG_DIR_IN: return "MIF_IN";
    case MG_DIR_OUT: return "MIF_OUT";
    case MG_DIR_INOUT: return "MIF_INOUT";
    default:
      print_error("INTERNAL ERROR - dir_to_str() - Impossible direction type.");
      return "MIF_DIRECTION_INVALID";
  }
}

const char* data_type_to_str(int type) {
  switch (type) {
    case MODGEN_BOOLEAN: return "MIF_BOOLEAN";
    case MODGEN_INTEGER: return "MIF_INTEGER";
    case MODGEN_REAL: return "MIF_REAL";
    case MODGEN_COMPLEX: return "MIF_COMPLEX";
    case MODGEN_STRING:
    case MODGEN_POINTER: return "MIF_STRING";
    default:
      print_error("INTERNAL ERROR - data_type_to_str() - Impossible data type.");
      return "INVALID DATA TYPE";
  }
}

const char* value_to_str(int type, const modgen_value& value) {
  static std::string buf;
  char tmp[160];
  switch (type) {
    case MODGEN_BOOLEAN:
      std::snprintf(tmp, sizeof tmp, "{ .bvalue=%s }", tf(value.bvalue));
      break;
    case MODGEN_INTEGER: std::snprintf(tmp, sizeof tmp, "{ .ivalue=%d }", value.ivalue); break;
    case MODGEN_REAL: std::snprintf(tmp, sizeof tmp, "{ .rvalue=%e }", value.rvalue); break;
    case MODGEN_COMPLEX:
      std::snprintf(tmp, sizeof tmp, "{ .cvalue={%e, %e} }", value.cvalue.real, value.cvalue.imag);
      break;
    case MODGEN_STRING:
      buf = "{ .svalue=\"" + mg_c_escape(value.svalue) + "\" }";
      return buf.c_str();
    default:
      print_error("INTERNAL ERROR - value_to_str() - Impossible data type.");
      tmp[0] = 0;
      break;
  }
  buf = tmp;
  return buf.c_str();
}

int write_ifs(const std::string& file_name, ifs_table* table) {
  const std::string path = build_path(file_name, "w");
  out_file o;
  o.f = std::fopen(path.c_str(), "w");
  if (!o.f) {
    print_error("ERROR - Problems opening \"%s\" for write", path.c_str());
    return -1;
  }
  const ifs_table& t = *table;
  // Each section is flushed at its end, so that a failed write is charged to the section
  // that made it.
  auto flushed = [&] {
    if (std::fflush(o.f) != 0) o.failed = true;
    return o.failed;
  };
  auto section_failed = [&](const char* first, const char* second) {
    if (first) print_error("%s", first);
    if (second) print_error(second, path.c_str());
    if (std::fclose(o.f) != 0)
      print_error("ERROR - Problems closing \"%s\": %s.", path.c_str(), std::strerror(errno));
    std::remove(path.c_str());
    return -1;
  };

  put(o, "\n/*\n * Structures for model: %s\n *\n * Automatically generated by modgen preprocessor\n"
         " *\n * !!! DO NOT EDIT !!!\n *\n */\n\n",
      t.model_name.c_str());
  if (flushed()) return section_failed("Comment writing failed.", "ERROR - Problems writing comment to \"%s\"");

  put(o, "\n#include \"corvane/corvane.h\"\n#include <stdio.h>\n#include \"corvane/devdefs.h\"\n"
         "#include \"corvane/ifsim.h\"\n#include \"corvane/mifdefs.h\"\n#include \"corvane/mifproto.h\"\n"
         "#include \"corvane/mifparse.h\"\n\n");
  if (flushed()) return section_failed("Include writing failed.", "ERROR - Problems writing includes to \"%s\"");

  bool ok = write_mPTable(o, t);
  if (flushed()) return section_failed("mPTable writing failed.", "ERROR - Problems writing mPTable to \"%s\"");
  if (!ok) return section_failed(nullptr, "ERROR - Problems writing mPTable to \"%s\"");

  ok = write_pTable(o, t);
  if (flushed()) return section_failed("pTable writing failed.", "ERROR - Problems writing pTable to \"%s\"");
  if (!ok) return section_failed(nullptr, "ERROR - Problems writing pTable to \"%s\"");

  ok = write_conn_info(o, t);
  if (flushed() || !ok) return section_failed("Writing of connection information failed.", nullptr);

  if (t.num_param > 0) {
    ok = write_defaults(o, *table);
    if (flushed()) return section_failed("Writing of default param values failed.", "ERROR - Problems writing params to \"%s\"");
    if (!ok) return section_failed(nullptr, "ERROR - Problems writing params to \"%s\"");
    write_param_info(o, t);
    if (flushed()) return section_failed("Writing of param information failed.", "ERROR - Problems writing params to \"%s\"");
  }

  if (t.num_inst_var > 0) {
    write_inst_var_info(o, t);
    if (flushed())
      return section_failed("Writing of instance variable information failed.",
                            "ERROR - Problems writing instaice variables to \"%s\"");
  }

  write_SPICEdev(o, t);
  if (flushed())
    return section_failed("Writing of SPICE device information failed.",
                          "ERROR - Problems writing model structureto  \"%s\"");

  if (std::fclose(o.f) != 0) {
    print_error("ERROR - Problems closing \"%s\": %s.", path.c_str(), std::strerror(errno));
    std::remove(path.c_str());
    return -1;
  }
  return 0;
}
