// Diagnostic codes and the diagnostics state: heads, hints, counts, limits and exits.

#include <csignal>
#include <gtest/gtest.h>

#include "TqError.h"
#include "TqGlobal.h"
#include "isolate.h"

namespace {

const std::string kMore21(21, ' ');  // width of "%Warning-WIDTHTRUNC: "

// Opens a message with tqerrorPrep, writes the text, then closes it with tqerrorEnd. The two calls
// must pair, as ProtocolMisuseIsAnInternalError checks.
void emit(TqErrorCode code, const std::string& text) {
    std::ostringstream& os = TqError::tqerrorPrep(code);
    os << text;
    TqError::tqerrorEnd(os);
}

std::string url(TqErrorCode code) { return code.url(); }

}  // namespace

// Lookup ignores case. "litendian" resolves to ASCRANGE. Unknown names, "MAX" and the empty name
// give ERROR, and internal codes such as I_LINT resolve only with their leading space.
TEST(DiagCodes, NamesLookUpIgnoringCase) {
    struct Case {
        const char* name;
        TqErrorCode::en expected;
    } cases[] = {
        {"width", TqErrorCode::WIDTH},         {"Width", TqErrorCode::WIDTH},
        {"WIDTH", TqErrorCode::WIDTH},         {"litendian", TqErrorCode::ASCRANGE},
        {"LITENDIAN", TqErrorCode::ASCRANGE},  {"NOSUCHCODE", TqErrorCode::ERROR},
        {"I_LINT", TqErrorCode::ERROR},        {" I_LINT", TqErrorCode::I_LINT},
        {"unsupported", TqErrorCode::UNSUPPORTED}, {"zerorepl", TqErrorCode::ZEROREPL},
        {"MAX", TqErrorCode::ERROR},           {"", TqErrorCode::ERROR},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TqErrorCode{c.name}.m_e, c.expected) << "name '" << c.name << "'";
    }
    EXPECT_STREQ(TqErrorCode{TqErrorCode::LITENDIAN}.name(), "LITENDIAN");
    // MIN's name starts with a space, so it cannot be reached by typing the name.
    EXPECT_STREQ(TqErrorCode{TqErrorCode::MIN}.name(), " MIN");
    EXPECT_STREQ(TqErrorCode{TqErrorCode::USERINFO}.name(), "USERINFO");
    // Pins the enum values, so inserting codes before USERINFO or EC_FIRST_WARN fails here.
    EXPECT_EQ(static_cast<int>(TqErrorCode::USERINFO), 135);
    EXPECT_EQ(static_cast<int>(TqErrorCode::EC_FIRST_WARN), 22);
}

TEST(DiagCodes, PropertyCountsMatchTheTable) {
    int style = 0, lint = 0, off = 0, errDefault = 0;
    for (int i = 0; i < TqErrorCode::MAX; ++i) {
        const TqErrorCode c{static_cast<TqErrorCode::en>(i)};
        style += c.styleError();
        lint += c.lintError();
        off += c.defaultsOff();
        errDefault += c.pretendErrorDefault();
        // No code may be both a style and a lint code.
        EXPECT_FALSE(c.styleError() && c.lintError()) << c.name();
    }
    EXPECT_EQ(style, 18);
    EXPECT_EQ(lint, 25);
    EXPECT_EQ(off, 20);
    EXPECT_EQ(errDefault, 23);
}

TEST(DiagCodes, GroupMembers) {
    const auto members = [](TqErrorCode code) {
        std::string out;
        code.forEachMember([&](TqErrorCode m) { out += std::string{m.name()} + ","; });
        return out;
    };
    EXPECT_EQ(members(TqErrorCode::WIDTH), "WIDTHEXPAND,WIDTHTRUNC,WIDTHXZEXPAND,");
    EXPECT_EQ(members(TqErrorCode::UNSUPPORTED), "UNSUPPORTED,COVERIGN,SPECIFYIGN,");
    EXPECT_EQ(members(TqErrorCode::UNUSED), "UNUSEDGENVAR,UNUSEDLOOP,UNUSEDPARAM,UNUSEDSIGNAL,");
    EXPECT_EQ(members(TqErrorCode::CASEX), "CASEX,");
    int lintCount = 0, styleCount = 0;
    TqErrorCode{TqErrorCode::I_LINT}.forEachMember([&](TqErrorCode) { ++lintCount; });
    TqErrorCode{TqErrorCode::I_STYLE}.forEachMember([&](TqErrorCode) { ++styleCount; });
    // 43 equals the 25 lint codes plus the 18 style codes counted in PropertyCountsMatchTheTable.
    EXPECT_EQ(lintCount, 43);
    EXPECT_EQ(styleCount, 18);
}

