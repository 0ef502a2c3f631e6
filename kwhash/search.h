#pragma once
// The search for a perfect hash function: key positions, alpha increments and the
// associated value of every character.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "hash_table.h"
#include "keyword.h"
#include "positions.h"

namespace kwhash {

// The keywords of one equivalence class, in list order.
using Keyword_Class = std::vector<KeywordExt*>;
using Partition = std::vector<Keyword_Class>;

// One step of the associated-values search: the characters it chooses and the classes
// whose keywords must be told apart once they are chosen.
struct Search_Step {
  std::vector<unsigned int> _changing;
  unsigned int _max_asso_value = 0;
  std::vector<bool> _later_before;
  Partition _partition;
  double _expected_lower = 0;
  double _expected_upper = 0;
};

class Asso_Search {
 public:
  explicit Asso_Search(KeywordExt_List* list) : _head(list) {}
  ~Asso_Search();
  Asso_Search(const Asso_Search&) = delete;
  Asso_Search& operator=(const Asso_Search&) = delete;

  void search();

  // Results read by the output writer.
  KeywordExt_List* _head;
  int _total_keys = 0;
  int _max_key_length = 0;
  int _min_key_length = 0;
  bool _hash_includes_length = false;
  Positions _key_positions;
  std::vector<unsigned int> _alpha_increments;
  unsigned int _alpha_size = 0;
  std::vector<unsigned int> _alpha_unify;  // empty without --ignore-case
  int _max_selchars_length = 0;
  int _total_duplicates = 0;
  std::vector<int> _occurrences;
  std::vector<int> _asso_values;
  int _non_linked_keys = 0;
  unsigned int _max_asso_value = 0;
  int _initial_asso_value = 0;
  int _jump = 0;
  int _max_hash_value = 0;
  std::unique_ptr<Bool_Array> _bool_array;

  // Stages and helpers, public so that their behaviour can be checked one by one.
  void survey_keywords();
  void choose_key_positions();
  void choose_alpha_increments();
  void prepare_search_tables();
  void search_asso_values();
  void search_best_asso_values();
  void finish();

  int count_tuple_duplicates(const Positions& positions, const unsigned int* unify);
  int count_multiset_duplicates(const std::vector<unsigned int>& increments);
  std::vector<unsigned int> build_case_fold_table() const;
  std::vector<unsigned int> build_unify_table(const Positions& positions, const unsigned int* increments);

  Partition partition_by_pending(const std::vector<bool>& later);
  // PARTITION with its classes split by how often their keywords hold character C.
  Partition refine_partition(const Partition& partition, unsigned int c,
                             const std::unordered_map<const KeywordExt*, std::size_t>& position) const;
  // For every character, the number of ordered pairs of keywords of a class that a value of
  // it would tell apart (they hold it a different number of times); zero when it keeps the
  // partition as it is.
  std::vector<std::uint64_t> count_split_pairs(const Partition& partition) const;

 private:
  int compute_hash(const KeywordExt* k) const;
  // The keywords of a step's classes reduced to what the step changes: a fixed part of
  // the hash and the indexes (into the step's changing characters) of the rest.
  struct Step_Keys {
    std::vector<int> base;                 // per keyword
    std::vector<unsigned int> first_ref;   // per keyword, into refs; one extra at the end
    std::vector<unsigned int> refs;        // indexes of changing characters, with repeats
    std::vector<unsigned int> class_start; // per class, into base; one extra
    std::vector<unsigned int> multi;       // the classes of two or more keywords
    // A step that changes one character: the values of it that make two keywords of a class
    // meet (one bit per value), or ALWAYS when two meet whatever it is.
    bool single = false;
    bool always = false;
    std::vector<std::uint64_t> forbidden;
    bool is_forbidden(int value) const {
      const auto v = static_cast<std::size_t>(value);
      return value >= 0 && v / 64 < forbidden.size() && ((forbidden[v / 64] >> (v % 64)) & 1u);
    }
  };
  void prepare_step_keys(const Search_Step& step, Step_Keys& keys) const;
  void prepare_forbidden_values(Step_Keys& keys) const;
  bool has_collision(const Search_Step& step, const Step_Keys& keys, unsigned int& first_class);
  void grow_bool_array();
  void recompute_max_hash_value();
  void debug_dump_steps(const std::vector<Search_Step>& steps) const;
  void end_of_run_report() const;
};

}  // namespace kwhash
