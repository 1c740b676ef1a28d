#include "platform/textfile.h"

#include "platform/fileutils.h"
#include "platform/safefile.h"
#include "platform/sysutils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace vrk {

namespace {

// The classic input/output error numbers for faults that have no system error.
constexpr int kReadBeyondEnd = 100;
constexpr int kWriteFailed = 101;
constexpr int kFileNotOpen = 103;
constexpr int kNotOpenForInput = 104;
constexpr int kNotOpenForOutput = 105;
constexpr int kInvalidNumber = 106;

// Lines of a rewritten file gather here before they go to its stream.
constexpr std::size_t kPendingLimit = 64 * 1024;

bool IsSeparator(int c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

TextFile::TextFile() = default;

TextFile::TextFile(const std::string& fileName) : fileName_(fileName) {}

TextFile::~TextFile()
{
  if (file_)
    std::fclose(file_);
  // A rewritten file closes as any other, unless an exception destroys it:
  // then its new content is incomplete and goes with the temporary file.
  if (rewritten_ && std::uncaught_exceptions() <= exceptionsAtRewrite_) {
    try {
      CloseRewritten();
    } catch (const Exception&) {
    }
  }
}

void TextFile::Assign(const std::string& fileName)
{
  if (IsOpen())
    Close();
  fileName_ = fileName;
}

void TextFile::Open(const char* how, Mode mode)
{
  if (IsOpen())
    Close();
  const std::string path = SetDirSeparators(fileName_);
  std::FILE* f = nullptr;
  if (std::strcmp(how, "a") == 0) {
    // Appending never creates the file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    f = fd < 0 ? nullptr : ::fdopen(fd, "ab");
    if (fd >= 0 && !f)
      ::close(fd);
  } else {
    f = std::fopen(path.c_str(), how);
  }
  if (!f) {
    const int error = errno;
    throw EInOutError("Cannot open file \"" + fileName_ + "\" for " +
                          (mode == Mode::Input ? "reading" : "writing") + ": " + std::strerror(error),
                      error);
  }
  struct stat st {};
  if (::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    throw EInOutError("Cannot open file \"" + fileName_ + "\": " + std::strerror(EISDIR), EISDIR);
  }
  file_ = f;
  mode_ = mode;
}

void TextFile::Reset() { Open("rb", Mode::Input); }
// A plain file is appended to safely too: its content goes first into the
// temporary file, the new lines after it, and Close puts the whole in place.
// A device or a pipe has no content to keep and is written at once.
void TextFile::Append()
{
  const std::string path = SetDirSeparators(fileName_);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    Open("a", Mode::Output);  // raises for a missing file: appending never creates one
    return;
  }
  std::FILE* old = std::fopen(path.c_str(), "rb");
  if (!old) {
    const int error = errno;
    throw EInOutError("Cannot open file \"" + fileName_ + "\" for writing: " + std::strerror(error), error);
  }
  try {
    Rewrite();
    char block[64 * 1024];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, old)) > 0;)
      Write(std::string_view(block, n));
    if (std::ferror(old)) {
      const int error = errno;
      throw EInOutError("Cannot read file \"" + fileName_ + "\": " + std::strerror(error), error);
    }
  } catch (...) {
    std::fclose(old);
    rewritten_.reset();
    pending_.clear();
    mode_ = Mode::Closed;
    throw;
  }
  std::fclose(old);
}

void TextFile::Rewrite()
{
  if (IsOpen())
    Close();
  try {
    rewritten_ = std::make_unique<TSafeFileStream>(fileName_);
  } catch (const EStreamError&) {
    const int code = errno;  // of the call that failed: nothing since has set it
    throw EInOutError("Cannot open file \"" + fileName_ + "\" for writing: " + std::strerror(code), code);
  }
  pending_.clear();
  exceptionsAtRewrite_ = std::uncaught_exceptions();
  mode_ = Mode::Output;
}

void TextFile::RaiseWriteError(int code)
{
  throw EInOutError("Cannot write file \"" + fileName_ + "\": " + std::strerror(code ? code : EIO),
                    code ? code : kWriteFailed);
}

void TextFile::WritePending()
{
  if (pending_.empty())
    return;
  try {
    rewritten_->WriteBuffer(pending_.data(), static_cast<std::int64_t>(pending_.size()));
  } catch (const EStreamError&) {
    const int code = rewritten_->LastError();
    rewritten_.reset();
    pending_.clear();
    mode_ = Mode::Closed;
    RaiseWriteError(code);
  }
  pending_.clear();
}

// Hands the last lines over and puts the new content in the file's place; on
// any failure the temporary file is gone and the previous file stays.
void TextFile::CloseRewritten()
{
  WritePending();
  const std::unique_ptr<TSafeFileStream> stream = std::move(rewritten_);
  mode_ = Mode::Closed;
  try {
    stream->Commit();
  } catch (const EStreamError&) {
    RaiseWriteError(stream->LastError());
  }
}

