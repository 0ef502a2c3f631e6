#pragma once
// The seam between source positions and the control-file store: the control-file reader
// registers one store per source file name, and positions ask it for the control half of
// their enables and for waivers.

#include <map>
#include <memory>
#include <string>

#include "TqError.h"

class FileLine;

class TqControlFile {
public:
    virtual ~TqControlFile() = default;
    // Recomputes the control half of the position's enable set for its line.
    virtual void applyIgnores(FileLine* filelinep) = 0;
    // True when a waiver rule applies to a message of code with text at the position.
    virtual bool waive(FileLine* filelinep, TqErrorCode code, const std::string& message) = 0;
};

class TqControl final {
public:
    static void applyIgnores(FileLine* filelinep);
    static bool waive(FileLine* filelinep, TqErrorCode code, const std::string& message);
    static void addFile(const std::string& filename, std::unique_ptr<TqControlFile> filep);
    static void clear() { files().clear(); }

private:
    static std::map<std::string, std::unique_ptr<TqControlFile>>& files();
};
