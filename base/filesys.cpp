/*
 * File and folder helpers for a POSIX system: copying single files and whole trees with progress
 * callbacks, deleting trees and masked files, moving files into the desktop trash layout,
 * recursive scans, path tests, disk queries, small text-file helpers, reading the header of ASC
 * files and a save dialog wrapper. FileCopyFeedBk writes through TSafeFileStream so that a
 * destination is replaced only by a whole copy. CopyFileTree walks folders with CopyTreeLevel and
 * routes each file's progress through the global g_tree, so one tree copy at a time can report
 * correctly. AbortAnyFileCopying sets a shared flag that copies check between blocks and that each
 * new copy clears. Mask-based functions split a mask with SplitMask and match names through
 * FindFirst and FindNext.
 */
#include "base/filesys.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/streams.h"
#include "base/stringl.h"
#include "platform/dialogs.h"
#include "platform/fileutils.h"
#include "platform/safefile.h"
#include "platform/sysutils.h"

// The process environment, scanned entry by entry by GetEnviroVar.
extern char** environ;

namespace vrk {

namespace {

// ReadBlock returns less than a whole block only at the end of the file, which ends the copy loop.
constexpr std::int64_t kCopyBlock = 8192;

// Atomic so that it can be set from a progress callback or another thread while a copy runs.
std::atomic<bool> g_abortCopying{false};

// ---- Small file-system helpers ------------------------------------------------------------

bool LStat(const std::string& name, struct stat& st)
{
  // lstat reports a link itself rather than what it points to.
  return ::lstat(name.c_str(), &st) == 0;
}

// A folder of its own, not a link to one.
bool IsRealDir(const std::string& name)
{
  struct stat st {};
  return LStat(name, st) && S_ISDIR(st.st_mode);
}

// Entry names of dir other than "." and "..", in name order.
std::vector<std::string> ListDir(const std::string& dir)
{
  std::vector<std::string> names;
  // An empty folder name means the current folder.
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d)
    return names;
  while (const dirent* entry = ::readdir(d)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  ::closedir(d);
  // Sorting makes traversal order independent of the order readdir returns.
  std::sort(names.begin(), names.end());
  return names;
}

// Names in dir matching the wildcard pattern without regard to case.
std::vector<std::string> MatchingNames(const std::string& dir, const std::string& pattern, int attr)
{
  std::vector<std::string> names;
  TSearchRec rec;
  // FindFirst and FindNext return 0 for each hit; FindClose runs even when nothing matched.
  for (int r = FindFirst(dir + pattern, attr, rec); r == 0; r = FindNext(rec))
    names.push_back(rec.Name);
  FindClose(rec);
  return names;
}

// Plain files, system entries and links that are not folders; no hidden names.
constexpr int kPlainFiles = faReadOnly | faArchive | faSysFile;

// A mask ending in a separator gets the pattern "*", so every name in that folder matches.
void SplitMask(const std::string& mask, std::string& folder, std::string& pattern)
{
  const std::string m = SetDirSeparators(mask);
  folder = ExtractFilePath(m);
  pattern = ExtractFileName(m);
  if (pattern.empty())
    pattern = "*";
}

// Resumes after partial and interrupted writes; a write of 0 bytes counts as failure so that the
// loop cannot spin.
bool WriteAll(int fd, const char* data, std::int64_t count)
{
  while (count > 0) {
    const ssize_t n = ::write(fd, data, static_cast<std::size_t>(count));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    count -= n;
  }
  return true;
}

// Returns the bytes read, fewer than count only at the end of the file, or -1 on a read error.
std::int64_t ReadBlock(int fd, char* data, std::int64_t count)
{
  std::int64_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, data + got, static_cast<std::size_t>(count - got));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return -1;
    if (n == 0)
      break;
    got += n;
  }
  return got;
}

// ---- Tree copy state ---------------------------------------------------------------------

struct TreeCopyState {
  TTreeCopyFeedback feedBack;
  std::string currentName;
  // Regular files started so far in the whole tree, not only in the current folder.
  int fileCount = 0;
  std::int64_t bytes = 0;
  std::int64_t size = 0;
};
TreeCopyState g_tree;