TEST(DiagCodes, Urls) {
    // Each URL ends with the version number as a query.
    EXPECT_TRUE(url(TqErrorCode::WIDTH).ends_with("/warn/WIDTH?v=" + tqGlobal.opt.versionNumber));
    EXPECT_TRUE(url(TqErrorCode::ERROR).ends_with("tarvox_doc.html?v=" + tqGlobal.opt.versionNumber));
    EXPECT_TRUE(url(TqErrorCode::FIRST_NAMED).find("/warn/") != std::string::npos);
}

TEST(DiagCodes, ErrorsByDefaultAtStart) {
    EXPECT_TRUE(TqError::isPretendError(TqErrorCode::ASSIGNIN));
    EXPECT_TRUE(TqError::isPretendError(TqErrorCode::ZEROREPL));
    EXPECT_FALSE(TqError::isPretendError(TqErrorCode::WIDTHTRUNC));
    // WIDTHTRUNC and WIDTH are warnings unless they are made errors.
    EXPECT_FALSE(TqError::isPretendError(TqErrorCode::WIDTH));
}

TEST(DiagMessages, FirstWarningOfACodeGetsItsHintsOnce) {
    // The test then reads stdout, stderr, exit code and signal from r, so exits, aborts and global
    // changes stay inside the run.
    const Isolated r = runIsolated([] {
        emit(TqErrorCode::WIDTHTRUNC, "T");
        emit(TqErrorCode::WIDTHTRUNC, "Second");
        std::cout << TqError::warnCount() << " " << TqError::errorCount();
    });
    // Hints follow only the first message of a code, indented to the head's width; the second
    // message is still counted, giving "2 0".
    EXPECT_EQ(r.err, "%Warning-WIDTHTRUNC: T\n" + kMore21 + "... For warning description see "
                         + url(TqErrorCode::WIDTHTRUNC) + "\n" + kMore21
                         + "... Use \"/* tarvox lint_off WIDTHTRUNC */\" and lint_on around source to"
                           " disable this message.\n"
                         + "%Warning-WIDTHTRUNC: Second\n");
    EXPECT_EQ(r.out, "2 0");
}

TEST(DiagMessages, WarningTreatedAsErrorThroughItsGroup) {
    const Isolated r = runIsolated([] {
        // Making the group WIDTH an error affects its members. WIDTHTRUNC prints as an error,
        // indented 19 for "%Error-WIDTHTRUNC: ", with no lint_off hint.
        TqError::pretendError(TqErrorCode::WIDTH, true);
        emit(TqErrorCode::WIDTHTRUNC, "T");
        // WIDTHCONCAT is not in the WIDTH group, so it stays a warning, indented 22 for
        // "%Warning-WIDTHCONCAT: ".
        emit(TqErrorCode::WIDTHCONCAT, "C");
        std::cout << TqError::warnCount() << " " << TqError::errorCount();
    });
    const std::string more(19, ' ');
    EXPECT_EQ(r.err, "%Error-WIDTHTRUNC: T\n" + more + "... For error description see "
                         + url(TqErrorCode::WIDTHTRUNC) + "\n"
                         + "%Warning-WIDTHCONCAT: C\n" + std::string(22, ' ') + "... For warning description see "
                         + url(TqErrorCode::WIDTHCONCAT) + "\n" + std::string(22, ' ')
                         + "... Use \"/* tarvox lint_off WIDTHCONCAT */\" and lint_on around source to"
                           " disable this message.\n");
    EXPECT_EQ(r.out, "1 1");
}

