#include "platform/safefile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fileutils.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

std::string OsErrorText(int code)
{
  return std::strerror(code);
}

}  // namespace

TSafeFileStream::TSafeFileStream(const std::string& fileName) : fileName_(fileName)
{
  const std::string path = SetDirSeparators(fileName);
  // Beside the target, so that the final rename stays on one file system.
  std::string pattern = path + ".tmpXXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0)
    throw EFCreateError("Cannot create file \"" + fileName + "\". " + OsErrorText(errno));
  tempName_ = pattern;
  // mkostemp creates 0600; a saved document gets the permissions a new file would get,
  // or those of the file it replaces.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    (void)::fchmod(fd_, st.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd_, 0666 & ~mask);
  }
}

TSafeFileStream::~TSafeFileStream()
{
  if (!committed_)
    Discard();
}

void TSafeFileStream::Discard() noexcept
{
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!tempName_.empty()) {
    ::unlink(tempName_.c_str());
    tempName_.clear();
  }
}

std::int64_t TSafeFileStream::Read(void* buffer, std::int64_t count)
{
  if (fd_ < 0 || count <= 0)
    return 0;
  const ssize_t n = ::read(fd_, buffer, static_cast<size_t>(count));
  return n < 0 ? 0 : n;
}

std::int64_t TSafeFileStream::Write(const void* buffer, std::int64_t count)
{
  if (fd_ < 0)
    throw EWriteError("Cannot write file \"" + fileName_ + "\": it is closed.");
  const char* p = static_cast<const char*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd_, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      const int code = n < 0 ? errno : ENOSPC;
      Discard();
      throw EWriteError("Cannot write file \"" + fileName_ + "\". " + OsErrorText(code));
    }
    done += n;
  }
  return done;
}

std::int64_t TSafeFileStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
  if (fd_ < 0)
    return 0;
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                        : SEEK_END;
  const off_t pos = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (pos < 0)
    throw EStreamError("Cannot seek in file \"" + fileName_ + "\".");
  return pos;
}

std::int64_t TSafeFileStream::Size()
{
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0)
    return 0;
  return st.st_size;
}

void TSafeFileStream::SetSize(std::int64_t size)
{
  if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0)
    throw EStreamError("Cannot set the size of file \"" + fileName_ + "\".");
}

void TSafeFileStream::Commit()
{
  if (committed_)
    return;
  if (fd_ < 0)
    throw EWriteError("Cannot write file \"" + fileName_ + "\": it is closed.");
  const std::string path = SetDirSeparators(fileName_);
  int code = 0;
  if (::fsync(fd_) != 0)
    code = errno;
  if (::close(fd_) != 0 && code == 0)
    code = errno;
  fd_ = -1;
  if (code == 0 && ::rename(tempName_.c_str(), path.c_str()) != 0)
    code = errno;
  if (code != 0) {
    Discard();
    throw EWriteError("Cannot write file \"" + fileName_ + "\". " + OsErrorText(code));
  }
  tempName_.clear();
  committed_ = true;
  // The rename itself reaches the disk with the folder's entry.
  const std::string dir = ExtractFileDir(path);
  const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    (void)::fsync(dfd);
    ::close(dfd);
  }
}

void SaveFileAtomically(const std::string& fileName, std::string_view content)
{
  TSafeFileStream file(fileName);
  file.WriteBuffer(content.data(), static_cast<std::int64_t>(content.size()));
  file.Commit();
}

}  // namespace vrk
