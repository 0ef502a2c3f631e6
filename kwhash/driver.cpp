/*
 * Runs the program end to end: parses the command line, points stdin at the named input file,
 * reads the keywords, runs Asso_Search over the reader's list, then points stdout at the output
 * file and has Output write the result. The reader is declared in the outer scope because the
 * writer gets pointers into its strings and buffer.
 */
#include "driver.h"

#include <cstdio>
#include <cstring>

#include "input.h"
#include "options.h"
#include "output.h"
#include "search.h"

namespace kwhash {

int kwhash_main(int argc, char** argv) {
  options.parse_command_line(argc, argv);

  // No input name leaves stdin as it is.
  if (const char* in = options.get_input_file_name()) {
    if (std::freopen(in, "r", stdin) == nullptr) {
      std::fprintf(stderr, "Cannot open input file '%s'\n", in);
      return 1;
    }
  }

  Keyword_Factory<KeywordExt> factory;
  Input_Reader reader(stdin, &factory);
  reader.read();

  int status = 0;
  {
    Asso_Search search(reader._head);
    search.search();

    // The output file is opened only now, so a failed search leaves none behind.
    const char* out = options.get_output_file_name();
    if (out && std::strcmp(out, "-") != 0) {
      if (std::freopen(out, "w", stdout) == nullptr) {
        std::fprintf(stderr, "Cannot open output file '%s'\n", out);
        return 1;
      }
    }

    Output writer(search._head, reader._struct_decl, reader._struct_decl_lineno, reader._return_type,
                  reader._struct_tag, reader._decl_code, reader._decl_code_end, reader._decl_code_lineno,
                  reader._trailing_code, reader._trailing_code_end, reader._trailing_code_lineno,
                  reader._charset_dependent, search._total_keys, search._max_key_length, search._min_key_length,
                  search._hash_includes_length, search._key_positions, search._alpha_increments.data(),
                  search._total_duplicates, search._alpha_size, search._asso_values.data());
    writer.output();

    // Flushing first makes buffered write errors show up in ferror; the status is set rather than
    // returned, so the block still closes normally.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::fprintf(stderr, "error while writing output file\n");
      status = 1;
    }
  }  // the search goes here, with its end-of-run report under --debug
  return status;
}

}  // namespace kwhash