TEST(DiagMessages, PlainErrorGetsTheManualHintOnce) {
    const Isolated r = runIsolated([] {
        emit(TqErrorCode::ERROR, "T");
        emit(TqErrorCode::ERROR, "U");
        emit(TqErrorCode::UNSUPPORTED, "Unsupported: thing");
        std::cout << TqError::errorCount();
    });
    // Only the first plain ERROR gets the manual hint, indented 8 for "%Error: ". UNSUPPORTED is
    // indented 20, and all three messages count as errors.
    EXPECT_EQ(r.err, "%Error: T\n        ... See the manual at " + url(TqErrorCode::ERROR)
                         + " for more assistance.\n%Error: U\n%Error-UNSUPPORTED: Unsupported: thing\n"
                         + std::string(20, ' ') + "... For error description see "
                         + url(TqErrorCode::UNSUPPORTED) + "\n");
    EXPECT_EQ(r.out, "3");
}

TEST(DiagMessages, FatalAfterErrorsBlamesThemAndExits) {
    // FATAL exits with code 1 inside emit, so nothing is printed after it. Because an error came
    // before it, the blame line is added.
    const Isolated r = runIsolated([] {
        emit(TqErrorCode::ERROR, "first");
        emit(TqErrorCode::FATAL, "stop");
        std::cout << "not reached";
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "%Error: first\n        ... See the manual at " + url(TqErrorCode::ERROR)
                         + " for more assistance.\n%Error: stop\n"
                           "        ... This fatal error may be caused by the earlier error(s);"
                           " resolve those first.\n");
}

TEST(DiagMessages, InternalErrorPrefix) {
    const Isolated r = runIsolated([] { TQ_FATAL_SRC("TqThing", "broken"); });
    EXPECT_EQ(r.exitCode, 1);
    // Internal errors name the source class after the prefix.
    EXPECT_TRUE(r.err.starts_with("%Error: Internal Error: TqThing:")) << r.err;
    EXPECT_NE(r.err.find(": broken\n"), std::string::npos) << r.err;
}

TEST(DiagMessages, CombDlyWarnsNotToDisableIt) {
    // COMBDLY adds a warning against disabling it; the indent is 18 for "%Warning-COMBDLY: ".
    const Isolated r = runIsolated([] { emit(TqErrorCode::COMBDLY, "Delayed"); });
    const std::string more(18, ' ');
    EXPECT_EQ(r.err, "%Warning-COMBDLY: Delayed\n" + more + "... For warning description see "
                         + url(TqErrorCode::COMBDLY) + "\n" + more
                         + "... Use \"/* tarvox lint_off COMBDLY */\" and lint_on around source to"
                           " disable this message.\n"
                         + more + "*** See " + url(TqErrorCode::COMBDLY) + " before disabling this,\n" + more
                         + "else you may end up with different sim results.\n");
}

TEST(DiagMessages, DuplicatesAreShownAndCountedOnce) {
    const Isolated r = runIsolated([] {
        emit(TqErrorCode::CASEX, "same");
        emit(TqErrorCode::CASEX, "same");
        emit(TqErrorCode::CASEX, "same\nwith more");  // first line "same..." differs
        std::cout << TqError::warnCount();
    });
    EXPECT_EQ(r.out, "2");
    // The second "same\n" in stderr is the start of "same\nwith more", so the exact repeat was
    // neither shown nor counted.
    EXPECT_EQ(r.err.find("same\n", r.err.find("same\n") + 1), r.err.find("same\nwith more"));
}

TEST(DiagMessages, ContinuationLinesAndExtraContext) {
    const Isolated r = runIsolated([] {
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::CASEX);
        // __WARNMORE__ starts a continuation line indented 16 for "%Warning-CASEX: ". The empty
        // line is dropped, and the extra text follows the first line.
        os << "first\n__WARNMORE__second\n\n__WARNMORE__third";
        TqError::tqerrorEnd(os, "EXTRA", nullptr);
    });
    const std::string more(16, ' ');
    EXPECT_TRUE(r.err.starts_with("%Warning-CASEX: first\n" + more + "EXTRA\n" + more + "second\n" + more + "third\n"))
        << r.err;
}

TEST(DiagMessages, AdditionalInfoFollowsTheHints) {
    // Text after __WARNADDITIONALINFO__ is printed after the hints.
    const Isolated r = runIsolated([] { emit(TqErrorCode::CASEX, "main__WARNADDITIONALINFO__after\n"); });
    EXPECT_TRUE(r.err.ends_with("disable this message.\nafter\n")) << r.err;
}

