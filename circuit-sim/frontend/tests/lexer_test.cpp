// The command-line lexer, the number reader, variable references and the keyword store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alloc.h"
#include "keywords.h"
#include "lexer.h"
#include "variables.h"
#include "wordlist.h"

namespace {

// The helper turns the word list into strings, writes a null word as "<null>", and frees the list.
std::vector<std::string> split(const char* text) {
  std::vector<std::string> out;
  wordlist* w = cp_split_line(text);
  for (wordlist* p = w; p; p = p->wl_next) out.push_back(p->wl_word ? p->wl_word : "<null>");
  wordlist_free(w);
  return out;
}

using words = std::vector<std::string>;

struct LexCase {
  const char* text;
  words expected;
};

TEST(Lexer, SplitsLinesIntoWords) {
  // A comma separates words only outside parentheses, as in "f(b," and "c)". A semicolon becomes
  // its own word outside parentheses but stays inside them. Single quotes are dropped and the text
  // joins its neighbour, while double quotes stay in place. An empty or blank line gives one null
  // word, not an empty list.
  const LexCase cases[] = {
      {"let a = b, c", {"let", "a", "=", "b", "c"}},
      {"let a = f(b, c)", {"let", "a", "=", "f(b,", "c)"}},
      {"echo a;b", {"echo", "a", ";", "b"}},
      {"echo f(a;b)", {"echo", "f(a;b)"}},
      {"echo \"a b\" c", {"echo", "\"a b\"", "c"}},
      {"echo 'a b'c", {"echo", "a bc"}},
      {"if a <= b", {"if", "a", "<=", "b"}},
      {"print a > out", {"print", "a", ">", "out"}},
      {"echo $&v", {"echo", "$&v"}},
      {"echo $<", {"echo", "$<"}},
      {"echo {a,b}", {"echo", "{a,b}"}},
      {"", {"<null>"}},
      {"   ", {"<null>"}},
  };
  for (const LexCase& c : cases) EXPECT_EQ(split(c.text), c.expected) << "line: " << c.text;
}

// Unlike a blank line, a comment line gives no list at all.
TEST(Lexer, CommentLineGivenAsTextIsNoList) {
  EXPECT_EQ(cp_split_line("* a comment"), nullptr);
  EXPECT_EQ(cp_split_line("# another"), nullptr);
}

// whole asks for a whole number, and result is the expected return value. value and rest, the text
// left after the pointer moves, are checked only when result is not negative.
struct NumCase {
  const char* text;
  bool whole;
  int result;
  double value;
  const char* rest;
};

TEST(Numparse, ReadsNumbersWithScaleSuffixes) {
  const NumCase cases[] = {
      {"10k", false, 1, 10000, ""},       {"1.5meg", false, 1, 1.5e6, ""},   {"2mil", false, 0, 5.08e-5, ""},
      {"3.3e-3V", false, 0, 0.0033, ""},  {"abc", false, -1, 0, "abc"},      {".5", false, 0, 0.5, ""},
      {"-2", false, 1, -2, ""},           {"10k ohm", false, 1, 1e4, " ohm"}, {"5x", true, -1, 0, "5x"},
      {"1e", false, 1, 1, ""},           {"12abc", false, 0, 12e-18, ""},   {"4", true, 1, 4, ""},
  };
  for (const NumCase& c : cases) {
    const char* p = c.text;
    double v = 0;
    int r = numparse(&p, c.whole, &v);
    EXPECT_EQ(r, c.result) << c.text;
    if (r >= 0) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
      EXPECT_STREQ(p, c.rest) << c.text;
    }
  }
}

// The result is allocated and must be released with tfree. Only one outer pair of quotes goes:
// "\"\"x\"\"" becomes "\"x\"". A lone quote is left unchanged.
TEST(Quotes, OnePairOfOuterDoubleQuotesGoes) {
  auto strip = [](const char* s) {
    char* r = strip_outer_quotes(s);
    std::string out(r);
    tfree(r);
    return out;
  };
  EXPECT_EQ(strip("\"abc\""), "abc");
  EXPECT_EQ(strip("\"\"x\"\""), "\"x\"");
  EXPECT_EQ(strip("\""), "\"");
  EXPECT_EQ(strip("abc"), "abc");
}

