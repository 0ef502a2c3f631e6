#include <gtest/gtest.h>

#include "vhdl/vhdl_nodes.h"

TEST(Nodes, Placeholder) { SUCCEED(); }
