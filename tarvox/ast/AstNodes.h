#pragma once
// Every node class of the syntax tree.

#include <functional>
#include <ostream>
#include <string>

#include "AstNode.h"
#include "TNVisitor.h"
#include "AstNodeBases.h"
#include "AstNodeClasses.h"
#include "AstPlain__gen.h"
#include "AstAccessors__gen.h"

// Makes a node of a concrete class from its name ("AstAdd"); null for an unknown name.
AstNode* astNewByName(const std::string& className, FileLine* fl);
