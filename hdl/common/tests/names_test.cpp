// Name table, predefined names and string table.

#include <gtest/gtest.h>

#include "common/name_table.h"
#include "common/std_names.h"
#include "common/str_table.h"
#include "common/tables.h"

namespace {

// Std_Names_Initialize directly follows Name_Table::Initialize so that the predefined names
// receive their fixed ids; the string table is reset as well.
class NamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Name_Table::Initialize();
    Std_Names::Std_Names_Initialize();
    Str_Table::Initialize();
  }
};

TEST_F(NamesTest, HashExamples) {
  // The empty text hashes to 0.
  EXPECT_EQ(Name_Table::Hash(""), 0u);
  EXPECT_EQ(Name_Table::Hash("a"), 114u);
  EXPECT_EQ(Name_Table::Hash("ab"), 2325u);
  EXPECT_EQ(Name_Table::Hash("mod"), 48227u);
  // Only the low ten bits are checked here: 48227 = 47 × 1024 + 99.
  EXPECT_EQ(Name_Table::Hash("mod") & 1023u, 99u);
}

TEST_F(NamesTest, PredefinedNames) {
  // Last_Name_Id is the id the next new name will receive, so the predefined names fill the ids
  // below 1095.
  EXPECT_EQ(Name_Table::Last_Name_Id(), 1095);
  // Ids 1 to 256 are characters, so "mod" is the first word, at 257.
  EXPECT_EQ(Name_Table::Get_Identifier("mod"), 257);
  EXPECT_EQ(Name_Table::Get_Identifier("tolerance"), 384);
  EXPECT_EQ(Name_Table::Get_Identifier("always"), 385);
  EXPECT_EQ(Name_Table::Get_Identifier("userdata"), 1094);
  EXPECT_EQ(Name_Table::Image(571), "=");
  EXPECT_EQ(Name_Table::Image(589), "?>=");
  EXPECT_EQ(Name_Table::Get_Identifier("dist"), 511);
  EXPECT_EQ(Std_Names::Name_Cover, 357);
  EXPECT_EQ(Std_Names::Name_First_Vhdl08_Words, 355);
  EXPECT_EQ(Name_Table::Get_Hash_Table_Size(), 1024u);
  // A second run over the same table finds every text with its handle.
  EXPECT_NO_THROW(Std_Names::Std_Names_Initialize());
  // The second run adds no names.
  EXPECT_EQ(Name_Table::Last_Name_Id(), 1095);
}

TEST(StdNamesFresh, WrongOrderIsProgramError) {
  Name_Table::Initialize();
  // Entering "zzz" first takes id 257, so the predefined "mod" lands elsewhere and the
  // initialisation throws Program_Error.
  Name_Table::Get_Identifier("zzz");
  try {
    Std_Names::Std_Names_Initialize();
    FAIL() << "expected Program_Error";
  } catch (const Types::Program_Error& e) {
    EXPECT_NE(std::string(e.what()).find("std_names: wrong name_id for mod"), std::string::npos) << e.what();
  }
}

TEST_F(NamesTest, CharactersAndIdentifiersDiffer) {
  Name_Table::Name_Id a = Name_Table::Get_Identifier("a");
  // A character's id is its code plus one: 'a' (97) gives 98, which differs from the one-letter
  // identifier "a".
  EXPECT_EQ(Name_Table::Get_Identifier_Char('a'), 98);
  EXPECT_NE(a, 98);
  // The image of a character id is the character between quotes, though its recorded length is 1.
  EXPECT_EQ(Name_Table::Image(Name_Table::Get_Identifier_Char('\'')), "'''");
  EXPECT_EQ(Name_Table::Get_Name_Length(Name_Table::Get_Identifier_Char('x')), 1);
  EXPECT_TRUE(Name_Table::Is_Character(1));
  EXPECT_TRUE(Name_Table::Is_Character(256));
  // Id 257 is the first id that is not a character; Get_Character on a non-character id fails an
  // assertion.
  EXPECT_FALSE(Name_Table::Is_Character(257));
  EXPECT_EQ(Name_Table::Get_Character(98), 'a');
  EXPECT_THROW(Name_Table::Get_Character(300), Types::Assert_Failure);
  // The null identifier has an image with no text.
  EXPECT_EQ(Name_Table::Image(Name_Table::Null_Identifier), "");
}

