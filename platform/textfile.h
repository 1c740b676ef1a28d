#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace vrk {

// A text file read or written line by line. Reading accepts lines ending in
// CR LF, LF or CR; writing ends lines in CR LF. Every failure (a file that
// cannot be opened, reading a file not open for input, writing one not open
// for output, a malformed number, a failed write) raises EInOutError.
class TextFile {
public:
  TextFile();
  explicit TextFile(const std::string& fileName);
  ~TextFile();  // closes if open; errors on closing are lost, call Close to see them
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void Assign(const std::string& fileName);  // closes an open file first
  void Reset();    // open for reading
  void Rewrite();  // create or truncate for writing
  void Append();   // open an existing file for writing at its end
  void Close();

  bool IsOpen() const { return file_ != nullptr; }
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

  void Write(std::string_view s);
  void WriteLn(std::string_view s = {});
  void Flush();

private:
  enum class Mode { Closed, Input, Output };
  void Open(const char* how, Mode mode);
  void RequireInput();
  void RequireOutput();
  int Peek();
  std::string ReadToken();

  std::string fileName_;
  std::FILE* file_ = nullptr;
  Mode mode_ = Mode::Closed;
};

}  // namespace vrk
