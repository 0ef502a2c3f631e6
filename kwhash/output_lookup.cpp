// The generated lookup function: length check, hash, then a direct index into the word
// table, the lookup array of --duplicates, or nested switch statements.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "options.h"
#include "output.h"

namespace kwhash {

namespace {

// Prefix placed before every generated constant name, such as MAX_WORD_LENGTH.
const char* prefix() { return options.get_constants_prefix(); }

}  // namespace

// When the type ends in '*', the read-only qualifier goes after the star so that it applies to the
// pointer itself; otherwise it goes in front. An empty type takes the second form.
void Output::output_element_type(const char* type) const {
  std::size_t n = std::strlen(type);
  if (n > 0 && type[n - 1] == '*')
    std::printf("%s %s", type, const_readonly_qualifier);
  else
    std::printf("%s%s ", const_readonly_qualifier, type);
}

void Output::output_lookup_function() {
  // Formed before the body because every return path that output_lookup_body writes uses it; a
  // return type "const char *" yields "(const char *) 0" in C and "static_cast<const char *> (0)"
  // in C++.
  _null_result = options.is_set(CPLUSPLUS) ? std::string("static_cast<") + _return_type + "> (0)"
                                          : std::string("(") + _return_type + ") 0";

  std::printf("%s%s\n", const_struct_qualifier, _return_type);
  if (options.is_set(CPLUSPLUS)) std::printf("%s::", options.get_class_name());
  std::printf("%s ", options.get_lookup_function_name());
  if (options.is_set(KRC))
    std::printf("(str, len)\n     %schar *str;\n     %ssize_t len;\n", register_qualifier, register_qualifier);
  else if (options.is_set(C))
    std::printf("(str, len)\n     %sconst char *str;\n     %ssize_t len;\n", register_qualifier, register_qualifier);
  else
    std::printf("(%sconst char *str, %ssize_t len)\n", register_qualifier, register_qualifier);
  std::printf("{\n");

  // Without GLOBAL, the constants and tables are written inside the function, ahead of the body
  // that names them.
  if (options.is_set(ENUM) && !options.is_set(GLOBAL)) {
    Output_Enum style("  ");
    output_constants(style);
  }
  // The string pool is made local only under SHAREDLIB, and only when neither GLOBAL nor TYPE is
  // set.
  if (options.is_set(SHAREDLIB) && !options.is_set(GLOBAL) && !options.is_set(TYPE)) output_string_pool_if_used();
  if (!options.is_set(GLOBAL)) output_tables();

  // LENTABLE takes priority over COMP, the same order output_case_helpers uses.
  if (options.is_set(LENTABLE)) {
    Output_Compare_Memcmp comparison;
    output_lookup_body(comparison);
  } else if (options.is_set(COMP)) {
    Output_Compare_Strncmp comparison;
    output_lookup_body(comparison);
  } else {
    Output_Compare_Strcmp comparison;
    output_lookup_body(comparison);
  }
  std::printf("}\n");
}

// Writes one case body and returns the next node, so the caller advances by one case per call;
// jumps_away tells the caller whether the case needs a break.
KeywordExt_List* Output::output_switch_case(KeywordExt_List* list, int indent, int* jumps_away) const {
  const KeywordExt* k = list->_keyword;
  if (options.is_set(DEBUG))
    std::printf("%*s/* hash value = %4d, keyword = \"%.*s\" */\n", indent, "", k->_hash_value, k->_text_length,
                k->_text);
  // A keyword with duplicates points wordptr at its slot and wordendptr past its chain, e.g. k
  // plus two duplicates gives wordptr + 3, and then jumps to multicompare.
  if (options.is_set(DUP) && k->_duplicate_link) {
    int count = 0;
    for (const KeywordExt* d = k; d; d = d->_duplicate_link) ++count;
    if (options.is_set(LENTABLE))
      std::printf("%*slengthptr = &%s[%d];\n", indent, "", options.get_length_table_name(), k->_final_index);
    std::printf("%*swordptr = &%s[%d];\n", indent, "", options.get_word_array_name(), k->_final_index);
    std::printf("%*swordendptr = wordptr + %d;\n%*sgoto multicompare;\n", indent, "", count, indent, "");
    *jumps_away = 1;
  } else {
    if (options.is_set(LENTABLE)) {
      // With a length table the goto sits inside if (len == N), so a length mismatch falls
      // through; that is why jumps_away is 0 in that case.
      std::printf("%*sif (len == %d)\n%*s  {\n", indent, "", k->_text_length, indent, "");
      indent += 4;
    }
    std::printf("%*sresword = ", indent, "");
    // With TYPE, resword points at the table entry; otherwise it is the keyword text written as a
    // literal.
    if (options.is_set(TYPE))
      std::printf("&%s[%d]", options.get_word_array_name(), k->_final_index);
    else
      output_string_literal(k->_text, k->_text_length);
    std::printf(";\n");
    std::printf("%*sgoto compare;\n", indent, "");
    if (options.is_set(LENTABLE)) {
      indent -= 4;
      std::printf("%*s  }\n", indent, "");
      *jumps_away = 0;
    } else {
      *jumps_away = 1;
    }
  }
  return list->_next;
}

// Splits the cases, taken in list order, into a tree of if (key < midpoint) tests, with
// num_switches switch statements at the leaves; min_hash_value and max_hash_value give the key
// range already known at this point.
void Output::output_switches(KeywordExt_List* list, int num_switches, int size, int min_hash_value,
                             int max_hash_value, int indent) const {
  if (options.is_set(DEBUG))
    std::printf("%*s/* know %d <= key <= %d, contains %d cases */\n", indent, "", min_hash_value, max_hash_value, size);

  if (num_switches > 1) {
    int part1 = num_switches / 2;
    int part2 = num_switches - part1;
    // Cases are shared out in proportion and rounded: 10 cases over 3 switches gives part1 1 and
    // size1 = 10 / 3 * 1 + 0.5 = 3.83, so 3 cases go left and 7 go right.
    int size1 = static_cast<int>(static_cast<double>(size) / static_cast<double>(num_switches) * part1 + 0.5);
    int size2 = size - size1;
    KeywordExt_List* second = list;
    for (int i = 0; i < size1; ++i) second = second->_next;
    // The first case of the right half sets the split point, so the left half knows that key <=
    // midpoint - 1.
    int midpoint = second->_keyword->_hash_value;
    std::printf("%*sif (key < %d)\n%*s  {\n", indent, "", midpoint, indent, "");
    output_switches(list, part1, size1, min_hash_value, midpoint - 1, indent + 4);
    std::printf("%*s  }\n%*selse\n%*s  {\n", indent, "", indent, "", indent, "");
    output_switches(second, part2, size2, midpoint, max_hash_value, indent + 4);
    std::printf("%*s  }\n", indent, "");
    return;
  }

  const int lowest_case_value = list->_keyword->_hash_value;
  // A lone case needs no switch; if the known range is a single value, the key is already certain
  // and no test is written.
  if (size == 1) {
    int jumps_away = 0;
    if (min_hash_value == max_hash_value) {
      output_switch_case(list, indent, &jumps_away);
    } else {
      std::printf("%*sif (key == %d)\n%*s  {\n", indent, "", lowest_case_value, indent, "");
      output_switch_case(list, indent + 4, &jumps_away);
      std::printf("%*s  }\n", indent, "");
    }
    return;
  }
  // Case labels are offset by the lowest hash value: with a lowest value of 17, a hash of 20
  // becomes case 3.
  if (lowest_case_value == 0)
    std::printf("%*sswitch (key)\n", indent, "");
  else
    std::printf("%*sswitch (key - %d)\n", indent, "", lowest_case_value);
  std::printf("%*s  {\n", indent, "");
  for (int i = 0; i < size; ++i) {
    std::printf("%*s    case %d:\n", indent, "", list->_keyword->_hash_value - lowest_case_value);
    int jumps_away = 0;
    list = output_switch_case(list, indent + 6, &jumps_away);
    // Only a case that can fall through, one guarded by a length test, needs a break.
    if (!jumps_away) std::printf("%*s      break;\n", indent, "");
  }
  std::printf("%*s  }\n", indent, "");
}

// Writes the body: a word length range check, the hash call, and then one of three searches:
// switch statements (SWITCH), the lookup array (DUP) or a direct word table index. Each search
// ends in the given comparison.
void Output::output_lookup_body(const Output_Compare& comparison) const {
  const Output_Expr1 str("str");
  const Output_Expr1 s("s");
  const bool type = options.is_set(TYPE);
  const bool pic = options.is_set(SHAREDLIB);
  const bool lentable = options.is_set(LENTABLE);
  const char* reg = register_qualifier;

  // Lengths outside the keyword range are rejected before the hash is computed.
  std::printf(
      "  if (len <= %sMAX_WORD_LENGTH && len >= %sMIN_WORD_LENGTH)\n    {\n      %sunsigned int key = %s (str, "
      "len);\n\n",
      prefix(), prefix(), reg, options.get_hash_function_name());

  if (options.is_set(SWITCH)) {
    const bool have_duplicates = options.is_set(DUP) && _total_duplicates > 0;
    std::printf("      if (key <= %sMAX_HASH_VALUE", prefix());
    // The lower-bound test is left out when the minimum is 0, since key is unsigned.
    if (_min_hash_value > 0) std::printf(" && key >= %sMIN_HASH_VALUE", prefix());
    std::printf(")\n        {\n");
    // The multicompare pointers are declared only when duplicates exist, the only case in which
    // the multicompare label is written.
    if (have_duplicates) {
      if (lentable)
        std::printf("          %s%s%s *lengthptr;\n", reg, const_qualifier, smallest_unsigned_type(_max_key_length));
      std::printf("          %s", reg);
      output_element_type(_word_element_type);
      std::printf("*wordptr;\n");
      std::printf("          %s", reg);
      output_element_type(_word_element_type);
      std::printf("*wordendptr;\n");
    }
    if (type) {
      std::printf("          %s", reg);
      output_element_type(_struct_tag);
      std::printf("*resword;\n\n");
    } else {
      std::printf("          %s%sresword;\n\n", reg, _struct_tag);
    }
    const int count = count_hash_values();
    // At most one switch is made per hash value, so no switch is left without a case.
    output_switches(_head, std::min(options.get_total_switches(), count), count, _min_hash_value, _max_hash_value, 10);
    // Reached when no case matched the key.
    std::printf("          return %s;\n", _null_result.c_str());

    if (have_duplicates) {
      // The multicompare loop scans the duplicate run from wordptr to wordendptr, advancing
      // lengthptr in step with wordptr when a length table exists.
      int m = 8;
      std::printf("%*smulticompare:\n%*s  while (wordptr < wordendptr)\n%*s    {\n", m, "", m, "", m, "");
      if (lentable) {
        std::printf("%*s      if (len == *lengthptr)\n%*s        {\n", m, "", m, "");
        m = 12;
      }
      std::printf("%*s      %s%schar *s = ", m, "", reg, const_qualifier);
      if (type)
        std::printf("wordptr->%s", options.get_slot_name());
      else
        std::printf("*wordptr");
      // Under SHAREDLIB the entry holds an offset, which becomes a pointer once the string pool
      // base is added.
      if (pic) std::printf(" + %s", options.get_string_pool_name());
      std::printf(";\n\n%*s      if (", m, "");
      comparison.output_compare(str, s);
      std::printf(")\n%*s        return %s;\n", m, "", type ? "wordptr" : "s");
      if (lentable) {
        m = 8;
        std::printf("%*s        }\n", m, "");
        std::printf("%*s      lengthptr++;\n", m, "");
      }
      std::printf("%*s      wordptr++;\n%*s    }\n%*s  return %s;\n", m, "", m, "", m, "", _null_result.c_str());
    }
    // Target of the goto compare that each single-keyword case writes; that case has already set
    // resword.
    std::printf("        compare:\n");
    if (type) {
      std::printf("          {\n            %s%schar *s = resword->%s", reg, const_qualifier, options.get_slot_name());
      if (pic) std::printf(" + %s", options.get_string_pool_name());
      std::printf(";\n\n            if (");
      comparison.output_compare(str, s);
      std::printf(")\n              return resword;\n          }\n");
    } else {
      const Output_Expr1 resword("resword");
      std::printf("          if (");
      comparison.output_compare(str, resword);
      std::printf(")\n            return resword;\n");
    }
    std::printf("        }\n");
  } else if (options.is_set(DUP)) {
    std::printf("      if (key <= %sMAX_HASH_VALUE)\n", prefix());
    int m = 8;
    // lookup[key] encodes three cases: index >= 0 is the single word slot, index < -TOTAL_KEYWORDS
    // names a duplicate run, and values from -TOTAL_KEYWORDS to -1 match nothing, so control
    // reaches the final null return.
    std::printf("%*s{\n%*s  %sint index = lookup[key];\n\n%*s  if (index >= 0)\n", m, "", m, "", reg, m, "");
    if (lentable) {
      std::printf("%*s    {\n%*s      if (len == %s[index])\n", m, "", m, "", options.get_length_table_name());
      m = 12;
    }
    std::printf("%*s    {\n%*s      %s%schar *s = %s[index]", m, "", m, "", reg, const_qualifier,
                options.get_word_array_name());
    if (type) std::printf(".%s", options.get_slot_name());
    if (pic) std::printf(" + %s", options.get_string_pool_name());
    std::printf(";\n\n%*s      if (", m, "");
    comparison.output_compare(str, s);
    std::printf(")\n%*s        return ", m, "");
    if (type)
      std::printf("&%s[index]", options.get_word_array_name());
    else
      std::printf("s");
    std::printf(";\n%*s    }\n", m, "");
    if (lentable) {
      m = 8;
      std::printf("%*s    }\n", m, "");
    }
    // Written only when duplicates exist.
    if (_total_duplicates > 0) {
      // The run is decoded from two lookup entries: with TOTAL_KEYWORDS 10 and index -14, offset =
      // -1 - 10 + 14 = 3, so the run starts at word slot 10 + lookup[3] and holds -lookup[4]
      // entries.
      std::printf("%*s  else if (index < -%sTOTAL_KEYWORDS)\n%*s    {\n%*s      %sint offset = - 1 - %sTOTAL_KEYWORDS - index;\n",
                  m, "", prefix(), m, "", m, "", reg, prefix());
      if (lentable)
        std::printf("%*s      %s%s%s *lengthptr = &%s[%sTOTAL_KEYWORDS + lookup[offset]];\n", m, "", reg,
                    const_qualifier, smallest_unsigned_type(_max_key_length), options.get_length_table_name(), prefix());
      std::printf("%*s      %s", m, "", reg);
      output_element_type(_word_element_type);
      std::printf("*wordptr = &%s[%sTOTAL_KEYWORDS + lookup[offset]];\n", options.get_word_array_name(), prefix());
      std::printf("%*s      %s", m, "", reg);
      output_element_type(_word_element_type);
      std::printf("*wordendptr = wordptr + -lookup[offset + 1];\n\n");
      std::printf("%*s      while (wordptr < wordendptr)\n%*s        {\n", m, "", m, "");
      if (lentable) {
        std::printf("%*s          if (len == *lengthptr)\n%*s            {\n", m, "", m, "");
        m = 12;
      }
      std::printf("%*s          %s%schar *s = ", m, "", reg, const_qualifier);
      if (type)
        std::printf("wordptr->%s", options.get_slot_name());
      else
        std::printf("*wordptr");
      if (pic) std::printf(" + %s", options.get_string_pool_name());
      std::printf(";\n\n%*s          if (", m, "");
      comparison.output_compare(str, s);
      std::printf(")\n%*s            return %s;\n", m, "", type ? "wordptr" : "s");
      if (lentable) {
        m = 8;
        std::printf("%*s            }\n", m, "");
        std::printf("%*s          lengthptr++;\n", m, "");
      }
      std::printf("%*s          wordptr++;\n%*s        }\n%*s    }\n", m, "", m, "", m, "");
    }
    std::printf("%*s}\n", m, "");
  } else {
    // Direct index: key selects the word table slot, and with a length table that slot's length is
    // tested first.
    std::printf("      if (key <= %sMAX_HASH_VALUE)\n", prefix());
    int b = 8;
    if (lentable) {
      std::printf("%*sif (len == %s[key])\n", 8, "", options.get_length_table_name());
      b = 10;
    }
    // Under SHAREDLIB without a length table, the slot holds an offset o; only when o >= 0 is it
    // turned into a pointer into the pool and compared.
    if (pic && !lentable) {
      std::printf("%*s{\n%*s  %sint o = %s[key]", 8, "", 8, "", reg, options.get_word_array_name());
      if (type) std::printf(".%s", options.get_slot_name());
      std::printf(";\n%*s  if (o >= 0)\n%*s    {\n", 8, "", 8, "");
      std::printf("%*s  %s%schar *s = o", 12, "", reg, const_qualifier);
      std::printf(" + %s", options.get_string_pool_name());
      b = 12;
    } else {
      std::printf("%*s{\n%*s  %s%schar *s = %s[key]", b, "", b, "", reg, const_qualifier, options.get_word_array_name());
      if (type) std::printf(".%s", options.get_slot_name());
      if (pic) std::printf(" + %s", options.get_string_pool_name());
    }
    std::printf(";\n\n%*s  if (", b, "");
    // With NULLSTRINGS a slot may hold a null pointer, so it is tested before the comparison.
    if (options.is_set(NULLSTRINGS) && !pic) std::printf("s && ");
    comparison.output_compare(str, s);
    std::printf(")\n%*s    return ", b, "");
    if (type)
      std::printf("&%s[key]", options.get_word_array_name());
    else
      std::printf("s");
    std::printf(";\n");
    int closing = b;
    // The extra if (o >= 0) block is closed first, one level shallower.
    if (pic && !lentable) {
      std::printf("%*s    }\n", b - 4, "");
      closing = b - 4;
    }
    std::printf("%*s}\n", closing, "");
  }

  // Closes the length range block; every path that finds no keyword ends at this null return.
  std::printf("    }\n  return %s;\n", _null_result.c_str());
}

}  // namespace kwhash
