/*
 * Provides file and folder helpers over POSIX calls, accepting both backslash and slash separators
 * by converting to slashes before each system call. The path helpers are string operations only;
 * ExpandFileName resolves "." and ".." by text without touching the file system. Attributes are
 * built from stat modes into fa bits. FindFirst reads and sorts a folder's matching names into a
 * TSearchState shared through the TSearchRec; FindNext steps through that list and FindClose
 * releases it, so FindNext finds nothing until FindFirst has succeeded.
 */
#include "platform/fileutils.h"

#include "platform/datetime_p.h"

#include <QString>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace vrk {

namespace {

bool StatPath(const std::string& name, struct stat& st)
{
  // An empty name counts as not existing.
  if (name.empty())
    return false;
  return ::stat(SetDirSeparators(name).c_str(), &st) == 0;
}

std::size_t LastDelimiter(const std::string& name)
{
  // Both separators count, so this works before or after conversion.
  return name.find_last_of("/\\");
}

}  // namespace

std::string SetDirSeparators(const std::string& name)
{
  std::string out = name;
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

bool FileExists(const std::string& fileName)
{
  struct stat st {};
  // Anything other than a directory counts as a file, devices and sockets included; stat follows
  // symbolic links.
  return StatPath(fileName, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& dirName)
{
  struct stat st {};
  return StatPath(dirName, st) && S_ISDIR(st.st_mode);
}

bool CreateDir(const std::string& dirName)
{
  // The 0777 mode is reduced by the process umask.
  return !dirName.empty() && ::mkdir(SetDirSeparators(dirName).c_str(), 0777) == 0;
}

bool ForceDirectories(const std::string& dirName)
{
  // Trailing slashes are removed first, so "a/b/" has parent "a".
  const std::string dir = ExcludeTrailingPathDelimiter(SetDirSeparators(dirName));
  if (dir.empty())
    return false;
  if (DirectoryExists(dir))
    return true;
  const std::string parent = ExtractFileDir(dir);
  // Recurses up to the first existing ancestor; the parent != dir test stops at "/".
  if (!parent.empty() && parent != dir && !ForceDirectories(parent))
    return false;
  // A folder that appears between the check and mkdir still counts as success.
  return CreateDir(dir) || DirectoryExists(dir);
}

bool RemoveDir(const std::string& dirName)
{
  return !dirName.empty() && ::rmdir(SetDirSeparators(dirName).c_str()) == 0;
}

bool DeleteFile(const std::string& fileName)
{
  // Directories are refused here; RemoveDir deletes those.
  return FileExists(fileName) && ::unlink(SetDirSeparators(fileName).c_str()) == 0;
}

bool RenameFile(const std::string& oldName, const std::string& newName)
{
  const std::string from = SetDirSeparators(oldName);
  const std::string to = SetDirSeparators(newName);
  struct stat a {}, b {};
  // lstat makes a symbolic link itself the thing renamed, not its target.
  if (::lstat(from.c_str(), &a) != 0)
    return false;
  // Renaming must not silently replace another file; a change of case of the same file is fine.
  if (::lstat(to.c_str(), &b) == 0 && (a.st_dev != b.st_dev || a.st_ino != b.st_ino))
    return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

std::string GetCurrentDir()
{
  std::vector<char> buffer(4096);
  // On ERANGE the buffer doubles until the path fits; any other error returns an empty string.
  while (!::getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE)
      return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool SetCurrentDir(const std::string& dirName)
{
  return !dirName.empty() && ::chdir(SetDirSeparators(dirName).c_str()) == 0;
}

std::string ExpandFileName(const std::string& fileName)
{
  if (fileName.empty())
    return {};
  std::string name = SetDirSeparators(fileName);
  if (name[0] != '/')
    name = IncludeTrailingPathDelimiter(GetCurrentDir()) + name;
  const bool trailing = name.back() == '/';
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The <= test also handles the segment after the last slash; "/a/./b/../c" keeps a and c, giving
  // "/a/c".
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos)
      end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == "..") {
      // ".." at the root stays at the root.
      if (!parts.empty())
        parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& part : parts)
    out += "/" + part;
  // Collapsing to nothing yields "/"; a trailing slash in the input is kept.
  if (out.empty() || trailing)
    out += '/';
  return out;
}

std::string ExtractFilePath(const std::string& fileName)
{
  const std::string name = SetDirSeparators(fileName);
  const auto slash = LastDelimiter(name);
  // Keeps the trailing slash: "a/b.txt" gives "a/"; a name without a separator gives "".
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string ExtractFileDir(const std::string& fileName)
{
  const std::string path = ExtractFilePath(fileName);
  return path == "/" ? path : ExcludeTrailingPathDelimiter(path);
}

std::string ExtractFileName(const std::string& fileName)
{
  const auto slash = LastDelimiter(fileName);
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

std::string ExtractFileExt(const std::string& fileName)
{
  // Searching for dots and separators together ignores dots in folder names: "a.d/file" has no
  // extension, "x.tar.gz" gives ".gz".
  const auto dot = fileName.find_last_of("./\\");
  if (dot == std::string::npos || fileName[dot] != '.')
    return {};
  return fileName.substr(dot);
}

std::string ChangeFileExt(const std::string& fileName, const std::string& extension)
{
  const auto dot = fileName.find_last_of("./\\");
  if (dot == std::string::npos || fileName[dot] != '.')
    return fileName + extension;
  return fileName.substr(0, dot) + extension;
}

std::string IncludeTrailingPathDelimiter(const std::string& path)
{
  const std::string p = SetDirSeparators(path);
  return !p.empty() && p.back() == '/' ? p : p + '/';
}

std::string ExcludeTrailingPathDelimiter(const std::string& path)
{
  std::string p = SetDirSeparators(path);
  // Stops at one character, so "/" stays "/".
  while (p.size() > 1 && p.back() == '/')
    p.pop_back();
  return p;
}

std::int64_t FileSizeOf(const std::string& fileName)
{
  struct stat st {};
  if (!StatPath(fileName, st) || S_ISDIR(st.st_mode))
    return -1;
  // Directories report -1, like missing files.
  return st.st_size;
}

// ---- Attributes --------------------------------------------------------------

namespace {

int AttributesOf(const std::string& name, const struct stat& st)
{
  int attr = 0;
  // Regular files get faArchive; devices, pipes and sockets get faSysFile.
  if (S_ISDIR(st.st_mode))
    attr |= faDirectory;
  else if (S_ISREG(st.st_mode))
    attr |= faArchive;
  else
    attr |= faSysFile;
  // Only the owner's write bit decides read-only.
  if ((st.st_mode & S_IWUSR) == 0)
    attr |= faReadOnly;
  if (!name.empty() && name[0] == '.')
    attr |= faHidden;
  return attr;
}

}  // namespace

int FileGetAttr(const std::string& fileName)
{
  struct stat st {};
  if (!StatPath(fileName, st))
    return -1;
  // The trailing slash is stripped so "dir/.x/" is still seen as the hidden name ".x".
  return AttributesOf(ExtractFileName(ExcludeTrailingPathDelimiter(fileName)), st);
}

int FileSetAttr(const std::string& fileName, int attributes)
{
  struct stat st {};
  // Returns an errno code, 0 on success.
  if (!StatPath(fileName, st))
    return ENOENT;
  // Keeps the permission, setuid, setgid and sticky bits, dropping the file type bits.
  mode_t mode = st.st_mode & 07777;
  // Read-only clears all three write bits; clearing it restores only the owner's.
  if (attributes & faReadOnly)
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  if (::chmod(SetDirSeparators(fileName).c_str(), mode) != 0)
    return errno;
  return 0;
}

// ---- Folder search -------------------------------------------------------------

struct TSearchState {
  std::string dir;  // with a trailing '/', empty for the current folder
  // Matching names of the folder, sorted.
  std::vector<std::string> names;
  // Index of the next name to examine.
  std::size_t next = 0;
};

namespace {

// Wildcard match over characters, without regard to case.
bool Matches(const QString& mask, qsizetype m, const QString& name, qsizetype n)
{
  while (m < mask.size()) {
    const QChar c = mask[m];
    if (c == QLatin1Char('*')) {
      // Runs of '*' act as one; a trailing '*' matches the rest of the name.
      while (m < mask.size() && mask[m] == QLatin1Char('*'))
        ++m;
      if (m == mask.size())
        return true;
      // Tries every split point, including an empty rest, backtracking on failure.
      for (qsizetype k = n; k <= name.size(); ++k)
        if (Matches(mask, m, name, k))
          return true;
      return false;
    }
    if (n >= name.size())
      return false;
    if (c != QLatin1Char('?') && c != name[n])
      return false;
    ++m;
    ++n;
  }
  return n == name.size();
}

bool MatchesMask(const std::string& mask, const std::string& name)
{
  // Both forms match every name, including names without a dot.
  if (mask == "*" || mask == "*.*")
    return true;
  // Case folding lets "*.BMP" match "a.bmp".
  const QString m = QString::fromUtf8(mask.data(), static_cast<qsizetype>(mask.size())).toCaseFolded();
  const QString n = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded();
  return Matches(m, 0, n, 0);
}

// Fills rec with the next qualifying entry; 0 when one was found.
int NextEntry(TSearchRec& rec)
{
  TSearchState& state = *rec.State;
  while (state.next < state.names.size()) {
    const std::string& name = state.names[state.next++];
    struct stat st {};
    const std::string full = state.dir + name;
    // Falling back to lstat keeps a dangling symbolic link in the listing; an entry both calls
    // fail on is skipped.
    if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0)
      continue;
    const int attr = AttributesOf(name, st);
    // An entry with any attribute the caller did not ask for is skipped.
    if ((attr & rec.ExcludeAttr) != 0)
      continue;
    rec.Name = name;
    rec.Attr = attr;
    rec.Size = S_ISDIR(st.st_mode) ? 0 : st.st_size;
    rec.Time = detail::UnixToLocalDateTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return 0;
  }
  return ENOENT;
}

}  // namespace

int FindFirst(const std::string& pattern, int attr, TSearchRec& rec)
{
  // Releasing an earlier search lets the same record be reused.
  FindClose(rec);
  const std::string p = SetDirSeparators(pattern);
  const std::string dir = ExtractFilePath(p);
  const std::string mask = ExtractFileName(p);
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  // Falls back to ENOENT in case errno was left at 0.
  if (!d)
    return errno ? errno : ENOENT;
  auto state = std::make_shared<TSearchState>();
  state->dir = dir;
  while (const dirent* entry = ::readdir(d)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && MatchesMask(mask, name))
      state->names.push_back(name);
  }
  ::closedir(d);
  // Sorting gives a repeatable order whatever readdir returns.
  std::sort(state->names.begin(), state->names.end());
  rec.State = std::move(state);
  // Only hidden, system and directory bits filter; read-only and archive entries are always
  // listed. Passing faDirectory shows folders but still hides hidden and system entries.
  rec.ExcludeAttr = ~attr & (faHidden | faSysFile | faDirectory);
  const int result = NextEntry(rec);
  if (result != 0)
    FindClose(rec);
  return result;
}

int FindNext(TSearchRec& rec)
{
  if (!rec.State)
    return ENOENT;
  return NextEntry(rec);
}

void FindClose(TSearchRec& rec)
{
  rec.State.reset();
}

}  // namespace vrk
