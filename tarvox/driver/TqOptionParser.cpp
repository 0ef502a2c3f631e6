// Option parser: the table of spellings, the actions that store or call, and the lookup
// that accepts doubled dashes, "-no"/"-fno-" negations and prefix options.

#include "TqOptionParser.h"

#include <climits>
#include <cstring>
#include <iostream>
#include <map>
#include <vector>

#include "TqError.h"
#include "TqString.h"

namespace {

// addCandidate stops storing spellings once this many have been taken.
constexpr size_t MAX_CANDIDATES = 10000;

// Misuse during registration or parsing is fatal; parserError never returns.
[[noreturn]] void parserError(const std::string& text) { TQ_FATAL_SRC("TqOptionParser", text); }

// Byte-wise ordering with unsigned characters, a proper prefix before the longer name.
struct ByteLess final {
    // memcmp compares bytes as unsigned, and a proper prefix sorts first, so "-f" precedes "-fa";
    // this is also the order in which find tries entries.
    bool operator()(const std::string& a, const std::string& b) const {
        const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
        return c != 0 ? c < 0 : a.size() < b.size();
    }
};

// The option text with one leading dash dropped when it was doubled.
const char* singleDash(const char* optp) {
    // "--foo" becomes "-foo" and "-foo" is unchanged, so the negation tests treat doubled dashes
    // like single ones; text without a leading '-' is fatal.
    if (optp[0] != '-') parserError(std::string{optp} + " does not start with '-'");
    return optp[1] == '-' ? optp + 1 : optp;
}
// True when the text, after that step, begins with "-no"; negatedFNo checks for "-fno" the same
// way.
bool negatedNo(const char* optp) { return std::strncmp(singleDash(optp), "-no", 3) == 0; }
bool negatedFNo(const char* optp) { return std::strncmp(singleDash(optp), "-fno", 4) == 0; }

}  // namespace

// Digits accumulate in a long long: " -42x" reads as -42 and "abc" as 0.
int tqOptionAtoi(const char* textp) {
    const char* p = textp;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    bool overflow = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Capping at INT_MAX + 1 keeps the accumulator from overflowing on long digit strings and
        // still lets "-2147483648" become INT_MIN without an error.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            overflow = true;
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) value = -value;
    // "2147483648", or any longer run of digits, is reported as an error, and the nearest limit,
    // INT_MAX or INT_MIN by sign, is still returned.
    if (value > INT_MAX || value < INT_MIN) overflow = true;
    if (overflow) {
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::ERROR);
        os << "Integer value out of range: " << textp;
        TqError::tqerrorEnd(os);
        return value < 0 ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(value);
}

//######################################################################
// Actions

struct TqOptionParser::Impl final {
    // At most one of takesValue, allowsFOnOff and allowsOnOff is true for a mode; NOTHING takes no
    // value and has no negated spelling.
    enum en : uint8_t { NOTHING = 0, FONOFF = 1, ONOFF = 2, VALUE = 3 };

    // ActionBase fixes these answers from its template arguments, so each action class only
    // supplies run.
    template <en MODE, bool PARTIAL>
    class ActionBase : public ActionIfs {
    public:
        bool takesValue() const override { return MODE == VALUE; }
        bool allowsFOnOff() const override { return MODE == FONOFF; }
        bool allowsOnOff() const override { return MODE == ONOFF; }
        bool allowsPartialMatch() const override { return PARTIAL; }
    };

    template <class T>
    class ActionSet;
    template <class T>
    class ActionOnOff;

    class ActionFOnOffBool final : public ActionBase<FONOFF, false> {
    public:
        explicit ActionFOnOffBool(bool* targetp) : targetp{targetp} {}
        // "-fno-x" stores false and "-fx" stores true.
        void run(const char* optp, const char*) override { *targetp = !negatedFNo(optp); }

    private:
        bool* targetp;
    };
    class ActionCbCall final : public ActionBase<NOTHING, false> {
    public:
        explicit ActionCbCall(std::function<void()> cb) : cb{std::move(cb)} {}
        void run(const char*, const char*) override { cb(); }

    private:
        std::function<void()> cb;
    };
    class ActionCbOnOff final : public ActionBase<ONOFF, false> {
    public:
        explicit ActionCbOnOff(std::function<void(bool)> cb) : cb{std::move(cb)} {}
        void run(const char* optp, const char*) override { cb(!negatedNo(optp)); }