TEST(Variables, SpanOfReferences) {
  struct {
    const char* text;
    size_t len;
  } cases[] = {{"abc def", 3}, {"a(b)c", 4}, {"a[1]x", 4}, {"$", 1}, {"ab$cd", 2}, {"x)y", 1}, {"#l", 2}};
  for (auto& c : cases) EXPECT_EQ(static_cast<size_t>(cp_var_span(c.text) - c.text), c.len) << c.text;
}

// Reading a real as CP_NUM truncates toward zero, so 2.7 gives 2 and -2.7 gives -2. Reading it as
// CP_STRING prints six decimals. A string loses its outer quotes and cannot be read as a number.
TEST(Variables, ReadConversions) {
  cp_set_real("t_real", 2.7);
  int n = 0;
  EXPECT_TRUE(cp_getvar("t_real", CP_NUM, &n, 0));
  EXPECT_EQ(n, 2);
  cp_set_real("t_real", -2.7);
  EXPECT_TRUE(cp_getvar("t_real", CP_NUM, &n, 0));
  EXPECT_EQ(n, -2);
  char buf[64];
  cp_set_real("t_real", 2.5);
  EXPECT_TRUE(cp_getvar("t_real", CP_STRING, buf, 63));
  EXPECT_STREQ(buf, "2.500000");
  cp_set_string("t_str", "\"quoted\"");
  EXPECT_TRUE(cp_getvar("t_str", CP_STRING, buf, 63));
  EXPECT_STREQ(buf, "quoted");
  EXPECT_FALSE(cp_getvar("t_str", CP_NUM, &n, 0));
  bool b = true;
  // A missing variable read as a bool gives false and clears b. A real read as a bool also returns
  // false, but leaves b as it was.
  EXPECT_FALSE(cp_getvar("t_missing", CP_BOOL, &b, 0));
  EXPECT_FALSE(b);
  b = true;
  EXPECT_FALSE(cp_getvar("t_real", CP_BOOL, &b, 0));
  EXPECT_TRUE(b);  // left unchanged
  std::string long_text(300, 'x');
  cp_set_string("t_long", long_text.c_str());
  char big[256];
  // The last argument caps the copy: 255 of the 300 characters arrive.
  EXPECT_TRUE(cp_getvar("t_long", CP_STRING, big, 255));
  EXPECT_EQ(std::string(big), std::string(255, 'x'));
  // Setting a variable to false removes it altogether.
  cp_set_bool("t_real", false);
  EXPECT_FALSE(cp_isset("t_real"));
}

// The list of plot type names handed out by cp_getvar must not point into a freed copy.
TEST(Variables, ComputedListIsNotHandedOut) {
  // The request fails and leaves the output pointer null.
  variable* list = nullptr;
  EXPECT_FALSE(cp_getvar("plots", CP_LIST, &list, 0));
  EXPECT_EQ(list, nullptr);
}

TEST(Keywords, SortedListingAndRemoval) {
  // Class 20 serves as a scratch class, and every word added to it is removed again.
  int cls = 20;
  for (const char* w : {"tran", "tf", "trace"}) cp_addkword(cls, w);
  wordlist* w = kw_tree_words(cp_keyword_classes[cls]);
  char* joined = wordlist_join(w);
  // The listing is alphabetical, whatever the order the words were added in.
  EXPECT_STREQ(joined, "tf trace tran");
  tfree(joined);
  wordlist_free(w);
  // "tr" is a prefix of every other word, yet removing it leaves them all in place.
  cp_addkword(cls, "tr");
  cp_remkword(cls, "tr");
  w = kw_tree_words(cp_keyword_classes[cls]);
  joined = wordlist_join(w);
  EXPECT_STREQ(joined, "tf trace tran");
  tfree(joined);
  wordlist_free(w);
  cp_remkword(cls, "tran");
  cp_remkword(cls, "trace");
  cp_remkword(cls, "tf");
  EXPECT_EQ(kw_tree_words(cp_keyword_classes[cls]), nullptr);
  // The empty word is no keyword and does not end the program.
  cp_addkword(cls, "");
  KeywordNode* root = nullptr;
  // Even with the last argument true, the empty word gets no node and the root stays null.
  EXPECT_EQ(clookup("", &root, true), nullptr);
  EXPECT_EQ(root, nullptr);
}

}  // namespace