void TextFile::Close()
{
  if (rewritten_) {
    CloseRewritten();
    return;
  }
  if (!file_)
    throw EInOutError("File \"" + fileName_ + "\" is not open", kFileNotOpen);
  std::FILE* f = file_;
  file_ = nullptr;
  const bool wasOutput = mode_ == Mode::Output;
  mode_ = Mode::Closed;
  const bool failed = (wasOutput && std::ferror(f)) | (std::fclose(f) != 0);
  if (failed && wasOutput)
    throw EInOutError("Cannot write file \"" + fileName_ + "\": " + std::strerror(errno), errno);
}

void TextFile::RequireInput()
{
  if (!IsOpen())
    throw EInOutError("File \"" + fileName_ + "\" is not open", kFileNotOpen);
  if (mode_ != Mode::Input)
    throw EInOutError("File \"" + fileName_ + "\" is not open for input", kNotOpenForInput);
}

void TextFile::RequireOutput()
{
  if (!IsOpen())
    throw EInOutError("File \"" + fileName_ + "\" is not open", kFileNotOpen);
  if (mode_ != Mode::Output)
    throw EInOutError("File \"" + fileName_ + "\" is not open for output", kNotOpenForOutput);
}

int TextFile::Peek()
{
  const int c = std::getc(file_);
  if (c == EOF) {
    if (std::ferror(file_))
      throw EInOutError("Cannot read file \"" + fileName_ + "\": " + std::strerror(errno), errno);
    return EOF;
  }
  std::ungetc(c, file_);
  return c;
}

bool TextFile::Eof()
{
  RequireInput();
  return Peek() == EOF;
}

bool TextFile::Eoln()
{
  RequireInput();
  const int c = Peek();
  return c == EOF || c == '\r' || c == '\n';
}

char TextFile::ReadChar()
{
  RequireInput();
  const int c = Peek();
  if (c == EOF)
    return '\x1a';
  std::getc(file_);
  return static_cast<char>(c);
}

std::string TextFile::ReadLn()
{
  RequireInput();
  std::string line;
  {
    // One lock for the whole line: once a process runs a second thread, stdio
    // locks every call, and three calls a character cost more than the reading.
    flockfile(file_);
    for (int c; (c = getc_unlocked(file_)) != EOF;) {
      if (c == '\n')
        break;
      if (c == '\r') {
        if (const int d = getc_unlocked(file_); d != '\n' && d != EOF)
          std::ungetc(d, file_);
        break;
      }
      line += static_cast<char>(c);
    }
    funlockfile(file_);
  }
  if (std::ferror(file_))
    throw EInOutError("Cannot read file \"" + fileName_ + "\": " + std::strerror(errno), errno);
  return line;
}

void TextFile::SkipLn()
{
  ReadLn();
}

std::string TextFile::ReadToken()
{
  RequireInput();
  int c = Peek();
  while (c != EOF && IsSeparator(c)) {
    std::getc(file_);
    c = Peek();
  }
  if (c == EOF)
    throw EInOutError("Read beyond end of file \"" + fileName_ + "\"", kReadBeyondEnd);
  std::string token;
  while (c != EOF && !IsSeparator(c)) {
    token += static_cast<char>(std::getc(file_));
    c = Peek();
  }
  return token;
}

std::int64_t TextFile::ReadInteger()
{
  const std::string token = ReadToken();
  std::int64_t v = 0;
  if (!TryStrToInt64(token, v))
    throw EInOutError("Invalid numeric format '" + token + "' in file \"" + fileName_ + "\"", kInvalidNumber);
  return v;
}

double TextFile::ReadReal()
{
  const std::string token = ReadToken();
  double v = 0;
  if (!TryStrToFloat(token, v))
    throw EInOutError("Invalid numeric format '" + token + "' in file \"" + fileName_ + "\"", kInvalidNumber);
  return v;
}

void TextFile::Write(std::string_view s)
{
  RequireOutput();
  if (rewritten_) {
    pending_.append(s);
    if (pending_.size() >= kPendingLimit)
      WritePending();
    return;
  }
  if (!s.empty() && std::fwrite(s.data(), 1, s.size(), file_) != s.size())
    throw EInOutError("Cannot write file \"" + fileName_ + "\": " + std::strerror(errno),
                      errno ? errno : kWriteFailed);
}

void TextFile::WriteLn(std::string_view s)
{
  Write(s);
  Write("\r\n");
}

void TextFile::Flush()
{
  RequireOutput();
  if (rewritten_) {
    WritePending();
    return;
  }
  if (std::fflush(file_) != 0)
    throw EInOutError("Cannot write file \"" + fileName_ + "\": " + std::strerror(errno), errno);
}

}  // namespace vrk
