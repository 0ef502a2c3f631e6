// Deck statistics of a loaded circuit: the variables themselves, and what the resource report of
// a real corvane run prints for them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "deck_source.h"
#include "deckstats.h"
#include "simctl.h"
#include "testkit.h"
#include "variables.h"

namespace {

// Owns a chain of variables and frees the whole chain on destruction. head may be replaced by a
// longer chain that links the old one, as in the front-insertion test, and the new chain is still
// freed once.
struct var_list {
  variable* head;
  ~var_list() { var_free_chain(head); }
};

// Each statistic has a distinct value, so a query that reads the wrong field fails its check. The
// line count is the only integer.
circinfo sample_circuit() {
  circinfo ci;
  ci.ci_stats.lines = 17;
  ci.ci_stats.load_time = 0.25;
  ci.ci_stats.prep_time = 0.5;
  ci.ci_stats.parse_time = 1.75;
  return ci;
}

TEST(DeckStats, NamedQueryGivesOneVariableOfTheRightKind) {
  circinfo ci = sample_circuit();
  struct {
    const char* name;
    int kind;
    double value;
  } cases[] = {
      {"decklineno", CP_NUM, 17}, {"netloadtime", CP_REAL, 0.25},
      {"netpreptime", CP_REAL, 0.5}, {"netparsetime", CP_REAL, 1.75},
  };
  // Each name must yield exactly one variable: an integer (CP_NUM) read from var_int for
  // decklineno, and a real (CP_REAL) read from var_real for the three times.
  for (const auto& c : cases) {
    var_list v{deck_stats_query(&ci, c.name)};
    ASSERT_NE(v.head, nullptr) << c.name;
    EXPECT_STREQ(v.head->var_name, c.name);
    EXPECT_EQ(v.head->var_kind, c.kind) << c.name;
    EXPECT_EQ(v.head->var_next, nullptr) << c.name;
    // The field to compare is picked by kind, because only one of var_int and var_real is
    // meaningful for a given variable.
    double got = c.kind == CP_NUM ? v.head->var_int : v.head->var_real;
    EXPECT_EQ(got, c.value) << c.name;
  }
}

TEST(DeckStats, UnknownOrCapitalisedNameIsNotFound) {
  circinfo ci = sample_circuit();
  // Names match exactly and with case: a prefix ("netparse"), a trailing space, the empty string
  // and "task" all give no variable.
  for (const char* name : {"NETPARSETIME", "Decklineno", "netparse", "task", "", "decklineno "}) {
    var_list v{deck_stats_query(&ci, name)};
    EXPECT_EQ(v.head, nullptr) << "found '" << name << "'";
  }
  // A null circuit gives nothing rather than reading any statistics.
  var_list none{deck_stats_query(nullptr, "decklineno")};
  EXPECT_EQ(none.head, nullptr);
}

TEST(DeckStats, ListWithoutNameIsInTableOrder) {
  circinfo ci = sample_circuit();
  // A null name returns every statistic, linked in the same order as the names checked below.
  var_list v{deck_stats_query(&ci, nullptr)};
  std::vector<std::string> names;
  for (const variable* p = v.head; p; p = p->var_next) names.emplace_back(p->var_name);
  EXPECT_EQ(names, (std::vector<std::string>{"decklineno", "netloadtime", "netpreptime", "netparsetime"}));
}

TEST(DeckStats, VariableGoesInFrontAndBadKindGivesNothing) {
  deck_stats s;
  s.lines = 3;
  s.parse_time = 2.5;
  // The entry's number selects the field. Here 1 gives lines as an integer, 4 gives parse_time as
  // a real, and 5 or 0 give no variable.
  deck_stat_entry lines{"decklineno", 1, ""};
  deck_stat_entry parse{"netparsetime", 4, ""};
  deck_stat_entry bad{"other", 5, ""};
  deck_stat_entry zero{"other", 0, ""};
  // The third argument is the chain to extend. Each new variable goes in front of it, so adding
  // lines after parse leaves decklineno at the head.
  var_list v{deck_stat_variable(&parse, &s, nullptr)};
  v.head = deck_stat_variable(&lines, &s, v.head);
  ASSERT_NE(v.head, nullptr);
  EXPECT_STREQ(v.head->var_name, "decklineno");
  EXPECT_EQ(v.head->var_int, 3);
  ASSERT_NE(v.head->var_next, nullptr);
  EXPECT_STREQ(v.head->var_next->var_name, "netparsetime");
  EXPECT_EQ(v.head->var_next->var_real, 2.5);
  // An unknown selector returns null, even when an existing chain is passed in.
  EXPECT_EQ(deck_stat_variable(&bad, &s, nullptr), nullptr);
  EXPECT_EQ(deck_stat_variable(&zero, &s, nullptr), nullptr);
}

// Ten lines of deck, title and control section included. The reader adds its ground declaration
// and keeps the closing card as a comment before its own, so it holds twelve.
const char kDeck[] =
    "deck statistics\n"
    "v1 in 0 1\n"
    "r1 in out 1k\n"
    "r2 out 0 1k\n"
    ".control\n"
    "op\n"
    "rusage decklineno netparsetime task\n"
    "echo done\n"
    ".endc\n"
    ".end\n";

// Matches an optional sign, digits, an optional fraction and an optional exponent, such as "0" or
// "1.5e-3" (but not ".5"), because the measured times vary from run to run.
const char kReal[] = R"([-+]?[0-9]+(\.[0-9]*)?([eE][-+]?[0-9]+)?)";

TEST(DeckStatsReport, BatchRunReportsLinesTimeAndTaskHead) {
  testkit::TempDir dir;
  std::string deck = dir.write("stats.cir", kDeck);
  plat_run_result r = testkit::run("corvane", {"-b", deck});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Each word reported in turn with a line end between; "task" shows the head of the full list.
  std::string re = std::string("\ndecklineno= 12\n\nnetparsetime= ") + kReal + "\n\ndecklineno= 12\n";
  EXPECT_TRUE(std::regex_search(r.out, std::regex(re))) << "expected " << re << " in:\n" << r.out;
}

TEST(DeckStatsReport, LineCountFollowsTheDeck) {
  testkit::TempDir dir;
  std::string text = kDeck;
  // Three lines go in before the control section, one of them a comment, and the count grows from
  // 12 to 15, so comment lines are counted too.
  text.insert(text.find(".control"), "r3 out 0 1k\nr4 out 0 1k\n* a comment\n");
  std::string deck = dir.write("longer.cir", text);
  plat_run_result r = testkit::run("corvane", {"-b", deck});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\ndecklineno= 15\n"), std::string::npos) << r.out;
}

TEST(DeckStatsReport, CapitalisedNameIsNotAStatistic) {
  // Typed commands keep their case (deck lines are folded by the reader).
  testkit::TempDir dir;
  std::string deck = dir.write("pipe.cir", "pipe deck\nv1 in 0 1\nr1 in 0 1k\n.end\n");
  // The same statistic is asked for first in mixed case and then in lower case, with an echo
  // between them as a marker.
  std::string input = "source " + deck + "\nrusage NetParseTime\necho between\nrusage netparsetime\n";
  plat_run_result r = testkit::run("corvane", {"-n", "-p"}, dir.path(), input);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  size_t between = r.out.find("between\n");
  ASSERT_NE(between, std::string::npos) << r.out;
  // Nothing before the marker: the circuit was built, so an unknown name is silent.
  EXPECT_EQ(r.out.find("netparsetime", 0), r.out.find("netparsetime", between)) << r.out;
  // With a circuit loaded, an unknown name also gives no note; compare the no-circuit case at the
  // end.
  EXPECT_EQ(r.err.find("no resource usage information"), std::string::npos) << r.err;
  std::smatch m;
  std::string after = r.out.substr(between);
  EXPECT_TRUE(std::regex_search(after, m, std::regex(std::string("netparsetime= ") + kReal + "\n"))) << r.out;
}

TEST(DeckStatsReport, EverythingListsAllStatisticsInOrder) {
  testkit::TempDir dir;
  std::string text = kDeck;
  std::string old = "rusage decklineno netparsetime task";
  // "everything" prints each statistic as "name = value", with spaces around '=', unlike the
  // "name= value" form used for single names.
  text.replace(text.find(old), old.size(), "rusage everything");
  std::string deck = dir.write("all.cir", text);
  plat_run_result r = testkit::run("corvane", {"-b", deck});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string re = std::string("\n\ndecklineno = 12\nnetloadtime = ") + kReal + "\nnetpreptime = " + kReal +
                   "\nnetparsetime = " + kReal + "\n";
  EXPECT_TRUE(std::regex_search(r.out, std::regex(re))) << r.out;
}

TEST(DeckStatsReport, NoCircuitStillGivesTheNote) {
  testkit::TempDir dir;
  // With no circuit loaded there is no value, only a note on stderr.
  plat_run_result r = testkit::run("corvane", {"-n", "-p"}, dir.path(), "rusage decklineno\n");
  EXPECT_EQ(r.out.find("decklineno="), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Note: no resource usage information for 'decklineno',\n"), std::string::npos) << r.err;
}

}  // namespace
