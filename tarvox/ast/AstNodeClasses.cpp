// Out-of-line members of single node classes.

#include "AstNodes.h"

std::string AstVarScope::name() const { return varp() ? varp()->name() : std::string{}; }

const char* AstVarRef::brokenCheckExtra() const {
    // A reference without its variable must at least have a name.
    if (!varp() && name().empty()) return "'!varp() && name().empty()' @ " __FILE__;
    return nullptr;
}
