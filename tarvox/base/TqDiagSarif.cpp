// The SARIF 2.1.0 log: messages are recorded as they are shown and written at the end.

#include "TqDiagSarif.h"

#include <iostream>
#include <map>
#include <mutex>
#include <set>

#include "TqFile.h"
#include "TqFileLine.h"
#include "TqGlobal.h"
#include "TqOs.h"
#include "TqString.h"

namespace {

// Settings of this implementation: the published schema and the home page.
constexpr const char* s_schemaUri = "https://json.schemastore.org/sarif-2.1.0-rtm.5.json";
constexpr const char* s_homeUri = "https://tarvox.korvex.dev/";

TqDebugLevel s_debugLevel{"TqDiagSarif"};

// messages keeps every recorded message in order. ruleCodes is the sorted set of rule codes, and
// ruleIndex maps each one to its position in that order.
struct SarifState {
    std::vector<TqErrorMessage> messages;
    std::set<TqErrorCode::en> ruleCodes;
    std::map<TqErrorCode::en, int32_t> ruleIndex;
};

SarifState& state() {
    static SarifState* const s_statep = new SarifState;
    return *s_statep;
}

// The plain text has its line breaks tidied. The markdown form wraps the markup text in a fenced
// code block.
void putMessage(TqOutJsonFile& of, const std::string& key, const std::string& plain, const std::string& markup) {
    of.begin(key);
    of.put("text", VString::tidyLineBreaks(plain));
    of.put("markdown", "```\n" + markup + "\n```\n");
    of.end();
}

void putMessageFromText(TqOutJsonFile& of, const std::string& text) {
    // The plain form passes true to stripWarnMarkers and the markdown form passes false.
    putMessage(of, "message", TqErrorGuarded::stripWarnMarkers(text, true),
               TqErrorGuarded::stripWarnMarkers(text, false));
}

void putPhysicalLocation(TqOutJsonFile& of, FileLine* flp) {
    of.begin("physicalLocation");
    of.begin("artifactLocation");
    const std::string name = TqOs::filenameRealPath(flp->filename());
    // URIs are percent-encoded so that blanks, '#', '%' and non-ASCII names stay valid.
    if (!name.empty() && name[0] == '/') {
        of.put("uri", "file://" + VString::percentEncodePath(name));
    } else {
        of.put("uri", "file:" + VString::percentEncodePath(name));
        of.put("uriBaseId", "%srcroot%");
    }
    of.end();
    of.begin("region");
    of.put("sourceLanguage", "systemverilog");
    // SARIF lines and columns count from 1; positions without one (built-in) report 1.
    of.put("startLine", std::to_string(std::max(1, flp->firstLine())), false);
    of.put("startColumn", std::to_string(std::max(1, flp->firstColumn())), false);
    // endLine is written only when lastLineOffset is non-zero, while endColumn is always written.
    if (flp->lastLineOffset() != 0) of.put("endLine", std::to_string(std::max(1, flp->lastLine())), false);
    of.put("endColumn", std::to_string(std::max(1, flp->lastColumn())), false);
    putMessage(of, "snippet", flp->sourceLineShown(),
               TqErrorGuarded::stripWarnMarkers(flp->warnContextPrimary(), false));
    of.end();
    of.end();
}

}  // namespace

// Nothing is kept unless SARIF output is enabled; each message is stored as a copy.
void TqDiagSarif::record(const TqErrorMessage& message) {
    if (!tqGlobal.opt.sarifEnabled) return;
    state().messages.push_back(message);
}