#include "card.h"
#include "source.h"

namespace {

TEST(OptionCards, ExtractedInReverseOrderAndMade) {
  card* deck = card_new("title", 1, 1, nullptr);
  card* a = card_insert_after(deck, ".OPTIONS RELTOL=1e-4", 2, 2, nullptr);
  card* b = card_insert_after(a, "r1 1 0 1k", 3, 3, nullptr);
  card* c = card_insert_after(b, ".opt gmin={g}", 4, 4, nullptr);
  card_insert_after(c, ".option abstol=1p", 5, 5, nullptr);
  // Cards starting ".option" or ".options" are moved out of the deck, lowercased and listed newest
  // first. The ".opt" card with a braced value stays in the deck.
  card* opts = inp_extract_options(deck);
  ASSERT_NE(opts, nullptr);
  EXPECT_EQ(opts->line, ".option abstol=1p");
  ASSERT_NE(opts->next, nullptr);
  EXPECT_EQ(opts->next->line, ".options reltol=1e-4");
  EXPECT_EQ(opts->next->next, nullptr);
  EXPECT_EQ(deck->next->line, "r1 1 0 1k");
  EXPECT_EQ(deck->next->next->line, ".opt gmin={g}");  // left for the parameter pass
  // The made card gets the ".options" form, with the extra space gone, and line number 0.
  card* made = inp_option_card("option  reltol=1e-3, gmin=1e-12", nullptr);
  EXPECT_EQ(made->line, ".options reltol=1e-3, gmin=1e-12");
  EXPECT_EQ(made->linenum, 0u);
  card_free_list(made);
  card_free_list(opts);
  card_free_list(deck);
}

}  // namespace

#include "commands.h"
#include "dvec.h"
#include "frontend_main.h"

namespace {

std::string vector_keywords() {
  wordlist* w = kw_tree_words(cp_keyword_classes[CT_VECTOR]);
  char* j = wordlist_join(w);
  // With no vector keywords the join gives null, which becomes "".
  std::string r = j ? j : "";
  tfree(j);
  wordlist_free(w);
  return r;
}

// The let on a new plot adds its vector to the keywords. Switching plots swaps the keyword set,
// and killing the plot returns plot_cur to where it started.
TEST(Keywords, VectorNamesFollowTheCurrentPlot) {
  plot* start = plot_cur;
  plot_set_current("new");
  plot* mine = plot_cur;
  wordlist* w = cp_split_line("kwtest = 1");
  com_let(w);
  wordlist_free(w);
  EXPECT_EQ(vector_keywords(), "all kwtest");
  plot_set_current("previous");
  EXPECT_EQ(vector_keywords().find("kwtest"), std::string::npos);
  plot_set_current(mine->pl_typename);
  EXPECT_EQ(vector_keywords(), "all kwtest");
  killplot(mine);
  EXPECT_EQ(plot_cur, start);
}

}  // namespace

#include <unistd.h>

#include "interrupts.h"
#include "streams.h"

namespace {

TEST(Reports, SimulatorErrorNamesWhatFailed) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  FILE* saved = cp_cur_err;
  cp_cur_err = f;
  // The error stream goes to a memory buffer. It is restored before fclose so that later reports
  // do not go to a closed stream. The code has no known text, so only the fallback message follows
  // the "setup: " prefix.
  report_sim_error(1111 + 100000, "setup");
  cp_cur_err = saved;
  fclose(f);
  EXPECT_EQ(std::string(buf), "setup: Unknown error code\n");
  free(buf);
}

}  // namespace
