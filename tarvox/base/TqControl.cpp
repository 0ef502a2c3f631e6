// Lookup of the control-file store of a position's file.

#include "TqControl.h"

#include "TqFileLine.h"

// A function-local static map, keyed by source file name, is built on first use.
std::map<std::string, std::unique_ptr<TqControlFile>>& TqControl::files() {
    static std::map<std::string, std::unique_ptr<TqControlFile>> s_files;
    return s_files;
}

void TqControl::applyIgnores(FileLine* filelinep) {
    // A position whose file has no registered store is left unchanged, and waive answers false for
    // it.
    const auto it = files().find(filelinep->filename());
    if (it != files().end()) it->second->applyIgnores(filelinep);
}

bool TqControl::waive(FileLine* filelinep, TqErrorCode code, const std::string& message) {
    const auto it = files().find(filelinep->filename());
    if (it == files().end()) return false;
    return it->second->waive(filelinep, code, message);
}

void TqControl::addFile(const std::string& filename, std::unique_ptr<TqControlFile> filep) {
    // Registering a name again replaces and destroys the earlier store.
    files()[filename] = std::move(filep);
}
