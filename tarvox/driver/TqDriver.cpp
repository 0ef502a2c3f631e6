// Install paths, version report, the checks made once every option is read, and the make
// run of the build modes.

#include "TqDriver.h"

#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "TqError.h"
#include "TqFileLine.h"
#include "TqGlobal.h"
#include "TqOs.h"

namespace {

// Returned unchanged by versionText.
constexpr const char* VERSION_TEXT = "Tarvox 0.1.0 2026-12-17 rev driver";

// The program's own path; empty when the system does not tell.
std::string programPath() {
    // On Linux, /proc/self/exe links to the running executable. The error-code overload turns a
    // failed read into an empty string instead of an exception.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string{} : self.string();
}

// Four spaces, then the name left-aligned and padded to 19 columns, then "= value". A longer name
// is not cut, because setw only pads.
std::string reportLine(const std::string& name, const std::string& value) {
    std::ostringstream os;
    os << "    " << std::left << std::setw(19) << name << "= " << value << "\n";
    return os.str();
}

}  // namespace

// A non-empty TARVOX_ROOT wins. Otherwise the root is built from the program path by taking the
// directory twice and adding "/share/tarvox". If neither gives a value, the missing variable is
// reported as fatal. Whatever root is found is passed through filenameClean before it is returned.
std::string TqDriver::installRoot() {
    std::string root = TqOs::getenvRaw("TARVOX_ROOT", "");
    if (root.empty()) {
        const std::string self = programPath();
        if (!self.empty()) root = TqOs::filenameDir(TqOs::filenameDir(self)) + "/share/tarvox";
    }
    if (root.empty()) {
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::FATAL);
        os << "$TARVOX_ROOT needs to be in environment\n";
        TqError::tqerrorEndFatal(os);
    }
    return TqOs::filenameClean(root);
}

std::string TqDriver::versionText() { return VERSION_TEXT; }

// The defaults section shows empty values, except for TARVOX_ROOT, which is derived from the
// program path by the same rule as installRoot but without looking at the environment. The
// environment section shows each variable's current value, and the feature lines are fixed.
std::string TqDriver::configurationReport() {
    std::string out = "\nSummary of configuration:\n  Compiled in defaults if not in environment:\n";
    const std::string self = programPath();
    const std::string builtinRoot = self.empty() ? "" : TqOs::filenameDir(TqOs::filenameDir(self)) + "/share/tarvox";
    for (const char* name : {"SYSTEMC", "SYSTEMC_ARCH", "SYSTEMC_INCLUDE", "SYSTEMC_LIBDIR"}) out += reportLine(name, "");
    out += reportLine("TARVOX_ROOT", builtinRoot);
    out += reportLine("TARVOX_SOLVER", "");
    out += "    SystemC system-wide = 0\n";
    out += "\nEnvironment:\n";
    for (const char* name : {"MAKE", "PERL", "PYTHON3", "SYSTEMC", "SYSTEMC_ARCH", "SYSTEMC_INCLUDE", "SYSTEMC_LIBDIR",
                             "TARVOX_BIN", "TARVOX_ROOT", "TARVOX_SOLVER"}) {
        out += reportLine(name, TqOs::getenvRaw(name, ""));
    }
    out += "\nSupported features (compiled-in or forced by environment):\n";
    out += reportLine("COROUTINES", "1");
    out += reportLine("SYSTEMC", "");
    return out;
}

std::vector<std::string> TqDriver::makeCommand(const TqOptions& opt) {
    // The make program is one word: it is started directly, never through a shell.
    std::vector<std::string> argv{TqOs::getenvRaw("MAKE", "make")};
    // A MAKE that is set but empty also falls back to "make".
    if (argv.front().empty()) argv.front() = "make";
    argv.insert(argv.end(), {"-C", opt.makeDirectory, "-f", opt.modelPrefix + ".mk"});
    if (opt.quietBuild) argv.insert(argv.end(), {"-s", "--no-print-directory"});
    const std::string makeflags = TqOs::getenvRaw("MAKEFLAGS", "");
    // A "-jobserver-auth" in MAKEFLAGS, which "--jobserver-auth" also contains, means a parent
    // make already shares job slots, so no -j is added. For example, with buildJobs 4, no
    // MAKEFLAGS, prefix "Vtop" and directory "obj", the command is make -C obj -f Vtop.mk -j 4.
    if (makeflags.find("-jobserver-auth") == std::string::npos && opt.buildJobs > 0) {
        argv.insert(argv.end(), {"-j", std::to_string(opt.buildJobs)});
    }
    // User make flags come last, after every generated argument.
    argv.insert(argv.end(), opt.makeFlags.begin(), opt.makeFlags.end());
    return argv;
}

// Returns whatever runCommand returns for the built argument list.
int TqDriver::runMake(const TqOptions& opt) { return TqOs::runCommand(makeCommand(opt)); }

