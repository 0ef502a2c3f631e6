#pragma once
// The table-driven parser behind the compiler's command-line options: every spelling is
// registered with an action, the table is finalized, then arguments are handed over one
// position at a time. It also keeps the spellings from which suggestions are drawn.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "TqOptions.h"

class TqOptionParser final {
public:
    class ActionIfs {
    public:
        virtual ~ActionIfs() = default;
        virtual bool takesValue() const = 0;
        virtual bool allowsFOnOff() const = 0;
        bool isNoFargs() const { return noFargsMark; }
        virtual bool allowsOnOff() const = 0;
        virtual bool allowsPartialMatch() const = 0;
        bool isHidden() const { return hiddenMark; }
        // Performs the option; valuep is null for options without a value.
        virtual void run(const char* optp, const char* valuep) = 0;
        ActionIfs& hide() {
            hiddenMark = true;
            return *this;
        }
        ActionIfs& noFargs() {
            noFargsMark = true;
            return *this;
        }

    private:
        bool hiddenMark = false;
        bool noFargsMark = false;
    };

    // Kind tags of the registration front end.
    struct Set {};
    struct OnOff {};
    struct FOnOff {};
    struct CbCall {};
    struct CbOnOff {};
    struct CbFOnOff {};
    struct CbVal {};
    struct CbPartialMatch {};
    struct CbPartialMatchVal {};

    class AppendHelper final {
    public:
        explicit AppendHelper(TqOptionParser& parser) : parser{parser} {}
        ActionIfs& operator()(const char* name, Set, bool* targetp) const;
        ActionIfs& operator()(const char* name, Set, TOptionBool* targetp) const;
        ActionIfs& operator()(const char* name, Set, int* targetp) const;
        ActionIfs& operator()(const char* name, Set, std::string* targetp) const;
        ActionIfs& operator()(const char* name, OnOff, bool* targetp) const;
        ActionIfs& operator()(const char* name, OnOff, TOptionBool* targetp) const;
        ActionIfs& operator()(const char* name, FOnOff, bool* targetp) const;
        ActionIfs& operator()(const char* name, CbCall, std::function<void()> cb) const;
        ActionIfs& operator()(const char* name, CbOnOff, std::function<void(bool)> cb) const;
        ActionIfs& operator()(const char* name, CbFOnOff, std::function<void(bool)> cb) const;
        ActionIfs& operator()(const char* name, CbVal, std::function<void(int)> cb) const;
        ActionIfs& operator()(const char* name, CbVal, std::function<void(const char*)> cb) const;
        ActionIfs& operator()(const char* name, CbPartialMatch, std::function<void(const char*)> cb) const;
        ActionIfs& operator()(const char* name, CbPartialMatchVal,
                              std::function<void(const char*, const char*)> cb) const;

    private:
        TqOptionParser& parser;
    };

    TqOptionParser();
    ~TqOptionParser();
    TqOptionParser(const TqOptionParser&) = delete;
    TqOptionParser& operator=(const TqOptionParser&) = delete;

    void finalize();
    // Consumed element count (0, 1 or 2) and whether the option is kept for rereading.
    std::pair<int, bool> parse(int idx, int argc, const char* const* argv);
    // Empty, or "... Suggested alternative: '<spelling>'".
    std::string suggestionFor(const std::string& text) const;
    void addCandidate(const std::string& text);
    void dumpCandidates() const;

    struct Impl;

private:
    ActionIfs& add(const char* name, std::unique_ptr<ActionIfs> actionp);
    std::unique_ptr<Impl> impl;
};

// Integer reading of option values: blanks, a sign, then digits up to the first non-digit;
// no digits give 0. The value is clamped to the 32-bit range instead of overflowing.
int tqOptionAtoi(const char* textp);