    private:
        std::function<void(bool)> cb;
    };
    class ActionCbFOnOff final : public ActionBase<FONOFF, false> {
    public:
        explicit ActionCbFOnOff(std::function<void(bool)> cb) : cb{std::move(cb)} {}
        void run(const char* optp, const char*) override { cb(!negatedFNo(optp)); }

    private:
        std::function<void(bool)> cb;
    };
    class ActionCbValInt final : public ActionBase<VALUE, false> {
    public:
        explicit ActionCbValInt(std::function<void(int)> cb) : cb{std::move(cb)} {}
        // The value word goes through tqOptionAtoi, so an out-of-range number is reported, yet the
        // clamped value is still passed on.
        void run(const char*, const char* valuep) override { cb(tqOptionAtoi(valuep)); }

    private:
        std::function<void(int)> cb;
    };
    class ActionCbValText final : public ActionBase<VALUE, false> {
    public:
        explicit ActionCbValText(std::function<void(const char*)> cb) : cb{std::move(cb)} {}
        void run(const char*, const char* valuep) override { cb(valuep); }

    private:
        std::function<void(const char*)> cb;
    };
    class ActionCbPartialMatch final : public ActionBase<NOTHING, true> {
    public:
        explicit ActionCbPartialMatch(std::function<void(const char*)> cb) : cb{std::move(cb)} {}
        // The option text arrives whole; the registering wrapper removes the prefix before the
        // user callback sees it.
        void run(const char* optp, const char*) override { cb(optp); }

    private:
        std::function<void(const char*)> cb;
    };
    class ActionCbPartialMatchVal final : public ActionBase<VALUE, true> {
    public:
        explicit ActionCbPartialMatchVal(std::function<void(const char*, const char*)> cb) : cb{std::move(cb)} {}
        void run(const char* optp, const char* valuep) override { cb(optp, valuep); }

    private:
        std::function<void(const char*, const char*)> cb;
    };

    // Owns every action under its exact spelling, kept in ByteLess order.
    std::map<std::string, std::unique_ptr<ActionIfs>, ByteLess> options;
    bool finalized = false;
    SpellCheck spell;
    size_t candidateCount = 0;

    // Each spelling feeds both the spell checker and the ordered listing; once MAX_CANDIDATES are
    // stored, further ones are dropped.
    void addCandidate(const std::string& text) {
        if (candidateCount >= MAX_CANDIDATES) return;
        ++candidateCount;
        spell.pushCandidate(text);
        candidates.push_back(text);
    }
    std::vector<std::string> candidates;  // in order, for the listing

    // An exact spelling wins first; otherwise entries are tried in ByteLess order and the first
    // that accepts the text is returned.
    ActionIfs* find(const char* optp) const {
        const std::string text{optp};
        const auto exact = options.find(text);
        if (exact != options.end()) return exact->second.get();
        for (const auto& [name, actp] : options) {
            if (actp->allowsFOnOff()) {
                // "-fno-x" matches "-fx" by comparing what follows the first five and the first
                // two characters, so only the name past "-f" must agree.
                if (text.rfind("-fno-", 0) == 0 && text.compare(5, std::string::npos, name, 2) == 0) {
                    return actp.get();
                }
            } else if (actp->allowsOnOff()) {
                if (text.size() >= 3 && text.rfind("-no", 0) == 0) {
                    const std::string rest = text.substr(3);
                    // "-no-foo" and "-no+foo" match "-foo" and "+foo" directly, and "-nofoo"
                    // matches "-foo" once a dash is put back.
                    if (rest == name || "-" + rest == name) return actp.get();
                }
            } else if (actp->allowsPartialMatch()) {
                // A prefix entry "-X" accepts "-Xabc"; when two prefix keys both fit, the shorter
                // one sorts first and is tried first.
                if (text.rfind(name, 0) == 0) return actp.get();
            }
        }
        return nullptr;
    }
};

