// Source positions: text forms, token tracking, line directives, excerpts, include chains,
// enable sets, and messages ended at a position.

#include <gtest/gtest.h>

#include "TqControl.h"
#include "TqFileLine.h"
#include "TqGlobal.h"
#include "TqStats.h"
#include "isolate.h"

namespace {

// Builds a position with a fresh contents record holding text, sets both the line number and the
// contents line to line, and sets the column range; the copy returned by value shares the record.
FileLine positionWithText(const std::string& filename, const std::string& text, int line, int firstCol,
                          int lastCol) {
    FileLine fl{filename};
    fl.startNewContents();
    fl.contentsp()->appendText(text);
    fl.lineno(line);
    fl.contentLineno(line);
    fl.firstColumn(firstCol);
    fl.lastColumn(lastCol);
    return fl;
}

}  // namespace

TEST(FileLineText, Letters) {
    struct Case {
        uint16_t index;
        const char* letters;
    } cases[] = {{0, "a"}, {25, "z"}, {26, "ba"}, {27, "bb"}, {675, "zz"}, {676, "baa"}};
    // File letters count in base 26 with a as zero: 26 is one twenty-six and no units, giving ba,
    // and 676 gives baa.
    for (const Case& c : cases) EXPECT_EQ(FileLine::fileLetters(c.index), c.letters) << c.index;
    FileLine fl{"x.v"};
    fl.firstColumn(0);
    // Column letters always have two digits, so column 0 is aa and 27 is b then b.
    EXPECT_EQ(fl.columnLetters(), "aa");
    fl.firstColumn(1);
    EXPECT_EQ(fl.columnLetters(), "ab");
    fl.firstColumn(27);
    EXPECT_EQ(fl.columnLetters(), "bb");
    fl.firstColumn(676);
    // 676 wraps back to aa, so the column is taken modulo 676.
    EXPECT_EQ(fl.columnLetters(), "aa");
}

TEST(FileLineText, LocationUsesTheLastLine) {
    FileLine fl{"a.sv"};
    fl.lineno(3);
    fl.lastLineOffset(2);
    fl.firstColumn(7);
    // The location uses the last line, 3 plus offset 2 giving 5, and the first column.
    EXPECT_EQ(fl.locationStr(), "a.sv:5:7");
    std::ostringstream os;
    // Streaming a position pointer prints its location and a colon; the number after it must still
    // print in decimal.
    os << &fl << 255;
    EXPECT_EQ(os.str(), "a.sv:5:7: 255") << "the stream must keep decimal output";
    FileLine named{"dir/my-file.sv"};
    named.lineno(40);
    // The profile name takes the file's stem with the dash changed to an underscore and appends
    // __l and the line.
    EXPECT_EQ(named.profileName(), "my_file__l40");
    EXPECT_EQ(named.fileBaseName(), "my-file.sv");
    EXPECT_EQ(named.fileStem(), "my-file");
    // The argument is written as the directive's trailing level.
    EXPECT_EQ(named.lineDirectiveText(1), "`line 40 \"dir/my-file.sv\" 1\n");
}

TEST(FileLineTrack, AdvanceTokenCountsLinesAndColumns) {
    FileLine fl{"t.v"};
    fl.lastColumn(1);
    // With line counting on, the one line break moves the last line offset and the contents line
    // to 1, and the column restarts so cd ends at column 3.
    fl.advanceToken("ab\r\ncd", 6, true);
    EXPECT_EQ(fl.lastLineOffset(), 1);
    EXPECT_EQ(fl.contentLineno(), 1);
    EXPECT_EQ(fl.lastColumn(), 3);
    // The token counter is shared across positions, so the next call on another position gets
    // first + 1.
    const uint32_t first = fl.tokenNumber();
    FileLine other{"t.v"};
    other.lastColumn(1);
    // With counting off the line offset stays 0, but the column still restarts after the break.
    other.advanceToken("ab\r\ncd", 6, false);
    EXPECT_EQ(other.lastLineOffset(), 0);
    EXPECT_EQ(other.lastColumn(), 3);
    EXPECT_EQ(other.tokenNumber(), first + 1);
    // Only x is counted, moving the column from 3 to 4.
    other.advanceToken("x\0yz", 4, false);  // stops at the NUL
    EXPECT_EQ(other.lastColumn(), 4);
}

