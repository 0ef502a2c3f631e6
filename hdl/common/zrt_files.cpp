/*
 * Keeps a process-wide table of file objects and runs the VHDL file operations on it. Create_File
 * appends an entry and hands out its position as a 1-based File_Index. Each operation checks the
 * index, the text/binary flag, the open state and the kind ('r', 'w' or 'a') before touching the
 * stdio stream. An entry is opened, read or written, and closed, and Destroy refuses one that is
 * still open. Binary files carry Binary_Header followed by the element signature: Open writes them
 * when creating a file and verifies them when reading one.
 */
#include "common/zrt_files.h"

#include <cstring>
#include <vector>

#include "common/types.h"

namespace Zrt::Files {
namespace {
// One file object. Stream is null while the file is closed. Set_File_Stream sets Kind to the mode
// letter on open and to ' ' on close.
struct File_Entry {
  std::FILE* Stream;
  const char* Signature;
  char Kind;
  bool Is_Text;
  // Cleared by Destroy_File. A dead entry keeps its slot until every entry after it is also dead.
  bool Is_Alive;
};
std::vector<File_Entry> Table;  // index N at N-1; Last = size
}  // namespace

// Entries are only appended, so the returned index is the new size; the third file created gets
// index 3.
File_Index Create_File(bool is_text, char kind, const char* signature) {
  Table.push_back(File_Entry{nullptr, signature, kind, is_text, true});
  return static_cast<File_Index>(Table.size());
}

// The table shrinks only when the destroyed entry is the last one, and then every dead entry at
// its tail is popped. With entries 1..3 where 2 is already dead, destroying 3 leaves a size of 1,
// so index 2 can be handed out again.
void Destroy_File(File_Index index) {
  Table[static_cast<std::size_t>(index - 1)].Is_Alive = false;
  if (index == static_cast<File_Index>(Table.size()))
    while (!Table.empty() && !Table.back().Is_Alive) Table.pop_back();
}

// Every accessor below indexes Table[index - 1] directly, so the operations call this first.
bool Check_File_Index(File_Index index) { return index >= 1 && index <= static_cast<File_Index>(Table.size()); }
std::FILE* Get_File_Stream(File_Index index) { return Table[static_cast<std::size_t>(index - 1)].Stream; }
void Set_File_Stream(File_Index index, std::FILE* stream, char kind) {
  Table[static_cast<std::size_t>(index - 1)].Stream = stream;
  Table[static_cast<std::size_t>(index - 1)].Kind = kind;
}
const char* Get_File_Signature(File_Index index) { return Table[static_cast<std::size_t>(index - 1)].Signature; }
bool Is_Open(File_Index index) { return Get_File_Stream(index) != nullptr; }
char Get_Kind(File_Index index) { return Table[static_cast<std::size_t>(index - 1)].Kind; }
bool Is_Text_File(File_Index index) { return Table[static_cast<std::size_t>(index - 1)].Is_Text; }
File_Index Last_File_Index() { return static_cast<File_Index>(Table.size()); }

}  // namespace Zrt::Files