template <>
class TqOptionParser::Impl::ActionSet<bool> final : public ActionBase<NOTHING, false> {
public:
    explicit ActionSet(bool* targetp) : targetp{targetp} {}
    // Only ever sets true; this action has no spelling that stores false.
    void run(const char*, const char*) override { *targetp = true; }

private:
    bool* targetp;
};
template <>
class TqOptionParser::Impl::ActionSet<TOptionBool> final : public ActionBase<NOTHING, false> {
public:
    explicit ActionSet(TOptionBool* targetp) : targetp{targetp} {}
    void run(const char*, const char*) override { *targetp = TOptionBool::OPT_TRUE; }

private:
    TOptionBool* targetp;
};
template <>
class TqOptionParser::Impl::ActionSet<int> final : public ActionBase<VALUE, false> {
public:
    explicit ActionSet(int* targetp) : targetp{targetp} {}
    // Takes the next word as the value, read through tqOptionAtoi.
    void run(const char*, const char* valuep) override { *targetp = tqOptionAtoi(valuep); }

private:
    int* targetp;
};
template <>
class TqOptionParser::Impl::ActionSet<std::string> final : public ActionBase<VALUE, false> {
public:
    explicit ActionSet(std::string* targetp) : targetp{targetp} {}
    void run(const char*, const char* valuep) override { *targetp = valuep; }

private:
    std::string* targetp;
};
template <>
class TqOptionParser::Impl::ActionOnOff<bool> final : public ActionBase<ONOFF, false> {
public:
    explicit ActionOnOff(bool* targetp) : targetp{targetp} {}
    // "-nox" and "-no-x" store false, and the plain spelling stores true.
    void run(const char* optp, const char*) override { *targetp = !negatedNo(optp); }

private:
    bool* targetp;
};
template <>
class TqOptionParser::Impl::ActionOnOff<TOptionBool> final : public ActionBase<ONOFF, false> {
public:
    explicit ActionOnOff(TOptionBool* targetp) : targetp{targetp} {}
    void run(const char* optp, const char*) override { targetp->setTrueOrFalse(!negatedNo(optp)); }

private:
    TOptionBool* targetp;
};

//######################################################################
// Registration

using Impl = TqOptionParser::Impl;
using Act = TqOptionParser::ActionIfs;

// The returned reference stays valid as long as the parser does, since the map owns the heap
// object, so callers can chain hide() or noFargs().
Act& TqOptionParser::add(const char* name, std::unique_ptr<ActionIfs> actionp) {
    const std::string key{name};
    if (impl->finalized) parserError("Cannot add after finalize() is called");
    if (key.size() < 2) parserError(key + " is too short");
    // Doubled dashes are refused because parse strips one dash from the input before lookup.
    if (key[0] == '-' && key[1] == '-') parserError("Option must have single '-', but " + key);
    if (key[0] != '-' && key[0] != '+') parserError(key + " does not start with either '-' or '+'");
    if (impl->options.count(key)) parserError(key + " is already registered");
    ActionIfs& act = *actionp;
    impl->options.emplace(key, std::move(actionp));
    return act;
}

