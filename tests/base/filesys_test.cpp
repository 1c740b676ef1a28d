/*
 * Tests the file-system, text-file and save-dialog helpers against real files in a fresh temporary
 * folder for each test. TempDir makes the folder with mkdtemp and removes the whole tree when it
 * goes out of scope, which also happens when an ASSERT returns early. WriteFile creates any
 * missing parent folders before writing raw bytes, and ReadFile returns a file's full contents.
 * Together they let tests set up and check files without calling the functions under test. Most
 * tests loop over a table of cases and print the case on failure. Tests that change TMPDIR or
 * XDG_DATA_HOME put the earlier value back before they return.
 */
#include "base/filesys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/fileutils.h"
#include "platform/sysutils.h"

namespace vrk {
namespace {

namespace fs = std::filesystem;

class TempDir {
public:
  // mkdtemp replaces the trailing six X characters in place, which is why the pattern is a mutable
  // std::string passed through data(); the returned path names the folder it created.
  TempDir()
  {
    std::string pattern = (fs::temp_directory_path() / "vrk_filesys_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  // remove_all deletes the folder together with everything the test wrote into it, including
  // links, without following them.
  ~TempDir() { fs::remove_all(path_); }
  // Joins with a forward slash and checks nothing, so dir / "a/b" gives a nested path that
  // WriteFile can create.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

private:
  std::string path_;
};

// Parent folders are created first, so names such as "Sub Dir/Data.Txt" work. Binary mode keeps
// "\r\n" and embedded NUL bytes exactly as given.
void WriteFile(const std::string& name, const std::string& bytes)
{
  fs::create_directories(fs::path(name).parent_path());
  std::ofstream(name, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& name)
{
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- Paths ----------------------------------------------------------------------------

TEST(FileSysPaths, NamesAndExtensions)
{
  struct Case {
    const char* name;
    const char* stripped;
    const char* path;
  };
  // StripExtension cuts from the first dot of the last component, so "a.b.c" loses ".b.c" and
  // ".hidden" becomes empty, while a dot in a folder name is kept. StripPath keeps what follows
  // the last "\\" or "/".
  const Case cases[] = {
      {"C:\\data\\a.b.c", "C:\\data\\a", "a.b.c"},
      {"C:\\dir.x\\file", "C:\\dir.x\\file", "file"},
      {"/dir.x/file.txt", "/dir.x/file", "file.txt"},
      {".hidden", "", ".hidden"},
      {"plain", "plain", "plain"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StripExtension(c.name), c.stripped) << c.name;
    EXPECT_EQ(StripPath(c.name), c.path) << c.name;
  }
}

TEST(FileSysPaths, DefaultExtension)
{
  struct Case {
    const char* name;
    const char* ext;
    const char* expected;
  };
  // An extension is added only when the last component has no dot, so the dot in "/a.b/" does not
  // count. The leading dot of the extension is optional, and an empty extension leaves the name
  // unchanged.
  const Case cases[] = {
      {"report", ".txt", "report.txt"}, {"report", "txt", "report.txt"},
      {"report.dat", "txt", "report.dat"}, {"report", "", "report"},
      {"/a.b/report", "txt", "/a.b/report.txt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EnsureDefaultFileExt(c.name, c.ext), c.expected) << c.name << " " << c.ext;
}

TEST(FileSysPaths, DrivesAndRoots)
{
  // A drive letter gives its number; without one the result is -1.
  struct Case {
    const char* path;
    int drive;
    bool root;
  };
  // The drive number is the letter's place in the alphabet regardless of case: "d" gives 3 and "z"
  // gives 25. IsRootDir accepts either separator alone or after a drive, ignores surrounding
  // spaces as in " / ", and rejects "A:" with no separator as well as the empty string.
  const Case cases[] = {
      {"d:\\x", 3, false}, {"A:", 0, false}, {"z:\\", 25, true}, {"1:\\", 0, true},
      {"dx", -1, false},   {"/", -1, true},  {"\\", -1, true},   {" / ", -1, true},
      {"/home", -1, false}, {"", -1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractDrive(c.path), c.drive) << c.path;
    EXPECT_EQ(IsRootDir(c.path), c.root) << c.path;
  }
}

TEST(FileSysPaths, ShortNames)
{
  struct Case {
    const char* path;
    bool dos83;
  };
  // Each component must fit 8 name and 3 extension characters: "ABCDEFGH.TXT" passes with 8, while
  // "ABCDEFGHI.TXT" fails with 9. A space or "+" fails, "_" and "~" pass, both separators are
  // accepted, and an empty path counts as 8.3.
  const Case cases[] = {
      {"C:\\DOCS\\README.TXT", true},  {"C:\\DOCUMENTS\\A.TXT", false},
      {"C:\\MY DOCS", false},          {"/DOCS/A_1~2.TXT", true},
      {"C:\\ABCDEFGH.TXT", true},      {"C:\\ABCDEFGHI.TXT", false},
      {"C:\\A+B", false},              {"", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsDOS83Path(c.path), c.dos83) << c.path;
}

TEST(FileSysPaths, LongNameFormTakesTheSpellingOnDisk)
{
  TempDir dir;
  WriteFile(dir / "Sub Dir/Data.Txt", "x");
  const std::string lower = dir.Path() + "/sub dir/data.txt";
  // Each component is looked up on disk ignoring case, and the stored spelling is returned.
  // Backslashes come back as slashes, and a trailing separator is kept.
  EXPECT_EQ(DOSToWinPath(lower), dir.Path() + "/Sub Dir/Data.Txt");
  EXPECT_EQ(DOSToWinPath(dir.Path() + "\\SUB DIR\\"), dir.Path() + "/Sub Dir/");
  // A component that is not there leaves the expanded path as it was.
  EXPECT_EQ(DOSToWinPath(dir.Path() + "/sub dir/../none/x"), dir.Path() + "/none/x");
  EXPECT_EQ(DOSToWinPath("/"), "/");
}

// ---- Folders and drives ----------------------------------------------------------------

TEST(FileSysFolders, EmptyExistingAndReadOnly)
{
  TempDir dir;
  EXPECT_TRUE(DirExists(dir.Path()));
  // A folder that does not exist counts as empty, but not as existing.
  EXPECT_TRUE(DirEmpty(dir.Path()));
  EXPECT_TRUE(DirEmpty(dir / "missing"));
  EXPECT_FALSE(DirExists(dir / "missing"));
  EXPECT_FALSE(DirIsReadOnly(dir.Path()));
  // The read-only check works by trying to create a probe file, so a missing folder reports
  // read-only.
  EXPECT_TRUE(DirIsReadOnly(dir / "missing"));
  EXPECT_TRUE(DirEmpty(dir.Path())) << "the probe is removed again";

  // A file that happens to carry the probe's name survives the probe.
  WriteFile(dir / "$%$LO%$.$$$", "keep");
  EXPECT_FALSE(DirIsReadOnly(dir.Path()));
  EXPECT_EQ(ReadFile(dir / "$%$LO%$.$$$"), "keep");
  EXPECT_FALSE(DirEmpty(dir.Path()));
  // DirExists is false for a plain file even when the name is there.
  EXPECT_FALSE(DirExists(dir / "$%$LO%$.$$$"));
}

TEST(FileSysFolders, FileSystemQueries)
{
  TempDir dir;
  // For a missing path the queries give their failure values: read-only, -1 free bytes and drive
  // type 1. A real folder gives type 3 or more. The system and Windows folders are empty strings
  // here.
  EXPECT_FALSE(DiskIsReadOnly(dir.Path()));
  EXPECT_TRUE(DiskIsReadOnly(dir / "missing"));
  EXPECT_GT(DiskFreeExtended(dir.Path()), 0);
  EXPECT_EQ(DiskFreeExtended(dir / "missing"), -1);
  EXPECT_EQ(GetDiskDriveType(dir / "missing"), 1);
  EXPECT_GE(GetDiskDriveType(dir.Path()), 3);
  EXPECT_EQ(GetSystemDir(), "");
  EXPECT_EQ(GetWindowsDir(), "");
}

TEST(FileSysFolders, FileSizeOfFirstMatch)
{
  TempDir dir;
  WriteFile(dir / "b.dat", std::string(70000, 'x'));
  WriteFile(dir / "c.dat", "12");
  EXPECT_EQ(GetFileSize(dir / "b.dat"), 70000);
  // Names are matched ignoring case, and a wildcard gives the size of the first match. A folder, a
  // missing file or an empty name all give -1.
  EXPECT_EQ(GetFileSize(dir / "C.DAT"), 2);
  EXPECT_EQ(GetFileSize(dir / "*.dat"), 70000);
  EXPECT_EQ(GetFileSize(dir / "none.dat"), -1);
  EXPECT_EQ(GetFileSize(dir.Path()), -1);
  EXPECT_EQ(GetFileSize(""), -1);
}

TEST(FileSysFolders, TempDirAndEnvironment)
{
  // getenv's pointer may be invalidated by the setenv that follows, so its text is copied into
  // keep before TMPDIR is changed.
  const char* saved = std::getenv("TMPDIR");
  const std::string keep = saved ? saved : "";
  setenv("TMPDIR", "/var/scratch", 1);
  // GetTempDir appends a slash to TMPDIR and falls back to "/tmp/" when TMPDIR is unset.
  EXPECT_EQ(GetTempDir(), "/var/scratch/");
  unsetenv("TMPDIR");
  EXPECT_EQ(GetTempDir(), "/tmp/");
  if (saved)
    setenv("TMPDIR", keep.c_str(), 1);

  setenv("VRK_FileSys_Probe", "a=b", 1);
  // Variable names match ignoring case but must match in full length, and a value that contains
  // "=" is returned whole.
  EXPECT_EQ(GetEnviroVar("vrk_filesys_probe"), "a=b");
  EXPECT_EQ(GetEnviroVar("VRK_FILESYS_PROBE"), "a=b");
  EXPECT_EQ(GetEnviroVar("VRK_FileSys_Prob"), "");
  EXPECT_EQ(GetEnviroVar(""), "");
  unsetenv("VRK_FileSys_Probe");
}

// ---- Copying -----------------------------------------------------------------------------

TEST(FileSysCopy, CopiesInBlocksWithProgress)
{
  TempDir dir;
  const std::string data(20000, 'q');
  WriteFile(dir / "src.bin", data);
  // The source is made read-only and given a fixed modification time, so the copy can be checked
  // for both.
  chmod((dir / "src.bin").c_str(), 0444);
  struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, (dir / "src.bin").c_str(), old, 0);

  std::vector<std::int64_t> reported;
  const int r = FileCopyFeedBk(dir / "src.bin", dir / "dst.bin", true,
                               [&](std::int64_t bytes, std::int64_t size) {
                                 EXPECT_EQ(size, 20000);
                                 reported.push_back(bytes);
                               });
  EXPECT_EQ(r, fcOk);
  EXPECT_EQ(ReadFile(dir / "dst.bin"), data);
  // Two zero reports come before any data, then one after each 8192-byte block. For 20000 bytes
  // that is 8192, 16384 and finally 20000 after the 3616-byte remainder, and the total size is
  // passed every time.
  EXPECT_EQ(reported, (std::vector<std::int64_t>{0, 0, 8192, 16384, 20000}));
  struct stat st {};
  ASSERT_EQ(stat((dir / "dst.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_TRUE(st.st_mode & S_IWUSR) << "the read-only flag is not copied";
  EXPECT_TRUE(st.st_mode & S_IRGRP);
}

TEST(FileSysCopy, IntoAFolderKeepsTheName)
{
  TempDir dir;
  WriteFile(dir / "a.txt", "abc");
  fs::create_directory(dir / "out");
  // When the destination is an existing folder, the file goes inside it under the source's name. A
  // null callback is accepted.
  EXPECT_EQ(FileCopyFeedBk(dir / "a.txt", dir / "out", false, nullptr), fcOk);
  EXPECT_EQ(ReadFile(dir / "out/a.txt"), "abc");
}

TEST(FileSysCopy, FailuresLeaveNoPartialFile)
{
  TempDir dir;
  WriteFile(dir / "src.bin", std::string(50000, 'z'));

  // A missing source is a result, not an exception, and the destination stays.
  WriteFile(dir / "old.bin", "old");
  EXPECT_EQ(FileCopyFeedBk(dir / "none.bin", dir / "old.bin", false, nullptr), fcSourceNotOpened);
  EXPECT_EQ(ReadFile(dir / "old.bin"), "old");

  // Missing destination folders are not created; the copy fails with fcDestNotCreated.
  EXPECT_EQ(FileCopyFeedBk(dir / "src.bin", dir / "no/such/dir/x.bin", false, nullptr),
            fcDestNotCreated);

  // An abort stops after the current block and removes the partial copy.
  int calls = 0;
  // The third report is the one after the first 8192-byte block, so the abort lands partway
  // through the 50000 bytes.
  const int r = FileCopyFeedBk(dir / "src.bin", dir / "part.bin", false,
                               [&](std::int64_t, std::int64_t) {
                                 if (++calls == 3)
                                   AbortAnyFileCopying();
                               });
  EXPECT_EQ(r, fcAborted);
  EXPECT_FALSE(FileExists(dir / "part.bin"));
  // The next copy starts with the flag cleared.
  EXPECT_EQ(FileCopyFeedBk(dir / "src.bin", dir / "full.bin", false, nullptr), fcOk);
  EXPECT_EQ(GetFileSize(dir / "full.bin"), 50000);
}

TEST(FileSysCopy, OntoItselfNeverTruncates)
{
  TempDir dir;
  WriteFile(dir / "a.txt", "precious");
  ASSERT_EQ(link((dir / "a.txt").c_str(), (dir / "hard.txt").c_str()), 0);
  // These are four names for the same file: the path itself, the path with "./", a hard link, and
  // the folder that holds it, which would receive the file under its own name. Each is rejected
  // before anything is written, so the contents survive.
  const std::string sameFile[] = {dir / "a.txt", dir.Path() + "/./a.txt", dir / "hard.txt",
                                  dir.Path()};
  for (const auto& dest : sameFile) {
    EXPECT_EQ(FileCopyFeedBk(dir / "a.txt", dest, false, nullptr), fcDestNotCreated) << dest;
    EXPECT_EQ(ReadFile(dir / "a.txt"), "precious") << dest;
  }
}

TEST(FileSysCopy, TreeWithProgress)
{
  TempDir dir;
  WriteFile(dir / "src/a.txt", "a");
  WriteFile(dir / "src/sub/b.txt", "bb");
  WriteFile(dir / "src/sub/deeper/c.txt", "ccc");
  fs::create_directory(dir / "src/empty");
  std::set<std::string> names;
  int lastCount = 0;
  // The callback runs once per copied file with the destination name and a running count, so the
  // last count is the number of files. Empty folders are still recreated.
  CopyFileTree(dir / "src", dir / "dst", false,
               [&](std::int64_t, std::int64_t, const std::string& name, int count) {
                 names.insert(name);
                 lastCount = count;
               });
  EXPECT_EQ(ReadFile(dir / "dst/a.txt"), "a");
  EXPECT_EQ(ReadFile(dir / "dst/sub/b.txt"), "bb");
  EXPECT_EQ(ReadFile(dir / "dst/sub/deeper/c.txt"), "ccc");
  EXPECT_TRUE(DirExists(dir / "dst/empty"));
  EXPECT_EQ(lastCount, 3);
  EXPECT_EQ(names, (std::set<std::string>{dir / "dst/a.txt", dir / "dst/sub/b.txt",
                                          dir / "dst/sub/deeper/c.txt"}));
}

TEST(FileSysCopy, TreeRefusesToCopyIntoItself)
{
  TempDir dir;
  WriteFile(dir / "src/a.txt", "a");
  fs::create_directory_symlink(dir / "src", dir / "alias");
  // The targets lie inside the source, are the source itself, reach it through ".." with other
  // letter case, or reach it through a symlink. Each is refused without creating anything.
  const std::string targets[] = {dir / "src/inner", dir / "src", dir / "SRC/../src/x/y",
                                 dir / "alias/inner"};
  for (const auto& target : targets) {
    CopyFileTree(dir / "src", target, false, nullptr);
    EXPECT_FALSE(DirExists(dir / "src/inner")) << target;
    EXPECT_FALSE(DirExists(dir / "src/x")) << target;
  }
  // Only a.txt is left, which shows that no refused copy created anything inside the source.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "src"), fs::directory_iterator()), 1);
}

TEST(FileSysCopy, TreeSkipsLinksToFoldersAndStopsOnAbort)
{
  TempDir dir;
  WriteFile(dir / "src/a.txt", "a");
  WriteFile(dir / "src/b.txt", "b");
  fs::create_directory_symlink(dir / "src", dir / "src/loop");
  // The link "loop" points back at src; it is not copied, so the walk cannot recurse into itself.
  CopyFileTree(dir / "src", dir / "dst", false, nullptr);
  EXPECT_TRUE(FileExists(dir / "dst/b.txt"));
  EXPECT_FALSE(fs::exists(dir / "dst/loop"));

  CopyFileTree(dir / "src", dir / "dst2", false,
               [](std::int64_t, std::int64_t, const std::string&, int) { AbortAnyFileCopying(); });
  EXPECT_FALSE(FileExists(dir / "dst2/b.txt")) << "no file starts after an abort";
}

// ---- Deleting and scanning --------------------------------------------------------------

TEST(FileSysDelete, TreeNeverFollowsLinks)
{
  TempDir dir;
  WriteFile(dir / "outside/keep.txt", "keep");
  WriteFile(dir / "tree/a.txt", "a");
  WriteFile(dir / "tree/sub/.hidden", "h");
  fs::create_directory_symlink(dir / "outside", dir / "tree/sub/link");
  fs::create_directory_symlink(dir / "outside", dir / "dirlink");

  std::string error = "x";
  // error is preset to "x" to prove that success clears it. The link inside the tree is removed
  // without touching the folder it points to.
  DelDirTree(dir / "tree", error);
  EXPECT_EQ(error, "");
  EXPECT_FALSE(fs::exists(dir / "tree"));
  EXPECT_EQ(ReadFile(dir / "outside/keep.txt"), "keep");

  // Given a link to a folder, only the link is removed.
  DelDirTree(dir / "dirlink", error);
  EXPECT_EQ(error, "");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "dirlink")));
  EXPECT_EQ(ReadFile(dir / "outside/keep.txt"), "keep");

  // On failure, error holds the path that could not be removed.
  DelDirTree(dir / "missing", error);
  EXPECT_EQ(error, dir / "missing");
}

TEST(FileSysDelete, FilesByMask)
{
  TempDir dir;
  for (const char* name : {"a.tmp", "B.TMP", ".c.tmp", "d.txt"})
    WriteFile(dir / name, "x");
  fs::create_directory(dir / "e.tmp");
  // The mask ignores case, "*" skips names that start with a dot, and folders are never deleted.
  // The return value is the number of files removed, so a second run gives 0.
  EXPECT_EQ(DeleteFiles(dir / "*.tmp"), 2);
  EXPECT_FALSE(FileExists(dir / "a.tmp"));
  EXPECT_FALSE(FileExists(dir / "B.TMP"));
  EXPECT_TRUE(FileExists(dir / ".c.tmp"));
  EXPECT_TRUE(FileExists(dir / "d.txt"));
  EXPECT_TRUE(DirExists(dir / "e.tmp"));
  EXPECT_EQ(DeleteFiles(dir / "*.tmp"), 0);
}

TEST(FileSysDelete, RecycleBinFollowsTheTrashLayout)
{
  TempDir dir;
  const char* saved = std::getenv("XDG_DATA_HOME");
  const std::string keep = saved ? saved : "";
  // XDG_DATA_HOME is pointed into the temporary folder, so the trash goes under data/Trash there
  // and not into the user's own trash.
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);

  WriteFile(dir / "work/my file.log", "one");
  WriteFile(dir / "work/.dot.log", "dot");
  // The mask ignores case but skips the dot file, so only one file moves.
  EXPECT_EQ(MoveToRecycleBin(dir / "work/*.LOG"), 1);
  WriteFile(dir / "work/my file.log", "two");
  EXPECT_EQ(MoveToRecycleBin(dir / "work/my file.log"), 1);

  const std::string trash = dir / "data/Trash";
  EXPECT_FALSE(FileExists(dir / "work/my file.log"));
  EXPECT_TRUE(FileExists(dir / "work/.dot.log"));
  EXPECT_EQ(ReadFile(trash + "/files/my file.log"), "one");
  // A second file with a name already in the trash gets ".2" appended, and its info file follows
  // that name.
  EXPECT_EQ(ReadFile(trash + "/files/my file.log.2"), "two");
  const std::string info = ReadFile(trash + "/info/my file.log.trashinfo");
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
  // The Path line holds the original absolute path, with the space percent-encoded as "%20".
  EXPECT_NE(info.find("Path=" + dir.Path() + "/work/my%20file.log\n"), std::string::npos) << info;
  EXPECT_NE(info.find("\nDeletionDate=20"), std::string::npos) << info;
  EXPECT_TRUE(FileExists(trash + "/info/my file.log.2.trashinfo"));

  if (saved)
    setenv("XDG_DATA_HOME", keep.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

TEST(FileSysScan, ListsFilesRecursively)
{
  TempDir dir;
  for (const char* name : {"a.dat", "b.TXT", "sub/c.dat", "sub/deep/D.DAT", "sub/e.txt"})
    WriteFile(dir / name, "x");
  struct Case {
    std::string mask;
    bool recursive;
    std::vector<std::string> expected;
  };
  const std::string base = dir.Path() + "/";
  // Results list a folder's matches before those of its subfolders, and matching ignores case.
  // Without recursion only the top folder is searched.
  const Case cases[] = {
      {base + "*.dat", false, {base + "a.dat"}},
      {base + "*.DAT", true, {base + "a.dat", base + "sub/c.dat", base + "sub/deep/D.DAT"}},
      {base + "*.txt", true, {base + "b.TXT", base + "sub/e.txt"}},
      {base + "none", true, {}},
  };
  for (const auto& c : cases) {
    TStringList list;
    std::vector<std::string> visited;
    ScanFilesToStrList(c.mask, c.recursive, &list,
                       [&](const std::string& path, int) { visited.push_back(path); });
    std::vector<std::string> got;
    for (int i = 0; i < list.Count(); ++i)
      got.push_back(list.Strings(i));
    EXPECT_EQ(got, c.expected) << c.mask;
    // The callback runs once per folder visited, whether or not it matched: three folders (top,
    // sub, sub/deep) when recursive, one otherwise.
    EXPECT_EQ(visited.size(), c.recursive ? 3u : 1u) << c.mask;
  }
  // Both the list and the callback may be null.
  ScanFilesToStrList(base + "*", true, nullptr, nullptr);  // nothing to fill
}

TEST(FileSysScan, DetectsAFileInSubfolders)
{
  TempDir dir;
  WriteFile(dir / "a/b/Target.dat", "x");
  WriteFile(dir / ".hidden/target.dat", "x");
  // Subfolders are searched ignoring case, and the spelling on disk is returned. The copy under
  // the hidden folder is not the one found. A mask with no file name gives "".
  EXPECT_EQ(FileDetect(dir / "target.dat"), dir / "a/b/Target.dat");
  EXPECT_EQ(FileDetect(dir / "a/b/TARGET.DAT"), dir / "a/b/Target.dat");
  EXPECT_EQ(FileDetect(dir / "other.dat"), "");
  EXPECT_EQ(FileDetect(dir.Path() + "/"), "");
}

TEST(FileSysScan, SetsTheCaseOfNamesRecursively)
{
  TempDir dir;
  WriteFile(dir / "Top.Txt", "1");
  WriteFile(dir / "Sub/Inner.txt", "2");
  WriteFile(dir / "Sub/keep.dat", "3");
  // Files matching the mask in the folder and its subfolders are renamed to upper case. The folder
  // "Sub" does not match "*.txt" and keeps its name, and keep.dat is untouched.
  SetAllFilenameCase(dir / "*.txt", true);
  EXPECT_TRUE(FileExists(dir / "TOP.TXT"));
  EXPECT_TRUE(FileExists(dir / "Sub/INNER.TXT"));
  EXPECT_TRUE(FileExists(dir / "Sub/keep.dat"));
  // With "*" folders match too, so "Sub" becomes "sub", which is why the paths below use lower
  // case.
  SetAllFilenameCase(dir / "*", false);
  EXPECT_EQ(ReadFile(dir / "top.txt"), "1");
  EXPECT_EQ(ReadFile(dir / "sub/inner.txt"), "2");

  // Two names that differ only in case cannot both become lower case.
  WriteFile(dir / "X.dat", "x");
  WriteFile(dir / "x.dat", "y");
  // The clash raises EInOutError, and the file that already had the lower-case name keeps its
  // contents.
  EXPECT_THROW(SetAllFilenameCase(dir / "*.dat", false), EInOutError);
  EXPECT_EQ(ReadFile(dir / "x.dat"), "y");
}

// ---- Text files ---------------------------------------------------------------------------

TEST(FileSysText, TypeByByteOrderMark)
{
  TempDir dir;
  struct Case {
    std::string bytes;
    TTextfileType type;
  };
  // Cases with NUL bytes are built with an explicit length of 4, because a string literal would
  // end at the first NUL. Three characters of the RTF header are enough to be recognised, and
  // empty or plain text gives tftUnknown.
  const Case cases[] = {
      {"\xEF\xBB\xBF" "abc", tftUTF8},
      {std::string("\xFF\xFE\0\0", 4), tftUnicode4_le},
      {std::string("\0\0\xFE\xFF", 4), tftUnicode4_be},
      {std::string("\xFF\xFE\x41\0", 4), tftUnicode_le},
      {"\xFF\xFE", tftUnicode_le},  // a mark with no text is still UTF-16
      {std::string("\xFE\xFF\0A", 4), tftUnicode_be},
      {"{\\rtf1", tftRTF},
      {"{\\r", tftRTF},
      {"plain", tftUnknown},
      {"", tftUnknown},
  };
  int i = 0;
  for (const auto& c : cases) {
    const std::string name = dir / ("t" + std::to_string(i++));
    WriteFile(name, c.bytes);
    EXPECT_EQ(CheckTextFileType(name), c.type) << i;
  }
  EXPECT_THROW(CheckTextFileType(dir / "missing"), EInOutError);
}

TEST(FileSysText, WordsAreRunsFromExclamationMarkUp)
{
  TempDir dir;
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  // Characters below "!", including tab, CR, LF and the other control codes, separate words. Bytes
  // of a UTF-8 character count as word characters, so "café" stays one word. After the last word
  // an empty string is returned.
  const Case cases[] = {
      {" 12\t7", {"12", "7"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"\x01x\x1Fy  ", {"x", "y"}},
      {"caf\xC3\xA9 !", {"caf\xC3\xA9", "!"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "w.txt", c.text);
    TextFile f(dir / "w.txt");
    f.Reset();
    for (const auto& w : c.words)
      EXPECT_EQ(ReadNextWordInTextFile(f), w) << c.text;
    EXPECT_EQ(ReadNextWordInTextFile(f), "") << c.text;
  }
}

TEST(FileSysText, CountsLinesAndRewinds)
{
  TempDir dir;
  struct Case {
    std::string text;
    int lines;
  };
  // A last line without a terminator still counts, a trailing CRLF adds no line, each "\n" in
  // "\n\n" ends a line, and a lone CR also breaks a line.
  const Case cases[] = {
      {"", 0}, {"a", 1}, {"a\r\n", 1}, {"a\nb", 2}, {"a\r\nb\r\n", 2}, {"\n\n", 2}, {"a\rb", 2},
  };
  for (const auto& c : cases) {
    WriteFile(dir / "l.txt", c.text);
    EXPECT_EQ(CountLinesInTextFile(dir / "l.txt"), c.lines) << c.text;
  }
  WriteFile(dir / "l.txt", "first\nsecond\n");
  TextFile f(dir / "l.txt");
  f.Reset();
  f.ReadLn();
  // Counting on an open file starts from its beginning and leaves it there, so the next ReadLn
  // returns "first" again even though one line had already been read.
  EXPECT_EQ(CountLinesInTextFile(f), 2);
  EXPECT_EQ(f.ReadLn(), "first");
  EXPECT_THROW(CountLinesInTextFile(dir / "missing"), EInOutError);
}

TEST(FileSysText, AppendsLinesCreatingTheFile)
{
  TempDir dir;
  AppendToTextFile(dir / "log.txt", "one");
  AppendToTextFile(dir / "log.txt", "two");
  TStringList lines;
  lines.Add("three");
  lines.Add("");
  AppendToTextFile(dir / "log.txt", lines);
  // The file is created on first use and every line ends with CRLF. The list overload appends each
  // string, including an empty one.
  EXPECT_EQ(ReadFile(dir / "log.txt"), "one\r\ntwo\r\nthree\r\n\r\n");
  EXPECT_THROW(AppendToTextFile(dir / "no/dir/log.txt", "x"), EInOutError);
}

TEST(FileSysText, DetectsAStringWithinALimit)
{
  TempDir dir;
  WriteFile(dir / "d.txt", "alpha\r\nbeta Gamma\r\ndelta\r\n");
  struct Case {
    const char* s;
    bool ignoreCase;
    int maxChars;
    int expected;
  };
  // Positions are 1-based and line breaks are not counted: "alpha" fills 1–5 and "beta " fills
  // 6–10, so "Gamma" starts at 11 and "delta" at 16. A match starting at 16 is found with a limit
  // of 16 but not 15. Not found, or an empty search string, gives 0.
  const Case cases[] = {
      {"alpha", false, 100, 1},  {"lph", false, 100, 2},  {"Gamma", false, 100, 11},
      {"gamma", false, 100, 0},  {"gamma", true, 100, 11}, {"delta", false, 100, 16},
      {"delta", false, 16, 16},  {"delta", false, 15, 0}, {"none", false, 100, 0},
      {"", false, 100, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DetectStringInFile(dir / "d.txt", c.s, c.ignoreCase, c.maxChars), c.expected)
        << c.s << " " << c.maxChars;
  EXPECT_THROW(DetectStringInFile(dir / "missing", "x", false, 10), EInOutError);
}

TEST(FileSysText, PasswordsAlternateConsonantsAndVowels)
{
  // V vowel, C consonant, D digit.
  struct Case {
    int len;
    const char* shape;
  };
  // Length 0 gives the same shape as 4, and 20 gives the same as 14. Each length runs 20 times
  // because the letters are random; only their class is checked.
  const Case cases[] = {
      {5, "VCVDD"},     {4, "CVDD"},          {0, "CVDD"},          {8, "CVCVCVDD"},
      {9, "VCVCVCDDV"}, {14, "CVCVCVDDCVCVCV"}, {20, "CVCVCVDDCVCVCV"},
  };
  const std::string vowels = "aeiouy";
  const std::string consonants = "bcdfghjklmnpqrstvwxz";
  for (const auto& c : cases) {
    for (int run = 0; run < 20; ++run) {
      const std::string pw = InventPassword(c.len);
      const std::string shape = c.shape;
      ASSERT_EQ(pw.size(), shape.size()) << pw;
      for (std::size_t i = 0; i < pw.size(); ++i) {
        const std::string& set = shape[i] == 'V' ? vowels : shape[i] == 'C' ? consonants
                                                                             : "0123456789";
        EXPECT_NE(set.find(pw[i]), std::string::npos) << pw << " at " << i;
      }
    }
  }
}

// ---- Universal save dialog ------------------------------------------------------------

TEST(UnivSaveDialog, OverwriteRepliesDecide)
{
  struct Case {
    std::vector<TModalResult> replies;
    bool result;
    int dialogs;
  };
  // When the chosen file exists, mrNo opens the selection again, mrYes accepts the name and
  // mrCancel makes Execute return false. FileName keeps the last selected name even after a
  // cancel.
  const Case cases[] = {
      {{mrNo, mrNo, mrYes}, true, 3},
      {{mrYes}, true, 1},
      {{mrCancel}, false, 1},
      {{mrNo, mrCancel}, false, 2},
  };
  for (const auto& c : cases) {
    TUnivSaveDialog dialog(nullptr);
    dialog.SetUseStandardDialog(false);
    dialog.SetParameters("caption=\"Save as\"");
    int dialogs = 0;
    std::size_t reply = 0;
    // OnFileSelect receives the Parameters text and an action preset to mrCancel; the overwrite
    // reply arrives preset to mrNo.
    dialog.OnFileSelect = [&](TObject*, const std::string& params, TModalResult& action,
                              std::string& name) {
      EXPECT_EQ(action, mrCancel);
      EXPECT_EQ(params, "caption=\"Save as\"");
      ++dialogs;
      action = mrOk;
      name = "out" + std::to_string(dialogs) + ".dat";
    };
    dialog.OnFileCheck = [](TObject*, const std::string&, bool& exists) { exists = true; };
    dialog.OnOverwrite = [&](TObject*, const std::string&, TModalResult& r) {
      EXPECT_EQ(r, mrNo);
      r = c.replies[reply++];
    };
    EXPECT_EQ(dialog.Execute(), c.result);
    EXPECT_EQ(dialogs, c.dialogs);
    EXPECT_EQ(dialog.FileName(), "out" + std::to_string(c.dialogs) + ".dat");
  }
}

TEST(UnivSaveDialog, Errors)
{
  TUnivSaveDialog dialog(nullptr);
  dialog.SetName("Saver");
  dialog.SetUseStandardDialog(false);
  auto message = [&] {
    try {
      dialog.Execute();
    } catch (const EVRKFileSysError& e) {
      return e.Message();
    }
    return std::string("no error");
  };
  // The error message is prefixed with the component name. Each missing handler is reported only
  // when Execute reaches it.
  EXPECT_EQ(message(), "Component \"Saver\": File select dialog is not assigned");
  dialog.OnFileSelect = [](TObject*, const std::string&, TModalResult& a, std::string&) {
    a = mrOk;
  };
  // Without OnFileCheck the chosen file counts as not existing, so OnOverwrite is never needed.
  EXPECT_EQ(message(), "no error") << "a file nobody reports as existing needs no overwrite";
  dialog.OnFileCheck = [](TObject*, const std::string&, bool& exists) { exists = true; };
  EXPECT_EQ(message(), "Component \"Saver\": Overwrite dialog is not assigned");
  dialog.OnOverwrite = [](TObject*, const std::string&, TModalResult& r) { r = mrAbort; };
  // Any reply other than yes, no or cancel is rejected.
  EXPECT_EQ(message(), "Component \"Saver\": Invalid reply argument from overwrite dialog");
}

TEST(UnivSaveDialog, StandardDialogTakesParametersAndExtension)
{
  TempDir dir;
  WriteFile(dir / "exists.csv", "x");
  TUnivSaveDialog dialog(nullptr);
  EXPECT_TRUE(dialog.UseStandardDialog());
  EXPECT_FALSE(dialog.Execute()) << "a dialog nobody answers is cancelled";

  // The filter, caption and initialdir parameters set the save dialog's Filter, Title and
  // InitialDir, and ext replaces the extension of each chosen name.
  dialog.SetParameters("filter=\"CSV|*.csv\" caption=Export initialdir=\"" + dir.Path() +
                       "\" ext=csv");
  dialog.SetFileName("proposal");
  std::vector<std::string> answers = {dir / "exists.txt", dir / "new.txt"};
  int shown = 0;
  // The hook answers each save dialog in place of a user and returns false for any other dialog.
  // The proposed FileName is checked only on the first showing.
  TDialogHookScope hook([&](TCommonDialog& common) {
    auto* save = dynamic_cast<TSaveDialog*>(&common);
    if (!save)
      return false;
    EXPECT_EQ(save->Filter(), "CSV|*.csv");
    EXPECT_EQ(save->Title(), "Export");
    EXPECT_EQ(save->InitialDir(), dir.Path());
    if (shown == 0) {
      EXPECT_EQ(save->FileName(), "proposal");
    }
    save->SetFileName(answers[static_cast<std::size_t>(shown++)]);
    return true;
  });
  int overwrites = 0;
  // "exists.txt" becomes exists.csv, which exists. The overwrite handler leaves the reply at mrNo,
  // so the dialog opens again and "new.txt" becomes the new, absent new.csv.
  dialog.OnOverwrite = [&](TObject*, const std::string& name, TModalResult& r) {
    EXPECT_EQ(name, dir / "exists.csv");
    ++overwrites;
  };
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(overwrites, 1);
  EXPECT_EQ(dialog.FileName(), dir / "new.csv");
}

TEST(UnivSaveDialog, Parameters)
{
  TUnivSaveDialog dialog(nullptr);
  dialog.SetName("Saver");
  // Values may be quoted to hold spaces, and parameter names are matched ignoring case.
  dialog.SetParameters("count=42 scale=\"2,5E1\" title=\"a b\" empty=\"\"");
  EXPECT_EQ(dialog.ExtractParamAsString("TITLE"), "a b");
  EXPECT_EQ(dialog.ExtractParamAsString("none"), "");
  EXPECT_EQ(dialog.ExtractParamAsInt("count"), 42);
  // "2,5E1" is accepted with a decimal comma and gives 25.
  EXPECT_DOUBLE_EQ(dialog.ExtractParamAsDouble("scale"), 25.0);
  // A missing parameter and one with an empty value both make the numeric getters throw, while the
  // string getter just returns "".
  for (const char* missing : {"none", "empty"}) {
    try {
      dialog.ExtractParamAsInt(missing);
      ADD_FAILURE() << missing;
    } catch (const EVRKFileSysError& e) {
      EXPECT_EQ(e.Message(), std::string("Component \"Saver\": ") + missing +
                                 " is not specified in property Parameters");
    }
    EXPECT_THROW(dialog.ExtractParamAsDouble(missing), EVRKFileSysError);
  }
}

}  // namespace
}  // namespace vrk