// Runs once every option has been read. It fills in derived defaults and reports conflicting
// options against a "<command-line>" location. Most conflicts are non-fatal errors, so one run can
// list them all. Only the missing output mode is reported as fatal here.
void TqOptions::resolveOptions() {
    FileLine commandLine{"<command-line>"};
    FileLine* const fl = &commandLine;
    const auto report = [fl](TqErrorCode code, const std::string& text) {
        std::ostringstream& os = TqError::tqerrorPrep(code);
        os << text;
        fl->tqerrorEnd(os);
    };
    if (!cppOutputSelected) {
        // --main with no output mode chosen selects C++ output without SystemC.
        if (mainFunc) {
            cppOutputSelected = true;
            systemCOutput = false;
        } else if (!dpiHdrOnly && !lintOnly && !preprocOnly && !jsonOnly) {
            std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::FATAL);
            os << "tarvox: Need --binary, --cc, --sc, --dpi-hdr-only, --lint-only, --json-only or --E option";
            TqError::tqerrorEndFatal(os);
        }
    }
    if (build && (makeSystemGmake || makeSystemJson)) {
        report(TqErrorCode::ERROR, "--make cannot be used together with --build. Suggest see manual");
    }
    // Every selected mode is collected so that one message names them all; for example, build with
    // lint-only gives "The following cannot be used together: --build, --lint-only. Suggest see
    // manual".
    std::vector<std::string> modes;
    if (build) modes.emplace_back(binaryMode ? "--binary" : "--build");
    if (preprocOnly) modes.emplace_back("-E");
    if (dpiHdrOnly) modes.emplace_back("--dpi-hdr-only");
    if (lintOnly) modes.emplace_back("--lint-only");
    if (jsonOnly) modes.emplace_back("--json-only");
    if (modes.size() >= 2) {
        std::string text = "The following cannot be used together: ";
        for (size_t i = 0; i < modes.size(); ++i) text += (i ? ", " : "") + modes[i];
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::ERROR);
        os << text << ". Suggest see manual";
        TqError::tqerrorEnd(os);
    }
    if (exe && !libCreate.empty()) {
        report(TqErrorCode::ERROR, "--exe cannot be used together with --lib-create. Suggest see manual");
    }
    // The gmake default is applied only after the --build conflict check above has seen the flags
    // as the user gave them.
    if (!makeSystemGmake && !makeSystemJson) makeSystemGmake = true;
    if (hierarchical && (hierChild != 0 || !hierBlocks.empty())) {
        report(TqErrorCode::ERROR, "--hierarchical must not be set with --hierarchical-child or --hierarchical-block");
    }
    if (hierChild != 0) {
        if (hierBlocks.empty()) report(TqErrorCode::ERROR, "--hierarchical-block must be set when --hierarchical-child is set");
        // A hierarchical child block gets no main function.
        mainFunc = false;
    }
    // FST or SAIF turns tracing on and is an error if combined with another format. VCD alone
    // turns tracing on, and a plain --trace picks VCD. Because this runs before the protect-ids
    // checks, --trace-fst alone also triggers the trace warning there.
    if (traceFst || traceSaif) {
        trace = true;
        if (int{traceFst} + int{traceSaif} + int{traceVcd} > 1) {
            report(TqErrorCode::ERROR, "Only one of --trace-fst, --trace-saif or --trace--vcd may be used");
        }
    } else if (traceVcd) {
        trace = true;
    } else if (trace) {
        traceVcd = true;
    }
    if (protectIds) {
        const auto suggest = [&](TqErrorCode code, const std::string& text, const std::string& hint) {
            // The hint is placed on a continuation line using the location's warnMore prefix.
            report(code, text + "\n" + fl->warnMore() + hint);
        };
        if (publicOn) suggest(TqErrorCode::UNSUPPORTED, "Unsupported: Using --protect-ids with --public", "... Suggest remove --public.");
        if (trace) {
            suggest(TqErrorCode::INSECURE, "Using --protect-ids with --trace may expose private design details",
                    "... Suggest remove --trace.");
        }
        if (vpi) {
            suggest(TqErrorCode::INSECURE, "Using --protect-ids with --vpi may expose private design details",
                    "... Suggest remove --vpi.");
        }
    }
    // Skip-identical and make-depend are decided only when the user left them at default: off when
    // no output files are written or for JSON-only, on otherwise.
    const bool noOutputFiles = dpiHdrOnly || lintOnly || preprocOnly;
    for (TOptionBool* switchp : {&skipIdentical, &makeDepend}) {
        if (!switchp->isDefault()) continue;
        *switchp = noOutputFiles || jsonOnly ? TOptionBool::OPT_FALSE : TOptionBool::OPT_TRUE;
    }
    if (timing.isDefault() && (jsonOnly || lintOnly)) timing = TOptionBool::OPT_TRUE;
    if (mainFunc && systemCOutput) {
        report(TqErrorCode::UNSUPPORTED, "--main not usable with SystemC. Suggest see examples for sc_main().");
    }
    if (fourstate) {
        report(TqErrorCode::FUTURE, "--fourstate is not supported as is under development");
        if (hierarchical) report(TqErrorCode::UNSUPPORTED, "--fourstate is not supported with hierarchical Tarvoxation");
    }
    const bool coverage = coverageLine || coverageToggle || coverageExpr || coverageUser || coverageFsm;
    if (coverage && savable) report(TqErrorCode::ERROR, "Unsupported: --coverage and --savable not supported together");
    if (timing.isSetTrue() && savable) {
        report(TqErrorCode::ERROR, "Unsupported: --timing and --savable not supported together");
    }
    // A "tree-dot" dump level also becomes the "tree" level when no tree level was given.
    if (dumpLevels.count("tree") == 0 && dumpLevels.count("tree-dot") != 0) dumpLevels["tree"] = dumpLevels["tree-dot"];
    // -1 marks an unset value. With both unset, groups become 0 and jobs 1; with jobs 8 and groups
    // unset, groups become 8; with groups 3 and jobs unset, jobs become 1.
    if (outputGroups == -1) {
        if (buildJobs == -1) {
            outputGroups = 0;
            buildJobs = 1;
        } else {
            outputGroups = buildJobs;
        }
    } else if (buildJobs == -1) {
        buildJobs = 1;
    }
    if (tarvoxateJobs == -1) tarvoxateJobs = 1;
    // Set last, after every derived value above is in place.
    optionsFinal = true;
    parsingComplete = true;
}