TEST(FileLineTrack, OffsetOverflowKeepsTheLastLine) {
    FileLine fl{"t.v"};
    fl.lineno(10);
    // After 65536 steps the offset is folded into the line number: first and last line become
    // equal and the offset returns to 0.
    for (int i = 0; i < 65536; ++i) fl.nextLine();
    EXPECT_EQ(fl.lastLine(), 10 + 65536);
    EXPECT_EQ(fl.firstLine(), fl.lastLine());
    EXPECT_EQ(fl.lastLineOffset(), 0);
}

TEST(FileLineContents, AppendAndReadLines) {
    FileLine fl{"t.v"};
    fl.startNewContents();
    fl.contentsp()->appendText("a\nb");
    fl.contentsp()->appendText("c\n");
    EXPECT_EQ(fl.contentsp()->lineCount(), 4u);
    EXPECT_EQ(fl.contentsp()->lineText(0), "");
    EXPECT_EQ(fl.contentsp()->lineText(1), "a\n");
    EXPECT_EQ(fl.contentsp()->lineText(2), "bc\n");
    EXPECT_EQ(fl.contentsp()->lineText(3), "");
    EXPECT_EQ(fl.contentsp()->lineText(9), "");
    fl.contentLineno(2);
    // sourceBefore returns the contents line's text up to a 1-based column: columns 0 and 1 give
    // nothing, 3 gives bc, and a larger column stops at the line end without the newline.
    EXPECT_EQ(fl.sourceBefore(0), "");
    EXPECT_EQ(fl.sourceBefore(1), "");
    EXPECT_EQ(fl.sourceBefore(3), "bc");
    EXPECT_EQ(fl.sourceBefore(99), "bc");
    // Copies share the record and keep it alive.
    auto copyp = std::make_unique<FileLine>(fl);
    // Starting new contents gives the original a record with a new id, while the copy keeps the
    // old text.
    fl.startNewContents();
    EXPECT_EQ(copyp->sourceText(), "bc\n");
    EXPECT_NE(copyp->contentsp()->id(), fl.contentsp()->id());
}

TEST(FileLineContents, MissingRecordTextOnlyUnderCheck) {
    FileLine fl{"t.v"};
    // A position without a record gives empty text unless debugCheck is on, when an error text is
    // returned.
    EXPECT_EQ(fl.sourceText(), "");
    tqGlobal.opt.debugCheck = true;
    EXPECT_EQ(fl.sourceText(), "\n%Error: internal tracking of file contents failed");
    fl.startNewContents();
    fl.contentsp()->appendText("x\n");
    // Under debugCheck, a line outside the record yields a marker naming the record id and the
    // line.
    EXPECT_EQ(fl.contentsp()->lineText(5), "%Error-internal-contents-bad-ct" + std::to_string(fl.contentsp()->id()) + "-ln5");
    // The flag is process-wide and this test is not isolated, so it is reset here.
    tqGlobal.opt.debugCheck = false;
}

TEST(FileLineDirective, ParsesWellFormedDirectives) {
    FileLine fl{"t.v"};
    fl.lineno(20);
    int line = -5, level = -5;
    std::string name = "unchanged";
    // The directive gives the line number, the quoted file name and the level.
    fl.parseLineDirective("`line 12 \"x.v\" 1", line, name, level);
    EXPECT_EQ(line, 12);
    EXPECT_EQ(name, "x.v");
    EXPECT_EQ(level, 1);
    // Leading blanks and trailing text are accepted; `__LINE__ stands for the current line plus
    // one, here 21, and the doubled backslash becomes one.
    fl.parseLineDirective("  `line `__LINE__ \"a\\\\b.v\" 2 trailing", line, name, level);
    EXPECT_EQ(line, 21);
    EXPECT_EQ(name, "a\\b.v");
    EXPECT_EQ(level, 2);
    int applied = -9;
    // Applying a directive sets the file name and line, resets the first column to 1 and returns
    // the level.
    fl.applyLineDirective("`line 100 \"y.v\" 0", applied);
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(fl.filename(), "y.v");
    EXPECT_EQ(fl.lastLine(), 100);
    EXPECT_EQ(fl.firstColumn(), 1);
}