// Real folders are copied recursively as they are met; links to folders fail S_ISREG after stat
// and are skipped. After each file, the last progress figures are reported once more. The abort
// flag is checked before each entry, so an abort stops this level and then every level above it.
void CopyTreeLevel(const std::string& source, const std::string& dest, bool copyAttributes)
{
  ForceDirectories(dest);
  for (const std::string& name : ListDir(source)) {
    if (g_abortCopying)
      return;
    const std::string from = source + name;
    struct stat st {};
    if (!LStat(from, st))
      continue;
    if (S_ISDIR(st.st_mode)) {
      CopyTreeLevel(from + "/", dest + name + "/", copyAttributes);
      continue;
    }
    // Links are copied as the file they point to; links to folders, pipes and
    // devices are skipped, as reading them may never end.
    if (S_ISLNK(st.st_mode) && ::stat(from.c_str(), &st) != 0)
      continue;
    if (!S_ISREG(st.st_mode))
      continue;
    ++g_tree.fileCount;
    g_tree.currentName = dest + name;
    FileCopyFeedBk(from, g_tree.currentName, copyAttributes,
                   [](std::int64_t bytes, std::int64_t size) {
                     g_tree.bytes = bytes;
                     g_tree.size = size;
                     if (g_tree.feedBack)
                       g_tree.feedBack(bytes, size, g_tree.currentName, g_tree.fileCount);
                   });
    if (g_tree.feedBack)
      g_tree.feedBack(g_tree.bytes, g_tree.size, g_tree.currentName, g_tree.fileCount);
  }
}

// dest names source itself or a folder below it, also through links.
bool IsSameOrBelow(const std::string& dest, const std::string& source)
{
  // weakly_canonical resolves links in the parts that exist, so a destination reached through a
  // link is caught too. The trailing delimiters keep "/a/bc" from counting as below "/a/b". If
  // either path cannot be resolved the answer is false and the copy proceeds.
  std::error_code ec;
  const std::string s = std::filesystem::weakly_canonical(source, ec).string();
  if (ec)
    return false;
  const std::string d = std::filesystem::weakly_canonical(dest, ec).string();
  if (ec)
    return false;
  const std::string sDir = IncludeTrailingPathDelimiter(s);
  const std::string dDir = IncludeTrailingPathDelimiter(d);
  return dDir.compare(0, sDir.size(), sDir) == 0;
}

// Depth first and stops at the first failure, naming it in errorName; links inside are unlinked,
// never followed, because IsRealDir uses lstat.
bool DelTree(const std::string& dir, std::string& errorName)
{
  for (const std::string& name : ListDir(dir + "/")) {
    const std::string full = dir + "/" + name;
    if (IsRealDir(full)) {
      if (!DelTree(full, errorName))
        return false;
      continue;
    }
    if (::unlink(full.c_str()) != 0) {
      errorName = full;
      return false;
    }
  }
  if (::rmdir(dir.c_str()) != 0) {
    errorName = dir;
    return false;
  }
  return true;
}

// ---- Desktop trash -------------------------------------------------------------------------

std::string TrashDir()
{
  // XDG_DATA_HOME is used only when absolute; otherwise the trash lies under HOME, and without
  // HOME the result is empty.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && *dataHome == '/')
    return std::string(dataHome) + "/Trash";
  const char* home = std::getenv("HOME");
  if (!home || !*home)
    return {};
  return std::string(home) + "/.local/share/Trash";
}

// Creates missing parents first, each with mode 0700; the DirectoryExists fallback accepts a
// folder created by someone else meanwhile, and parent != dir stops the recursion at the root.
bool MakePrivateDirs(const std::string& dir)
{
  if (DirectoryExists(dir))
    return true;
  const std::string parent = ExtractFileDir(dir);
  if (!parent.empty() && parent != dir && !MakePrivateDirs(parent))
    return false;
  return ::mkdir(dir.c_str(), 0700) == 0 || DirectoryExists(dir);
}

