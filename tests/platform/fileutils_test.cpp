/*
 * Checks the file-name and file-system helpers against expected results: splitting and rebuilding
 * names, with backslashes turned into slashes, and then, in a fresh temporary folder per test,
 * folders, renaming, the current folder, attributes and the FindFirst/FindNext/FindClose search. A
 * search ends with FindClose after its loop.
 */
#include "platform/datetime.h"
#include "platform/fileutils.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace vrk {
namespace {

TEST(FileNames, PartsOfAName)
{
  struct Case {
    const char* name;
    const char* path;
    const char* dir;
    const char* file;
    const char* ext;
  };
  // The extension comes only from the part after the last delimiter, so "/data/run.1/file" has
  // none; ExtractFileDir drops the trailing delimiter except on the root "/".
  const Case cases[] = {
      {"/data/run.1/a.b.c", "/data/run.1/", "/data/run.1", "a.b.c", ".c"},
      {"/data/run.1/file", "/data/run.1/", "/data/run.1", "file", ""},
      {"rel/x.txt", "rel/", "rel", "x.txt", ".txt"},
      {"x.txt", "", "", "x.txt", ".txt"},
      {"/x", "/", "/", "x", ""},
      {"/dir/", "/dir/", "/dir", "", ""},
      {"C:\\data\\a.dat", "C:/data/", "C:/data", "a.dat", ".dat"},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
    EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
    EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
    EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
  }
}

TEST(FileNames, ChangeExtensionAndDelimiters)
{
  EXPECT_EQ(ChangeFileExt("/a/b.txt", ".dat"), "/a/b.dat");
  // A dot in a folder name is no extension, so "/a.d/b" gets ".dat" appended; an empty extension
  // removes only the last one.
  EXPECT_EQ(ChangeFileExt("/a.d/b", ".dat"), "/a.d/b.dat");
  EXPECT_EQ(ChangeFileExt("b.tar.gz", ""), "b.tar");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("a\\"), "a/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/a//"), "/a");
  // The root keeps its slash; elsewhere the whole trailing run of slashes goes, "/a//" to "/a".
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
  EXPECT_EQ(SetDirSeparators("a\\b/c"), "a/b/c");
}

TEST(FileNames, ExpandResolvesDots)
{
  EXPECT_EQ(ExpandFileName("/a/b/../c/./d"), "/a/c/d");
  EXPECT_EQ(ExpandFileName("/a/b/"), "/a/b/");
  // ".." at the root stays at the root; a relative name is resolved against the current folder.
  EXPECT_EQ(ExpandFileName("/../x"), "/x");
  EXPECT_EQ(ExpandFileName("\\a\\b"), "/a/b");
  EXPECT_EQ(ExpandFileName("x.txt"), GetCurrentDir() + "/x.txt");
  EXPECT_EQ(ExpandFileName(""), "");
}

class FileSystemTest : public testing::Test {
protected:
  // mkdtemp fills in the X's in place and creates the folder, giving each test its own empty
  // folder.
  FileSystemTest()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "vrk-fs-XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  ~FileSystemTest() override
  {
    // Full owner rights are added on the folder before remove_all deletes it and everything
    // inside.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    std::filesystem::remove_all(dir);
  }
  std::string Make(const std::string& name, const std::string& text = "abc")
  {
    // The temporary stream closes at the end of this statement, so the file holds its text before
    // the path is returned.
    std::ofstream(dir + "/" + name) << text;
    return dir + "/" + name;
  }
  std::string dir;
};

TEST_F(FileSystemTest, FoldersAndFiles)
{
  const std::string deep = dir + "/a/b/c";
  // CreateDir makes one level only; ForceDirectories makes every missing parent, accepts a
  // trailing slash and succeeds if the folder already exists.
  EXPECT_FALSE(CreateDir(deep));  // parents missing
  EXPECT_TRUE(ForceDirectories(deep + "/"));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_TRUE(ForceDirectories(deep));  // already there
  EXPECT_FALSE(FileExists(deep));
  EXPECT_FALSE(ForceDirectories(""));

  const std::string file = Make("a/f.txt", "12345");
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_EQ(FileSizeOf(file), 5);
  EXPECT_EQ(FileSizeOf(dir + "/missing"), -1);
  EXPECT_FALSE(ForceDirectories(file + "/sub"));  // a file in the way

  EXPECT_FALSE(RemoveDir(dir + "/a"));  // not empty
  EXPECT_FALSE(DeleteFile(dir + "/a"));  // a folder
  EXPECT_TRUE(RemoveDir(deep));
  EXPECT_FALSE(DirectoryExists(deep));
  // A name written with backslashes reaches the same file.
  EXPECT_TRUE(DeleteFile(dir + "\\a\\f.txt"));
  EXPECT_FALSE(FileExists(file));
  EXPECT_FALSE(DeleteFile(file));
}

