#include "platform/safefile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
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
  return code ? std::strerror(code) : "The write was cut short.";
}

// The file a name stands for: links followed, so that replacing it keeps the link.
std::string ResolvedTarget(const std::string& path)
{
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved))
    return resolved;
  // A dangling link names the file it will create.
  char link[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
  if (n <= 0)
    return path;
  link[n] = '\0';
  if (link[0] == '/')
    return link;
  const std::string dir = ExtractFileDir(path);
  return (dir.empty() ? std::string() : dir + "/") + link;
}

// A temporary file beside the target, so that the final rename stays on one
// file system; a name too long for a suffix gets a short one in the same folder.
int CreateTemporary(const std::string& target, std::string& tempName)
{
  std::string pattern = target + ".tmpXXXXXX";
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0 && errno == ENAMETOOLONG) {
    const std::string dir = ExtractFileDir(target);
    pattern = (dir.empty() ? std::string() : dir + "/") + ".vrktmpXXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  }
  if (fd >= 0)
    tempName = pattern;
  return fd;
}

}  // namespace

TSafeFileStream::TSafeFileStream(const std::string& fileName) : fileName_(fileName)
{
  targetPath_ = ResolvedTarget(SetDirSeparators(fileName));
  auto refuse = [&](int code) {
    lastError_ = code;
    throw EFCreateError("Cannot create file \"" + fileName + "\". " + OsErrorText(code));
  };
  struct stat st {};
  const bool exists = ::stat(targetPath_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode))
    refuse(EISDIR);
  if (exists && !S_ISREG(st.st_mode)) {
    fd_ = ::open(targetPath_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0)
      refuse(errno);
    return;
  }
  // Renaming would replace a file that the user may not write.
  if (exists && ::access(targetPath_.c_str(), W_OK) != 0)
    refuse(errno);
  fd_ = CreateTemporary(targetPath_, tempName_);
  if (fd_ < 0)
    refuse(errno);
  // mkostemp creates 0600; a saved document gets the permissions a new file would get,
  // or those of the file it replaces.
  if (exists) {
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

void TSafeFileStream::Fail(int code)
{
  lastError_ = code;
  Discard();
  throw EWriteError("Cannot write file \"" + fileName_ + "\". " + OsErrorText(code));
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
    if (n <= 0)
      Fail(n < 0 ? errno : ENOSPC);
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
  const bool direct = tempName_.empty();
  int code = 0;
  // Devices and pipes need no flush to a disk, and many refuse one.
  if (::fsync(fd_) != 0 && !(direct && (errno == EINVAL || errno == EROFS)))
    code = errno;
  if (::close(fd_) != 0 && code == 0)
    code = errno;
  fd_ = -1;
  if (code == 0 && !direct && ::rename(tempName_.c_str(), targetPath_.c_str()) != 0)
    code = errno;
  if (code != 0)
    Fail(code);
  tempName_.clear();
  committed_ = true;
  if (direct)
    return;
  // The rename itself reaches the disk with the folder's entry.
  const std::string dir = ExtractFileDir(targetPath_);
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