TEST(FileLineDirective, MalformedDirectivesReportAndCountAsALine) {
    // An unquoted name, a missing level, a level of 3 and a non-numeric line are each rejected.
    for (const char* bad : {"`line 12 x.v 1", "`line 12 \"x.v\"", "`line 12 \"x.v\" 3", "`line abc \"x.v\" 1"}) {
        const Isolated r = runIsolated([&] {
            FileLine fl{"t.v"};
            fl.lineno(5);
            int level = 7;
            fl.applyLineDirective(bad, level);
            std::cout << level << " " << fl.lastLine();
        });
        // A rejected directive returns level -1 and still counts as a line, moving 5 to 6; the
        // error is reported at the old line with column 0.
        EXPECT_EQ(r.out, "-1 6") << bad;
        EXPECT_TRUE(r.err.starts_with("%Error: t.v:5:0: `line was not properly formed with '`line number \"filename\" level'\n"))
            << bad << ": " << r.err;
    }
}

TEST(FileLineSingleton, FileNamesAndJson) {
    FileLineSingleton& s = FileLine::singleton();
    // The same name gives back the same index.
    const uint16_t a = s.filenameIndex("json/one.v");
    EXPECT_EQ(s.filenameIndex("json/one.v"), a);
    s.filenameIndex("json/q\"uote.v");
    // A new file gets the 1800-2023 language by default.
    EXPECT_STREQ(s.language(a).ascii(), "1800-2023");
    std::ostringstream os;
    s.writeFilesJson(os);
    const std::string json = os.str();
    EXPECT_TRUE(json.starts_with("\"files\": {\n  \"")) << json;
    EXPECT_TRUE(json.ends_with("\n }")) << json;
    // Each entry holds the name and its real path, and a quote in a name is escaped.
    EXPECT_NE(json.find("\"filename\":\"json/one.v\", \"realpath\":\""), std::string::npos) << json;
    EXPECT_NE(json.find("json/q\\\"uote.v"), std::string::npos) << "quotes in names are escaped: " << json;
}

