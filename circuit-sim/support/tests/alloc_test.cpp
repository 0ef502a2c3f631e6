/*
 * Unit tests for the allocation wrappers, the owned-string helpers, tprintf, the character and
 * prefix predicates, the number scanners and formatters, the Rabin-Karp search and the DynStr
 * growable buffer. Results from tmalloc, trealloc and the string copiers are freed through tfree,
 * and Owned does this at scope end. The death tests use EXPECT_EXIT, which runs the body in a
 * child process and then checks the exit status and the stderr text. That text is what the
 * allocator prints when memory runs out or formatting fails. The last group installs frontend
 * hooks so that a custom terminate function replaces the default exit.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "alloc.h"
#include "dynstr.h"
#include "settings.h"
#include "strutil.h"

// Lets the huge-allocation death tests see a null from the allocator under the sanitizer.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// Takes ownership of a string from the helpers under test and tfrees it at scope end. str() maps
// null to "<null>", so a failed expectation prints a message instead of crashing.
struct Owned {
  char* p;
  explicit Owned(char* s) : p(s) {}
  ~Owned() { tfree(p); }
  std::string str() const { return p ? std::string(p) : std::string("<null>"); }
};

// Checks these rules: a zero-size request gives null; fresh blocks from trealloc(nullptr, n) and
// tmalloc come back zeroed; shrinking to zero frees the block; and tfree(nullptr) does nothing.
TEST(Alloc, ZeroSizesAndZeroFill) {
  EXPECT_EQ(tmalloc(0), nullptr);
  auto* p = static_cast<unsigned char*>(trealloc(nullptr, 64));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0) << "byte " << i;
  p = static_cast<unsigned char*>(trealloc(p, 128));
  // Writing the last byte only stays in bounds because the grown block really spans 128 bytes.
  p[127] = 1;
  // A zero size acts as a free: the old block is released and null is returned, so p must not be
  // freed again.
  EXPECT_EQ(trealloc(p, 0), nullptr);
  auto* q = static_cast<unsigned char*>(tmalloc(33));
  for (int i = 0; i < 33; ++i) ASSERT_EQ(q[i], 0);
  tfree(q);
  tfree(nullptr);
}

// SIZE_MAX / 2 bytes cannot be supplied, so the allocator must print its message and exit with
// status 1 rather than return null. The pattern accepts any byte count.
TEST(AllocDeath, ExhaustedMemoryEndsWithStatusOne) {
  EXPECT_EXIT(tmalloc(SIZE_MAX / 2), testing::ExitedWithCode(1),
              "Error: malloc: can't allocate [0-9]+ bytes.\n    Not enough memory or heap corruption");
  EXPECT_EXIT(
      {
        void* p = tmalloc(8);
        trealloc(p, SIZE_MAX / 2);
      },
      testing::ExitedWithCode(1), "Error: realloc: can't allocate");
  // TMALLOC asks for SIZE_MAX / 4 doubles, a byte count beyond any heap, and the typed macro must
  // reach the same fatal exit.
  EXPECT_EXIT(TMALLOC(double, SIZE_MAX / 4), testing::ExitedWithCode(1), "can't allocate");
}

// copy_string passes null through. copy_string_n copies at most n bytes and adds a terminator, so
// a source without a NUL is fine when n stays within it.
TEST(Strings, Copies) {
  EXPECT_EQ(copy_string(nullptr), nullptr);
  Owned a(copy_string("hello"));
  EXPECT_STREQ(a.p, "hello");
  const char unterminated[4] = {'a', 'b', 'c', 'd'};
  Owned b(copy_string_n(unterminated, 3));
  EXPECT_STREQ(b.p, "abc");
  Owned c(copy_string_n("xy", 10));  // shorter than n: never read past the terminator
  EXPECT_STREQ(c.p, "xy");
  const char* line = "alpha beta";
  // copy_substring copies the half-open range [start, end): offsets 6 to 10 of "alpha beta" give
  // the four bytes "beta".
  Owned d(copy_substring(line + 6, line + 10));
  EXPECT_STREQ(d.p, "beta");
  // str_append_char writes in place, so the buffer needs room for one more char plus the
  // terminator.
  char buf[8] = "ab";
  str_append_char(buf, 'c');
  EXPECT_STREQ(buf, "abc");
}

// Lengths 1022 to 1025 straddle the scratch limit named in the test, and 0 and 5000 cover the
// ends. Each result must hold exactly n bytes, so nothing may be cut at the boundary or lost in
// the larger case.
TEST(Strings, TprintfExactSizesAroundScratchLimit) {
  for (size_t n : {0u, 1u, 1022u, 1023u, 1024u, 1025u, 5000u}) {
    std::string want(n, 'x');
    Owned s(tprintf("%s", want.c_str()));
    EXPECT_EQ(std::strlen(s.p), n);
    EXPECT_EQ(s.str(), want);
  }
  Owned f(tprintf("%d-%s-%.2f", 42, "ab", 1.5));
  EXPECT_STREQ(f.p, "42-ab-1.50");
}

TEST(Strings, TprintfIsReentrantAcrossThreads) {
  // Each thread formats its own texts; a shared scratch buffer would mix them up.
  std::vector<std::thread> threads;
  // Each counter is written only by its own thread, so no lock is needed; the joins come before
  // any counter is read.
  std::vector<int> bad(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &bad] {
      for (int i = 0; i < 2000; ++i) {
        char* s = tprintf("thread %d item %d %s", t, i, "payload-payload-payload");
        std::string want = "thread " + std::to_string(t) + " item " + std::to_string(i) +
                           " payload-payload-payload";
        if (want != s) ++bad[t];
        tfree(s);
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t << " got mixed texts";
}

TEST(Predicates, CaseAndPrefix) {
  // Each case pairs a call's int result with the expected 1 or 0 and a label. str_prefix takes the
  // prefix first and the text second, and an empty prefix matches anything. has_quote_or_backslash
  // looks only at the first n bytes: the backslash at index 2 is inside n = 3, while the quote at
  // index 2 is outside n = 2.
  struct Case {
    int got, want;
    const char* what;
  } cases[] = {
      {str_eq_nocase("AbC", "aBc"), 1, "eq nocase"},
      {str_eq_nocase("abc", "abcd"), 0, "eq nocase length"},
      {mem_eq_nocase("ABx", "aby", 2), 1, "mem eq nocase"},
      {str_prefix("", "abc"), 1, "empty prefix"},
      {str_prefix("ab", "abc"), 1, "prefix"},
      {str_prefix("Ab", "abc"), 0, "prefix case"},
      {str_prefix("abcd", "abc"), 0, "prefix longer"},
      {str_prefix_nocase("AB", "abc"), 1, "prefix nocase"},
      {mem_prefix(2, "abz", 3, "ab"), 1, "mem prefix"},
      {mem_prefix(4, "abz", 3, "abzz"), 0, "mem prefix short text"},
      {str_contains("lo w", "hello world"), 1, "contains"},
      {str_contains("xyz", "hello"), 0, "contains not"},
      {is_quote_char('\''), 1, "quote"},
      {is_quote_char('"'), 1, "dquote"},
      {is_quote_char('`'), 0, "backtick"},
      {is_operator_char('\\'), 1, "backslash op"},
      {is_operator_char('%'), 1, "percent op"},
      {is_operator_char('\0'), 0, "nul op"},
      {is_operator_char('='), 0, "equals not op"},
      {has_operator_char("abc"), 0, "no op"},
      {has_operator_char("a^b"), 1, "has op"},
      {has_quote_or_backslash(3, "ab\\cd"), 1, "backslash within n"},
      {has_quote_or_backslash(2, "ab\"cd"), 0, "quote beyond n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  char s[] = "MiXed";
  str_tolower(s);
  EXPECT_STREQ(s, "mixed");
  str_toupper(s);
  EXPECT_STREQ(s, "MIXED");
  // str_tolower accepts null and does nothing.
  str_tolower(nullptr);
}

TEST(Predicates, Scanners) {
  // scan_digits reads the leading decimal digits into an unsigned value and stops at the first
  // non-digit. A string that starts with a non-digit gives 0.
  EXPECT_EQ(scan_digits("123abc"), 123u);
  EXPECT_EQ(scan_digits("x1"), 0u);
  EXPECT_EQ(scan_digits("4294967297"), 1u);  // unsigned 32-bit wrap
  const char* cur = "42rest";
  // scan_digits_advance also moves the cursor to the first byte after the digits.
  EXPECT_EQ(scan_digits_advance(&cur), 42u);
  EXPECT_STREQ(cur, "rest");

  // rc is what scan_int_counted returns. It is -1 when no digit is found and -2 when the value
  // overflows int. Otherwise it is the number of bytes consumed, sign included, and the value is
  // set. The scan stops at n even when more digits follow: "123" with n = 2 gives 12. INT_MIN is
  // accepted, but one below it overflows.
  struct Case {
    const char* s;
    size_t n;
    int rc, value;
  } cases[] = {
      {"-", 1, -1, 0},           {"", 0, -1, 0},        {"x1", 2, -1, 0},
      {"2147483648", 10, -2, 0}, {"2147483647", 10, 10, INT_MAX},
      {"-2147483648", 11, 11, INT_MIN}, {"-2147483649", 11, -2, 0},
      {"12ab", 4, 2, 12},        {"123", 2, 2, 12},     {"-7", 2, 2, -7},
  };
  for (const auto& c : cases) {
    int v = 0;
    int rc = scan_int_counted(c.s, c.n, &v);
    EXPECT_EQ(rc, c.rc) << "scan_int_counted(\"" << c.s << "\", " << c.n << ")";
    // v is compared only when rc reports a successful parse.
    if (rc > 0) {
      EXPECT_EQ(v, c.value) << c.s;
    }
  }

  const char* text = "abc";
  EXPECT_EQ(find_char_in_set(text, 2, "xc"), text + 2);
  EXPECT_EQ(find_char_in_set(text, 1, "xc"), nullptr);
  EXPECT_EQ(find_char_in_set(text, 0, "a"), nullptr);
  EXPECT_EQ(find_char_in_set(text, 2, "x\0"), text + 3);  // NUL in the set matches the end
}

TEST(Helpers, SplitModelIntFormat) {
  // split_comma_list trims blanks around each comma-separated item but keeps blanks inside an
  // item. It returns the count, and each part is a separate allocation that the caller frees.
  char* parts[4];
  ASSERT_EQ(split_comma_list(parts, "1.5 ,  2e3,x y"), 3);
  EXPECT_STREQ(parts[0], "1.5");
  EXPECT_STREQ(parts[1], "2e3");
  EXPECT_STREQ(parts[2], "x y");
  for (int i = 0; i < 3; ++i) tfree(parts[i]);

  // model_name_match returns 1 for the exact name and 2 for the name followed by a dot and only
  // digits. It returns 0 otherwise, including for a bare trailing dot, a non-digit after the dot,
  // or extra letters.
  EXPECT_EQ(model_name_match("nch", "nch.12"), 2);
  EXPECT_EQ(model_name_match("nch", "nch."), 0);
  EXPECT_EQ(model_name_match("nch", "nch"), 1);
  EXPECT_EQ(model_name_match("nch", "nchx"), 0);
  EXPECT_EQ(model_name_match("nch", "nch.1a"), 0);

  // A 16-byte buffer holds the 11 characters of "-2147483648" plus the terminator. INT_MIN has no
  // positive counterpart in int, which is why it is tested on its own.
  char buf[16];
  EXPECT_STREQ(int_to_decimal(0, buf), "0");
  EXPECT_STREQ(int_to_decimal(-45, buf), "-45");
  EXPECT_STREQ(int_to_decimal(INT_MIN, buf), "-2147483648");
  EXPECT_STREQ(int_to_decimal(INT_MAX, buf), "2147483647");

  // format_real_e reads the global cp_numdgt. For -1 and 1 it gives six fractional digits, and for
  // 3 it gives three. A negative number gets one digit fewer in each case, so the sign does not
  // widen the field. The value is saved and restored because other code reads this shared setting.
  char fb[FORMAT_REAL_E_SIZE];
  const int saved = cp_numdgt;
  cp_numdgt = -1;
  EXPECT_STREQ(format_real_e(fb, 1.0), "1.000000e+00");
  EXPECT_STREQ(format_real_e(fb, -1.0), "-1.00000e+00");
  cp_numdgt = 3;
  EXPECT_STREQ(format_real_e(fb, 2.5), "2.500e+00");
  EXPECT_STREQ(format_real_e(fb, -2.5), "-2.50e+00");
  cp_numdgt = 1;
  EXPECT_STREQ(format_real_e(fb, 2.5), "2.500000e+00");
  cp_numdgt = saved;
}

// mem_search_rk takes the pattern length and bytes, then the text length and bytes, and returns 1
// or 0. An empty pattern gives 0, a pattern longer than the text gives 0, and an equal-length
// exact match gives 1.
TEST(Helpers, RabinKarpSearch) {
  EXPECT_EQ(mem_search_rk(3, "abc", 9, "xxabcxxab"), 1);
  EXPECT_EQ(mem_search_rk(3, "abd", 9, "xxabcxxab"), 0);
  EXPECT_EQ(mem_search_rk(0, "", 3, "abc"), 0);
  EXPECT_EQ(mem_search_rk(4, "abcd", 3, "abc"), 0);
  EXPECT_EQ(mem_search_rk(3, "abc", 3, "abc"), 1);
  std::string big(5000, 'q');
  // The match sits after 5000 filler bytes and ends in two bytes at or above 0x80. This tests the
  // rolling hash over a long run and with high byte values.
  big += "needle\xff\x80";
  EXPECT_EQ(mem_search_rk(8, "needle\xff\x80", big.size(), big.data()), 1);

  const char* text = "aaaa";
  std::vector<long> plain, over;
  // The last argument of rk_search_init chooses whether matches may overlap. Without overlap, "aa"
  // is found in "aaaa" at 0 and 2; with overlap, at 0, 1 and 2. rk_search_next returns null when
  // no match is left.
  RkSearch st;
  rk_search_init(&st, "aa", 2, text, 4, 0);
  while (const char* p = rk_search_next(&st)) plain.push_back(p - text);
  rk_search_init(&st, "aa", 2, text, 4, 1);
  while (const char* p = rk_search_next(&st)) over.push_back(p - text);
  EXPECT_EQ(plain, (std::vector<long>{0, 2}));
  EXPECT_EQ(over, (std::vector<long>{0, 1, 2}));
}

// The DynStr starts in the caller's 100-byte buffer, where 99 chars plus the terminator fit
// exactly. The 100th char moves the text to a heap block of twice the needed 101 bytes, so the
// capacity becomes 202.
TEST(DynStrTest, StaysInCallerBufferThenGrowsAndCompacts) {
  char local[100];
  DynStr ds;
  ASSERT_EQ(dynstr_init(&ds, local, 0, sizeof local, 0), 0);
  for (int i = 0; i < 99; ++i) ASSERT_EQ(dynstr_putc(&ds, 'a'), 0);
  EXPECT_EQ(dynstr_buffer(&ds), local);
  EXPECT_EQ(dynstr_length(&ds), 99u);
  ASSERT_EQ(dynstr_putc(&ds, 'b'), 0);
  EXPECT_NE(dynstr_buffer(&ds), local);
  EXPECT_EQ(dynstr_capacity(&ds), 2u * 101u);
  EXPECT_EQ(dynstr_buffer(&ds)[99], 'b');
  // After the length is cut to 50, the text fits the caller's buffer again. compact copies it back
  // with a terminator, and the capacity returns to 100.
  ASSERT_EQ(dynstr_set_length(&ds, 50), 0);
  dynstr_compact(&ds);
  EXPECT_EQ(dynstr_buffer(&ds), local);
  EXPECT_EQ(dynstr_capacity(&ds), 100u);
  EXPECT_EQ(std::string(local), std::string(50, 'a'));
  dynstr_free(&ds);
}

// These inits are refused: an initial length equal to the capacity (no room for the terminator), a
// zero capacity, and an ownership flag of 2. The last argument of the cat calls is a case mode: 1
// lowers and 2 raises. Mode 3 is refused with -1 and appends nothing.
TEST(DynStrTest, InitArgumentsAndCaseModes) {
  char local[8];
  DynStr ds;
  EXPECT_EQ(dynstr_init(&ds, local, 8, 8, 0), -1);
  EXPECT_EQ(dynstr_init(&ds, local, 0, 0, 0), -1);
  EXPECT_EQ(dynstr_init(&ds, local, 0, 8, 2), -1);
  ASSERT_EQ(dynstr_init(&ds, local, 0, 8, 0), 0);
  EXPECT_EQ(dynstr_cat(&ds, "AbC", 1), 0);
  EXPECT_EQ(dynstr_cat(&ds, "dEf", 2), 0);
  EXPECT_EQ(dynstr_cat(&ds, "x", 3), -1);
  EXPECT_EQ(dynstr_cat_char(&ds, 'Q', 1), 0);
  EXPECT_EQ(dynstr_cat_mem(&ds, "123456", 3), 0);
  // StrSpan carries a pointer and a length, so only the first 4 bytes of "span!" are appended.
  StrSpan sp{"span!", 4};
  EXPECT_EQ(dynstr_cat_span(&ds, sp), 0);
  EXPECT_STREQ(dynstr_buffer(&ds), "abcDEFq123span");
  char other_buf[4];
  DynStr other;
  dynstr_init(&other, other_buf, 0, sizeof other_buf, 0);
  dynstr_cat_str(&other, "Zz");
  EXPECT_EQ(dynstr_cat_ds(&ds, &other, 2), 0);
  EXPECT_STREQ(dynstr_buffer(&ds), "abcDEFq123spanZZ");
  // As with init, a length equal to the capacity is refused.
  EXPECT_EQ(dynstr_set_length(&ds, dynstr_capacity(&ds)), -1);
  EXPECT_STREQ(dynstr_clear(&ds), "");
  dynstr_free(&ds);
  dynstr_free(&other);
}

TEST(DynStrTest, PrintfGrowsAndGiveBuffer) {
  char local[16];
  DynStr ds;
  dynstr_init(&ds, local, 0, sizeof local, 0);
  // dynstr_printf appends rather than replaces; the later check still finds 12345 in front.
  EXPECT_EQ(dynstr_printf(&ds, "%d", 12345), 0);
  EXPECT_EQ(dynstr_buffer(&ds), local);
  EXPECT_EQ(dynstr_printf(&ds, "-%s-", std::string(40, 'z').c_str()), 0);
  EXPECT_EQ(std::string(dynstr_buffer(&ds)), "12345-" + std::string(40, 'z') + "-");
  // The growth rule worked through: 5 chars plus 42 new ones plus the terminator need 48 bytes,
  // and the capacity doubles that to 96.
  EXPECT_EQ(dynstr_capacity(&ds), 2u * (5 + 42 + 1));
  EXPECT_EQ(dynstr_cat_real_e(&ds, 1.0), 0);
  // The heap block is handed to the caller, who releases it with dynstr_free_buffer.
  char* s = dynstr_give_buffer(&ds, 2);
  EXPECT_EQ(std::string(s), "12345-" + std::string(40, 'z') + "-1.000000e+00");
  dynstr_free_buffer(s);

  DynStr small;
  dynstr_init(&small, local, 0, sizeof local, 0);
  dynstr_cat_str(&small, "hi");
  // With the text still in the caller's buffer, mode 0 gives null and mode 1 gives a fresh heap
  // copy that the caller frees with tfree.
  EXPECT_EQ(dynstr_give_buffer(&small, 0), nullptr);
  char* copy = dynstr_give_buffer(&small, 1);
  EXPECT_STREQ(copy, "hi");
  EXPECT_NE(copy, local);
  tfree(copy);

  char* heap = static_cast<char*>(tmalloc(4));
  DynStr owned;
  // With flag 1 the DynStr owns the tmalloc block. A reserve below the current capacity succeeds
  // without change, and a larger one sets the capacity to exactly the request, not to double it.
  ASSERT_EQ(dynstr_init(&owned, heap, 0, 4, 1), 0);
  EXPECT_EQ(dynstr_reserve(&owned, 2), 0);
  EXPECT_EQ(dynstr_reserve(&owned, 100), 0);
  EXPECT_EQ(dynstr_capacity(&owned), 100u);
  dynstr_cat_str(&owned, "abc");
  dynstr_compact(&owned);  // no caller buffer: shrinks the heap block
  // compact shrinks to the length plus the terminator: 3 + 1 = 4.
  EXPECT_EQ(dynstr_capacity(&owned), 4u);
  EXPECT_STREQ(dynstr_buffer(&owned), "abc");
  dynstr_free(&owned);
}

TEST(DynStrTest, ExhaustedMemoryIsReportedNotFatal) {
  char local[8];
  DynStr ds;
  dynstr_init(&ds, local, 0, sizeof local, 0);
  dynstr_cat_str(&ds, "keep");
  // Unlike tmalloc, a failed growth here returns -2 and leaves the existing text and length
  // untouched.
  EXPECT_EQ(dynstr_reserve(&ds, SIZE_MAX / 2), -2);
  EXPECT_STREQ(dynstr_buffer(&ds), "keep");
  EXPECT_EQ(dynstr_length(&ds), 4u);
  dynstr_free(&ds);
}

}  // namespace

#include <cwchar>

#include "frontend_services.h"

namespace {

// Terminate hook for the death test. It prints the status it receives and ends with code 3 through
// _Exit, so the test can see that the hook ran.
void custom_end(int status) {
  std::fprintf(stderr, "front end ends with %d\n", status);
  std::fflush(stderr);
  std::_Exit(3);
}

// Without hooks, a tprintf failure prints its error and exits with status -1, which is seen as
// 255. Once fe_install has set terminate in an otherwise zeroed fe_hooks, the same failure calls
// the hook with -1, as shown by the printed status and exit code 3.
TEST(AllocDeath, FormattingFailureGoesThroughTheProgramEnd) {
  // A wide character the C locale cannot convert makes the formatter fail.
  static const wchar_t bad[] = {static_cast<wchar_t>(0x20AC), 0};
  EXPECT_EXIT(tprintf("%ls", bad), testing::ExitedWithCode(255), "Error: tvprintf failed");
  EXPECT_EXIT(
      {
        fe_hooks h{};
        h.terminate = custom_end;
        fe_install(h);
        tprintf("%ls", bad);
      },
      testing::ExitedWithCode(3), "Error: tvprintf failed\nfront end ends with -1");
}

}  // namespace
