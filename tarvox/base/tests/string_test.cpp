// Text helpers, SHA-256, spelling suggestions, hashed names, hash values and unique names.

#include <gtest/gtest.h>

#include "TqHash.h"
#include "TqOs.h"
#include "TqString.h"
#include "isolate.h"

TEST(VString, ReplaceAndWords) {
    // The replacement text is not searched again: "aa" with each "a" replaced by "ba" gives
    // "baba", not an endless growth.
    EXPECT_EQ(VString::replaceSubstr("aa", "a", "ba"), "baba");
    EXPECT_EQ(VString::replaceSubstr("abc", "x", "y"), "abc");
    // Only whole words are replaced: "this" before "->" matches, but "thisx", "_this" and "this2"
    // do not, since letters, digits and underscore continue a word.
    EXPECT_EQ(VString::replaceWord("this->x + thisx", "this", "self"), "self->x + thisx");
    EXPECT_EQ(VString::replaceWord("_this and this2", "this", "self"), "_this and this2");
    // An empty search string would match everywhere, so it is an internal error.
    const Isolated r = runIsolated([] { VString::replaceSubstr("a", "", "b"); });
    EXPECT_EQ(r.err, "Internal Error: TqString:308:Cannot replace empty string\n");
}

TEST(VString, Wildcards) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"", "", true},       {"", "**", true},     {"", "?", false},    {"abc", "a*", true},
        {"abc", "*c", true},  {"abc", "a?c", true}, {"abc", "*", true},  {"abc", "a*b*c", true},
        {"abc", "ABC", false}, {"abc", "ab", false}, {"ab", "ab?", false}, {"aXbXc", "a*c", true},
        {"abcbd", "a*b?", true}, {"abc", "a**c", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VString::matchWildcard(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
    }
}

TEST(VString, EscapeDecoding) {
    struct Case {
        std::string in;
        std::string out;
        std::string err;
    } cases[] = {
        {"a\\nb", "a\nb", ""},
        {"\\101", "A", ""},
        {"\\x41", "A", ""},
        {"\\x4", "", "Unknown escape sequence: \\x"},
        {"ab\\qcd", "ab", "Unknown escape sequence: \\q"},
        {"\\\"", "\"", ""},
        {"end\\", "end", ""},
        {"\\18", std::string(1, '\x10'), ""},
        {"\\7", "\x07", ""},
        {"\\\\", "\\", ""},
        {"\\t\\v", "\t\v", ""},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(VString::unquoteStringLiteral(c.in, err), c.out) << c.in;
        EXPECT_EQ(err, c.err) << c.in;
    }
}