TEST_F(NamesTest, EmptyTextAndCase) {
  // Get_Identifier_No_Create does not enter the text, so an empty text gives Null_Identifier until
  // it has been entered; after that it has its own non-null id.
  EXPECT_EQ(Name_Table::Get_Identifier_No_Create(""), Name_Table::Null_Identifier);
  Name_Table::Name_Id e = Name_Table::Get_Identifier("");
  EXPECT_NE(e, Name_Table::Null_Identifier);
  EXPECT_EQ(Name_Table::Get_Identifier(""), e);
  EXPECT_EQ(Name_Table::Get_Identifier_No_Create(""), e);
  // Lookup is case sensitive.
  EXPECT_NE(Name_Table::Get_Identifier("Foo"), Name_Table::Get_Identifier("foo"));
}

TEST_F(NamesTest, TextWithNulBytes) {
  // NUL bytes are part of the text and of its length, so "a\0b" is distinct from "a".
  std::string s("a\0b", 3);
  Name_Table::Name_Id id = Name_Table::Get_Identifier(s);
  EXPECT_EQ(Name_Table::Get_Name_Length(id), 3);
  EXPECT_EQ(Name_Table::Image(id), s);
  EXPECT_EQ(Name_Table::Get_Identifier(s), id);
  EXPECT_NE(Name_Table::Get_Identifier("a"), id);
}

TEST_F(NamesTest, HashTableDoublesAt2049AndKeepsEverything) {
  std::vector<Name_Table::Name_Id> ids;
  // Names are entered until the next id would be 2049; up to then the hash table keeps 1024
  // buckets.
  for (int i = 0; Name_Table::Last_Name_Id() < 2049; i++) ids.push_back(Name_Table::Get_Identifier("n" + std::to_string(i)));
  EXPECT_EQ(Name_Table::Get_Hash_Table_Size(), 1024u);
  // Entering the name that takes id 2049 doubles the table to 2048 buckets. Every earlier name,
  // including the predefined ones, is still found afterwards.
  Name_Table::Name_Id id = Name_Table::Get_Identifier("the_2049th");
  EXPECT_EQ(id, 2049);
  EXPECT_EQ(Name_Table::Get_Hash_Table_Size(), 2048u);
  for (std::size_t i = 0; i < ids.size(); i++)
    EXPECT_EQ(Name_Table::Get_Identifier_No_Create("n" + std::to_string(i)), ids[i]);
  EXPECT_EQ(Name_Table::Get_Identifier("mod"), 257);
}

TEST_F(NamesTest, IndexAccessSurvivesGrowth) {
  Name_Table::Name_Id id = Name_Table::Get_Identifier("stable_text");
  // A name's text position and characters stay the same after 20000 more names grow the storage.
  // Get_Address gives text ended by a NUL byte, since std::string reads up to it.
  std::uint32_t pos = Name_Table::Get_Name_Position(id);
  for (int i = 0; i < 20000; i++) Name_Table::Get_Identifier("grow" + std::to_string(i));
  EXPECT_EQ(Name_Table::Get_Name_Position(id), pos);
  EXPECT_EQ(Name_Table::Get_Name_Char(id, 0), 's');
  EXPECT_EQ(Name_Table::Get_Name_Char(id, 10), 't');
  EXPECT_EQ(std::string(Name_Table::Get_Address(id)), "stable_text");
}

