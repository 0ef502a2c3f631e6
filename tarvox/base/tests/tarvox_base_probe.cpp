// Test driver of the compiler's base layer: reads a small script of diagnostics and runs
// them through positions, the diagnostics state, waivers, SARIF and statistics, the way
// the compiler does at the end of a run.
//
//   tarvox_base_probe [options] SCRIPT
//   options: -Mdir DIR  -prefix NAME  -diagnostics-sarif  -diagnostics-sarif-output FILE
//            -waiver-output FILE  -waiver-multiline  -stats  -protect-key KEY  -Wno-fatal
//            -error-limit N  -quiet-exit  -Wno-context  -debug  -Wno-CODE  -Werror-CODE
//            -tarvoxate-jobs N  -debug-self-test
//   script lines:
//            source FILE               positions below refer to FILE and quote its lines
//            include FILE LINE         FILE was included from LINE of the current source
//            msg CODE LINE COL END TEXT   a message at a position (LINE 0: no position)
//            related LINE COL TEXT     adds a related position to the next msg
//            stat NAME VALUE           a summed statistic
//            exit-if-errors            stops the run when errors were counted

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "TqDiagSarif.h"
#include "TqError.h"
#include "TqFile.h"
#include "TqFileLine.h"
#include "TqGlobal.h"
#include "TqOs.h"
#include "TqStats.h"
#include "TqStatsReport.h"
#include "TqString.h"
#include "TqThreadPool.h"
#include "TqWaiver.h"

namespace {

// Every usage problem exits with status 2, apart from the exit codes of the diagnostics
// themselves.
[[noreturn]] void usage(const std::string& why) {
    std::cerr << "tarvox_base_probe: " << why << "\n";
    std::exit(2);
}

// The whole file is read in binary and stored as the position's contents, so messages at this
// position can quote its lines; parentp links an included file to the place it was included from.
std::unique_ptr<FileLine> loadSource(const std::string& filename, FileLine* parentp) {
    auto flp = std::make_unique<FileLine>(filename);
    flp->startNewContents();
    std::ifstream is{filename, std::ios::binary};
    if (!is) usage("cannot read " + filename);
    std::ostringstream text;
    text << is.rdbuf();
    flp->contentsp()->appendText(text.str());
    flp->parent(parentp);
    return flp;
}

}  // namespace

