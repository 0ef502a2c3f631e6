/*
 * Interns texts: each distinct text is stored once, NUL-terminated, in Strings_Table, and gets an
 * entry of Names_Table whose index is its Name_Id. A name's length is not stored; it is the gap to
 * the next entry's start minus the terminator. So Names_Table always ends with an end entry whose
 * start is the next free character position. Hash_Table heads chains threaded through the entries'
 * Next fields, and both lookups search one chain by hash, length and bytes. Initialize must run
 * before any lookup, and the 256 character names it creates are kept out of the chains.
 */
#include "common/name_table.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "common/console_io.h"
#include "common/tables.h"

namespace Name_Table {
namespace {

// Hash is the full 32-bit hash of the text, Next is the following name in the same chain (0 ends
// the chain), Name is the start position in Strings_Table, and Info is a value owned by callers.
struct Identifier {
  std::uint32_t Hash;
  Name_Id Next;
  std::uint32_t Name;
  std::int32_t Info;
};

Tables::Table<char, std::uint32_t, 0, 4096> Strings_Table;
Tables::Table<Identifier, Name_Id, 0, 1024> Names_Table;

std::vector<Name_Id> Hash_Table;
std::uint32_t Hash_Table_Size = 0;

// For example, a name starting at 600 followed by one starting at 604 is 604 - 600 - 1 = 3
// characters long.
std::uint32_t Next_Pos(Name_Id id) { return Names_Table[id + 1].Name; }

void Check_Id(Name_Id id) {
  HDL_CHECK(id >= 0);
}

void Append_Terminator() { Strings_Table.Append('\0'); }

// Store a new end entry whose text would start at the next free character position.
void Append_End_Entry() {
  Names_Table.Append(Identifier{0, 0, Strings_Table.Next(), 0});
}

bool Compare_Name(Name_Id id, std::string_view text) {
  const char* p = Strings_Table.Address(Names_Table[id].Name);
  // The caller has already matched the length, so comparing text.size() bytes is enough. An empty
  // text matches without calling memcmp.
  return text.empty() || std::memcmp(p, text.data(), text.size()) == 0;
}

void Grow_Hash_Table() {
  // The size stays a power of two, which the & masks used to pick a chain rely on.
  std::uint32_t new_size = Hash_Table_Size * 2;
  std::vector<Name_Id> new_table(new_size, 0);
  for (std::uint32_t i = 0; i < Hash_Table_Size; i++) {
    Name_Id id = Hash_Table[i];
    while (id != Null_Identifier) {
      Name_Id next = Names_Table[id].Next;
      std::uint32_t h = Names_Table[id].Hash & (new_size - 1);
      Names_Table[id].Next = new_table[h];
      new_table[h] = id;
      id = next;
    }
  }
  Hash_Table.swap(new_table);
  Hash_Table_Size = new_size;
}

std::string Int_Image(long long v) {
  // Decimal image with a leading blank for non-negative values.
  return (v >= 0 ? " " : "") + std::to_string(v);
}

}  // namespace

// For "ab": h = 2, then 2 + 32 + 97 = 131, then 131 + 2096 + 98 = 2325.
std::uint32_t Hash(std::string_view text) {
  std::uint32_t h = static_cast<std::uint32_t>(text.size());
  for (unsigned char c : text) h = h + ((h << 4) | (h >> 28)) + c;
  return h;
}

void Initialize() {
  Strings_Table.Init();
  Names_Table.Init();
  // The two NULs give the null name (entry 0) a start of 1 and, since the first character sits at
  // 2, a length of 0.
  Strings_Table.Append('\0');
  Strings_Table.Append('\0');
  Names_Table.Append(Identifier{0, 0, 1, 0});
  HDL_ASSERT(Names_Table.Last() == Null_Identifier);
  // Entry K + 1 holds the single character K, which is why Get_Identifier_Char adds one. These
  // entries are not hashed, so Get_Identifier on a one-character text makes a separate name.
  for (int k = 0; k < 256; k++) {
    std::uint32_t pos = Strings_Table.Next();
    Strings_Table.Append(static_cast<char>(k));
    Names_Table.Append(Identifier{0, 0, pos, 0});
    Append_Terminator();
  }
  Append_End_Entry();
  Hash_Table_Size = 1024;
  Hash_Table.assign(Hash_Table_Size, 0);
}

void Finalize() {
  Strings_Table.Free();
  Names_Table.Free();
  std::vector<Name_Id>().swap(Hash_Table);
  Hash_Table_Size = 0;
}

Name_Id Get_Identifier_No_Create(std::string_view text) {
  std::uint32_t h = Hash(text);
  Name_Id id = Hash_Table[h & (Hash_Table_Size - 1)];
  while (id != Null_Identifier) {
    const Identifier& e = Names_Table[id];
    if (e.Hash == h && Next_Pos(id) - e.Name - 1 == text.size() && Compare_Name(id, text)) return id;
    id = e.Next;
  }
  return Null_Identifier;
}

Name_Id Get_Identifier(std::string_view text) {
  // A text taken from the character table itself would move while the table grows.
  const char* base = Strings_Table.Data();
  if (!text.empty() && text.data() >= base && text.data() < base + Strings_Table.Length())
    return Get_Identifier(std::string(text));
  std::uint32_t h = Hash(text);
  std::uint32_t chain = h & (Hash_Table_Size - 1);
  for (Name_Id id = Hash_Table[chain]; id != Null_Identifier;) {
    const Identifier& e = Names_Table[id];
    if (e.Hash == h && Next_Pos(id) - e.Name - 1 == text.size() && Compare_Name(id, text)) return id;
    id = e.Next;
  }
  // The new name takes over the current end entry, and a fresh end entry is appended once its text
  // is stored.
  Name_Id res = Names_Table.Last();
  // The chains are doubled when there are more than twice as many names as chains: with 1024
  // chains, growth happens once the new id exceeds 2048. The chain index is then recomputed for
  // the new size.
  if (2 * Hash_Table_Size < static_cast<std::uint32_t>(res)) {
    Grow_Hash_Table();
    chain = h & (Hash_Table_Size - 1);
  }
  std::uint32_t pos = Strings_Table.Allocate(static_cast<std::uint32_t>(text.size()) + 1);
  if (!text.empty()) std::memcpy(Strings_Table.Address(pos), text.data(), text.size());
  Strings_Table[pos + static_cast<std::uint32_t>(text.size())] = '\0';
  Names_Table[res] = Identifier{h, Hash_Table[chain], pos, 0};
  Hash_Table[chain] = res;
  Append_End_Entry();
  return res;
}

// Goes through unsigned char so that codes above 127 map to 129 .. 256 instead of falling below 1.
Name_Id Get_Identifier_Char(char c) { return static_cast<unsigned char>(c) + 1; }

bool Is_Character(Name_Id id) { return id >= 1 && id <= 256; }

char Get_Character(Name_Id id) {
  HDL_ASSERT(Is_Character(id));
  return static_cast<char>(id - 1);
}

int Get_Name_Length(Name_Id id) {
  Check_Id(id);
  HDL_ASSERT(id < Names_Table.Last());
  if (Is_Character(id)) return 1;
  return static_cast<int>(Next_Pos(id) - Names_Table[id].Name - 1);
}

std::string Image(Name_Id id) {
  Check_Id(id);
  HDL_ASSERT(id < Names_Table.Last());
  if (Is_Character(id)) return std::string{'\'', Get_Character(id), '\''};
  return std::string(Get_Name_View(id));
}

std::string_view Get_Name_View(Name_Id id) {
  Check_Id(id);
  HDL_ASSERT(id < Names_Table.Last());
  const Identifier& e = Names_Table[id];
  return std::string_view(Strings_Table.Address(e.Name), Next_Pos(id) - e.Name - 1);
}

const char* Get_Address(Name_Id id) {
  Check_Id(id);
  return Strings_Table.Address(Names_Table[id].Name);
}

std::uint32_t Get_Name_Position(Name_Id id) {
  Check_Id(id);
  return Names_Table[id].Name;
}

char Get_Name_Char(Name_Id id, int i) {
  HDL_CHECK(i >= 0 && i < Get_Name_Length(id));
  return Strings_Table[Names_Table[id].Name + static_cast<std::uint32_t>(i)];
}

std::int32_t Get_Name_Info(Name_Id id) {
  Check_Id(id);
  return Names_Table[id].Info;
}

void Set_Name_Info(Name_Id id, std::int32_t info) {
  Check_Id(id);
  Names_Table[id].Info = info;
}

Name_Id Last_Name_Id() { return Names_Table.Last(); }

std::uint32_t Get_Hash_Table_Size() { return Hash_Table_Size; }

void Assert_No_Infos() {
  bool err = false;
  // Runs up to and including the end entry, logs every name whose info is not 0, then throws once
  // if any was found.
  for (Name_Id i = 0; i <= Names_Table.Last(); i++) {
    std::int32_t info = Names_Table[i].Info;
    if (info != 0) {
      Debug_Log::Log_Line("still infos in" + Int_Image(i) + ", ie: " + Image(i) + ", info =" +
                          Int_Image(info));
      err = true;
    }
  }
  if (err) throw Types::Program_Error("name table: still infos", __FILE__, __LINE__);
}

void Disp_Stats() {
  Debug_Log::Log_Line("Name table statistics:");
  Debug_Log::Log_Line(" number of identifiers: " + Int_Image(Last_Name_Id()));
  Debug_Log::Log_Line(" size of strings: " + Int_Image(static_cast<long long>(Strings_Table.Last())));
  Debug_Log::Log_Line(" hash array length: " + Int_Image(Hash_Table_Size));
  Debug_Log::Log_Line(" hash distribution (number of entries per length):");
  // Counts chains by length; std::map lists the lengths in ascending order.
  std::map<long long, long long> by_len;
  for (std::uint32_t i = 0; i < Hash_Table_Size; i++) {
    long long n = 0;
    for (Name_Id id = Hash_Table[i]; id != Null_Identifier; id = Names_Table[id].Next) n++;
    by_len[n]++;
  }
  for (auto& [len, count] : by_len) Debug_Log::Log_Line("  " + Int_Image(len) + ":" + Int_Image(count));
}

}  // namespace Name_Table