TEST(FileLineSingleton, TooManyFileNamesIsFatal) {
    const Isolated r = runIsolated([] {
        // Indexes are 16 bits wide, so more than 65536 names is fatal.
        for (int i = 0; i < 70000; ++i) FileLine::singleton().filenameIndex("f" + std::to_string(i));
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Too many input files (65536+)."), std::string::npos) << r.err;
}

TEST(FileLineExcerpt, CaretUnderTheToken) {
    const FileLine fl = positionWithText("t.v", std::string(11, '\n') + "abcdefghij\n", 12, 5, 8);
    // The gutter holds the line number right-aligned in five columns; the caret stands under
    // column 5 and tildes run to column 7, one before lastColumn 8.
    EXPECT_EQ(fl.warnContext(), "__WARNBEGIN__   12 | abcdefghij\n      |     ^~~\n__WARNEND__");
}

TEST(FileLineExcerpt, Limits) {
    // Places line at lineno in otherwise empty text and returns the excerpt with its markers
    // stripped.
    const auto body = [](const std::string& line, int lineno, int first, int last) {
        std::string text(static_cast<size_t>(lineno - 1), '\n');
        text += line + "\n";
        return TqErrorGuarded::stripWarnMarkers(positionWithText("t.v", text, lineno, first, last).warnContext(), false);
    };
    // A one-column token shows only a caret.
    EXPECT_EQ(body("x", 7, 1, 2), "    7 | x\n      | ^\n");
    EXPECT_EQ(body("abc", 7, 2, 2), "    7 | abc\n      |  ^\n");
    EXPECT_EQ(body("\tab", 7, 2, 3), "    7 |  ab\n      |  ^\n") << "a tab shows as one blank";
    // A line of 400 characters gets no excerpt, while 399 still does.
    EXPECT_EQ(body(std::string(400, 'a'), 1, 1, 2), "");
    EXPECT_NE(body(std::string(399, 'a'), 1, 1, 2), "");
    // An empty line gets no excerpt.
    EXPECT_EQ(body("", 3, 1, 2), "");
    EXPECT_EQ(body("abc", 3, 1, 9), "") << "a token beyond the line shows no excerpt";
    // A six-digit line number widens both gutters by one.
    EXPECT_EQ(body("x", 123456, 1, 2), "123456 | x\n       | ^\n");
    FileLine spanning = positionWithText("t.v", "a\nb\n", 1, 1, 2);
    // A token spanning two lines gets no excerpt, nor does one that starts at column 0.
    spanning.lastLineOffset(1);
    EXPECT_EQ(spanning.warnContext(), "");
    FileLine noColumn = positionWithText("t.v", "a\n", 1, 0, 2);
    EXPECT_EQ(noColumn.warnContext(), "");
}

TEST(FileLineEnables, GroupsSwitchTheirMembers) {
    FileLineSingleton& s = FileLine::singleton();
    // The default enable set is created once and its index reused.
    const uint16_t dflt = s.defaultMsgEnIndex();
    EXPECT_EQ(s.defaultMsgEnIndex(), dflt);
    const MsgEnBitSet& d = s.msgEn(dflt);
    // Three codes start off by default, while WIDTH and I_TIMING start on.
    EXPECT_FALSE(d.enabled(TqErrorCode::DECLFILENAME));
    EXPECT_FALSE(d.enabled(TqErrorCode::IMPERFECTSCH));
    EXPECT_FALSE(d.enabled(TqErrorCode::I_CELLDEFINE));
    EXPECT_TRUE(d.enabled(TqErrorCode::WIDTH));
    EXPECT_TRUE(d.enabled(TqErrorCode::I_TIMING));

    // Turning WIDTH off in the code half switches off the codes grouped under it, while the WIDTH
    // bit itself and WIDTHCONCAT stay on.
    const uint16_t noWidth = s.msgEnSetBit(dflt, MsgEnBitSet::Subset::Code, TqErrorCode::WIDTH, false);
    const MsgEnBitSet& w = s.msgEn(noWidth);
    EXPECT_FALSE(w.enabled(TqErrorCode::WIDTHTRUNC));
    EXPECT_FALSE(w.enabled(TqErrorCode::WIDTHEXPAND));
    EXPECT_FALSE(w.enabled(TqErrorCode::WIDTHXZEXPAND));
    EXPECT_TRUE(w.enabled(TqErrorCode::WIDTH));
    EXPECT_TRUE(w.enabled(TqErrorCode::WIDTHCONCAT));
    // Sets are shared by content: turning WIDTH back on returns the default index, and repeating
    // the off returns the same index.
    EXPECT_EQ(s.msgEnSetBit(noWidth, MsgEnBitSet::Subset::Code, TqErrorCode::WIDTH, true), dflt);
    EXPECT_EQ(s.msgEnSetBit(noWidth, MsgEnBitSet::Subset::Code, TqErrorCode::WIDTH, false), noWidth);

    // Turning UNSUPPORTED off in the control half also switches off COVERIGN and SPECIFYIGN.
    const uint16_t noUns = s.msgEnSetBit(dflt, MsgEnBitSet::Subset::Control, TqErrorCode::UNSUPPORTED, false);
    EXPECT_FALSE(s.msgEn(noUns).enabled(TqErrorCode::UNSUPPORTED));
    EXPECT_FALSE(s.msgEn(noUns).enabled(TqErrorCode::COVERIGN));
    EXPECT_FALSE(s.msgEn(noUns).enabled(TqErrorCode::SPECIFYIGN));
    EXPECT_EQ(s.msgEn(noUns).codeEnables, d.codeEnables) << "the control half leaves the code half alone";

    // For I_LINT the group bit stays set while CASEX, grouped under it, becomes off.
    const uint16_t noLint = s.msgEnSetBit(dflt, MsgEnBitSet::Subset::Code, TqErrorCode::I_LINT, false);
    EXPECT_TRUE(s.msgEn(noLint).codeEnables.test(TqErrorCode::I_LINT));
    EXPECT_FALSE(s.msgEn(noLint).enabled(TqErrorCode::CASEX));

    // Intersecting a set with itself or with the default gives the other set in either order, and
    // intersecting two sets keeps the offs of both.
    EXPECT_EQ(s.msgEnIntersect(noWidth, noWidth), noWidth);
    EXPECT_EQ(s.msgEnIntersect(noWidth, dflt), noWidth);
    EXPECT_EQ(s.msgEnIntersect(dflt, noWidth), noWidth);
    const uint16_t both = s.msgEnIntersect(noWidth, noLint);
    EXPECT_FALSE(s.msgEn(both).enabled(TqErrorCode::CASEX));
    EXPECT_FALSE(s.msgEn(both).enabled(TqErrorCode::WIDTHTRUNC));
}

TEST(FileLineEnables, PositionAndDefaultPosition) {
    FileLine fl{"t.v"};
    // WIDTHTRUNC starts on, and switching WIDTH off at the position turns it off there.
    EXPECT_FALSE(fl.warnIsOff(TqErrorCode::WIDTHTRUNC));
    fl.setCodeEnabled(TqErrorCode::WIDTH, false);
    EXPECT_TRUE(fl.warnIsOff(TqErrorCode::WIDTHTRUNC));
    EXPECT_FALSE(fl.warnIsOff(TqErrorCode::WIDTHCONCAT));
    // The returned list names what was not applied, the unknown FOO, UNSUPPORTED and ERROR, while
    // CASEX is applied.
    EXPECT_EQ(fl.setEnablesFromList("CASEX,FOO,UNSUPPORTED,ERROR", true), "FOO,UNSUPPORTED,ERROR");
    EXPECT_TRUE(fl.warnIsOff(TqErrorCode::CASEX));
    tqGlobal.opt.futureNames.insert("FOO");
    // A name in futureNames is accepted without being returned.
    EXPECT_EQ(fl.setEnablesFromList("FOO", true), "");
    tqGlobal.opt.futureNames.clear();
    FileLine other{"u.v"};
    // Intersecting copies the offs of fl into other.
    other.intersectEnables(fl);
    EXPECT_TRUE(other.warnIsOff(TqErrorCode::CASEX));
    // Timing starts on and cell-define off.
    EXPECT_TRUE(fl.timingEnabled());
    EXPECT_FALSE(fl.cellDefineEnabled());
}

TEST(FileLineEnables, OffAtTheDefaultPositionIsOffEverywhere) {
    const Isolated r = runIsolated([] {
        FileLine fl{"t.v"};
        fl.setCodeEnabled(TqErrorCode::DECLFILENAME, true);
        // The default position is process-wide, hence the isolated run; an off set there reaches
        // positions made earlier, and enabling DECLFILENAME at fl still leaves it reported off.
        FileLine::defaultPosition().setCodeEnabled(TqErrorCode::CASEX, false);
        std::cout << fl.warnIsOff(TqErrorCode::CASEX) << fl.warnIsOff(TqErrorCode::DECLFILENAME);
    });
    EXPECT_EQ(r.out, "11");
}

TEST(FileLineMessages, WarningAtAPositionWithExcerpt) {
    const Isolated r = runIsolated([] {
        FileLine fl = positionWithText("rtl/top.v", "module top;\n  assign w = a + b;\n", 2, 10, 11);
        // tqerrorPrep returns the stream for the message text, and tqerrorEnd at the position
        // prints it with location, excerpt and two help lines indented 21 spaces.
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::WIDTHTRUNC);
        os << "Operator ADD expects 8 bits";
        fl.tqerrorEnd(os);
    });
    const std::string more(21, ' ');
    EXPECT_EQ(r.err, "%Warning-WIDTHTRUNC: rtl/top.v:2:10: Operator ADD expects 8 bits\n"
                     "    2 |   assign w = a + b;\n"
                     "      |          ^\n"
                         + more + "... For warning description see " + TqErrorCode{TqErrorCode::WIDTHTRUNC}.url() + "\n"
                         + more + "... Use \"/* tarvox lint_off WIDTHTRUNC */\" and lint_on around source to disable this message.\n");
}

TEST(FileLineMessages, IncludeChainAndRelatedPositions) {
    const Isolated r = runIsolated([] {
        FileLine a{"dir/a.sv"};
        a.lineno(3);
        FileLine b{"dir/b.sv"};
        b.lineno(4);
        // Parent links form the include chain: c is included from b, which is included from a.
        b.parent(&a);
        FileLine c = positionWithText("c.sv", "wire x;\n", 1, 1, 5);
        c.parent(&b);
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::CASEX);
        os << "Inside";
        c.tqerrorEnd(os);
        std::cout << TqError::s().message.related.size();
    });
    // Each parent adds a note after the excerpt with its location and base name, nearest parent
    // first.
    EXPECT_NE(r.err.find("      | ^~~~\n"
                         "                dir/b.sv:4:0: ... note: In file included from 'b.sv'\n"
                         "                dir/a.sv:3:0: ... note: In file included from 'a.sv'\n"),
              std::string::npos)
        << r.err;
    const Isolated rel = runIsolated([] {
        FileLine x{"x.v"};
        x.lineno(1);
        FileLine y{"y.v"};
        y.lineno(2);
        FileLine none{"n.v"};
        TqError::tqerrorPrep(TqErrorCode::CASEX);
        // Each warnOther call at a position with a line number takes the next related index,
        // starting at 0 after tqerrorPrep; a position with no line set gives only the continuation
        // marker.
        std::cout << x.warnOther() << "|" << y.warnOther() << "|" << none.warnOther();
    });
    EXPECT_EQ(rel.out, "__WARNRELATED(0)__WARNBEGIN____WARNMORE__x.v:1:0: __WARNEND__|"
                       "__WARNRELATED(1)__WARNBEGIN____WARNMORE__y.v:2:0: __WARNEND__|__WARNMORE__");
}