void TqDiagSarif::output(bool success) {
    const TqOptions& opt = tqGlobal.opt;
    if (!opt.sarifEnabled) return;
    if (s_debugLevel.level() > 1) TqError::debugLine("TqDiagSarif", __LINE__, "output:");
    // The default name is built from the output directory and model prefix. For example, "obj" and
    // "Vtop" give "obj/Vtop.sarif".
    const std::string filename = !opt.sarifOutputName.empty() ? opt.sarifOutputName
                                                              : opt.makeDirectory + "/" + opt.modelPrefix + ".sarif";
    SarifState& st = state();
    TqOutJsonFile of{filename};
    for (const TqErrorMessage& msg : st.messages) {
        // Only codes above ERROR become rules. The set orders them by code, and ruleIndex numbers
        // them 0, 1, ... in that order.
        if (msg.code > TqErrorCode::ERROR) st.ruleCodes.insert(msg.code);
    }
    int32_t n = 0;
    for (const TqErrorCode::en code : st.ruleCodes) st.ruleIndex[code] = n++;

    of.put("$schema", s_schemaUri);
    of.put("version", "2.1.0");
    // begin and end calls must pair up: runs is an array holding one run object, which holds tool,
    // invocations and results.
    of.begin("runs", '[');
    of.begin('{');
    of.begin("tool");
    of.begin("driver");
    of.put("name", "Tarvox");
    of.put("version", VString::replaceSubstr(opt.versionText, "Tarvox ", ""));
    of.put("informationUri", s_homeUri);
    of.begin("rules", '[');
    for (const TqErrorCode::en code : st.ruleCodes) {
        of.begin('{');
        of.put("id", TqErrorCode{code}.name());
        of.put("helpUri", TqErrorCode{code}.url());
        of.end();
    }
    // These three ends close rules, driver and tool, leaving the run object open for invocations.
    of.end();
    of.end();
    of.end();
    of.begin("invocations", '[');
    of.begin('{');
    of.put("commandLine", opt.commandLineMasked());
    of.put("executionSuccessful", success);
    of.end();
    of.end();
    of.begin("results", '[');
    for (const TqErrorMessage& msg : st.messages) {
        const TqErrorCode c = msg.code;
        of.begin('{');
        std::string level;
        // INFO and USERINFO map to "none". Other codes ask the error state, under its mutex,
        // whether the code currently counts as an error.
        if (c == TqErrorCode::INFO || c == TqErrorCode::USERINFO) {
            level = "none";
        } else {
            TqErrorGuarded& errState = TqError::s();
            TqScopedLock lock{errState.mutex};
            level = errState.isError(c, false) ? "error" : "warning";
        }
        of.put("level", level);
        putMessageFromText(of, msg.text);
        if (msg.fileline) {
            of.begin("locations", '[');
            of.begin('{');
            putPhysicalLocation(of, msg.fileline);
            of.end();
            of.end();
        }
        // Each "__WARNRELATED(n)" marker starts a related location using msg.related[n], with the
        // text up to the next marker. For example, "x __WARNRELATED(0) a __WARNRELATED(1) b"
        // yields " a " at related[0] and " b" at related[1].
        static constexpr std::string_view marker = "__WARNRELATED(";
        if (msg.text.find(marker) != std::string::npos) {
            of.begin("relatedLocations", '[');
            std::string rest = msg.text;
            size_t pos;
            while ((pos = rest.find(marker)) != std::string::npos) {
                const size_t close = rest.find(')', pos);
                const size_t index = static_cast<size_t>(std::strtoul(rest.c_str() + pos + marker.size(), nullptr, 10));
                rest = close == std::string::npos ? std::string{} : rest.substr(close + 1);
                // A marker index with no matching related position is reported as an internal
                // error.
                if (index >= msg.related.size()) {
                    TqError::internalError("TqDiagSarif", 117, "Error message warnRelated without fileline");
                }
                const size_t next = rest.find(marker);
                const std::string relatedText = next == std::string::npos ? rest : rest.substr(0, next);
                of.begin('{');
                putMessageFromText(of, relatedText);
                putPhysicalLocation(of, msg.related[index]);
                of.end();
            }
            of.end();
        }
        if (c > TqErrorCode::ERROR) {
            of.put("ruleId", c.name());
            // Rules and ruleIndex were both built from the same ordered set, so this index matches
            // the rule's position in the rules array.
            of.put("ruleIndex", std::to_string(st.ruleIndex[c]), false);
        }
        of.end();
    }
    // Closes the results array, the run object and the runs array.
    of.end();
    of.end();
    of.end();
}
