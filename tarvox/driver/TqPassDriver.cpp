// The top-level flow: runs the passes of the pass table in order over the design.

#include <cstring>

#include "TqControlRange.h"
#include "TqDriver.h"
#include "TqError.h"
#include "TqGlobal.h"
#include "TqGraph.h"
#include "TqNumber.h"
#include "TqOs.h"
#include "TqString.h"
#include "TqThreadPool.h"

namespace {

struct PassEntry final {
    const char* name;
    void (*run)(AstNetlist* netlistp);
};

// There is one entry per TQ_PASS line in TqPasses.def, in file order; the closing null entry keeps
// the array from being empty when the list is, and every loop skips it.
constexpr PassEntry PASSES[] = {
#define TQ_PASS(name, function) {name, function},
#include "TqPasses.def"
#undef TQ_PASS
    {nullptr, nullptr}};

}  // namespace

int TqDriver::debugDriver() { return tqGlobal.opt.debugSrcLevel("Tarvox"); }

// Names come back in table order, without the closing entry.
std::vector<std::string> TqDriver::passNames() {
    std::vector<std::string> names;
    for (const PassEntry& pass : PASSES) {
        if (pass.name) names.emplace_back(pass.name);
    }
    return names;
}

void TqDriver::compileDesign(const std::string& argString) {
    if (debugDriver() >= 1) TqError::debugLine("Tarvox", __LINE__, "Compiling: " + argString);
    // With no passes at all the build stops fatally before touching the netlist.
    if (passNames().empty()) {
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::FATAL);
        os << "tarvox: this build cannot read Verilog sources yet; only option checks, --version, -V and"
              " --no-tarvoxate builds run";
        TqError::tqerrorEndFatal(os);
    }
    for (const PassEntry& pass : PASSES) {
        if (!pass.name) continue;
        if (debugDriver() >= 3) TqError::debugLine("Tarvox", __LINE__, std::string{"Pass "} + pass.name);
        pass.run(tqGlobal.netlist());
        // Errors are checked after every pass, before the next one runs on the shared netlist.
        TqError::exitIfErrors();
    }
}

// Runs the self-tests of these modules one after another in a fixed order.
void TqDriver::selfTest() {
    if (debugDriver() >= 1) TqError::debugLine("Tarvox", __LINE__, "Self-tests");
    VString::selfTest();
    THashSha256::selfTest();
    SpellCheck::selfTest();
    TqThreadPool::selfTest();
    TqNumber::selfTest();
    TqGraph::selfTest();
    TqControlRangeTree::selfTest();
}