TEST_F(FileSystemTest, RenameNeverReplaces)
{
  const std::string a = Make("a.txt", "A");
  const std::string b = Make("b.txt", "B");
  EXPECT_FALSE(RenameFile(a, b));
  std::ifstream in(b);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "B");
  EXPECT_TRUE(RenameFile(a, dir + "/c.txt"));
  EXPECT_FALSE(FileExists(a));
  EXPECT_TRUE(FileExists(dir + "/c.txt"));
  EXPECT_FALSE(RenameFile(dir + "/missing", dir + "/d.txt"));
}

TEST_F(FileSystemTest, CurrentFolder)
{
  const std::string before = GetCurrentDir();
  EXPECT_TRUE(SetCurrentDir(dir));
  // Both sides are made canonical so that a link in the temporary path cannot make the same folder
  // compare unequal.
  EXPECT_EQ(std::filesystem::canonical(GetCurrentDir()), std::filesystem::canonical(dir));
  EXPECT_FALSE(SetCurrentDir(dir + "/missing"));
  // Restoring the old folder keeps relative names working for later tests.
  EXPECT_TRUE(SetCurrentDir(before));
}

TEST_F(FileSystemTest, Attributes)
{
  const std::string f = Make("f.txt");
  EXPECT_EQ(FileGetAttr(f), faArchive);
  EXPECT_EQ(FileGetAttr(dir), faDirectory);
  // A name starting with a dot adds faHidden; a missing name gives -1.
  EXPECT_EQ(FileGetAttr(Make(".hidden")), faArchive | faHidden);
  EXPECT_EQ(FileGetAttr(dir + "/missing"), -1);
  // FileSetAttr returns 0 on success and an errno code, ENOENT, for a missing file.
  EXPECT_EQ(FileSetAttr(f, faReadOnly), 0);
  EXPECT_EQ(FileGetAttr(f), faArchive | faReadOnly);
  EXPECT_EQ(FileSetAttr(f, 0), 0);
  EXPECT_EQ(FileGetAttr(f), faArchive);
  EXPECT_EQ(FileSetAttr(dir + "/missing", 0), ENOENT);
}

std::set<std::string> Find(const std::string& pattern, int attr)
{
  std::set<std::string> names;
  TSearchRec rec;
  // Both calls return 0 while an entry was found; FindClose runs after the loop whatever happened.
  for (int r = FindFirst(pattern, attr, rec); r == 0; r = FindNext(rec))
    names.insert(rec.Name);
  FindClose(rec);
  return names;
}

TEST_F(FileSystemTest, FindFirstMatchesWildcardsAndAttributes)
{
  Make("a.txt");
  Make("B.TXT");
  Make("c.dat");
  Make("cd.dat");
  Make("noext");
  Make(".hidden.txt");
  Make("Ärger.txt");
  std::filesystem::create_directory(dir + "/sub.txt");

  using Names = std::set<std::string>;
  struct Case {
    const char* mask;
    int attr;
    Names names;
  };
  // Matching ignores case, "Ä" included, and "?" matches exactly one character, also "Ä"; "*.*"
  // matches "noext" too. Attribute 0 lists neither the hidden file nor the folder, faDirectory
  // adds the folder, faAnyFile adds both.
  const Case cases[] = {
      {"*.txt", 0, {"a.txt", "B.TXT", "Ärger.txt"}},
      {"*.TXT", faAnyFile, {"a.txt", "B.TXT", ".hidden.txt", "sub.txt", "Ärger.txt"}},
      {"*.txt", faDirectory, {"a.txt", "B.TXT", "sub.txt", "Ärger.txt"}},
      {"?.dat", 0, {"c.dat"}},
      {"c*.d?t", 0, {"c.dat", "cd.dat"}},
      {"*.*", 0, {"a.txt", "B.TXT", "c.dat", "cd.dat", "noext", "Ärger.txt"}},
      {"ärger.TXT", 0, {"Ärger.txt"}},
      {"?rger.txt", 0, {"Ärger.txt"}},
      {"noext", 0, {"noext"}},
      {"*.xyz", faAnyFile, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Find(dir + "/" + c.mask, c.attr), c.names) << c.mask << " " << c.attr;
  EXPECT_EQ(Find(dir + "\\*.dat", 0), (Names{"c.dat", "cd.dat"}));
}

TEST_F(FileSystemTest, SearchRecordDescribesTheEntry)
{
  Make("f.txt", "12345");
  TSearchRec rec;
  ASSERT_EQ(FindFirst(dir + "/*", faAnyFile, rec), 0);
  EXPECT_EQ(rec.Name, "f.txt");
  EXPECT_EQ(rec.Size, 5);
  EXPECT_EQ(rec.Attr, faArchive);
  EXPECT_NEAR(rec.Time, FileAge(dir + "/f.txt"), 1e-9);
  EXPECT_NE(FindNext(rec), 0);
  FindClose(rec);
  // After FindClose, and for a missing folder or a mask with no match, the calls return non-zero.
  EXPECT_NE(FindNext(rec), 0);  // after closing
  EXPECT_NE(FindFirst(dir + "/missing/*", faAnyFile, rec), 0);
  EXPECT_NE(FindFirst(dir + "/*.none", faAnyFile, rec), 0);
}

}  // namespace
}  // namespace vrk