Act& TqOptionParser::AppendHelper::operator()(const char* name, Set, bool* p) const {
    return parser.add(name, std::make_unique<Impl::ActionSet<bool>>(p));
}
Act& TqOptionParser::AppendHelper::operator()(const char* name, Set, TOptionBool* p) const {
    return parser.add(name, std::make_unique<Impl::ActionSet<TOptionBool>>(p));
}
Act& TqOptionParser::AppendHelper::operator()(const char* name, Set, int* p) const {
    return parser.add(name, std::make_unique<Impl::ActionSet<int>>(p));
}
Act& TqOptionParser::AppendHelper::operator()(const char* name, Set, std::string* p) const {
    return parser.add(name, std::make_unique<Impl::ActionSet<std::string>>(p));
}
Act& TqOptionParser::AppendHelper::operator()(const char* name, OnOff, bool* p) const {
    return parser.add(name, std::make_unique<Impl::ActionOnOff<bool>>(p));
}
Act& TqOptionParser::AppendHelper::operator()(const char* name, OnOff, TOptionBool* p) const {
    return parser.add(name, std::make_unique<Impl::ActionOnOff<TOptionBool>>(p));
}
Act& TqOptionParser::AppendHelper::operator()(const char* name, FOnOff, bool* p) const {
    return parser.add(name, std::make_unique<Impl::ActionFOnOffBool>(p));
}
Act& TqOptionParser::AppendHelper::operator()(const char* name, CbCall, std::function<void()> cb) const {
    return parser.add(name, std::make_unique<Impl::ActionCbCall>(std::move(cb)));
}
Act& TqOptionParser::AppendHelper::operator()(const char* name, CbOnOff, std::function<void(bool)> cb) const {
    return parser.add(name, std::make_unique<Impl::ActionCbOnOff>(std::move(cb)));
}
Act& TqOptionParser::AppendHelper::operator()(const char* name, CbFOnOff, std::function<void(bool)> cb) const {
    return parser.add(name, std::make_unique<Impl::ActionCbFOnOff>(std::move(cb)));
}
Act& TqOptionParser::AppendHelper::operator()(const char* name, CbVal, std::function<void(int)> cb) const {
    return parser.add(name, std::make_unique<Impl::ActionCbValInt>(std::move(cb)));
}
Act& TqOptionParser::AppendHelper::operator()(const char* name, CbVal,
                                              std::function<void(const char*)> cb) const {
    return parser.add(name, std::make_unique<Impl::ActionCbValText>(std::move(cb)));
}
Act& TqOptionParser::AppendHelper::operator()(const char* name, CbPartialMatch,
                                              std::function<void(const char*)> cb) const {
    // The name's length is captured so the callback receives only the text after the prefix:
    // registered as "-X", the input "-Xabc" passes "abc".
    const size_t len = std::strlen(name);
    return parser.add(name, std::make_unique<Impl::ActionCbPartialMatch>(
                                [cb = std::move(cb), len](const char* optp) { cb(optp + len); }));
}
Act& TqOptionParser::AppendHelper::operator()(const char* name, CbPartialMatchVal,
                                              std::function<void(const char*, const char*)> cb) const {
    const size_t len = std::strlen(name);
    return parser.add(name, std::make_unique<Impl::ActionCbPartialMatchVal>(
                                [cb = std::move(cb), len](const char* optp, const char* valuep) {
                                    // The value word is passed unchanged beside the stripped
                                    // remainder.
                                    cb(optp + len, valuep);
                                }));
}

//######################################################################
// Parsing

TqOptionParser::TqOptionParser() : impl{std::make_unique<Impl>()} {}
// The destructor is defaulted here, where Impl is a complete type, as std::unique_ptr needs.
TqOptionParser::~TqOptionParser() = default;

// Visible spellings are listed with their negated forms, "-fx" adding "-fno-x" and "-foo" adding
// "-no-foo"; hidden ones add nothing. All add calls must come before this single call, and parse
// only after it.
void TqOptionParser::finalize() {
    if (impl->finalized) parserError("finalize() must not be called twice");
    for (const auto& [name, actp] : impl->options) {
        if (actp->isHidden()) continue;
        impl->addCandidate(name);
        if (actp->allowsFOnOff()) impl->addCandidate("-fno-" + name.substr(2));
        if (actp->allowsOnOff()) impl->addCandidate("-no" + name);
    }
    impl->finalized = true;
}

std::pair<int, bool> TqOptionParser::parse(int idx, int argc, const char* const* argv) {
    if (!impl->finalized) parserError("finalize() must be called before parse()");
    const char* optp = argv[idx];
    // A doubled leading dash is dropped once, and the shortened text also goes to run, so "--no-x"
    // negates just like "-no-x".
    if (optp[0] == '-' && optp[1] == '-') ++optp;
    ActionIfs* const actp = impl->find(optp);
    if (!actp) return {0, false};
    if (!actp->takesValue()) {
        actp->run(optp, nullptr);
        // kept is false only for actions marked noFargs.
        return {1, !actp->isNoFargs()};
    }
    // The next word is taken as the value whatever it starts with, and both words are consumed.
    if (idx + 1 < argc) {
        actp->run(optp, argv[idx + 1]);
        return {2, !actp->isNoFargs()};
    }
    // A value option that is the last word runs nothing and reports 0 words, so the caller handles
    // it as unmatched.
    return {0, false};
}

std::string TqOptionParser::suggestionFor(const std::string& text) const {
    // The result is an empty string when the spell checker has nothing close.
    const std::string best = impl->spell.bestCandidate(text);
    return best.empty() ? "" : "... Suggested alternative: '" + best + "'";
}

void TqOptionParser::addCandidate(const std::string& text) { impl->addCandidate(text); }

void TqOptionParser::dumpCandidates() const {
    // Spellings appear in the order they were added, including those added before finalize.
    for (const std::string& cand : impl->candidates) std::cout << "OPTION: \"" << cand << "\"\n";
}