TEST(FileLineMessages, SwitchedOffCodeIsSuppressedAndCountedAsSuppressed) {
    const Isolated r = runIsolated([] {
        FileLine fl = positionWithText("t.v", "x\n", 1, 1, 2);
        // Turning WIDTH off switches off WIDTHTRUNC at this position.
        fl.setCodeEnabled(TqErrorCode::WIDTH, false);
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::WIDTHTRUNC);
        os << "hidden";
        fl.tqerrorEnd(os);
        // Nothing is printed and the warning count stays 0, but the per-code suppressed statistic
        // counts the message.
        std::cout << TqError::warnCount() << " " << TqStats::statValue("Warnings, Suppressed WIDTHTRUNC");
    });
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "0 1");
}

TEST(FileLineMessages, SuppressedShownOnceUnderDebug) {
    const Isolated r = runIsolated([] {
        // With debugDefault at 5 the first suppressed message is printed, cut after its first line
        // and marked suppressed, while the second CASEX and the DECLFILENAME message are not
        // printed.
        TqError::s().debugDefault = 5;
        FileLine fl = positionWithText("t.v", "x\n", 1, 1, 2);
        fl.setCodeEnabled(TqErrorCode::CASEX, false);
        for (const char* text : {"one\nmore", "two"}) {
            std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::CASEX);
            os << text;
            fl.tqerrorEnd(os);
        }
        fl.setCodeEnabled(TqErrorCode::DECLFILENAME, false);
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::DECLFILENAME);
        os << "never";
        fl.tqerrorEnd(os);
        // Suppressed messages are not counted as warnings.
        std::cout << TqError::warnCount();
    });
    EXPECT_EQ(r.err, "-arning-suppressed-CASEX: t.v:1:1: one...\n");
    EXPECT_EQ(r.out, "0");
}

