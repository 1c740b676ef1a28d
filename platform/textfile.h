#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace vrk {

class TSafeFileStream;

// A text file read or written line by line. Reading accepts lines ending in
// CR LF, LF or CR; writing ends lines in CR LF. Every failure (a file that
// cannot be opened, reading a file not open for input, writing one not open
// for output, a malformed number, a failed write) raises EInOutError.
//
// A rewritten or appended file is written safely: its lines go to a temporary
// file beside it (TSafeFileStream), which takes the file's place when Close has
// written all of them, so a failed write leaves the previous file as it was.
class TextFile {
public:
  TextFile();
  // A closed file named fileName.
  explicit TextFile(const std::string& fileName);
  // Closes if open; errors on closing are lost, call Close to see them. A
  // rewritten file destroyed by an exception is dropped: the previous file stays.
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void Assign(const std::string& fileName);  // closes an open file first
  void Reset();    // open for reading
  void Rewrite();  // write a new content, which replaces the file on Close
  void Append();   // open an existing file for writing at its end; the same on Close
  // Closes the file; a rewritten file replaces the previous one now.
  void Close();

  // Whether the file is open.
  bool IsOpen() const { return file_ != nullptr || rewritten_ != nullptr; }
  // The file's name.
  const std::string& FileName() const { return fileName_; }

  bool Eof();   // no character left
  bool Eoln();  // at a line end or at the end
  char ReadChar();  // the next byte as it stands; at the end '\x1a'
  std::string ReadLn();  // the rest of the line; consumes its end
  void SkipLn();         // moves past the next line end
  // Free-format numbers: blanks, tabs and line ends are skipped, then the
  // number runs to the next blank, tab, line end or the end of the file.
  std::int64_t ReadInteger();  // a "$" prefix reads hexadecimal
  double ReadReal();           // '.' as decimal point

  // Writes s, and writes s and a line end.
  void Write(std::string_view s);
  void WriteLn(std::string_view s = {});
  void Flush();  // a safely written file's lines reach its temporary file, not yet the file

private:
  enum class Mode { Closed, Input, Output };
  void Open(const char* how, Mode mode);
  void RequireInput();
  void RequireOutput();
  int Peek();
  std::string ReadToken();
  void WritePending();
  void CloseRewritten();
  [[noreturn]] void RaiseWriteError(int code);

  std::string fileName_;
  std::FILE* file_ = nullptr;
  std::unique_ptr<TSafeFileStream> rewritten_;
  std::string pending_;  // a rewritten file's lines not yet handed to its stream
  int exceptionsAtRewrite_ = 0;
  Mode mode_ = Mode::Closed;
};

}  // namespace vrk
