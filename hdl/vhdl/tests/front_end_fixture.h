#pragma once
// The state every scanner and parser test starts from: fresh front-end tables, console
// messages without colour or caret lines, and source files made from strings.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/errorout.h"
#include "common/errorout_console.h"
#include "common/files_map.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/options.h"
#include "vhdl/vhdl_parse.h"
#include "vhdl/vhdl_scanner.h"

class FrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Errorout::Reset();
    Errorout::Console::Reset();
    Flags::Reset();
    Flags::Flag_Color_Diagnostics = Flags::Off;
    Flags::Flag_Caret_Diagnostics = false;
    Options::Initialize();
    Errorout::Install_Console_Handler();
    Errorout::Set_Program_Name("zelk");
    Vhdl::Scanner::Reset();
    Vhdl::Parse::Reset();
  }
  void TearDown() override {
    Vhdl::Scanner::Reset();
    Vhdl::Parse::Reset();
  }

  // A source file NAME holding TEXT, with its line table, replacing an earlier one.
  static Types::Source_File_Entry Make_File(const std::string& name, const std::string& text) {
    const Types::Name_Id id = Name_Table::Get_Identifier(name);
    if (auto old = Files_Map::Find_Source_File(Types::Null_Identifier, id)) Files_Map::Discard_Source_File(old);
    auto f = Files_Map::Create_Source_File_Entry(Types::Null_Identifier, id,
                                                 static_cast<Types::Source_Ptr>(text.size() + 2));
    std::copy(text.begin(), text.end(), Files_Map::Get_File_Buffer(f));
    Files_Map::Set_File_Length(f, static_cast<Types::Source_Ptr>(text.size()));
    return f;
  }
};