namespace {
// Control file that waives every message after printing the code and text it receives;
// applyIgnores leaves enables unchanged.
class WaiveAll final : public TqControlFile {
public:
    void applyIgnores(FileLine*) override {}
    bool waive(FileLine*, TqErrorCode code, const std::string& message) override {
        std::cout << "[" << code.name() << ":" << message << "]";
        return true;
    }
};
}  // namespace

TEST(FileLineMessages, ControlFileWaiverSuppresses) {
    const Isolated r = runIsolated([] {
        // Registering the control file for w.v sends messages at positions in that file through
        // its waive.
        TqControl::addFile("w.v", std::make_unique<WaiveAll>());
        FileLine fl = positionWithText("w.v", "abc\n", 1, 1, 2);
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::CASEX);
        os << "waived text";
        fl.tqerrorEnd(os);
        std::cout << fl.waived() << TqError::warnCount();
    });
    // The waived text includes the source excerpt; the position records the waiver and no warning
    // is counted.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "[CASEX:waived text\n    1 | abc\n      | ^\n]10");
}

TEST(FileLineMessages, CopyOrReuseSharesEqualPositions) {
    FileLine fl{"t.v"};
    fl.lineno(4);
    // copyOrReuse hands back one stored copy per distinct position.
    FileLine* const first = fl.copyOrReuse();
    fl.contentLineno(99);  // not part of equality
    EXPECT_EQ(fl.copyOrReuse(), first);
    fl.lineno(5);
    // A different line number makes a new copy.
    EXPECT_NE(fl.copyOrReuse(), first);
}

