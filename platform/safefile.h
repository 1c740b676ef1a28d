#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/classes.h"

namespace vrk {

// A user's file written so that a failure never leaves it cut short: the bytes
// go to a temporary file beside the target, which replaces the target only
// when Commit has flushed the whole content to disk. Destroyed without a
// successful Commit, the temporary file is removed and the target is untouched.
// A symbolic link is followed, so the file it names is replaced and the link
// stays; a target that is no regular file (a device, a pipe) is written
// directly, having no content to keep; a target the user may not write, or a
// folder, is refused at once.
class TSafeFileStream : public TStream {
public:
  explicit TSafeFileStream(const std::string& fileName);  // EFCreateError
  ~TSafeFileStream() override;
  TSafeFileStream(const TSafeFileStream&) = delete;
  TSafeFileStream& operator=(const TSafeFileStream&) = delete;

  std::string ClassName() const override { return "TSafeFileStream"; }
  // The file the stream replaces once complete.
  const std::string& FileName() const { return fileName_; }
  // The temporary file written until then.
  const std::string& TempName() const { return tempName_; }

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;  // a short write raises EWriteError
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override;
  void SetSize(std::int64_t size) override;

  // Flushes to disk and renames over the target; EWriteError on any failure,
  // after which the target is as it was and the temporary file is gone.
  void Commit();
  bool Committed() const { return committed_; }
  // The system's error number of the last failure (0 when none, or unknown).
  int LastError() const { return lastError_; }

private:
  void Discard() noexcept;
  [[noreturn]] void Fail(int code);

  std::string fileName_;
  std::string targetPath_;  // where the content lands: the link's file for a link
  std::string tempName_;    // empty when writing directly
  int fd_ = -1;
  bool committed_ = false;
  int lastError_ = 0;
};

// Writes content as the whole of fileName through a TSafeFileStream; raises
// EFCreateError or EWriteError, leaving the previous file as it was.
void SaveFileAtomically(const std::string& fileName, std::string_view content);

}  // namespace vrk