int main(int argc, char** argv) {
    const double startWall = TqOs::wallTime();
    const double startCpu = TqOs::cpuTime();
    TqOptions& opt = tqGlobal.opt;
    std::string script;
    // The command line text is built before parsing from every argument, the protect key included,
    // so the stats report can be checked for hiding it.
    for (int i = 1; i < argc; ++i) {
        if (!opt.commandLineText.empty()) opt.commandLineText += ' ';
        opt.commandLineText += argv[i];
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // next consumes the following argument, moving i past it so the main loop does not read
        // the value as an option.
        const auto next = [&]() -> std::string {
            if (i + 1 >= argc) usage("missing value after " + arg);
            return argv[++i];
        };
        if (arg == "-Mdir") {
            opt.makeDirectory = next();
        } else if (arg == "-prefix") {
            opt.modelPrefix = next();
        } else if (arg == "-diagnostics-sarif") {
            opt.sarifEnabled = true;
        } else if (arg == "-diagnostics-sarif-output") {
            opt.sarifEnabled = true;
            opt.sarifOutputName = next();
        } else if (arg == "-waiver-output") {
            opt.waiverOutput = next();
        } else if (arg == "-waiver-multiline") {
            opt.waiverMultiline = true;
        } else if (arg == "-stats") {
            opt.stats = true;
        } else if (arg == "-protect-key") {
            opt.protectKey = next();
        } else if (arg == "-Wno-fatal") {
            TqError::s().warnFatal = false;
        } else if (arg == "-error-limit") {
            TqError::errorLimit(std::atoi(next().c_str()));
        } else if (arg == "-quiet-exit") {
            opt.quietExit = true;
        } else if (arg == "-Wno-context") {
            opt.contextEnabled = false;
        } else if (arg == "-tarvoxate-jobs") {
            opt.tarvoxateJobs = std::atoi(next().c_str());
            if (opt.tarvoxateJobs < 0) usage("-tarvoxate-jobs must not be negative");
            // 0 asks for one job per processor; when the option is absent the count stays below 1
            // and is set to 1 after the loop.
            if (opt.tarvoxateJobs == 0) opt.tarvoxateJobs = static_cast<int>(TqOs::processorCount());
        } else if (arg == "-debug-self-test") {
            opt.debugSelfTest = true;
        } else if (arg == "-debug") {
            TqError::s().debugDefault = 3;
        } else if (arg.starts_with("-Wno-")) {
            // The rest of the option is a list of warning codes to turn off on the default
            // position, and any name not known is returned for the error.
            const std::string unknown = FileLine::defaultPosition().setEnablesFromList(arg.substr(5), true);
            if (!unknown.empty()) usage("unknown warning " + unknown);
        } else if (arg.starts_with("-Werror-")) {
            const TqErrorCode code{arg.substr(8)};
            // An unknown name constructs as the ERROR code, which is taken as the sign of a bad
            // name.
            if (code == TqErrorCode::ERROR) usage("unknown warning " + arg.substr(8));
            TqError::pretendError(code, true);
        } else if (!arg.empty() && arg[0] == '-') {
            usage("unknown option " + arg);
        } else {
            // An argument without a dash is the script; if several are given, the last one is
            // used.
            script = arg;
        }
    }
    // Options are marked complete before the mutex setting and the thread pool are built from the
    // job count.
    opt.parsingComplete = true;
    if (opt.tarvoxateJobs < 1) opt.tarvoxateJobs = 1;  // not given
    // As the compiler's top-level flow does: threads and the pool come from the job count.
    TqMutexSwitch::configure(opt.tarvoxateJobs > 1);
    tqGlobal.setThreadPool(std::make_unique<TqThreadPool>(opt.tarvoxateJobs));
    if (opt.debugSelfTest) {
        TqOs::selfTest();
        VString::selfTest();
        THashSha256::selfTest();
        SpellCheck::selfTest();
        TqThreadPool::selfTest();
    }
    if (script.empty()) usage("no script given");
    std::ifstream is{script};
    if (!is) usage("cannot read " + script);

    // Every FileLine made while reading the script is kept here until main returns, including the
    // include parents that loaded sources point to.
    std::vector<std::unique_ptr<FileLine>> positions;  // kept to the end: SARIF refers to them
    FileLine* sourcep = nullptr;
    std::vector<FileLine*> related;
    std::string line;
    // Blank lines and lines whose first word starts with '#' are skipped.
    while (std::getline(is, line)) {
        std::istringstream ls{line};
        std::string word;
        ls >> word;
        if (word.empty() || word[0] == '#') continue;
        if (word == "source") {
            std::string name;
            ls >> name;
            positions.push_back(loadSource(name, nullptr));
            sourcep = positions.back().get();
        } else if (word == "include") {
            std::string name;
            int lineno = 0;
            ls >> name >> lineno;
            if (!sourcep) usage("include before source");
            // The include position is a copy of the current source at the given line and becomes
            // the parent of the new source, which then becomes current.
            auto parentp = std::make_unique<FileLine>(*sourcep);
            parentp->lineno(lineno);
            parentp->contentLineno(lineno);
            positions.push_back(std::move(parentp));
            FileLine* const includerp = positions.back().get();
            positions.push_back(loadSource(name, includerp));
            sourcep = positions.back().get();
        } else if (word == "related") {
            int lineno = 0, col = 0;
            ls >> lineno >> col;
            if (!sourcep) usage("related before source");
            // Related positions cover one column and wait in the list until the next msg with a
            // line number.
            auto flp = std::make_unique<FileLine>(*sourcep);
            flp->lineno(lineno);
            flp->contentLineno(lineno);
            flp->firstColumn(col);
            flp->lastColumn(col + 1);
            related.push_back(flp.get());
            positions.push_back(std::move(flp));
        } else if (word == "msg") {
            std::string codeName;
            int lineno = 0, col = 0, endCol = 0;
            ls >> codeName >> lineno >> col >> endCol;
            std::string text;
            std::getline(ls, text);
            if (!text.empty() && text[0] == ' ') text.erase(0, 1);
            // ERROR, FATAL and INFO are set by name after construction so these three words always
            // map to their codes.
            TqErrorCode code{codeName};
            if (codeName == "ERROR") code = TqErrorCode::ERROR;
            if (codeName == "FATAL") code = TqErrorCode::FATAL;
            if (codeName == "INFO") code = TqErrorCode::INFO;
            std::ostringstream& os = TqError::tqerrorPrep(code);
            os << text;
            if (lineno == 0) {
                TqError::tqerrorEnd(os);
                continue;
            }
            if (!sourcep) usage("msg before source");
            auto flp = std::make_unique<FileLine>(*sourcep);
            flp->lineno(lineno);
            flp->contentLineno(lineno);
            flp->firstColumn(col);
            flp->lastColumn(endCol);
            // Each pending related position is appended as its own line before ending, and the
            // list is cleared so it is used only once.
            for (FileLine* relp : related) os << "\n" << relp->warnOther() << "... Location of related item";
            related.clear();
            positions.push_back(std::move(flp));
            positions.back()->tqerrorEnd(os);
        } else if (word == "stat") {
            std::string name;
            double value = 0;
            ls >> name >> value;
            TqStats::addSummedStat(name, value);
        } else if (word == "exit-if-errors") {
            TqError::exitIfErrors();
        } else {
            usage("unknown script word " + word);
        }
    }
    // Waivers, the stats report and the SARIF log are written before errors can stop the run.
    if (!opt.waiverOutput.empty()) TqWaiver::write(opt.waiverOutput);
    if (opt.stats) statsReport();
    TqDiagSarif::output(true);
    // When errors were counted this call stops the run here, so the performance statistics and the
    // run summary below are skipped.
    TqError::exitIfErrors();
    // When the starting clock read 0, 0 is recorded in place of a difference.
    TqStats::addPerformanceStat("CPU time, Total (sec)", startCpu ? TqOs::cpuTime() - startCpu : 0);
    TqStats::addPerformanceStat("Wall time, Total (sec)", startWall ? TqOs::wallTime() - startWall : 0);
    if (!opt.quietStats) TqStats::runSummary();
    return 0;
}