TEST(FileLineSingleton, AddStatistics) {
    const Isolated r = runIsolated([] {
        // Clearing the list makes the values come from addStatistics alone; the at-least checks
        // allow names and sets the singleton may already hold in this process.
        TqStats::statList().clear();
        FileLine fl{"stats.v"};
        FileLine::singleton().addStatistics();
        std::cout << (TqStats::statValue("FileLines, Number of filenames") >= 2) << " "
                  << (TqStats::statValue("FileLines, Message enable sets") >= 1);
    });
    EXPECT_EQ(r.out, "1 1");
}

namespace {
// A control file that switches CASEX off on lines 10 and later.
class CasexOffFrom10 final : public TqControlFile {
public:
    // Copies the position's control half, sets CASEX on only for lines before 10, and stores the
    // index of the set with that control half replaced.
    void applyIgnores(FileLine* flp) override {
        MsgEnBitSet::Half control = flp->msgEn().controlEnables;
        control.set(TqErrorCode::CASEX, flp->lastLine() < 10);
        flp->setMsgEnIndex(FileLine::singleton().msgEnReplaceControl(flp->enableSetIndex(), control));
    }
    // Never waives a message.
    bool waive(FileLine*, TqErrorCode, const std::string&) override { return false; }
};
}  // namespace

TEST(FileLineEnables, ControlRulesApplyPerLine) {
    const Isolated r = runIsolated([] {
        TqControl::addFile("ctl.v", std::make_unique<CasexOffFrom10>());
        FileLine fl{"ctl.v"};
        fl.lineno(5);
        FileLine* const early = fl.copyOrReuseApplied();
        fl.lineno(12);
        FileLine* const late = fl.copyOrReuseApplied();
        FileLine other{"other.v"};
        other.lineno(12);
        other.applyControlRules();
        std::cout << early->warnIsOff(TqErrorCode::CASEX) << late->warnIsOff(TqErrorCode::CASEX)
                  << late->warnIsOff(TqErrorCode::WIDTH) << other.warnIsOff(TqErrorCode::CASEX);
    });
    EXPECT_EQ(r.out, "0100");
}

TEST(FileLineDirective, BadEscapeInTheNameIsReportedAndApplied) {
    const Isolated r = runIsolated([] {
        FileLine fl{"t.v"};
        fl.lineno(2);
        int level = -9;
        // The unknown escape \q is reported at the directive's line, the name stops before it as
        // a, and the line number and level are still applied.
        fl.applyLineDirective("`line 7 \"a\\qb.v\" 0", level);
        std::cout << level << " " << fl.filename() << " " << fl.lastLine();
    });
    EXPECT_EQ(r.out, "0 a 7");
    EXPECT_TRUE(r.err.starts_with("%Error: t.v:2:0: Unknown escape sequence: \\q\n")) << r.err;
}