TEST_F(NamesTest, InfosAndAssertNoInfos) {
  Name_Table::Name_Id id = Name_Table::Get_Identifier("info");
  // A non-zero info left on a name makes Assert_No_Infos print the name, its text and its info,
  // then throw Program_Error; setting the info back to 0 clears the condition.
  Name_Table::Set_Name_Info(id, 42);
  EXPECT_EQ(Name_Table::Get_Name_Info(id), 42);
  testing::internal::CaptureStderr();
  EXPECT_THROW(Name_Table::Assert_No_Infos(), Types::Program_Error);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "still infos in " + std::to_string(id) + ", ie: info, info = 42\n");
  Name_Table::Set_Name_Info(id, 0);
  EXPECT_NO_THROW(Name_Table::Assert_No_Infos());
}

TEST_F(NamesTest, ImageOfEndEntryIsInternalError) {
  // Last_Name_Id is the end entry, not a name, so its image fails an assertion; a negative id is
  // out of range.
  EXPECT_THROW(Name_Table::Image(Name_Table::Last_Name_Id()), Types::Assert_Failure);
  EXPECT_THROW(Name_Table::Get_Name_Info(-1), Types::Constraint_Error);
}

TEST_F(NamesTest, StringTable) {
  Types::String8_Id s = Str_Table::Create_String8();
  // Create_String8 returns the index that the next appended characters take; the first string
  // starts at 1.
  EXPECT_EQ(s, 1u);
  Str_Table::Append_String8_String("abc");
  // After "abc" the next string starts at 4, and creating again without appending returns 4 again.
  EXPECT_EQ(Str_Table::Create_String8(), 4u);
  EXPECT_EQ(Str_Table::Create_String8(), 4u);
  Str_Table::Append_String8_Char('x');
  Str_Table::Append_String8(200);
  // Resize_String8(0) drops the 'x' and the 200 appended to the current string, so the next string
  // still starts at 4.
  Str_Table::Resize_String8(0);
  EXPECT_EQ(Str_Table::Create_String8(), 4u);
  // Element indices start at 1: element 2 of s is 'b', and s + 1 starts at the 'b' of "abc".
  EXPECT_EQ(Str_Table::String_String8(s, 3), "abc");
  EXPECT_EQ(Str_Table::String_String8(s, 0), "");
  EXPECT_EQ(Str_Table::Element_String8(s, 2), 'b');
  EXPECT_EQ(Str_Table::String_String8(s + 1, 2), "bc");
  Str_Table::Set_Element_String8(s, 1, 'z');
  EXPECT_EQ(Str_Table::Char_String8(s, 1), 'z');
  // Index 0 and string 0 are out of range.
  EXPECT_THROW(Str_Table::Element_String8(s, 0), Types::Constraint_Error);
  EXPECT_THROW(Str_Table::Element_String8(0, 1), Types::Constraint_Error);
}

}  // namespace

namespace {

TEST_F(NamesTest, EnteringATextOfTheTableItself) {
  // Grow the character table repeatedly while entering texts that live inside it.
  Name_Table::Name_Id id = Name_Table::Get_Identifier("seed_text_for_copy");
  for (int i = 0; i < 5000; i++) {
    // The view points into the table's own character storage, which entering a longer name may
    // move; entering the view itself must still find the same id.
    std::string_view v = Name_Table::Get_Name_View(id);
    Name_Table::Name_Id again = Name_Table::Get_Identifier(v);
    ASSERT_EQ(again, id);
    // Each round appends one "x", so after 5000 rounds the 18-character seed has grown by 5000
    // characters.
    id = Name_Table::Get_Identifier(std::string(Name_Table::Get_Name_View(id)) + "x");
  }
  EXPECT_EQ(Name_Table::Get_Name_Length(id), 18 + 5000);
}

TEST(DynTablesAlias, AppendOwnElement) {
  // Indices start at 1, since the first appended value, 42, is read back as t[1].
  Dyn_Tables::Dyn_Table<long, std::int32_t, 1> t;
  t.Init(1);
  t.Append(42);
  // t[1] is a reference into the table's own storage, passed to Append, which may grow and move
  // that storage; after 100 appends the last element, t[101], must still be 42.
  for (int i = 0; i < 100; i++) t.Append(t[1]);
  EXPECT_EQ(t[101], 42);
}

}  // namespace
