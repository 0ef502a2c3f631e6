// The option table of the compiler: the member options come from the definition file, the
// callback options are registered here in table order.

#include <iostream>

#include "TqDriver.h"
#include "TqError.h"
#include "TqFileLine.h"
#include "TqGlobal.h"
#include "TqOptionParser.h"
#include "TqOs.h"
#include "TqString.h"

namespace {

using P = TqOptionParser;

// Shared reporter for every option check here: it prepares the message stream for the code,
// appends the text, and hands codes that report themselves as fatal to tqerrorEndFatal on the
// option's file line; other codes are ended with tqerrorEnd.
void error(FileLine* fl, TqErrorCode code, const std::string& text) {
    std::ostringstream& os = TqError::tqerrorPrep(code);
    os << text;
    if (code.isFatal()) fl->tqerrorEndFatal(os);
    fl->tqerrorEnd(os);
}

void deprecated(FileLine* fl, const std::string& text) { error(fl, TqErrorCode::DEPRECATED, text); }

// A text value that must be a whole number within range; the value is stored as read.
int checkedInt(FileLine* fl, const char* option, const char* valuep, long min, const char* rule, bool fatal) {
    const int value = tqOptionAtoi(valuep);
    if (value < min) error(fl, fatal ? TqErrorCode::FATAL : TqErrorCode::ERROR, std::string{"--"} + option + rule + valuep);
    return value;
}

// The canonical language names, in the order tried by "-language" and used to build the
// "+<name>ext+" options; the spelling stored in defaultLanguage always comes from this table.
constexpr const char* LANGUAGES[] = {"1364-1995", "1364-2001", "1364-2005", "1800-2005",
                                     "1800-2009", "1800-2012", "1800-2017", "1800-2023"};

// The optimisation switches that the "-O" levels set or clear together.
constexpr bool TqOptions::*LEVEL_SWITCHES[] = {
    &TqOptions::facycSimp,   &TqOptions::fassemble,      &TqOptions::fbitScanLoops, &TqOptions::fcaseDecoder,
    &TqOptions::fcaseTable,  &TqOptions::fcaseTree,      &TqOptions::fcombine,      &TqOptions::fconst,
    &TqOptions::fconstBitOpTree, &TqOptions::fdedup,     &TqOptions::fdfg,          &TqOptions::fdeadAssigns,
    &TqOptions::fdeadCells,  &TqOptions::fexpand,        &TqOptions::fgate,         &TqOptions::finline,
    &TqOptions::finlineCfuncs, &TqOptions::flife,        &TqOptions::flifePost,     &TqOptions::flocalize,
    &TqOptions::fmergeCond,  &TqOptions::freloop,        &TqOptions::freorder,      &TqOptions::fsplit,
    &TqOptions::fsubst,      &TqOptions::fsubstConst,    &TqOptions::ftable,        &TqOptions::fvarSplit};

// A whole number with a bound: the number is stored as read, a failed check is reported with
// the value text after the message.
int boundedInt(FileLine* fl, const char* valuep, bool ok(int), const char* message, bool fatal = false) {
    // The check is a plain function pointer, so only captureless lambdas can be passed, as every
    // caller here does. For example, "--reloop-limit 1" fails "v >= 2" and reports "--reloop-limit
    // must be >= 2: 1", yet 1 is still returned and stored.
    const int value = tqOptionAtoi(valuep);
    if (!ok(value)) error(fl, fatal ? TqErrorCode::FATAL : TqErrorCode::ERROR, std::string{message} + valuep);
    return value;
}

// A word from a fixed list; anything else is reported with the list to choose from.
bool checkWord(FileLine* fl, const char* option, const char* valuep, std::initializer_list<const char*> words,
               const char* suggestion) {
    // The match is exact and case-sensitive, so "Fast" is rejected for "--x-assign" while "fast"
    // is accepted.
    for (const char* word : words) {
        if (std::string{valuep} == word) return true;
    }
    // warnMore() is placed before the suggestion so it sits on the continuation line of the same
    // message.
    error(fl, TqErrorCode::ERROR,
          std::string{"Unknown setting for --"} + option + ": '" + valuep + "'\n" + fl->warnMore() + suggestion);
    return false;
}

bool isIdentifier(const std::string& text) {
    // Rejects an empty text or a leading digit, then requires letters, digits or '_' throughout:
    // "_a1" passes, "1a", "" and "a-b" fail. The casts to unsigned char keep negative char values
    // out of the <cctype> calls, where they would be undefined.
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    for (const char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

}  // namespace

int TqDriver::debugOptions() {
    const TqOptions& opt = tqGlobal.opt;
    // Either the source-file debug level for "TqOptions" or the "options" debug tag can raise the
    // level; the larger of the two wins.
    return std::max(opt.debugSrcLevel("TqOptions"), opt.debugLevel("options"));
}

int TqDriver::jobCount(FileLine* fl, const std::string& option, const char* valuep) {
    int jobs = tqOptionAtoi(valuep);
    // A negative count reports an error and returns 1 at once, so it never reaches the
    // processor-count or cap steps.
    if (jobs < 0) {
        error(fl, TqErrorCode::ERROR,
              option + " requires a non-negative integer, but '" + valuep + "' was passed");
        return 1;
    }
    // Zero becomes the processor count before the cap, so a machine with more than MAX_JOBS
    // processors is still capped: with 8 processors "0" gives 8, and "2000" gives 1024 with an
    // INFO message.
    if (jobs == 0) jobs = static_cast<int>(TqOs::processorCount());
    if (jobs > MAX_JOBS) {
        error(fl, TqErrorCode::INFO,
              option + " of " + std::to_string(jobs) + " is more than " + std::to_string(MAX_JOBS) + "; using "
                  + std::to_string(MAX_JOBS));
        jobs = MAX_JOBS;
    }
    return jobs;
}

[[noreturn]] void TqDriver::exitSuccess() {
    // Both streams are flushed before std::exit, so output printed by "-V", "-version" or
    // "-getenv" is written before the process ends with status 0.
    std::cout.flush();
    std::cerr.flush();
    std::exit(0);
}

void TqDriver::registerOptions(TqOptions& opt, TqOptionParser& parser, FileLine* fl, const std::string& optDir) {
    // Every callback below captures opt, fl and parser by reference or pointer, so all three must
    // outlive any parsing done with this parser.
    const P::AppendHelper add{parser};
#define TQ_OPT_MARK_HIDDEN(actp) actp.hide()
#define TQ_OPT_MARK_SHOWN(actp) (void)actp
// Each entry of the definition file becomes one add() call bound to the member of opt. The hidden
// column is pasted onto TQ_OPT_MARK_, so it must be HIDDEN, which calls hide() on the added
// action, or SHOWN, which leaves it as it is.
#define TQ_OPTION(tag, type, name, member, dflt, hidden, decl) TQ_OPT_MARK_##hidden(add(name, P::tag{}, &opt.member));
#include "TqOptionMembers.def"
#undef TQ_OPTION
#undef TQ_OPT_MARK_HIDDEN
#undef TQ_OPT_MARK_SHOWN

    // optDir is captured by copy, so file and directory arguments are resolved against the option
    // directory given to this call, even after the caller's string is gone.
    const auto resolve = [&opt, optDir](const char* valuep) { return opt.resolveFileArg(optDir, valuep); };
    // Splits on '+' and calls fn once per piece, including the last one: "a+b" gives "a" and "b",
    // and "a+b+" gives "a", "b" and an empty piece.
    const auto plusPieces = [](const char* valuep, const auto& fn) {
        const std::string text{valuep};
        size_t start = 0;
        for (size_t pos; (pos = text.find('+', start)) != std::string::npos; start = pos + 1) {
            fn(text.substr(start, pos - start));
        }
        fn(text.substr(start));
    };
    // A no-op callback for options that are recognised but change nothing here.
    const auto accepted = [] {};

    // The second argument of addDefineArg is true for "+define+" and false for "-D", the only
    // difference between the two forms.
    add("+define+", P::CbPartialMatch{}, [&opt](const char* valuep) { opt.addDefineArg(valuep, true); }).noFargs();
    add("+incdir+", P::CbPartialMatch{}, [&opt, resolve, plusPieces](const char* valuep) {
        plusPieces(valuep, [&](const std::string& dir) { opt.addUserIncludeDir(resolve(dir.c_str())); });
    }).noFargs();
    add("+libext+", P::CbPartialMatch{}, [&opt, plusPieces](const char* valuep) {
        plusPieces(valuep, [&](const std::string& ext) { opt.addLibraryExtension(ext); });
    }).noFargs();
    // Builds one callback per language; each extension piece maps to that language in
    // languageExtensions, empty pieces are skipped, and a later mapping of the same extension
    // replaces an earlier one.
    const auto extLanguage = [&opt, plusPieces](const char* language) {
        return [&opt, plusPieces, language](const char* valuep) {
            plusPieces(valuep, [&](const std::string& ext) {
                if (!ext.empty()) opt.languageExtensions[ext] = language;
            });
        };
    };
    add("+systemverilogext+", P::CbPartialMatch{}, extLanguage("1800-2017")).noFargs();
    add("+verilog1995ext+", P::CbPartialMatch{}, extLanguage("1364-1995")).noFargs();
    add("+verilog2001ext+", P::CbPartialMatch{}, extLanguage("1364-2001")).noFargs();
    // Adds "+1364-1995ext+" through "+1800-2023ext+", one per LANGUAGES entry; the std::string is
    // a temporary, so add() is given its text only for the length of the call.
    for (const char* language : LANGUAGES) {
        add(("+" + std::string{language} + "ext+").c_str(), P::CbPartialMatch{}, extLanguage(language)).noFargs();
    }
    // The comparison ignores case, so "1800-2017" and an upper-case spelling both store the
    // table's spelling. Only when nothing matches have all names been pushed, and then the closest
    // one is offered as a suggestion.
    const auto setLanguage = [&opt, fl](const char* valuep) {
        SpellCheck spell;
        for (const char* language : LANGUAGES) {
            if (VString::toLower(valuep) == VString::toLower(language)) {
                opt.defaultLanguage = language;
                return;
            }
            spell.pushCandidate(language);
        }
        const std::string best = spell.bestCandidate(valuep);
        error(fl, TqErrorCode::ERROR,
              std::string{"Unknown language specified: "} + valuep
                  + (best.empty() ? "" : "... Suggested alternative: '" + best + "'"));
    };
    // Both spellings share one callback wrapped in std::function, so they behave identically.
    add("-default-language", P::CbVal{}, std::function<void(const char*)>{setLanguage}).noFargs();
    add("-language", P::CbVal{}, std::function<void(const char*)>{setLanguage}).noFargs();
    add("+librescan", P::CbCall{}, accepted).noFargs();
    add("+notimingchecks", P::CbCall{}, accepted).noFargs();
    add("-aslr", P::CbOnOff{}, [](bool) {});
    add("-assert", P::CbOnOff{}, [&opt](bool on) { opt.assertCase = on; });
    add("-bbox-unsup", P::CbOnOff{}, [&opt](bool on) {
        opt.bboxUnsup = on;
        FileLine::defaultPosition().setCodeEnabled(TqErrorCode::UNSUPPORTED, false);
    });
    // Turns on build, executable and main generation together. timing is forced on only while it
    // still holds its default, so an explicit timing choice made before "-binary" stays in effect.
    add("-binary", P::CbCall{}, [&opt] {
        opt.binaryMode = true;
        opt.build = true;
        opt.exe = true;
        opt.mainFunc = true;
        if (opt.timing.isDefault()) opt.timing = TOptionBool::OPT_TRUE;
    });
    add("-build-jobs", P::CbVal{}, [&opt, fl](const char* valuep) { opt.buildJobs = jobCount(fl, "--build-jobs", valuep); });
    add("-CFLAGS", P::CbVal{}, [&opt](const char* valuep) { opt.cFlags.emplace_back(valuep); });
    add("-cc", P::CbCall{}, [&opt] {
        opt.cppOutputSelected = true;
        opt.systemCOutput = false;
    });
    add("-clk", P::CbVal{}, [fl](const char*) { deprecated(fl, "Option '--clk' is deprecated and has no effect."); });
    add("-no-clk", P::CbVal{}, [fl](const char*) { deprecated(fl, "Option '--no-clk' is deprecated and has no effect."); });
    // The word is validated first, so the table loop below always finds exactly one entry and
    // copies its three compiler limits into opt.
    add("-compiler", P::CbVal{}, [&opt, fl](const char* valuep) {
        static constexpr struct {
            const char* name;
            int blocks, members, parens;
        } COMPILERS[] = {{"clang", 80, 64, 240}, {"gcc", 0, 64, 240}, {"msvc", 80, 0, 80}};
        if (!checkWord(fl, "compiler", valuep, {"clang", "gcc", "msvc"}, "... Suggest 'clang', 'gcc', or 'msvc'")) return;
        for (const auto& c : COMPILERS) {
            if (std::string{valuep} != c.name) continue;
            opt.compLimitBlocks = c.blocks;
            opt.compLimitMembers = c.members;
            opt.compLimitParens = c.parens;
        }
    });
    add("-compiler-include", P::CbVal{}, [&opt](const char* valuep) { opt.compilerIncludes.insert(valuep); });
    // One switch sets all five coverage kinds at once, on or off.
    add("-coverage", P::CbOnOff{}, [&opt](bool on) {
        opt.coverageExpr = opt.coverageFsm = opt.coverageLine = opt.coverageToggle = opt.coverageUser = on;
    });
    add("-D", P::CbPartialMatch{}, [&opt](const char* valuep) { opt.addDefineArg(valuep, false); }).noFargs();
    // "-debug" is the same as "-debugi 3"; whichever appears later wins.
    add("-debug", P::CbCall{}, [] { TqError::s().debugDefault = 3; }).noFargs();
    add("-debugi", P::CbVal{}, [](int level) { TqError::s().debugDefault = level; }).noFargs();
    // Sets the tag in both debug maps, so the tag can act as a debug tag or as a source-file name
    // for debugSrcLevel.
    add("-debugi-", P::CbPartialMatchVal{}, [&opt](const char* tagp, const char* valuep) {
        opt.debugLevels[tagp] = tqOptionAtoi(valuep);
        opt.debugSrcLevels[tagp] = tqOptionAtoi(valuep);
    });
    // Decoration without node decoration; "-no-decoration" clears both flags.
    add("-decoration", P::CbCall{}, [&opt] {
        opt.decoration = true;
        opt.decorationNodes = false;
    });
    add("-no-decoration", P::CbCall{}, [&opt] { opt.decoration = opt.decorationNodes = false; });
    add("-diagnostics-sarif-output", P::CbVal{}, [&opt](const char* valuep) {
        opt.sarifOutputName = valuep;
        opt.sarifEnabled = true;
    });
    // "-dump-<tag>" is level 3 and "-no-dump-<tag>" is 0, while "-dumpi-<tag> n" gives any level;
    // the last setting of a tag wins.
    add("-dump-", P::CbPartialMatch{}, [&opt](const char* tagp) { opt.dumpLevels[tagp] = 3; }).noFargs();
    add("-no-dump-", P::CbPartialMatch{}, [&opt](const char* tagp) { opt.dumpLevels[tagp] = 0; }).noFargs();
    add("-dumpi-", P::CbPartialMatchVal{}, [&opt](const char* tagp, const char* valuep) {
        opt.dumpLevels[tagp] = tqOptionAtoi(valuep);
    }).noFargs();
    // Turning preprocess-only on also clears stdPackage and stdWaiver; turning it off leaves them
    // as they are, and a later "-std" restores them.
    add("-E", P::CbOnOff{}, [&opt](bool on) {
        if (on) opt.stdPackage = opt.stdWaiver = false;
        opt.preprocOnly = on;
    });
    add("-error-limit", P::CbVal{}, [](int limit) { TqError::errorLimit(limit); });
    add("-expand-limit", P::CbVal{}, [&opt](const char* valuep) { opt.expandLimit = tqOptionAtoi(valuep); });
    // "-F" and "-f" differ only in the flag passed to readOptionFile; both resolve the file
    // against the option directory first.
    add("-F", P::CbVal{}, [&opt, fl, resolve](const char* valuep) { opt.readOptionFile(fl, resolve(valuep), true); }).noFargs();
    add("-FI", P::CbVal{}, [&opt, resolve](const char* valuep) { opt.forcedIncludes.push_back(resolve(valuep)); });
    add("-f", P::CbVal{}, [&opt, fl, resolve](const char* valuep) { opt.readOptionFile(fl, resolve(valuep), false); }).noFargs();
    // Controls all three case optimisations together; "-O" levels also set them through
    // LEVEL_SWITCHES, so the later option wins.
    add("-fcase", P::CbFOnOff{}, [&opt](bool on) { opt.fcaseDecoder = opt.fcaseTable = opt.fcaseTree = on; });
    add("-fdfg", P::CbFOnOff{}, [&opt](bool on) { opt.fdfg = on; });
    // Enabling a peephole removes it from the disabled set; removing a name that is not there has
    // no effect.
    add("-fdfg-peephole-", P::CbPartialMatch{}, [&opt](const char* namep) { opt.disabledDfgPeepholes.erase(namep); });
    add("-fno-dfg-peephole-", P::CbPartialMatch{}, [&opt](const char* namep) { opt.disabledDfgPeepholes.insert(namep); });
    // Each callback ignores its value and only reports the deprecation text.
    const auto noEffect = [fl](const char* text) { return [fl, text](bool) { deprecated(fl, text); }; };
    add("-fdfg-pre-inline", P::CbFOnOff{}, noEffect("Option '-fno-dfg-pre-inline' is deprecated and has no effect"));
    add("-fdfg-post-inline", P::CbFOnOff{}, noEffect("Option '-fno-dfg-post-inline' is deprecated and has no effect"));
    add("-fdfg-scoped", P::CbFOnOff{}, [&opt, fl](bool on) {
        deprecated(fl, "Option '-fno-dfg-scoped' is deprecated, use '-fno-dfg' instead.");
        opt.fdfg = on;
    });
    add("-ffunc-opt", P::CbFOnOff{}, [&opt](bool on) { opt.ffuncOptSplitCat = opt.ffuncOptBalanceCat = on; });
    add("-fico-change-detect", P::CbFOnOff{}, [&opt](bool on) { opt.ficoChangeDetect.setTrueOrFalse(on); });
    add("-fslice-element-limit", P::CbVal{}, [&opt, fl](const char* valuep) {
        // A negative value is reported as FATAL, unlike the non-fatal output-split and reloop
        // checks further down.
        opt.fsliceElementLimit = boundedInt(fl, valuep, [](int v) { return v >= 0; }, "--fslice-element-limit must be >= 0: ", true);
    });
    add("-future0", P::CbVal{}, [&opt](const char* valuep) { opt.futureOptions0.insert(valuep); });
    add("-future1", P::CbVal{}, [&opt](const char* valuep) { opt.futureOptions1.insert(valuep); });
    add("-gdb", P::CbCall{}, accepted);
    add("-gdbbt", P::CbCall{}, accepted);
    add("-getenv", P::CbVal{}, [](const char* valuep) {
        const std::string name{valuep};
        // TARVOX_ROOT is answered from installRoot() instead of the environment; MAKE falls back
        // to "make" when unset, and any other name falls back to an empty line. Parsing stops here
        // through exitSuccess.
        std::cout << (name == "TARVOX_ROOT" ? installRoot() : TqOs::getenvStr(name, name == "MAKE" ? "make" : "")) << "\n";
        exitSuccess();
    });
    add("-hierarchical-threads", P::CbVal{}, [&opt, fl](const char* valuep) {
        opt.hierThreads = boundedInt(fl, valuep, [](int v) { return v >= 0; }, "--hierarchical-threads must be >= 0: ", true);
    });
    add("-I", P::CbPartialMatch{}, [&opt, resolve](const char* valuep) { opt.addUserIncludeDir(resolve(valuep)); }).noFargs();
    add("-instr-count-dpi", P::CbVal{}, [&opt, fl](const char* valuep) {
        opt.instrCountDpi = boundedInt(fl, valuep, [](int v) { return v >= 0; }, "--instr-count-dpi must be non-negative: ", true);
    });
    // Builds a callback for one string member of TqOptions: it stores the path and sets jsonOnly,
    // so giving either JSON output file selects JSON-only output.
    const auto jsonOutput = [&opt](std::string TqOptions::*member) {
        return [&opt, member](const char* valuep) {
            opt.*member = valuep;
            opt.jsonOnly = true;
        };
    };
    add("-json-only-meta-output", P::CbVal{}, jsonOutput(&TqOptions::jsonOnlyMetaOutput));
    add("-json-only-output", P::CbVal{}, jsonOutput(&TqOptions::jsonOnlyOutput));
    add("-LDFLAGS", P::CbVal{}, [&opt](const char* valuep) { opt.linkInputs.emplace_back(valuep); });
    add("-no-l2name", P::CbCall{}, [&opt] { opt.l2Name.clear(); }).hide();
    add("-l2name", P::CbCall{}, [&opt] { opt.l2Name = "v"; }).hide();
    add("-libmap", P::CbVal{}, [&opt](const char* valuep) { opt.libmapFiles.insert(valuep); });
    add("-lib-create", P::CbVal{}, [&opt, fl](const char* valuep) {
        // The error is reported but the value is stored either way; "-mod-prefix" and "-prefix"
        // follow the same order.
        if (!isIdentifier(valuep)) error(fl, TqErrorCode::ERROR, std::string{"--lib-create must be a valid identifier: "} + valuep);
        opt.libCreate = valuep;
    });
    add("-MAKEFLAGS", P::CbVal{}, [&opt](const char* valuep) { opt.makeFlags.emplace_back(valuep); });
    // The output directory is also added as a fallback include directory.
    add("-Mdir", P::CbVal{}, [&opt](const char* valuep) {
        opt.makeDirectory = valuep;
        opt.addFallbackIncludeDir(valuep);
    }).noFargs();
    // Each accepted word sets only its own flag and clears nothing, so "--make gmake --make json"
    // leaves both set.
    add("-make", P::CbVal{}, [&opt, fl](const char* valuep) {
        const std::string sys{valuep};
        if (sys == "gmake") {
            opt.makeSystemGmake = true;
        } else if (sys == "json") {
            opt.makeSystemJson = true;
        } else {
            error(fl, TqErrorCode::ERROR, "Unknown --make system specified: '" + sys + "'");
        }
    });
    add("-mod-prefix", P::CbVal{}, [&opt, fl](const char* valuep) {
        if (!isIdentifier(valuep)) error(fl, TqErrorCode::ERROR, std::string{"--mod-prefix must be a valid identifier: "} + valuep);
        opt.modPrefix = valuep;
    });
    // Every switch in LEVEL_SWITCHES is set to on; inlineMult changes only when a non-zero value
    // is passed, so only "-O3", with -1, touches it and the other levels leave an earlier value in
    // place.
    const auto level = [&opt](bool on, int inlineMult) {
        return [&opt, on, inlineMult] {
            for (bool TqOptions::*sw : LEVEL_SWITCHES) opt.*sw = on;
            if (inlineMult != 0) opt.inlineMult = inlineMult;
        };
    };
    // "-O0" clears all level switches; "-O1" and "-O2" register the same action.
    add("-O0", P::CbCall{}, level(false, 0));
    add("-O1", P::CbCall{}, level(true, 0));
    add("-O2", P::CbCall{}, level(true, 0));
    add("-O3", P::CbCall{}, level(true, -1));
    add("-order-clock-delay", P::CbOnOff{}, [fl](bool) {
        deprecated(fl, "Option order-clock-delay is deprecated and has no effect.");
    }).hide();
    add("-output-groups", P::CbVal{}, [&opt, fl](const char* valuep) {
        // -1 is the smallest accepted value here; the check is not fatal.
        opt.outputGroups = boundedInt(fl, valuep, [](int v) { return v >= -1; }, "--output-groups must be >= -1: ");
    });
    add("-output-split-cfuncs", P::CbVal{}, [&opt, fl](const char* valuep) {
        opt.outputSplitCfuncs = boundedInt(fl, valuep, [](int v) { return v >= 0; }, "--output-split-cfuncs must be >= 0: ");
    });
    add("-output-split-ctrace", P::CbVal{}, [&opt, fl](const char* valuep) {
        opt.outputSplitCtrace = boundedInt(fl, valuep, [](int v) { return v >= 0; }, "--output-split-ctrace must be >= 0: ");
    });
    // The two pins64 switches and "-pins-bv" all write pinsBv, so the last of them wins.
    add("-pins64", P::CbCall{}, [&opt] { opt.pinsBv = 65; });
    add("-no-pins64", P::CbCall{}, [&opt] { opt.pinsBv = 33; });
    add("-pins-bv", P::CbVal{}, [&opt, fl](const char* valuep) {
        // Only an upper bound of 65 is checked.
        opt.pinsBv = boundedInt(fl, valuep, [](int v) { return v <= 65; }, "--pins-bv maximum is 65: ");
    });
    add("-pins-sc-uint", P::CbOnOff{}, [&opt](bool on) {
        opt.pinsScUint = on;
        // pinsBv becomes 65 only while biguint output is off, so "-pins-sc-biguint" followed by
        // "-pins-sc-uint" keeps 513, and the reverse order also ends at 513 because biguint sets
        // it outright.
        if (!opt.pinsScBiguint) opt.pinsBv = 65;
    });
    add("-pins-sc-uint-bool", P::CbOnOff{}, [&opt](bool on) { opt.pinsScUintBool = on; });
    add("-pins-sc-biguint", P::CbOnOff{}, [&opt](bool on) {
        opt.pinsScBiguint = on;
        opt.pinsBv = 513;
    });
    add("-prefix", P::CbVal{}, [&opt, fl](const char* valuep) {
        if (!isIdentifier(valuep)) error(fl, TqErrorCode::ERROR, std::string{"--prefix must be a valid identifier: "} + valuep);
        opt.modelPrefix = valuep;
        // modelPrefixGiven records that the prefix came from the command line rather than a
        // default.
        opt.modelPrefixGiven = true;
    });
    add("-preproc-token-limit", P::CbVal{}, [&opt, fl](const char* valuep) {
        opt.preprocTokenLimit = boundedInt(fl, valuep, [](int v) { return v > 0; }, "--preproc-token-limit must be > 0: ");
    });
    add("-private", P::CbCall{}, [&opt] { opt.publicOn = false; });
    add("-prof-cfuncs", P::CbCall{}, [&opt] { opt.profC = opt.profCfuncs = true; });
    // A hidden alias of "-prof-cfuncs" that sets the same two flags.
    add("-profile-cfuncs", P::CbCall{}, [&opt] { opt.profC = opt.profCfuncs = true; }).hide();
    add("-public-flat-rw", P::CbOnOff{}, [&opt](bool on) { opt.publicFlatRw = on; });
    add("-public-ignore", P::CbOnOff{}, [&opt](bool on) { opt.publicIgnore = on; });
    add("-public-params", P::CbOnOff{}, [&opt](bool on) { opt.publicParams = on; });
    // One switch sets all three quiet flags.
    add("-quiet", P::CbOnOff{}, [&opt](bool on) { opt.quietBuild = opt.quietExit = opt.quietStats = on; });
    add("-reloop-limit", P::CbVal{}, [&opt, fl](const char* valuep) {
        opt.reloopLimit = boundedInt(fl, valuep, [](int v) { return v >= 2; }, "--reloop-limit must be >= 2: ");
    });
    add("-replication-limit", P::CbVal{}, [&opt, fl](const char* valuep) {
        opt.replicationLimit = boundedInt(fl, valuep, [](int v) { return v >= 0; }, "--replication-limit must be >= 0: ");
    });
    add("-rr", P::CbCall{}, accepted);
    // "-sc" and "-cc" both mark C++ output as chosen and differ only in systemCOutput, so the
    // later one wins.
    add("-sc", P::CbCall{}, [&opt] {
        opt.cppOutputSelected = true;
        opt.systemCOutput = true;
    });
    add("-stats-vars", P::CbOnOff{}, [&opt](bool on) {
        opt.statsVars = on;
        // Turning statistics on for variables also turns stats on; turning it off leaves stats
        // unchanged.
        opt.stats = opt.stats || on;
    });
    add("-std", P::CbOnOff{}, [&opt](bool on) { opt.stdPackage = opt.stdWaiver = on; });
    add("-structs-packed", P::CbOnOff{}, [&opt, fl](bool on) {
        opt.structsPacked = on;
        deprecated(fl, "Option --structs-packed is deprecated, avoid use");
    }).hide();
    add("-sv", P::CbCall{}, [&opt] { opt.defaultLanguage = "1800-2023"; });
    add("-no-threads", P::CbCall{}, [&opt, fl] {
        opt.threads = 1;
        deprecated(fl, "Option --no-threads is deprecated, use '--threads 1' instead");
    });
    add("-threads", P::CbVal{}, [&opt, fl](const char* valuep) {
        // A negative count is fatal; zero is still accepted here and then rewritten to 1 below
        // with a deprecation notice.
        opt.threads = checkedInt(fl, "threads", valuep, 0, " must be >= 0: ", true);
        if (opt.threads == 0) {
            deprecated(fl, "Option --threads 0 is deprecated, use '--threads 1' instead");
            opt.threads = 1;
        }
    });
    add("-threads-dpi", P::CbVal{}, [&opt, fl](const char* valuep) {
        if (!checkWord(fl, "threads-dpi", valuep, {"all", "none", "pure"}, "... Suggest 'all', 'none', or 'pure'")) return;
        const std::string word{valuep};
        // "all" sets both flags, "pure" sets only the pure flag, and "none" clears both; an
        // invalid word returns early and leaves both unchanged.
        opt.dpiPureOnThreads = word != "none";
        opt.dpiImpureOnThreads = word == "all";
    });
    add("-threads-max-mtasks", P::CbVal{}, [&opt, fl](const char* valuep) {
        opt.threadsMaxMtasks = boundedInt(fl, valuep, [](int v) { return v >= 1; }, "--threads-max-mtasks must be >= 1: ", true);
    });
    add("-top", P::CbVal{}, [&opt](const char* valuep) { opt.topModule = valuep; });
    add("-top-module", P::CbVal{}, [&opt](const char* valuep) { opt.topModule = valuep; });
    add("-trace-fst", P::CbCall{}, [&opt] {
        opt.traceFst = true;
        // FST tracing also adds "-lz" to the link inputs, once per use of the option.
        opt.linkInputs.emplace_back("-lz");
    });
    add("-trace-fst-thread", P::CbCall{}, [fl] {
        deprecated(fl, "Option '--trace-fst-thread' is deprecated and has no effect.");
    }).hide();
    add("-trace-threads", P::CbVal{}, [fl](const char*) {
        deprecated(fl, "Option '--trace-threads' is deprecated and has no effect.");
    }).hide();
    add("-trace-saif", P::CbCall{}, [&opt] { opt.traceSaif = true; });
    add("-trace-vcd", P::CbCall{}, [&opt] { opt.traceVcd = true; });
    add("-no-unlimited-stack", P::CbCall{}, accepted);
    add("-V", P::CbCall{}, [] {
        // Prints the version, then the configuration report, and ends the run.
        std::cout << versionText() << "\n" << configurationReport();
        exitSuccess();
    });
    // The library file is paired with the workLib in effect when this option is read, so options
    // that change workLib must come before it.
    add("-v", P::CbVal{}, [&opt, resolve](const char* valuep) { opt.libraryFiles.emplace(resolve(valuep), opt.workLib); }).noFargs();
    add("-valgrind", P::CbCall{}, accepted);
    add("-tarvoxate-jobs", P::CbVal{}, [&opt, fl](const char* valuep) {
        opt.tarvoxateJobs = jobCount(fl, "--tarvoxate-jobs", valuep);
    });
    add("-version", P::CbCall{}, [] {
        std::cout << versionText() << "\n";
        exitSuccess();
    });
    add("-Werror-", P::CbPartialMatch{}, [&opt, fl](const char* namep) {
        // A TqErrorCode built from a name that it does not know compares equal to ERROR here; such
        // a name is fatal unless opt.isFuture accepts it, and then it is ignored.
        const TqErrorCode code{namep};
        if (code == TqErrorCode::ERROR) {
            if (!opt.isFuture(namep)) error(fl, TqErrorCode::FATAL, std::string{"Unknown warning specified: -Werror-"} + namep);
        } else {
            TqError::pretendError(code, true);
        }
    });
    add("-Wno-", P::CbPartialMatch{}, [fl, &parser](const char* listp) {
        // setEnablesFromList returns the names it could not apply; any such name makes the whole
        // option fatal, with the parser's suggestion for the full option text.
        const std::string unknown = FileLine::defaultPosition().setEnablesFromList(listp, true);
        if (!unknown.empty()) {
            const std::string opt = std::string{"-Wno-"} + listp;
            error(fl, TqErrorCode::FATAL, "Unknown warning specified: " + opt + parser.suggestionFor(opt));
        }
    });
    add("-Wpedantic", P::CbCall{}, [&opt] { opt.pedantic = true; });
    add("-Wwarn-", P::CbPartialMatch{}, [&opt, fl, &parser](const char* namep) {
        const TqErrorCode code{namep};
        // Unknown names are handled as in "-Werror-"; a known code is enabled on the default
        // position and stops being treated as an error.
        if (code == TqErrorCode::ERROR) {
            const std::string text = std::string{"-Wwarn-"} + namep;
            if (!opt.isFuture(namep)) error(fl, TqErrorCode::FATAL, "Unknown warning specified: " + text + parser.suggestionFor(text));
            return;
        }
        FileLine::defaultPosition().setCodeEnabled(code, true);
        TqError::pretendError(code, false);
    });
    // Builds a callback that turns a whole warning group on or off on the default position;
    // "-Wall" and "-Wwarn-lint" therefore do the same thing.
    const auto groupSwitch = [](TqErrorCode group, bool on) {
        return [group, on] { FileLine::defaultPosition().setCodeEnabled(group, on); };
    };
    add("-Wall", P::CbCall{}, groupSwitch(TqErrorCode::I_LINT, true));
    add("-Wno-lint", P::CbCall{}, groupSwitch(TqErrorCode::I_LINT, false));
    add("-Wno-style", P::CbCall{}, groupSwitch(TqErrorCode::I_STYLE, false));
    add("-Wwarn-lint", P::CbCall{}, groupSwitch(TqErrorCode::I_LINT, true));
    add("-Wwarn-style", P::CbCall{}, groupSwitch(TqErrorCode::I_STYLE, true));
    add("-Wfuture-", P::CbPartialMatch{}, [&opt](const char* valuep) { opt.futureNames.insert(valuep); });
    add("-Wno-context", P::CbCall{}, [&opt] { opt.contextEnabled = false; });
    add("-Wno-fatal", P::CbCall{}, [] { TqError::s().warnFatal = false; });
    add("-x-assign", P::CbVal{}, [&opt, fl](const char* valuep) {
        // The value is stored only when it is one of the listed words; otherwise the earlier
        // setting stays.
        if (checkWord(fl, "x-assign", valuep, {"0", "1", "fast", "unique"}, "... Suggest '0', '1', 'fast', or 'unique'")) {
            opt.xAssign = valuep;
        }
    });
    add("-x-initial", P::CbVal{}, [&opt, fl](const char* valuep) {
        if (checkWord(fl, "x-initial", valuep, {"0", "fast", "unique"}, "... Suggest '0', 'fast', or 'unique'")) {
            opt.xInitial = valuep;
        }
    });
    // "-y" adds a user include directory just as "-I" does, resolved against the option directory.
    add("-y", P::CbVal{}, [&opt, resolve](const char* valuep) { opt.addUserIncludeDir(resolve(valuep)); }).noFargs();
}