// Letters, digits and "/-_.~" stay as they are; every other byte becomes %XX in upper-case hex, so
// a space gives "%20" and each byte of a multibyte character is encoded separately.
std::string PercentEncode(const std::string& path)
{
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string LocalTimeStamp()
{
  const std::time_t now = std::time(nullptr);
  std::tm tm {};
  ::localtime_r(&now, &tm);
  char text[32];
  // Local time without a zone, in the form year-month-day, "T", hours:minutes:seconds.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  return text;
}

// Reserves a free name in the trash by creating its info file exclusively.
bool ReserveTrashName(const std::string& trash, const std::string& name, std::string& taken,
                      int& infoFd)
{
  // Tries name, name.2, name.3 and so on up to 9999, skipping names already in files/. The
  // exclusive creation of the info file is the reservation, so two processes cannot take the same
  // name; on success the caller owns infoFd.
  for (int i = 1; i < 10000; ++i) {
    const std::string candidate = i == 1 ? name : name + "." + std::to_string(i);
    struct stat st {};
    if (LStat(trash + "/files/" + candidate, st))
      continue;
    const std::string info = trash + "/info/" + candidate + ".trashinfo";
    infoFd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (infoFd >= 0) {
      taken = candidate;
      return true;
    }
    if (errno != EEXIST)
      return false;
  }
  return false;
}

// The info file is written before the move, and it is removed again on any failure, so the trash
// is left without an entry that has no file.
bool MoveIntoTrash(const std::string& trash, const std::string& fileName)
{
  const std::string full = ExpandFileName(fileName);
  std::string taken;
  int infoFd = -1;
  if (!ReserveTrashName(trash, ExtractFileName(full), taken, infoFd))
    return false;
  const std::string info = "[Trash Info]\nPath=" + PercentEncode(full) +
                           "\nDeletionDate=" + LocalTimeStamp() + "\n";
  const bool written = WriteAll(infoFd, info.data(), static_cast<std::int64_t>(info.size()));
  const bool closed = ::close(infoFd) == 0;
  const std::string infoName = trash + "/info/" + taken + ".trashinfo";
  const std::string target = trash + "/files/" + taken;
  bool moved = written && closed && std::rename(full.c_str(), target.c_str()) == 0;
  // Saved at once, because the calls that follow may change errno.
  const int renameError = errno;
  if (!moved && written && closed && renameError == EXDEV) {
    // Another file system: copy into the trash, then remove the original.
    moved = FileCopyFeedBk(full, target, true, nullptr) == fcOk;
    // If the original cannot be removed, the copy in the trash is removed so that the file is not
    // in both places.
    if (moved && ::unlink(full.c_str()) != 0) {
      ::unlink(target.c_str());
      moved = false;
    }
  }
  if (!moved)
    ::unlink(infoName.c_str());
  return moved;
}

// ---- Recursive scans ----------------------------------------------------------------------

void ScanLevel(const std::string& folder, const std::string& pattern, bool recursive,
               TStringList& list, int& found, const TScanFilesFeedback& feedBack)
{
  if (feedBack)
    feedBack(folder, found);
  for (const std::string& name : MatchingNames(folder, pattern, faAnyFile & ~faDirectory)) {
    list.Add(folder + name);
    ++found;
  }
  if (!recursive)
    return;
  for (const std::string& name : ListDir(folder))
    if (IsRealDir(folder + name))
      ScanLevel(folder + name + "/", pattern, true, list, found, feedBack);
}

// Depth first: a match in a folder wins over anything in its subfolders, and hidden files match
// while hidden folders are not entered.
std::string DetectIn(const std::string& folder, const std::string& name)
{
  const auto found = MatchingNames(folder, name, kPlainFiles | faHidden);
  if (!found.empty())
    return folder + found.front();
  for (const std::string& sub : ListDir(folder)) {
    const std::string full = folder + sub;
    // Only plain folders: neither hidden nor read-only, and no links.
    if (!IsRealDir(full) || FileGetAttr(full) != faDirectory)
      continue;
    std::string hit = DetectIn(full + "/", name);
    if (!hit.empty())
      return hit;
  }
  return {};
}

// Subfolders are handled before the names at this level, since the pattern can match a folder too
// and renaming it first would break the paths of its contents. A failed rename throws and leaves
// earlier renames in place.
void SetCaseLevel(const std::string& folder, const std::string& pattern, bool toUpper)
{
  for (const std::string& name : ListDir(folder))
    if (IsRealDir(folder + name))
      SetCaseLevel(folder + name + "/", pattern, toUpper);
  for (const std::string& name : MatchingNames(folder, pattern, faAnyFile)) {
    const std::string changed = toUpper ? AnsiUpperCase(name) : AnsiLowerCase(name);
    if (changed == name)
      continue;
    if (!RenameFile(folder + name, folder + changed))
      throw EInOutError("Cannot rename \"" + folder + name + "\" to \"" + changed + "\"");
  }
}

// ---- ASC header ------------------------------------------------------------------------

using TNextByte = std::function<int()>;

// A line ends at LF; a CR right before it belongs to the line end.
std::string ReadHeaderLine(const TNextByte& next)
{
  std::string line;
  for (int c = next(); c >= 0; c = next()) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      return line;
    }
    line += static_cast<char>(c);
  }
  return line;
}

// The decimal count at the start of line; the rest of the line is ignored.
bool ParseCount(const std::string& line, int& count)
{
  std::size_t start = 0;
  while (start < line.size() && static_cast<unsigned char>(line[start]) <= ' ')
    ++start;
  std::size_t end = start;
  while (end < line.size() && static_cast<unsigned char>(line[end]) > ' ')
    ++end;
  std::int64_t value = 0;
  if (!TryStrToInt64(std::string_view(line).substr(start, end - start), value))
    return false;
  if (value < 0 || value > INT_MAX)
    return false;
  count = static_cast<int>(value);
  return true;
}

// Matches a prefix of the trimmed, upper-cased text, so "TRUEFALSE" sets the flag and leaves
// "FALSE". FALSE leaves the flag as the caller set it.
bool TakeFlag(std::string& text, bool& flag)
{
  if (text.rfind("TRUE", 0) == 0) {
    flag = true;
    text = Trim(std::string_view(text).substr(4));
    return true;
  }
  if (text.rfind("FALSE", 0) == 0) {
    text = Trim(std::string_view(text).substr(5));
    return true;
  }
  return false;
}