namespace Zrt::Files_Operations {

using namespace Zrt::Files;

namespace {
std::FILE* Default_Open(const char* name, const char* mode) { return std::fopen(name, mode); }

Op_Status Check_Write(File_Index index, bool is_text) {
  if (!Check_File_Index(index)) return Op_Bad_Index;
  if (Is_Text_File(index) != is_text) return Op_Bad_Mode;
  if (!Is_Open(index)) return Op_Not_Open;
  if (Get_Kind(index) == 'r') return Op_Write_Read_File;
  return Op_Ok;
}

Op_Status Check_Read(File_Index index, bool is_text) {
  if (!Check_File_Index(index)) return Op_Bad_Index;
  if (Is_Text_File(index) != is_text) return Op_Bad_Mode;
  if (!Is_Open(index)) return Op_Not_Open;
  if (Get_Kind(index) != 'r') return Op_Read_Write_File;
  return Op_Ok;
}

Op_Status Destroy(File_Index index, bool is_text) {
  if (!Check_File_Index(index)) return Op_Bad_Index;
  if (Is_Open(index)) return Op_Not_Closed;
  if (Is_Text_File(index) != is_text) return Op_Bad_Mode;
  Destroy_File(index);
  return Op_Ok;
}

// The checks run in this order, so a bad index is reported before a wrong text/binary flag, and an
// already open entry is refused before the mode number is examined. Modes 0, 1 and 2 map to the
// kinds 'r', 'w' and 'a'.
Op_Status Open(File_Index index, int mode, const char* name, bool is_text) {
  if (!Check_File_Index(index)) return Op_Bad_Index;
  if (Is_Text_File(index) != is_text) return Op_Bad_Mode;
  if (Is_Open(index)) return Op_Not_Closed;
  if (mode < 0 || mode > 2) return Op_Bad_Mode;
  static const char kinds[] = {'r', 'w', 'a'};
  std::FILE* f;
  // The names STD_INPUT and STD_OUTPUT bind to the process streams instead of a file, for reading
  // and for writing only; any other mode gives Op_Mode_Error.
  if (std::strcmp(name, "STD_INPUT") == 0) {
    if (mode != 0) return Op_Mode_Error;
    f = stdin;
  } else if (std::strcmp(name, "STD_OUTPUT") == 0) {
    if (mode != 1) return Op_Mode_Error;
    f = stdout;
  } else {
    // Builds "r", "w" or "a" for text files, and the same letter followed by 'b' for binary ones.
    char m[3] = {kinds[mode], is_text ? '\0' : 'b', '\0'};
    f = Open_Handler(name, m);
    if (f == nullptr) return Op_Name_Error;
  }
  if (!is_text) {
    const char* sig = Get_File_Signature(index);
    std::size_t sig_len = sig == nullptr ? 0 : std::strlen(sig);
    Op_Status err = Op_Ok;
    // Reading checks the 22 header bytes and then the signature bytes, in that order, and writing
    // emits them. Append mode (2) does neither.
    if (mode == 0) {
      char hdr[22];
      if (std::fread(hdr, 1, 22, f) != 22)
        err = Op_Read_Error;
      else if (std::memcmp(hdr, Binary_Header, 22) != 0)
        err = Op_Signature_Error;
      else if (sig_len > 0) {
        std::vector<char> buf(sig_len);
        if (std::fread(buf.data(), 1, sig_len, f) != sig_len)
          err = Op_Read_Error;
        else if (std::memcmp(buf.data(), sig, sig_len) != 0)
          err = Op_Signature_Error;
      }
    } else if (mode == 1) {
      if (std::fwrite(Binary_Header, 1, 22, f) != 22 || (sig_len > 0 && std::fwrite(sig, 1, sig_len, f) != sig_len))
        err = Op_Write_Error;
    }
    if (err != Op_Ok) {
      // The file stays closed; a stream we opened ourselves is not kept dangling.
      if (f != stdin && f != stdout) std::fclose(f);
      return err;
    }
  }
  // The stream is recorded only after every check has passed, so a failed open leaves the entry
  // closed.
  Set_File_Stream(index, f, kinds[mode]);
  return Op_Ok;
}

// Closing a file that is already closed is not an error. The standard streams are flushed rather
// than closed, and the entry is reset to closed even when fclose or fflush fails.
Op_Status Close(File_Index index, bool is_text) {
  if (!Check_File_Index(index)) return Op_Bad_Index;
  if (Is_Text_File(index) != is_text) return Op_Bad_Mode;
  if (!Is_Open(index)) return Op_Ok;
  std::FILE* f = Get_File_Stream(index);
  int rc = (f == stdin || f == stdout) ? std::fflush(f) : std::fclose(f);
  Set_File_Stream(index, nullptr, ' ');
  return rc != 0 ? Op_Close_Error : Op_Ok;
}
}  // namespace

Open_Handler_Type Open_Handler = Default_Open;
const char Binary_Header[23] = "#ZELK-BINARY-FILE-0.0\n";

File_Index Create_Text_File() { return Create_File(true, ' ', nullptr); }
File_Index Create_Binary_File(const char* signature) { return Create_File(false, ' ', signature); }
Op_Status Text_Destroy(File_Index index) { return Destroy(index, true); }
Op_Status Binary_Destroy(File_Index index) { return Destroy(index, false); }
Op_Status Text_Open(File_Index index, int mode, const char* name) { return Open(index, mode, name, true); }
Op_Status Binary_Open(File_Index index, int mode, const char* name) { return Open(index, mode, name, false); }
Op_Status Text_Close(File_Index index) { return Close(index, true); }
Op_Status Binary_Close(File_Index index) { return Close(index, false); }

// Unlike the other operations, it accepts both text and binary files.
Op_Status Flush(File_Index index) {
  if (!Check_File_Index(index)) return Op_Bad_Index;
  if (!Is_Open(index)) return Op_Not_Open;
  if (Get_Kind(index) == 'r') return Op_Write_Read_File;
  std::fflush(Get_File_Stream(index));
  return Op_Ok;
}

// Peeks one character and pushes it back, so the next read still sees it. A file not opened for
// reading always reports end of file.
Op_Status Endfile(File_Index index) {
  if (!Check_File_Index(index)) return Op_Bad_Index;
  if (!Is_Open(index)) return Op_Not_Open;
  std::FILE* f = Get_File_Stream(index);
  if (Get_Kind(index) != 'r' || std::feof(f)) return Op_End_Of_File;
  int c = std::fgetc(f);
  if (c == EOF) return Op_End_Of_File;
  if (std::ungetc(c, f) != c) return Op_Ungetc_Error;
  return Op_Ok;
}

Op_Status Text_Write(File_Index index, const char* data, std::int32_t len) {
  Op_Status s = Check_Write(index, true);
  if (s != Op_Ok) return s;
  if (len == 0) return Op_Ok;
  if (std::fwrite(data, 1, static_cast<std::size_t>(len), Get_File_Stream(index)) != static_cast<std::size_t>(len))
    return Op_Write_Error;
  return Op_Ok;
}

Op_Status Binary_Write(File_Index index, const void* data, std::int32_t len) {
  Op_Status s = Check_Write(index, false);
  if (s != Op_Ok) return s;
  if (std::fwrite(data, 1, static_cast<std::size_t>(len), Get_File_Stream(index)) != static_cast<std::size_t>(len))
    return Op_Write_Error;
  return Op_Ok;
}

Op_Status Binary_Read(File_Index index, void* buf, std::int32_t len) {
  Op_Status s = Check_Read(index, false);
  if (s != Op_Ok) return s;
  if (std::fread(buf, 1, static_cast<std::size_t>(len), Get_File_Stream(index)) != static_cast<std::size_t>(len))
    return Op_Read_Error;
  return Op_Ok;
}

// Reads a whole line, up to and including its line feed, but stores only its first LEN characters.
// LENGTH counts every character read, so LENGTH above LEN means the line was cut: for "abcd" plus
// a line feed and LEN 3, BUF gets "abc" and LENGTH is 5.
Op_Status Untruncated_Text_Read(File_Index index, char* buf, std::int32_t len, std::int32_t& length) {
  length = 0;
  Op_Status s = Check_Read(index, true);
  if (s != Op_Ok) return s;
  std::FILE* f = Get_File_Stream(index);
  std::int32_t n = 0;
  for (;;) {
    int c = std::fgetc(f);
    if (c == EOF) {
      length = n;
      return Op_End_Of_File;
    }
    if (n < len) buf[n] = static_cast<char>(c);
    n++;
    if (c == '\n') {
      length = n;
      return Op_Ok;
    }
  }
}

// Reads at most LEN characters and stops after a line feed. A carriage return is stored as a line
// feed, and a line feed right after it is consumed along with it, so CR LF and a lone CR each
// yield one line feed. Another character after the CR is pushed back for the next read.
Op_Status Text_Read_Length(File_Index index, char* buf, std::int32_t len, std::int32_t& length) {
  length = 0;
  Op_Status s = Check_Read(index, true);
  if (s != Op_Ok) return s;
  if (len == 0) return Op_Ok;
  std::FILE* f = Get_File_Stream(index);
  std::int32_t n = 0;
  while (n < len) {
    int c = std::fgetc(f);
    // At end of file with nothing read this reports Op_End_Of_File. With a partial line it returns
    // the characters read as Op_Ok, and the next call meets the end.
    if (c == EOF) {
      length = n;
      return n == 0 ? Op_End_Of_File : Op_Ok;
    }
    if (c == '\r') {
      int d = std::fgetc(f);
      if (d != '\n' && d != EOF && d > 0)
        if (std::ungetc(d, f) != d) HDL_INTERNAL_ERROR("text read: cannot push back a character");
      c = '\n';
    }
    buf[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  length = n;
  return Op_Ok;
}

}  // namespace Zrt::Files_Operations