TEST(VString, Helpers) {
    // Each "%%" pair becomes one '%', and an odd '%' left at the end stays, so "%%%" gives "%%".
    EXPECT_EQ(VString::unescapePercent("100%% done"), "100% done");
    EXPECT_EQ(VString::unescapePercent("%%%%"), "%%");
    EXPECT_EQ(VString::unescapePercent("%%%"), "%%");
    EXPECT_EQ(VString::quoteAny("a\"b\"", '"', '\\'), "a\\\"b\\\"");
    EXPECT_EQ(VString::quoteStringLiteral("a\"b"), "\"\\\"a\\\"b\\\"\"");
    EXPECT_EQ(VString::escapeForPath("C:\\Program Files\\x"), "C:\\\\Program\\ Files\\\\x");
    EXPECT_EQ(VString::escapeForPath("/a b"), "/a b");
    EXPECT_EQ(VString::escapeForPath("a\\\\b c"), "a\\\\b c");
    EXPECT_EQ(VString::tidyLineBreaks("a  b"), "a  b");
    // Spaces before a line break, blank lines and the indentation after a break are removed, but
    // spaces at the very start of the text are kept.
    EXPECT_EQ(VString::tidyLineBreaks("a  \n\n   b  "), "a\nb");
    EXPECT_EQ(VString::tidyLineBreaks("  a"), "  a");
    EXPECT_EQ(VString::tidyLineBreaks("\n  x"), "\nx");
    EXPECT_EQ(VString::tidyLineBreaks(" \t\n "), "");
    // Columns count from 1; an all-space line gives its length, and an empty line gives 0.
    EXPECT_EQ(VString::firstNonSpaceColumn("x"), 1u);
    EXPECT_EQ(VString::firstNonSpaceColumn("  x"), 3u);
    EXPECT_EQ(VString::firstNonSpaceColumn("   "), 3u);
    EXPECT_EQ(VString::firstNonSpaceColumn(""), 0u);
    EXPECT_EQ(VString::aOrAn("apple"), "an");
    EXPECT_EQ(VString::aOrAn("unit"), "an");
    // Only a lower-case vowel start gives "an", so "Apple" gets "a".
    EXPECT_EQ(VString::aOrAn("Apple"), "a");
    EXPECT_EQ(VString::aOrAn("bit"), "a");
    EXPECT_EQ(VString::aOrAn(""), "");
    EXPECT_EQ(VString::joinNonEmpty("a", ".", ""), "a");
    EXPECT_EQ(VString::joinNonEmpty("", ".", "b"), "b");
    EXPECT_EQ(VString::joinNonEmpty("a", ".", "b"), "a.b");
    bool ok = false;
    // Underscores between digits are skipped; when text remains after the number, the parsed
    // prefix is still returned but ok becomes false, while an empty input gives 0 with ok true.
    EXPECT_DOUBLE_EQ(VString::parseDouble("1_000.5", &ok), 1000.5);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(VString::parseDouble("1.5x", &ok), 1.5);
    EXPECT_FALSE(ok);
    EXPECT_DOUBLE_EQ(VString::parseDouble("", &ok), 0.0);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(VString::isIdentifier(""));
    EXPECT_TRUE(VString::isIdentifier("a_1"));
    EXPECT_FALSE(VString::isIdentifier("a-b"));
    EXPECT_TRUE(VString::isWhitespace(""));
    EXPECT_FALSE(VString::isWhitespace(" x"));
    // Tab, carriage return and a byte outside ASCII each become one space.
    EXPECT_EQ(VString::spaceUnprintable("a\tb\rc\xe9"), "a b c ");
    EXPECT_EQ(VString::removeWhitespace(" a \n b"), "ab");
    EXPECT_EQ(VString::toUpper("aZ\xe9"), "AZ\xe9");
    EXPECT_EQ(VString::toLower("AbC"), "abc");
    EXPECT_TRUE(VString::endsWith("abc", "bc"));
    EXPECT_TRUE(VString::endsWith("abc", ""));
    EXPECT_FALSE(VString::endsWith("c", "bc"));
    // Each byte of a multi-byte character, as well as '#', '%' and the space, is percent-encoded,
    // while '/' is kept.
    EXPECT_EQ(VString::percentEncodePath("/a b/c#%é.v"), "/a%20b/c%23%25%C3%A9.v");
    VString::selfTest();
}