// Returns 0 on success, 255 for an unreadable column count, 252 for a comment holding a CR, 254
// for an unreadable row count and 253 for missing flags. "TRUE FALSE TRUE" sets rowAttributes and
// rowNames; the fourth flag is optional and counts only when it reads TRUE.
std::uint8_t ReadHeader(const TNextByte& next, std::string& comment, int& nrOfColumns,
                        int& nrOfRows, bool& rowAttributes, bool& columnNames, bool& rowNames,
                        bool& varTypes)
{
  comment = ReadHeaderLine(next);
  if (!ParseCount(ReadHeaderLine(next), nrOfColumns))
    return 255;
  // Any LF ends line 1, so only a lone CR can break the comment.
  if (comment.find_first_of("\r\n") != std::string::npos)
    return 252;
  if (!ParseCount(ReadHeaderLine(next), nrOfRows))
    return 254;
  rowAttributes = columnNames = rowNames = varTypes = false;
  std::string flags = ReadHeaderLine(next);
  std::replace(flags.begin(), flags.end(), '\t', ' ');
  flags = Trim(UpperCase(flags));
  if (!TakeFlag(flags, rowAttributes) || !TakeFlag(flags, columnNames) ||
      !TakeFlag(flags, rowNames))
    return 253;
  varTypes = flags.rfind("TRUE", 0) == 0;
  return 0;
}

}  // namespace

// ---- Copying, deleting, scanning ----------------------------------------------------------

int FileCopyFeedBk(const std::string& source, const std::string& dest, bool copyAttributes,
                   const TFileCopyFeedback& feedBack)
{
  g_abortCopying = false;
  const std::string src = SetDirSeparators(source);
  std::string dst = SetDirSeparators(dest);
  // When the destination is a folder, the copy gets the source's file name inside it.
  if (DirectoryExists(dst))
    dst = IncludeTrailingPathDelimiter(dst) + ExtractFileName(src);

  const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0)
    return fcSourceNotOpened;
  struct stat srcStat {};
  // A folder opens for reading on this platform but cannot be copied as a file.
  if (::fstat(in, &srcStat) != 0 || S_ISDIR(srcStat.st_mode)) {
    ::close(in);
    return fcSourceNotOpened;
  }
  // Opening the destination for writing would empty the source when both are one file.
  struct stat dstStat {};
  if (::stat(dst.c_str(), &dstStat) == 0 && dstStat.st_dev == srcStat.st_dev &&
      dstStat.st_ino == srcStat.st_ino) {
    ::close(in);
    return fcDestNotCreated;
  }
  const std::int64_t size = srcStat.st_size;
  auto report = [&](std::int64_t bytes) {
    if (feedBack)
      feedBack(bytes, size);
  };
  // Progress is reported at 0, before each block with the bytes written so far, and once more at
  // the end.
  report(0);
  // The copy replaces an existing destination only when it is whole; a failed
  // or aborted copy leaves the destination as it was.
  std::unique_ptr<TSafeFileStream> out;
  try {
    out = std::make_unique<TSafeFileStream>(dst);
  } catch (const EStreamError&) {
    ::close(in);
    return fcDestNotCreated;
  }

  int result = fcOk;
  std::int64_t copied = 0;
  std::vector<char> block(kCopyBlock);
  try {
    while (result == fcOk) {
      const std::int64_t got = ReadBlock(in, block.data(), kCopyBlock);
      if (got < 0) {
        result = fcReadError;
        break;
      }
      report(copied);
      out->WriteBuffer(block.data(), got);
      copied += got;
      // ReadBlock only comes back short at the end of the file.
      if (got < kCopyBlock)
        break;
      // Abort is checked after each full block; without Commit the partial copy is discarded.
      if (g_abortCopying)
        result = fcAborted;
    }
    if (result == fcOk)
      out->Commit();
  } catch (const EStreamError&) {
    result = fcWriteError;
  }
  ::close(in);
  // The stream is closed before times and mode are set, so they apply to the finished file.
  out.reset();
  if (result == fcOk) {
    // Times are copied even without copyAttributes; failures here do not change the result.
    const struct timespec times[2] = {srcStat.st_atim, srcStat.st_mtim};
    ::utimensat(AT_FDCWD, dst.c_str(), times, 0);
    if (copyAttributes)
      ::chmod(dst.c_str(), (srcStat.st_mode & 07777) | S_IWUSR);
  }
  report(copied);
  return result;
}

void AbortAnyFileCopying()
{
  g_abortCopying = true;
}

// Nothing is copied when the source folder is missing or the destination lies inside it, since the
// copy would then keep finding its own output.
void CopyFileTree(const std::string& sourceDir, const std::string& destDir, bool copyAttributes,
                  const TTreeCopyFeedback& feedBack)
{
  g_tree = TreeCopyState{feedBack, {}, 0, 0, 0};
  g_abortCopying = false;
  const std::string source = IncludeTrailingPathDelimiter(sourceDir);
  const std::string dest = IncludeTrailingPathDelimiter(destDir);
  if (DirectoryExists(source) && !IsSameOrBelow(dest, source))
    CopyTreeLevel(source, dest, copyAttributes);
  // The callback may refer to the caller's locals.
  g_tree.feedBack = nullptr;
}