TEST(DiagMessages, InfoMessagesAreNotCounted) {
    const Isolated r = runIsolated([] {
        // Info messages use "-Info:", get no hints and add to neither count.
        emit(TqErrorCode::INFO, "note");
        emit(TqErrorCode::USERINFO, "user note");
        std::cout << TqError::warnCount() << TqError::errorCount();
    });
    EXPECT_EQ(r.err, "-Info: note\n-Info: user note\n");
    EXPECT_EQ(r.out, "00");
}

TEST(DiagMessages, ErrorLimitStopsTheRun) {
    const Isolated r = runIsolated([] {
        // With a limit of 3, the third error ends the run right after it is printed.
        TqError::errorLimit(3);
        emit(TqErrorCode::ERROR, "e1");
        emit(TqErrorCode::ERROR, "e2");
        emit(TqErrorCode::ERROR, "e3");
        std::cout << "not reached";
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.ends_with("%Error: e3\n%Error: Exiting due to too many errors encountered; --error-limit=3\n"))
        << r.err;
}

TEST(DiagMessages, ErrorLimitZeroNeverStops) {
    const Isolated r = runIsolated([] {
        // A limit of 0 turns limiting off, so all 60 errors are counted and the exit code is 0.
        TqError::errorLimit(0);
        for (int i = 0; i < 60; ++i) emit(TqErrorCode::ERROR, "e" + std::to_string(i));
        std::cout << TqError::errorCount();
    });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "60");
}

