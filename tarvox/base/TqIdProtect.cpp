// Identifier protection: stable, unique, meaningless names for the design's identifiers.

#include "TqError.h"
#include "TqFile.h"
#include "TqGlobal.h"

IdProtector::IdProtector() {
    // Registers these names as mapping to themselves, so they never get protected names. This
    // happens only if protection is on when the single instance is built.
    for (const char* name : {"this", "TOP", "tzSelf", "tzSymsp"}) passThroughLocked(name);
}

IdProtector& IdProtector::s() {
    // Built on the first call and never deleted, so it stays usable for as long as the process
    // runs.
    static IdProtector* const s_protectorp = new IdProtector;
    return *s_protectorp;
}

std::string IdProtector::protectIf(const std::string& name, bool enabled) {
    // Returns the name unchanged when protection is off, when the name is empty, or when the
    // caller disabled protection for it.
    if (!tqGlobal.opt.protectIds || name.empty() || !enabled) return name;
    IdProtector& self = s();
    TqScopedLock lock{self.m_mutex};
    return self.protectIfLocked(name);
}

std::string IdProtector::protectIfLocked(const std::string& name) {
    const auto it = m_nameMap.find(name);
    // Results are memoized, so a name always maps to the same protected name for the rest of the
    // run.
    if (it != m_nameMap.end()) return it->second;
    std::string& out = m_nameMap[name];
    if (tqGlobal.opt.debugProtect) {
        out = "PS" + name;
        return out;
    }
    // The digest is keyed with the run's protect key, so the same identifier gets a different
    // symbol under a different key.
    THashSha256 digest{tqGlobal.opt.protectKeyOrGenerated()};
    digest.insert(name);
    const std::string full = "PS" + digest.digestSymbol();
    out = full;
    // The shortest free prefix wins, trying lengths 6, 9, 12 and so on. For a 20-character symbol
    // that is 6, 9, 12 and 15; if all of those are taken, the full symbol is used.
    for (size_t len = 6; len < full.size() - 3; len += 3) {
        const std::string part = full.substr(0, len);
        if (m_newIdSet.insert(part).second) {
            out = part;
            break;
        }
    }
    return out;
}

std::string IdProtector::protectWordsIf(const std::string& name, bool enabled) {
    if (!tqGlobal.opt.protectIds || !enabled) return name;
    // The input is split at the earliest separator. If two separators occur at the same position,
    // the one listed first wins. For example, "a.b->c" becomes protect(a) + "." + protect(b) +
    // "->" + protect(c), and empty pieces stay empty.
    static constexpr std::string_view separators[] = {" ", ".", "->", "(", "&", ")"};
    std::string out;
    size_t start = 0;
    while (true) {
        size_t best = std::string::npos;
        std::string_view bestSep;
        for (const std::string_view sep : separators) {
            const size_t pos = name.find(sep, start);
            if (pos < best) {
                best = pos;
                bestSep = sep;
            }
        }
        if (best == std::string::npos) {
            out += protectIf(name.substr(start), true);
            return out;
        }
        out += protectIf(name.substr(start, best - start), true);
        out += bestSep;
        start = best + bestSep.size();
    }
}

std::string IdProtector::passThrough(const std::string& name) {
    if (!tqGlobal.opt.protectIds) return name;
    IdProtector& self = s();
    TqScopedLock lock{self.m_mutex};
    return self.passThroughLocked(name);
}

std::string IdProtector::passThroughLocked(const std::string& name) {
    if (!tqGlobal.opt.protectIds) return name;
    const auto it = m_nameMap.find(name);
    if (it != m_nameMap.end()) {
        // A second pass-through of the same name is accepted. If the name was already mapped to a
        // different protected name, the run stops fatally.
        if (it->second == name) return name;
        TQ_FATAL_SRC("TqFile", "Pass-thru request for '" << name << "' after already --protect-ids of it.");
    }
    m_nameMap[name] = name;
    // Recording the name here keeps later protected prefixes from taking the same text.
    m_newIdSet.insert(name);
    return name;
}

void IdProtector::writeIdMap(const std::string& filename) {
    TqOutXmlFile of{filename};
    of.puts("<?xml version=\"1.0\" ?>\n");
    of.puts("<!-- DESCRIPTION: Tarvox output: XML representation of netlist -->\n");
    of.puts("<tarvox_id_map>\n");
    // Names are escaped so that any identifier (escaped Verilog names included) stays valid XML.
    for (const auto& [plain, protectedName] : s().m_nameMap) {
        of.puts("<map from=\"" + TqOutFormatter::quoteControls(protectedName, TqOutFormatter::LANG_XML)
                + "\" to=\"" + TqOutFormatter::quoteControls(plain, TqOutFormatter::LANG_XML) + "\"/>\n");
    }
    of.puts("</tarvox_id_map>\n");
}