void DelDirTree(const std::string& dir, std::string& errorName)
{
  errorName.clear();
  // The trailing delimiter is stripped so that lstat sees a link itself; "link/" would resolve to
  // the folder.
  const std::string d = ExcludeTrailingPathDelimiter(dir);
  struct stat st {};
  if (!d.empty() && LStat(d, st) && S_ISLNK(st.st_mode)) {
    // A link is removed, never followed into the folder it names.
    if (::unlink(d.c_str()) != 0)
      errorName = d;
    return;
  }
  // A name that is empty after stripping is refused and reported in errorName.
  if (d.empty())
    errorName = dir;
  else
    DelTree(d, errorName);
}

// Names starting with '.' are skipped; only successful deletions are counted, and failures pass
// silently.
int DeleteFiles(const std::string& mask)
{
  std::string folder, pattern;
  SplitMask(mask, folder, pattern);
  int count = 0;
  for (const std::string& name : MatchingNames(folder, pattern, kPlainFiles))
    if (name[0] != '.' && ::unlink((folder + name).c_str()) == 0)
      ++count;
  return count;
}

int MoveToRecycleBin(const std::string& mask)
{
  const std::string trash = TrashDir();
  // The files and info folders must both exist before anything is moved.
  if (trash.empty() || !MakePrivateDirs(trash + "/files") || !MakePrivateDirs(trash + "/info"))
    return 0;
  std::string folder, pattern;
  SplitMask(mask, folder, pattern);
  int count = 0;
  for (const std::string& name : MatchingNames(folder, pattern, kPlainFiles))
    if (name[0] != '.' && MoveIntoTrash(trash, folder + name))
      ++count;
  return count;
}

// Full paths are appended to the list without clearing it first.
void ScanFilesToStrList(const std::string& mask, bool recursive, TStringList* list,
                        const TScanFilesFeedback& feedBack)
{
  if (!list)
    return;
  std::string folder, pattern;
  SplitMask(mask, folder, pattern);
  int found = 0;
  ScanLevel(folder, pattern, recursive, *list, found, feedBack);
}

// Looks for the first file matching the name in its folder and then in plain subfolders below it;
// a path without a file name gives an empty result.
std::string FileDetect(const std::string& fileName)
{
  const std::string name = SetDirSeparators(fileName);
  if (ExtractFileName(name).empty())
    return {};
  return DetectIn(ExtractFilePath(name), ExtractFileName(name));
}

void SetAllFilenameCase(const std::string& mask, bool toUpper)
{
  std::string folder, pattern;
  SplitMask(mask, folder, pattern);
  SetCaseLevel(folder, pattern, toUpper);
}

// ---- Paths and folders ----------------------------------------------------------------------