TEST(Sha256, PublishedVectors) {
    struct Case {
        std::string first, second, hex, symbol;
    } cases[] = {
        {"", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "47DEQpj8HBSaABTImWA5JCeuQeRkm5NMpJWZG3hS"},
        {"a", "", "ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb",
         "ypeBEsobvcr6wjGzmiPcTaeG7BgUfE5yuYB3haBu"},
        {"abc", "", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", ""},
        {"The quick brown fox jumps over the lazy", " dog",
         "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592",
         "16j7swfXgJRpypq8sAguT41WUeRtPNt2LQLQvzfJ"},
        {"Test using", " larger than block-size key and larger than one block-size data",
         "9dc35674a024b28e8440080b5331652e985f2d61d7a1fca80a648b7f9ffa0dd3",
         "ncNWdKAkso6EQAgLUzFlLphfLWHXofyoCmSLf5B6"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1", ""},
        {std::string(55, 'x'), "", "", ""},
        {std::string(56, 'x'), "", "", ""},
    };
    for (const Case& c : cases) {
        // Each message is hashed in two inserts to show that split input gives the same digest as
        // one piece; cases with an empty hex or symbol skip that check.
        THashSha256 h{c.first};
        h.insert(c.second);
        if (!c.hex.empty()) {
            EXPECT_EQ(h.digestHex(), c.hex) << c.first;
        }
        if (!c.symbol.empty()) {
            EXPECT_EQ(h.digestSymbol(), c.symbol) << c.first;
        }
        // digestSymbol always gives 40 characters, whatever the input length.
        EXPECT_EQ(h.digestSymbol().size(), 40u);
    }
    // One byte at a time gives the same digest as one piece.
    const std::string million(1000, 'a');
    THashSha256 bytewise;
    for (const char c : million) bytewise.insert(&c, 1);
    EXPECT_EQ(bytewise.digestHex(), THashSha256{million}.digestHex());
    EXPECT_EQ(THashSha256{"\xe9"}.digestHex(), "de2e331d891ae267a7009cb45b4e8830f170e0c937288ea2731a1941c7a53b0d");
    // digestUInt64 is the first 8 bytes of the digest read big-endian, as the empty-input hex
    // above shows.
    EXPECT_EQ(THashSha256{}.digestUInt64(), 0xe3b0c44298fc1c14ULL);
    EXPECT_EQ(THashSha256{}.digestBinary().size(), 32u);
    testing::internal::CaptureStderr();
    THashSha256::selfTest();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Sha256, InsertAfterDigestIsFatal) {
    const Isolated r = runIsolated([] {
        THashSha256 h{"x"};
        h.digestHex();
        // Even an empty insert after a digest was taken is fatal, ending the child with exit code
        // 1.
        h.insert("", 0);
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Called THashSha256::insert after finalized the hash value"), std::string::npos);
}

TEST(Sha256, Files) {
    testkit::TempDir dir;
    const std::string name = dir.write("f.txt", "abc");
    THashSha256 h;
    h.insertFile(name);
    EXPECT_EQ(h.digestHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    THashSha256 missing;
    // A missing file adds nothing and raises no error, so the digest equals that of empty input.
    missing.insertFile(dir.file("none"));
    EXPECT_EQ(missing.digestHex(), THashSha256{}.digestHex());
}

TEST(SpellCheck, SuggestionsTable) {
    struct Case {
        const char* goal;
        std::vector<const char*> candidates;
        const char* expected;
    } cases[] = {
        {"DELETE", {"DEL_ETE"}, "DEL_ETE"}, {"acbdef", {"abcdef"}, "abcdef"}, {"dc", {"db"}, "db"},
        {"dba", {"db"}, "db"},              {"y", {"x"}, ""},                 {"assert", {"sqrt"}, ""},
        {"", {}, ""},                        {"fre", {"fred", "wilma", "barney"}, "fred"},
        {"whilma", {"fred", "wilma", "barney"}, "wilma"}, {"Barney", {"fred", "wilma", "barney"}, "barney"},
        {"nothing close", {"fred", "wilma", "barney"}, ""}, {"fred", {"fred", "fre"}, ""},
        {"abcd", {"abce", "abcf"}, "abce"},
    };
    // A fresh SpellCheck per case keeps candidates from leaking between cases; "y" against "x"
    // gets no suggestion because one edit is above the cutoff for one-letter words.
    for (const Case& c : cases) {
        SpellCheck speller;
        for (const char* cand : c.candidates) speller.pushCandidate(cand);
        EXPECT_EQ(speller.bestCandidate(c.goal), c.expected) << c.goal;
    }
    SpellCheck exact;
    exact.pushCandidate("same");
    uint32_t distance = 7;
    // An exact match returns no suggestion but sets the distance out-parameter to 0.
    EXPECT_EQ(exact.bestCandidate("same", distance), "");
    EXPECT_EQ(distance, 0u);
    EXPECT_EQ(SpellCheck::editDistance("ab", "ac"), 1u);
    // Swapping two adjacent letters counts as one edit, not two.
    EXPECT_EQ(SpellCheck::editDistance("acbdef", "abcdef"), 1u);
    // One substitution plus 149 deletions gives 150.
    EXPECT_EQ(SpellCheck::editDistance(std::string(150, 'a'), "x"), 150u);
    EXPECT_EQ(SpellCheck::editDistance(std::string(50, 'a'), std::string(200, 'a')), 200u);
    struct Cut {
        size_t a, b;
        uint32_t cutoff;
    } cuts[] = {{1, 1, 0}, {2, 2, 1}, {3, 2, 1}, {6, 6, 2}, {6, 4, 2}, {7, 6, 2}, {13, 4, 5}};
    // The allowed distance grows with the word lengths, from 0 for two one-letter words to 5 for
    // lengths 13 and 4.
    for (const Cut& c : cuts) EXPECT_EQ(SpellCheck::cutoffDistance(c.a, c.b), c.cutoff) << c.a << "," << c.b;
    SpellCheck::selfTest();
}

TEST(HashedName, LongNamesAreShortenedAndRestored) {
    const std::string short127(127, 'a');
    // Names up to 127 characters are returned unchanged; 128 and longer are hashed.
    EXPECT_EQ(HashedName{short127}.hashedName(), short127);
    const std::string noUnderscore(128, 'b');
    // With no underscore to keep, the whole name is replaced by a 46-character name starting with
    // __Thsh.
    const std::string hashedA = HashedName{noUnderscore}.hashedName();
    EXPECT_TRUE(hashedA.starts_with("__Thsh")) << hashedA;
    EXPECT_EQ(hashedA.size(), 46u);
    std::string withUnderscore = std::string(19, 'c') + "_" + std::string(108, 'd');
    const std::string hashedB = HashedName{withUnderscore}.hashedName();
    // The 20-character start up to and including the underscore is kept, with __Thsh following it.
    EXPECT_EQ(hashedB.substr(0, 20), withUnderscore.substr(0, 20));
    EXPECT_EQ(hashedB.substr(20, 6), "__Thsh");
    EXPECT_EQ(NameDehasher::dehash(hashedA), noUnderscore);
    EXPECT_EQ(NameDehasher::dehash(hashedB), withUnderscore);
    // Dehashing also works on a hashed part inside a longer dotted name, and leaves names without
    // a hash unchanged.
    EXPECT_EQ(NameDehasher::dehash("top__DOT__" + hashedA), "top__DOT__" + noUnderscore);
    EXPECT_EQ(NameDehasher::dehash("plain__DOT__name"), "plain__DOT__name");
    const size_t saved = HashedName::maxLength;
    // maxLength is static, so 0 turns hashing off for everything until the saved value is put
    // back.
    HashedName::maxLength = 0;
    EXPECT_EQ(HashedName{std::string(300, 'e')}.hashedName(), std::string(300, 'e'));
    HashedName::maxLength = saved;
    // A hash name never produced in this process is fatal, since it cannot be reversed.
    const Isolated r = runIsolated([] { NameDehasher::dehash("x__ThshNOTKNOWN"); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("String not in reverse hash map '__ThshNOTKNOWN'"), std::string::npos) << r.err;
}

TEST(TqHash, ValuesAndText) {
    EXPECT_EQ(VString::murmurHash64("", 0xc70f6907ULL), 0x553e93901e462a6eULL);
    // toString is 'h' and eight hex digits of the low 32 bits: the 64-bit hash of "" above ends in
    // 1e462a6e.
    EXPECT_EQ(TqHash{std::string_view{""}}.toString(), "h1e462a6e");
    EXPECT_EQ(TqHash{std::string_view{"abc"}}.toString(), "hed3dba39");
    TqHash zero;
    zero += 0u;
    EXPECT_EQ(zero.value(), 0x9e3779b9u);
    EXPECT_EQ(TqHash{0u}.toString(), "h00000000");
    EXPECT_EQ(TqHash{0xffffffffu}.toString(), "hffffffff");
    EXPECT_EQ(TqHash{42u}.toString(), "h0000002a");
    std::ostringstream os;
    // Writing a TqHash must not leave the stream in hex, so the following 42 still prints in
    // decimal.
    os << TqHash{42u} << " " << 42;
    EXPECT_EQ(os.str(), "h0000002a 42") << "the stream keeps decimal output";
    // A 64-bit value hashes like its low word (2) with the high word (1) added by +=.
    TqHash fromPair{uint64_t{0x0000000100000002ULL}};
    TqHash manual{2u};
    manual += 1u;
    EXPECT_EQ(fromPair, manual);
}

TEST(TqUniqueNames, Modes) {
    TqUniqueNames numbered{"__Tdlyfork", true};
    // With a prefix and numbering on, each base name has its own counter starting at 0, joined as
    // prefix_name__N.
    EXPECT_EQ(numbered.get("x"), "__Tdlyfork_x__0");
    EXPECT_EQ(numbered.get("x"), "__Tdlyfork_x__1");
    EXPECT_EQ(numbered.get("y"), "__Tdlyfork_y__0");
    TqUniqueNames bare{"", true};
    EXPECT_EQ(bare.get("x"), "x__0");
    TqUniqueNames mode{"__Tmode", true};
    // A null hash leaves the name part empty, so the prefix, the joining underscore and "__0" run
    // together.
    EXPECT_EQ(mode.getForHash(nullptr), "__Tmode___0");
    const TqHash hash{7u};
    EXPECT_EQ(mode.getForHash(&hash), "__Tmode_h00000007__0");
    TqUniqueNames first;
    // Without numbering the first use keeps the bare name and later uses get __0, __1 and so on.
    EXPECT_EQ(first.get("get"), "get");
    EXPECT_EQ(first.get("get"), "get__0");
    EXPECT_EQ(first.get("get"), "get__1");
    TqUniqueNames chain;
    EXPECT_EQ(chain.get("a__0"), "a__0");
    EXPECT_EQ(chain.get("a"), "a");
    // "a__0" is already taken from the first call, so the second "a" gets another suffix, giving
    // a__0__0.
    EXPECT_EQ(chain.get("a"), "a__0__0");
    for (const char* bad : {"__", "Xprefix", "__Tbad_"}) {
        // A prefix that breaks the rules is fatal in the constructor, with exit code 1.
        const Isolated r = runIsolated([&] { TqUniqueNames names{bad, true}; });
        EXPECT_EQ(r.exitCode, 1) << bad;
        EXPECT_TRUE(r.err.find("Prefix must") != std::string::npos) << r.err;
    }
}

TEST(Sha256, PortableAndHardwareRoundsAgree) {
    std::string data;
    // A fixed seed makes the pseudo-random data the same on every run.
    uint64_t seed[2] = {12345, 678910};
    for (int i = 0; i < 5000; ++i) data += static_cast<char>(TqOs::randomStep(seed) & 0xff);
    // The lengths sit on and around the 55/56-byte padding edge and the 64-byte block edges, and
    // the hardware side is fed in two pieces split at length/3.
    for (const size_t length : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 127u, 128u, 1000u, 5000u}) {
        const std::string message = data.substr(0, length);
        THashSha256::hardwareAllowed = false;
        THashSha256 portable{message};
        const std::string portableHex = portable.digestHex();
        THashSha256::hardwareAllowed = true;
        THashSha256 hardware;
        hardware.insert(message.substr(0, length / 3));
        hardware.insert(message.substr(length / 3));
        EXPECT_EQ(hardware.digestHex(), portableHex) << "length " << length;
    }
    // hardwareAllowed is static, so it is set back to true at the end, to keep the portable
    // setting from reaching other tests.
    THashSha256::hardwareAllowed = false;
    EXPECT_EQ(THashSha256{"abc"}.digestHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    THashSha256::hardwareAllowed = true;
}
