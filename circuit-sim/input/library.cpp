// Library files and sections: a .lib card naming a file and a section is replaced by the
// section's cards. Each file is read once per netlist read and kept in a cache, with an index
// of its section headers so that many sections of one file cost one read and one scan.

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "frontend_services.h"
#include "input_tokens.h"
#include "line_reader.h"
#include "pathresolve.h"
#include "platform.h"
#include "word_helpers.h"

namespace {

constexpr int N_LIBRARIES = 1000;

struct library_entry {
  std::string name;       // full path
  std::string directory;
  card* deck = nullptr;
  std::unordered_map<std::string, card*> sections;  // lower-case section name -> header
  ~library_entry() { card_free_list(deck); }
};

struct library_cache {
  std::vector<std::unique_ptr<library_entry>> entries;
  std::unordered_map<std::string, library_entry*> by_name;  // lower-case full path
};

library_cache& cache() {
  static library_cache c;
  return c;
}

// Sections being expanded right now, to stop a section from including itself.
std::vector<std::pair<library_entry*, std::string>> g_active;

std::string lower(std::string s) {
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

bool is_blank_or_quote(char c) { return itok_blank(c) || c == '"' || c == '\''; }

// File and section names of a library card (after the keyword).
void parse_lib_card(const std::string& line, std::string* file, std::string* section) {
  const char* s = itok_skip_nonws(line.c_str());
  while (*s && is_blank_or_quote(*s)) ++s;
  const char* b = s;
  while (*s && !is_blank_or_quote(*s)) ++s;
  file->assign(b, s);
  while (*s && is_blank_or_quote(*s)) ++s;
  b = s;
  while (*s && !is_blank_or_quote(*s)) ++s;
  section->assign(b, s);
}

// The section name of a header card ".lib name" (empty when the card is a reference).
std::string header_name(const std::string& line) {
  std::string file, section;
  parse_lib_card(line, &file, &section);
  return section.empty() ? file : std::string();
}

library_entry* load_entry(const std::string& full, const std::string& written) {
  library_cache& lc = cache();
  std::string key = lower(full);
  auto it = lc.by_name.find(key);
  if (it != lc.by_name.end()) return it->second;
  FILE* fp = std::fopen(full.c_str(), "rb");
  if (!fp) {
    fe_err("Error: Could not open library file %s\n", written.c_str());
    fe_err("ERROR, library file %s not found\n", written.c_str());
    fe_terminate(1);
  }
  if ((int)lc.entries.size() >= N_LIBRARIES) {
    std::fclose(fp);
    fe_err("ERROR, number of libraries > %d, N_LIBRARIES overflow\n", N_LIBRARIES);
    fe_terminate(1);
  }
  auto e = std::make_unique<library_entry>();
  e->name = full;
  e->directory = plat_dirname(full);
  unsigned next = 0;
  e->deck = inp_read_lines(fp, 1, e->directory.c_str(), full.c_str(), false, false, &next);
  std::fclose(fp);
  for (card* c = e->deck; c; c = c->next) {
    if (ciprefix(".lib", c->line) && !ciprefix(".libsave", c->line)) {
      std::string h = header_name(c->line);
      if (!h.empty()) e->sections.emplace(lower(h), c);  // first header of a name wins
    }
  }
  library_entry* raw = e.get();
  lc.by_name.emplace(key, raw);
  lc.entries.push_back(std::move(e));
  return raw;
}

}  // namespace

void inp_library_cache_clear() {
  cache().entries.clear();
  cache().by_name.clear();
}

card* inp_expand_library(card* c, const char* dir) {
  std::string file, section;
  parse_lib_card(c->line, &file, &section);
  if (section.empty()) return c;
  std::string path;
  if (!inp_pathresolve_at(file.c_str(), dir, &path)) {
    fe_err("Error: Could not find library file %s\n", file.c_str());
    fe_err("ERROR, library file %s not found\n", file.c_str());
    fe_terminate(1);
  }
  auto full = plat_full_path(path.c_str());
  if (!full) {
    fe_err("Error: Could not `realpath' library file %s\n", path.c_str());
    fe_terminate(1);
  }
  library_entry* e = load_entry(*full, file);
  auto it = e->sections.find(lower(section));
  if (it == e->sections.end()) {
    fe_err("ERROR, library file %s, section definition %s not found\n", file.c_str(), section.c_str());
    fe_terminate(1);
  }
  for (const auto& a : g_active) {
    if (a.first == e && a.second == lower(section)) {
      fe_err("ERROR, library file %s, section %s includes itself\n", file.c_str(), section.c_str());
      fe_terminate(1);
    }
  }
  g_active.emplace_back(e, lower(section));
  card* header = it->second;
  card* endl = nullptr;
  for (card* s = header->next; s; s = s->next) {
    if (ciprefix(".endl", s->line)) {
      endl = s;
      break;
    }
    if (ciprefix(".lib", s->line) && !ciprefix(".libsave", s->line)) s = inp_expand_library(s, e->directory.c_str());
  }
  if (!endl) {
    fe_err("ERROR, .endl not found\n");
    fe_terminate(1);
  }
  g_active.pop_back();
  card* at = c;
  for (card* s = header;; s = s->next) {
    card* n = card_insert_after(at, s->line, s->linenum, s->file_linenum, s->source_file);
    n->incpslt = 0;
    at = n;
    if (s == endl) break;
  }
  // markers of the section's start and end
  card* first_copy = c->next;
  auto mark = [](card* m, char k) {
    if (m->line.size() < 2) m->line.resize(2, ' ');
    m->line[0] = '*';
    m->line[1] = k;
  };
  mark(first_copy, '<');
  mark(at, '>');
  c->make_comment();
  return at;
}