std::string StripExtension(const std::string& fileName)
{
  // Cuts at the first dot of the file name, not the last: "a/b.tar.gz" gives "a/b"; dots in folder
  // names are ignored.
  const auto slash = fileName.find_last_of("/\\");
  const auto nameStart = slash == std::string::npos ? 0 : slash + 1;
  const auto dot = fileName.find('.', nameStart);
  return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

std::string StripPath(const std::string& fileName)
{
  return ExtractFileName(fileName);
}

// ("report", "txt") gives "report.txt"; a name that already has an extension is kept.
std::string EnsureDefaultFileExt(const std::string& fileName, const std::string& defaultExt)
{
  if (defaultExt.empty() || !ExtractFileExt(fileName).empty())
    return fileName;
  return fileName + (defaultExt[0] == '.' ? "" : ".") + defaultExt;
}

// "c:\x" gives 2; no drive form gives -1, and a non-letter before the colon gives 0.
int ExtractDrive(const std::string& path)
{
  if (path.size() < 2 || path[1] != ':')
    return -1;
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  return c >= 'A' && c <= 'Z' ? c - 'A' : 0;
}

// A name made only of slashes, or a drive root such as "C:/", counts as a root.
bool IsRootDir(const std::string& dir)
{
  const std::string d = SetDirSeparators(Trim(dir));
  if (!d.empty() && d.find_first_not_of('/') == std::string::npos)
    return true;
  return d.size() == 3 && d[1] == ':' && d[2] == '/';
}

// Every character must come from the allowed set, and each piece up to and including a separator,
// or the first dot of the last part, must be under 10 characters. "ABCDEFGH.TXT" passes as 9 then
// 3, while "PROGRAMS1/X" fails, since "PROGRAMS1/" is 10.
bool IsDOS83Path(const std::string& path)
{
  static const TCharSet allowed(
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
      "!#$%&'()-.:@\\/^_`{}~");
  for (const char c : path)
    if (!allowed.Contains(c))
      return false;
  std::string_view rest = path;
  while (!rest.empty()) {
    auto cut = rest.find_first_of("\\/");
    if (cut == std::string_view::npos)
      cut = rest.find('.');
    const std::size_t piece = cut == std::string_view::npos ? rest.size() : cut + 1;
    if (piece >= 10)
      return false;
    rest.remove_prefix(piece);
  }
  return true;
}

// Rebuilds the absolute path one component at a time with the spelling found on disk; a component
// with wildcards or with no match returns the expanded path unchanged. Starting at 1 skips the
// leading '/', and a trailing slash is kept.
std::string DOSToWinPath(const std::string& path)
{
  const std::string expanded = ExpandFileName(path);
  if (expanded.empty())
    return expanded;
  std::string result;
  std::size_t start = 1;
  while (start < expanded.size()) {
    std::size_t end = expanded.find('/', start);
    if (end == std::string::npos)
      end = expanded.size();
    const std::string component = expanded.substr(start, end - start);
    start = end + 1;
    if (component.find_first_of("*?") != std::string::npos)
      return expanded;
    const auto found = MatchingNames(result + "/", component, faAnyFile);
    if (found.empty())
      return expanded;
    result += "/" + found.front();
  }
  if (result.empty() || expanded.back() == '/')
    result += '/';
  return result;
}

bool DirExists(const std::string& dir)
{
  return DirectoryExists(dir);
}

// A folder that cannot be opened also counts as empty.
bool DirEmpty(const std::string& dir)
{
  return ListDir(IncludeTrailingPathDelimiter(dir)).empty();
}

// A probe file is created exclusively and removed at once; any error other than EEXIST, or 100
// names already taken, counts as read-only.
bool DirIsReadOnly(const std::string& dir)
{
  const std::string base = IncludeTrailingPathDelimiter(dir) + "$%$LO%$.$$$";
  // Exclusive creation: a file of that name that happens to exist is left alone.
  for (int i = 0; i < 100; ++i) {
    const std::string probe = i == 0 ? base : base + std::to_string(i);
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(probe.c_str());
      return false;
    }
    if (errno != EEXIST)
      return true;
  }
  return true;
}

bool DiskIsReadOnly(const std::string& path)
{
  struct statvfs vfs {};
  // A path that cannot be queried counts as read-only.
  if (::statvfs(SetDirSeparators(path).c_str(), &vfs) != 0)
    return true;
  return (vfs.f_flag & ST_RDONLY) != 0;
}

// Gives 1 when the query fails, 4 for network file systems, 5 for optical formats, 6 for
// memory-backed ones and 3 for any other.
int GetDiskDriveType(const std::string& path)
{
  struct statfs fs {};
  if (::statfs(SetDirSeparators(path).c_str(), &fs) != 0)
    return 1;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
      return 4;
    case 0x9660:      // ISO 9660
    case 0x15013346:  // UDF
      return 5;
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
      return 6;
    default:
      return 3;
  }
}