TEST(DiagMessages, QuietExitPrintsNothingForTheLimit) {
    const Isolated r = runIsolated([] {
        // quietExit drops the limit message but the exit code stays 1.
        tqGlobal.opt.quietExit = true;
        TqError::errorLimit(1);
        emit(TqErrorCode::ERROR, "only");
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "%Error: only\n        ... See the manual at " + url(TqErrorCode::ERROR) + " for more assistance.\n");
}

TEST(DiagMessages, ExitIfErrorsSummaries) {
    // Warnings alone exit only when warnFatal is set. Errors always exit, and warnings appear in
    // the summary only when warnFatal is set.
    struct Case {
        int errors, warnings;
        bool warnFatal;
        int exitCode;
        std::string last;
    } cases[] = {
        {0, 2, true, 1, "%Error: Exiting due to 2 warning(s)\n"},
        {0, 2, false, 0, ""},
        {1, 0, true, 1, "%Error: Exiting due to 1 error(s)\n"},
        {2, 3, true, 1, "%Error: Exiting due to 2 error(s), 3 warning(s)\n"},
        {2, 3, false, 1, "%Error: Exiting due to 2 error(s)\n"},
        {0, 0, true, 0, ""},
    };
    for (const Case& c : cases) {
        const Isolated r = runIsolated([&] {
            TqError::s().warnFatal = c.warnFatal;
            for (int i = 0; i < c.errors; ++i) emit(TqErrorCode::ERROR, "e" + std::to_string(i));
            for (int i = 0; i < c.warnings; ++i) emit(TqErrorCode::CASEX, "w" + std::to_string(i));
            TqError::exitIfErrors();
        });
        EXPECT_EQ(r.exitCode, c.exitCode) << c.errors << "/" << c.warnings;
        if (!c.last.empty()) {
            EXPECT_TRUE(r.err.ends_with(c.last)) << r.err;
        } else {
            EXPECT_EQ(r.err.find("Exiting"), std::string::npos) << r.err;
        }
    }
}

TEST(DiagMessages, UnderDebugAFatalAborts) {
    testkit::TempDir dir;
    const Isolated r = runIsolated([&] {
        tqGlobal.opt.makeDirectory = dir.path();
        // With debugDefault set, a fatal error aborts with SIGABRT instead of exiting, after the
        // statistics report is written into makeDirectory.
        TqError::s().debugDefault = 1;
        emit(TqErrorCode::FATAL, "stop");
    });
    EXPECT_EQ(r.signal, SIGABRT);
    EXPECT_TRUE(r.err.ends_with("%Error: Aborting since under --debug\n")) << r.err;
    // Before aborting, the statistics report of the run is written.
    EXPECT_NE(testkit::read_file(dir.file("Tmodel__stats.txt")).find("Tarvox Statistics Report"), std::string::npos);
}

TEST(DiagMessages, ProtocolMisuseIsAnInternalError) {
    // A second tqerrorPrep before tqerrorEnd, a tqerrorEnd with no tqerrorPrep, and warnMore
    // outside a message each abort with an internal error.
    const Isolated twice = runIsolated([] {
        TqError::tqerrorPrep(TqErrorCode::CASEX);
        TqError::tqerrorPrep(TqErrorCode::CASEX);
    });
    EXPECT_EQ(twice.signal, SIGABRT);
    EXPECT_EQ(twice.err, "Internal Error: TqError:118:Attempted tqerrorPrep inside tqerrorPrep...tqerrorEnd\n");
    const Isolated endOnly = runIsolated([] {
        std::ostringstream os;
        TqError::tqerrorEnd(os);
    });
    EXPECT_EQ(endOnly.err, "Internal Error: TqError:151:tqerrorEnd() outside of tqerrorPrep...tqerrorEnd\n");
    const Isolated more = runIsolated([] { TqError::s().warnMore(); });
    EXPECT_EQ(more.err, "Internal Error: TqError:105:warnMore() outside of tqerrorPrep...tqerrorEnd\n");
}

TEST(DiagMessages, StripWarnMarkers) {
    const std::string text = "__WARNBEGIN__loc: __WARNEND__body\n\n__WARNRELATED(0)__WARNBEGIN__x: __WARNEND__y\n";
    // With false, the location text between the begin and end markers is kept; with true, it is
    // dropped. Blank lines collapse, and each __WARNRELATED(n) marker is removed.
    EXPECT_EQ(TqErrorGuarded::stripWarnMarkers(text, false), "loc: body\nx: y\n");
    EXPECT_EQ(TqErrorGuarded::stripWarnMarkers(text, true), "body\ny\n");
    // Leading newlines collapse to one, and an unterminated related marker is dropped along with
    // the rest of the text.
    EXPECT_EQ(TqErrorGuarded::stripWarnMarkers("\n\na__WARNRELATED(3", false), "\na");
}

TEST(DiagLineStr, PadsToTwentyColumns) {
    // Only the base name is kept. "name:7:" is 7 characters, padded with 13 spaces to 20 columns;
    // longer text is neither padded nor cut.
    EXPECT_EQ(TqError::lineStr("a/b/name", 7), "name:7:" + std::string(13, ' '));
    EXPECT_EQ(TqError::lineStr("averyveryverylongfilename.cpp", 1234), "averyveryverylongfilename.cpp:1234:");
}

TEST(CvtToStr, Forms) {
    EXPECT_EQ(cvtToStr(int32_t{-2147483647 - 1}), "-2147483648");
    EXPECT_EQ(cvtToStr(uint32_t{4294967295u}), "4294967295");
    EXPECT_EQ(cvtToStr(uint64_t{18446744073709551615ull}), "18446744073709551615");
    EXPECT_EQ(cvtToStr(int64_t{-5}), "-5");
    EXPECT_EQ(cvtToStr(0), "0");
    EXPECT_EQ(cvtToStr('x'), "x");
    EXPECT_EQ(cvtToStr('\0'), std::string(1, '\0'));
    // DeclRange prints as [left:right], negatives included, and as "[norg]" when its third
    // argument is false.
    EXPECT_EQ(cvtToStr(DeclRange{7, 0, true}), "[7:0]");
    EXPECT_EQ(cvtToStr(DeclRange{0, 7, true}), "[0:7]");
    EXPECT_EQ(cvtToStr(DeclRange{-1, -4, true}), "[-1:-4]");
    EXPECT_EQ(cvtToStr(DeclRange{3, 2, false}), "[norg]");
    const int* nullp = nullptr;
    // A null pointer prints as "0"; other pointers print as lower-case hex after "0x" with no
    // leading zero.
    EXPECT_EQ(cvtToStr(nullp), "0");
    int value = 0;
    const std::string addr = cvtToStr(&value);
    EXPECT_TRUE(addr.starts_with("0x")) << addr;
    EXPECT_NE(addr[2], '0') << addr;
    EXPECT_EQ(addr.find_first_of("ABCDEF"), std::string::npos) << addr;
}
