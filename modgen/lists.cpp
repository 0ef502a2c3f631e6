// "-lst": reads the model and node-type directory lists, learns every model's and node
// type's name, checks them for collisions and writes the registration headers and the
// object list of the library.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "modgen.h"

namespace {

// The number comes from the list entry; the default of 1 puts the model in both info headers (see
// in_list). The names are filled later from ifspec.ifs.
struct model_entry {
  std::string dir, model_name, function_name;
  long number = 1;
};
struct node_entry {
  std::string dir, name;
  long number = 1;
};

// Names that no user model may take, compared after the user names are lowercased.
constexpr const char* k_builtin_models[] = {"npn", "pnp", "d",    "njf",  "pjf", "nmf", "pmf", "urc",
                                            "nmos", "pmos", "r", "c", "sw", "csw", "poly"};
constexpr const char* k_builtin_nodes[] = {"v", "vd", "i", "id", "vnam", "g", "gd", "h", "hd", "d"};

// Reads a list file into ENTRIES; false after a reported failure.
bool read_list(const char* list_name, const char* what, bool missing_ok,
               std::vector<mg_list_entry>& entries) {
  const std::string path = build_path(list_name, "r");
  mg_list_reader* r = list_reader_open(path.c_str(), 0);
  if (!r) {
    // A missing file is only a warning, and the list stays empty. The same flag selects the node
    // or model wording of the close error.
    if (missing_ok) {
      print_error("WARNING - File not found: %s", path.c_str());
      return true;
    }
    print_error("ERROR - Unable to open %s path file \"%s\": %s", what, path.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = true;
  if (mg_read_list_entries(r, entries) != 0) {
    print_error("ERROR - Unable to read item to buffer");
    ok = false;
  }
  if (list_reader_close(r) != 0) {
    print_error(missing_ok ? "ERROR - Unable to close file with node info: %s"
                           : "ERROR - Unable to close file with model info: %s",
                std::strerror(errno));
    ok = false;
  }
  return ok;
}

// Stops at the first directory whose ifspec.ifs cannot be read, and reports only that one.
bool read_model_names(std::vector<model_entry>& models) {
  for (auto& m : models) {
    ifs_table table;
    const std::string file = m.dir + "/ifspec.ifs";
    if (read_ifs(file, true, &table) != 0) {
      print_error("ERROR - Problems reading \"%s\" in directory \"%s\"", "ifspec.ifs", m.dir.c_str());
      return false;
    }
    m.model_name = table.model_name;
    m.function_name = table.function_name;
  }
  return true;
}

// Finds the node type name in an open udnfunc.c: after "Evt_Udn", the text between the
// next two double quotes, comments skipped. 1 found, 0 end of file, -1 name too long.
int scan_udn_name(FILE* f, std::string& name) {
  static const char key[] = "Evt_Udn";
  std::size_t matched = 0;
  int c, prev = 0;
  bool in_comment = false;
  enum { FIND_KEY, FIND_QUOTE, READ_NAME } state = FIND_KEY;
  while ((c = std::getc(f)) != EOF) {
    if (in_comment) {
      if (prev == '*' && c == '/') {
        in_comment = false;
        // Clearing c stops the closing '/' from starting a new comment together with a '*' that
        // follows it.
        c = 0;
      }
      prev = c;
      continue;
    }
    if (state != READ_NAME && prev == '/' && c == '*') {
      in_comment = true;
      prev = 0;
      matched = 0;
      continue;
    }
    prev = c;
    switch (state) {
      case FIND_KEY:
        if (c == key[matched]) {
          if (++matched == sizeof key - 1) state = FIND_QUOTE;
        } else {
          // Restarting at 1 when c is 'E' is enough because 'E' appears only at the start of the
          // key.
          matched = c == key[0] ? 1 : 0;
        }
        break;
      case FIND_QUOTE:
        if (c == '"') state = READ_NAME;
        break;
      case READ_NAME:
        if (c == '"') return 1;
        // A name longer than 1024 characters returns -1.
        if (name.size() >= 1024) return -1;
        name.push_back(static_cast<char>(c));
        break;
    }
  }
  return 0;
}

// Unlike read_model_names, this reports every directory that fails before returning false. A name
// that is too long still ends the program at once.
bool read_node_names(std::vector<node_entry>& nodes) {
  bool ok = true;
  for (auto& n : nodes) {
    const std::string path = build_path(n.dir + "/udnfunc.c", "r");
    FILE* f = std::fopen(path.c_str(), "r");
    int rc = 0;
    if (!f) {
      print_error("ERROR - Problems opening %s for reading", path.c_str());
    } else {
      rc = scan_udn_name(f, n.name);
      std::fclose(f);
      if (rc < 0) {
        print_error("name too long");
        mg_exit(1);
      }
    }
    if (rc != 1) {
      print_error("ERROR - Problems reading %s in directory %s", "udnfunc.c", n.dir.c_str());
      ok = false;
    }
  }
  return ok;
}

void to_lower(std::string& s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

struct name_dir {
  std::string name;
  // Points into the models or nodes vector, so those vectors must not change while a table built
  // from them is in use.
  const std::string* dir;  // null for a built-in name
};

// Sorts the pairs and reports every entry that repeats the name of the first of its run.
// MAKE_MSG prints one collision (first, later). Returns the number of collisions.
template <typename Report>
int check_unique(std::vector<name_dir>& tab, Report report) {
  std::sort(tab.begin(), tab.end(), [](const name_dir& a, const name_dir& b) {
    if (a.name != b.name) return a.name < b.name;
    // An entry with no directory sorts before one with a directory; two built-ins with the same
    // name compare equal.
    if (!a.dir || !b.dir) return !a.dir && b.dir;
    return *a.dir < *b.dir;
  });
  int collisions = 0;
  std::size_t first = 0;
  for (std::size_t i = 1; i < tab.size(); ++i) {
    if (tab[i].name == tab[first].name) {
      report(tab[first], tab[i]);
      ++collisions;
    } else {
      first = i;
    }
  }
  return collisions;
}

bool check_names(const std::vector<model_entry>& models, const std::vector<node_entry>& nodes) {
  int bad = 0;
  std::vector<name_dir> tab;
  // The built-in names are checked only when user models exist. C function names are checked only
  // among user models, since there is no built-in list for them.
  if (!models.empty()) {
    for (const char* b : k_builtin_models) tab.push_back({b, nullptr});
    for (const auto& m : models) tab.push_back({m.model_name, &m.dir});
    bad += check_unique(tab, [](const name_dir& first, const name_dir& later) {
      if (!first.dir)
        print_error("ERROR: Model name \"%s\" from directory \"%s\" is the name of an internal SPICE model",
                    later.name.c_str(), later.dir->c_str());
      else
        print_error("ERROR: Model name \"%s\" in directory \"%s\" is also in directory \"%s\".",
                    first.name.c_str(), first.dir->c_str(), later.dir->c_str());
    });
    tab.clear();
    // The table is rebuilt for each check, so model names and function names are never compared
    // with each other.
    for (const auto& m : models) tab.push_back({m.function_name, &m.dir});
    bad += check_unique(tab, [](const name_dir& first, const name_dir& later) {
      print_error("ERROR: C function name \"%s\" in directory \"%s\" is also in directory \"%s\".",
                  first.name.c_str(), first.dir->c_str(), later.dir->c_str());
    });
  }
  if (!nodes.empty()) {
    tab.clear();
    for (const char* b : k_builtin_nodes) tab.push_back({b, nullptr});
    for (const auto& n : nodes) tab.push_back({n.name, &n.dir});
    bad += check_unique(tab, [](const name_dir& first, const name_dir& later) {
      if (!first.dir)
        print_error("ERROR: Node type \"%s\" from directory \"%s\" is the name of an internal SPICE node type",
                    later.name.c_str(), later.dir->c_str());
      else
        print_error("ERROR: Node type \"%s\" in directory \"%s\" is also in directory \"%s\".",
                    first.name.c_str(), first.dir->c_str(), later.dir->c_str());
    });
  }
  return bad == 0;
}

// Writes one output file from its lines; false after a reported failure.
bool write_file(const char* name, const std::string& content) {
  const std::string path = build_path(name, "w");
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    print_error("ERROR - Problems opening %s for write", path.c_str());
    return false;
  }
  const bool wrote = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  if (std::fclose(f) != 0 || !wrote) {
    print_error("ERROR - Problems closing %s", path.c_str());
    return false;
  }
  return true;
}

// The first list (cminfo.h or udninfo.h) takes only number 1; the second takes 0, 1 and 2. A
// number of 3 or -1 yields only the extern declaration.
bool in_list(long number, bool first_list) {
  return first_list ? number == 1 : number >= 0 && number <= 2;
}

bool write_outputs(const std::vector<model_entry>& models, const std::vector<node_entry>& nodes) {
  std::string cmextrn, cminfo, cminfo2, udnextrn, udninfo, udninfo2, objects;
  for (const auto& m : models) {
    cmextrn += "extern  SPICEdev  " + m.function_name + "_info;\n";
    if (in_list(m.number, true)) cminfo += "&" + m.function_name + "_info,\n";
    if (in_list(m.number, false)) cminfo2 += "&" + m.function_name + "_info,\n";
  }
  for (const auto& n : nodes) {
    // Node names are lowercased by this point, so the generated identifiers use the lowercase
    // form.
    udnextrn += "extern Evt_Udn_Info_t  udn_" + n.name + "_info;\n";
    if (in_list(n.number, true)) udninfo += "&udn_" + n.name + "_info,\n";
    if (in_list(n.number, false)) udninfo2 += "&udn_" + n.name + "_info,\n";
  }
  std::vector<const std::string*> dirs;
  for (const auto& m : models) dirs.push_back(&m.dir);
  for (const auto& n : nodes) dirs.push_back(&n.dir);
  for (std::size_t i = 0; i < dirs.size(); ++i)
    objects += *dirs[i] + "/*.o" + (i + 1 < dirs.size() ? " \\\n" : "\n");
  // Writing stops at the first file that fails; files written before it stay on disk.
  return write_file("cmextrn.h", cmextrn) && write_file("cminfo.h", cminfo) &&
         write_file("cminfo2.h", cminfo2) && write_file("udnextrn.h", udnextrn) &&
         write_file("udninfo.h", udninfo) && write_file("udninfo2.h", udninfo2) &&
         write_file("objects.inc", objects);
}

}  // namespace

// Returns 0 on success and 1 after a reported failure. The steps run in a fixed order: read both
// lists, learn the names, lowercase them so collisions ignore case, check for collisions, then
// write the outputs.
int build_lists() {
  std::vector<mg_list_entry> mod_list, udn_list;
  if (!read_list("modpath.lst", "mod", false, mod_list)) return 1;
  if (!read_list("udnpath.lst", "udn", true, udn_list)) return 1;
  std::vector<model_entry> models;
  for (auto& e : mod_list) models.push_back({e.dir, {}, {}, e.number});
  std::vector<node_entry> nodes;
  for (auto& e : udn_list) nodes.push_back({e.dir, {}, e.number});

  if (!read_model_names(models)) return 1;
  if (!read_node_names(nodes)) return 1;
  for (auto& m : models) to_lower(m.model_name);
  for (auto& n : nodes) to_lower(n.name);
  if (!check_names(models, nodes)) return 1;
  return write_outputs(models, nodes) ? 0 : 1;
}