std::int64_t DiskFreeExtended(const std::string& path)
{
  struct statvfs vfs {};
  if (::statvfs(SetDirSeparators(path).c_str(), &vfs) != 0)
    return -1;
  // Blocks free for unprivileged users times the fragment size; -1 when the query fails.
  return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

// Hidden files count but folders do not; -1 for an empty name or no match.
std::int64_t GetFileSize(const std::string& fileName)
{
  if (fileName.empty())
    return -1;
  TSearchRec rec;
  const int r = FindFirst(ExpandFileName(fileName), kPlainFiles | faHidden, rec);
  const std::int64_t size = r == 0 ? rec.Size : -1;
  FindClose(rec);
  return size;
}

// Gives an empty name on this platform, as does GetWindowsDir.
std::string GetSystemDir()
{
  return {};
}

std::string GetWindowsDir()
{
  return {};
}

std::string GetTempDir()
{
  // TMPDIR when set and not empty, always with a trailing delimiter.
  const char* tmp = std::getenv("TMPDIR");
  return IncludeTrailingPathDelimiter(tmp && *tmp ? tmp : "/tmp");
}

std::string GetEnviroVar(const std::string& name)
{
  std::string value;
  if (name.empty())
    return value;
  // Names are compared without regard to case, and the last matching entry wins, so with both
  // "Path" and "PATH" set the later one is returned.
  for (char** env = environ; env && *env; ++env) {
    const std::string_view entry = *env;
    const auto eq = entry.find('=');
    if (eq != std::string_view::npos && SameText(entry.substr(0, eq), name))
      value = std::string(entry.substr(eq + 1));
  }
  return value;
}

// ---- Text files -----------------------------------------------------------------------------

TTextfileType CheckTextFileType(const std::string& fileName)
{
  // Throws EInOutError with the system message when the file cannot be opened.
  std::FILE* f = std::fopen(SetDirSeparators(fileName).c_str(), "rb");
  if (!f)
    throw EInOutError("Cannot open file \"" + fileName + "\": " + std::strerror(errno), errno);
  // Bytes beyond a short file stay 0, so the two- and three-byte checks never read past what was
  // read.
  unsigned char b[4] = {0, 0, 0, 0};
  const std::size_t got = std::fread(b, 1, 4, f);
  std::fclose(f);
  if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
    return tftUTF8;
  // The four-byte marks need all four bytes: a two-byte mark alone is UTF-16.
  if (got == 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0)
    return tftUnicode4_le;
  if (got == 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF)
    return tftUnicode4_be;
  if (b[0] == 0xFF && b[1] == 0xFE)
    return tftUnicode_le;
  if (b[0] == 0xFE && b[1] == 0xFF)
    return tftUnicode_be;
  if (b[0] == '{' && b[1] == '\\' && b[2] == 'r')
    return tftRTF;
  return tftUnknown;
}

// Skips spaces and control characters, then reads up to the next one, which is consumed; an empty
// result means the end of the file.
std::string ReadNextWordInTextFile(TextFile& f)
{
  char c = 0;
  do {
    if (f.Eof())
      return {};
    c = f.ReadChar();
  } while (static_cast<unsigned char>(c) <= ' ');
  std::string word(1, c);
  while (!f.Eof()) {
    c = f.ReadChar();
    if (static_cast<unsigned char>(c) <= ' ')
      break;
    word += c;
  }
  return word;
}

// Rewinds before and after counting, so the caller's position is lost; a last line without a line
// break still counts.
int CountLinesInTextFile(TextFile& f)
{
  f.Reset();
  int lines = 0;
  while (!f.Eof()) {
    f.SkipLn();
    ++lines;
  }
  f.Reset();
  return lines;
}

int CountLinesInTextFile(const std::string& fileName)
{
  TextFile f(fileName);
  const int lines = CountLinesInTextFile(f);
  f.Close();
  return lines;
}

namespace {

// Appending goes through a temporary file (TextFile::Append), so a failed
// append leaves the file as it was rather than ending in half a line; only a
// missing file is created.
void OpenForAppending(TextFile& f)
{
  if (FileExists(f.FileName()))
    f.Append();
  else
    f.Rewrite();
}

}  // namespace

void AppendToTextFile(const std::string& fileName, const std::string& line)
{
  TextFile f(fileName);
  OpenForAppending(f);
  f.WriteLn(line);
  f.Close();
}

void AppendToTextFile(const std::string& fileName, const TStringList& lines)
{
  TextFile f(fileName);
  OpenForAppending(f);
  for (int i = 0; i < lines.Count(); ++i)
    f.WriteLn(lines.Strings(i));
  f.Close();
}

// Returns the 1-based character position of the first match, counting across lines without their
// line breaks, or 0 when there is none within maxChars. For lines "abc" and "xyz", searching "y"
// gives 3 + 1 + 1 = 5. An empty search text gives 0.
int DetectStringInFile(const std::string& fileName, const std::string& s, bool ignoreCase,
                       int maxChars)
{
  TextFile f(fileName);
  f.Reset();
  const std::string wanted = ignoreCase ? AnsiLowerCase(s) : s;
  std::int64_t passed = 0;
  bool found = false;
  while (!wanted.empty() && !found && passed < maxChars && !f.Eof()) {
    const std::string raw = f.ReadLn();
    const std::string line = ignoreCase ? AnsiLowerCase(raw) : raw;
    const auto at = line.find(wanted);
    if (at == std::string::npos) {
      passed += Utf8Length(line);
      continue;
    }
    passed += Utf8Length(std::string_view(line).substr(0, at)) + 1;
    found = true;
  }
  f.Close();
  return found && passed <= maxChars ? static_cast<int>(passed) : 0;
}

// The length is clamped to 4..14; letters alternate consonant and vowel, an odd length starts with
// a vowel, and a two-digit number from 00 to 99 follows the sixth letter or ends a shorter word.
// Length 8 gives 6 letters and 2 digits.
std::string InventPassword(int len)
{
  static constexpr std::string_view kVowels = "aeiouy";
  static constexpr std::string_view kConsonants = "bcdfghjklmnpqrstvwxz";
  len = std::clamp(len, 4, 14);
  auto vowel = [] { return kVowels[static_cast<std::size_t>(Random(int(kVowels.size())))]; };
  auto consonant = [] {
    return kConsonants[static_cast<std::size_t>(Random(int(kConsonants.size())))];
  };
  std::string word;
  if (len % 2 == 1)
    word += vowel();
  for (int i = 0; i < len / 2 - 1; ++i) {
    word += consonant();
    word += vowel();
  }
  const int number = Random(100);
  const std::string digits = (number < 10 ? "0" : "") + IntToStr(number);
  if (word.size() <= 6)
    return word + digits;
  return word.substr(0, 6) + digits + word.substr(6);
}

// ---- ASC header ----------------------------------------------------------------------------

std::uint8_t ReadHeaderOfASC(const std::string& fileName, std::string& comment, int& nrOfColumns,
                             int& nrOfRows, bool& rowAttributes, bool& columnNames, bool& rowNames,
                             bool& varTypes)
{
  // Reads the file byte by byte; -1 marks its end for ReadHeader.
  TextFile f(fileName);
  f.Reset();
  const TNextByte next = [&f]() -> int {
    return f.Eof() ? -1 : static_cast<unsigned char>(f.ReadChar());
  };
  const std::uint8_t result = ReadHeader(next, comment, nrOfColumns, nrOfRows, rowAttributes,
                                         columnNames, rowNames, varTypes);
  f.Close();
  return result;
}

// The stream is left just after the fourth header line, or at its end.
std::uint8_t ReadHeaderOfASC(TStream& stream, std::string& comment, int& nrOfColumns,
                             int& nrOfRows, bool& rowAttributes, bool& columnNames, bool& rowNames,
                             bool& varTypes)
{
  const TNextByte next = [&stream]() -> int {
    std::uint8_t b = 0;
    return stream.Read(&b, 1) == 1 ? b : -1;
  };
  return ReadHeader(next, comment, nrOfColumns, nrOfRows, rowAttributes, columnNames, rowNames,
                    varTypes);
}

// ---- Universal save dialog ---------------------------------------------------------------

TUnivSaveDialog::TUnivSaveDialog(TComponent* owner) : TComponent(owner) {}

void TUnivSaveDialog::Fail(const std::string& text) const
{
  // Always throws, so callers go on only when the check passed.
  throw EVRKFileSysError("Component \"" + Name() + "\": " + text);
}

std::string TUnivSaveDialog::ExtractParamAsString(const std::string& name) const
{
  return ScanForXMLAttrib(parameters_, name);
}

// A missing or empty parameter raises an error naming it.
std::string TUnivSaveDialog::RequiredParam(const std::string& name) const
{
  std::string value = ExtractParamAsString(name);
  if (value.empty())
    Fail(name + " is not specified in property Parameters");
  return value;
}

int TUnivSaveDialog::ExtractParamAsInt(const std::string& name) const
{
  int pos = 1;
  return ScanDecimal(RequiredParam(name), pos);
}

double TUnivSaveDialog::ExtractParamAsDouble(const std::string& name) const
{
  int pos = 1;
  return ScanFPNum(RequiredParam(name), true, dsBoth, pos);
}

// With useStandardDialog_ off, the OnFileSelect handler chooses both the name and the result;
// otherwise the platform dialog is set up from the "filter", "caption" and "initialdir"
// parameters.
TModalResult TUnivSaveDialog::AskForFileName()
{
  if (!useStandardDialog_) {
    if (!OnFileSelect)
      Fail("File select dialog is not assigned");
    TModalResult action = mrCancel;
    OnFileSelect(this, parameters_, action, fileName_);
    return action;
  }
  // The platform's dialog reports no failure codes of its own: a dialog that
  // cannot be shown counts as cancelled.
  TSaveDialog dialog(nullptr);
  dialog.SetFilter(ExtractParamAsString("filter"));
  dialog.SetTitle(ExtractParamAsString("caption"));
  dialog.SetInitialDir(ExtractParamAsString("initialdir"));
  dialog.SetFileName(fileName_);
  const bool accepted = dialog.Execute();
  // fileName_ takes the dialog's name even when the dialog is cancelled.
  fileName_ = dialog.FileName();
  const std::string ext = ExtractParamAsString("ext");
  if (!ext.empty())
    fileName_ = StripExtension(fileName_) + "." + ext;
  return accepted ? mrOk : mrCancel;
}

// Without an OnFileCheck handler the file counts as absent.
bool TUnivSaveDialog::ChosenFileExists()
{
  if (useStandardDialog_)
    return FileExists(fileName_);
  bool exists = false;
  if (OnFileCheck)
    OnFileCheck(this, fileName_, exists);
  return exists;
}

// Asks again after a "no" to overwriting, stops on cancel, and raises an error for any other
// reply.
bool TUnivSaveDialog::Execute()
{
  while (true) {
    if (AskForFileName() != mrOk)
      return false;
    if (!ChosenFileExists())
      return true;
    if (!OnOverwrite)
      Fail("Overwrite dialog is not assigned");
    TModalResult reply = mrNo;
    OnOverwrite(this, fileName_, reply);
    if (reply == mrYes)
      return true;
    if (reply == mrCancel)
      return false;
    if (reply != mrNo)
      Fail("Invalid reply argument from overwrite dialog");
  }
}

}  // namespace vrk
