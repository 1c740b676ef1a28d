/*
 * Checks that saving a file replaces its target only once the write completes. A TSafeFileStream
 * keeps the old content until Commit; destroying it uncommitted, or a failed SaveFileAtomically,
 * leaves the target as it was. FilesInDir counts the folder's entries to show that no temporary is
 * left behind. Each test runs in a fresh folder named after the process id, removed in TearDown.
 * The cases cover abandonment, a write cut short by a file-size limit, a missing folder, a
 * symlink, a device, a folder, a read-only file, and permissions.
 */
#include "platform/safefile.h"
#include "platform/sysutils.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace vrk {
namespace {

namespace fs = std::filesystem;

class SafeFile : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The process id keeps test runs in separate folders; remove_all clears anything an earlier
    // crashed run left there.
    dir_ = fs::temp_directory_path() / ("vrk_safefile_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const char* name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int FilesInDir() const
  {
    int n = 0;
    // Counts every entry directly in the folder, whether file, link or folder, without recursing.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_))
      ++n;
    return n;
  }

  fs::path dir_;
};

TEST_F(SafeFile, ReplacesTheTargetOnlyOnCommit)
{
  const std::string target = Path("data.txt");
  SaveFileAtomically(target, "old content");
  {
    TSafeFileStream f(target);
    f.WriteBuffer("new", 3);
    EXPECT_EQ(Read(target), "old content");  // not yet
    f.Commit();
  }
  EXPECT_EQ(Read(target), "new");
  // One entry: the target, with no temporary beside it.
  EXPECT_EQ(FilesInDir(), 1);
}

TEST_F(SafeFile, AbandonedWriteLeavesTargetAndNoTemporary)
{
  const std::string target = Path("data.txt");
  SaveFileAtomically(target, "old content");
  {
    TSafeFileStream f(target);
    f.WriteBuffer("half", 4);
  }  // an exception between the writes lands here
  EXPECT_EQ(Read(target), "old content");
  EXPECT_EQ(FilesInDir(), 1);
}

TEST_F(SafeFile, WriteThatFailsHalfWayKeepsThePreviousFile)
{
  const std::string target = Path("big.asc");
  const std::string previous(46000, 'p');
  SaveFileAtomically(target, previous);

  // A file-size limit makes the write fail part of the way through, as a full disk would.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignoring it makes
  // the write fail with an error instead.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit lim = old;
  // The soft limit is 8192 bytes, so the 60000-byte save fails part of the way through.
  lim.rlim_cur = 8192;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
  bool raised = false;
  try {
    SaveFileAtomically(target, std::string(60000, 'n'));
  } catch (const EWriteError&) {
    raised = true;
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_TRUE(raised);
  EXPECT_EQ(Read(target), previous);
  EXPECT_EQ(FilesInDir(), 1);
}

TEST_F(SafeFile, FolderThatDoesNotExistRaisesCreateError)
{
  EXPECT_THROW(TSafeFileStream(Path("missing/x.txt")), EFCreateError);
}

TEST_F(SafeFile, TargetsThatAreNoPlainFile)
{
  // A link: the file it names gets the content and the link stays a link.
  const std::string real = Path("real.txt");
  SaveFileAtomically(real, "old");
  // A relative link target is resolved against the link's own folder, here the test folder.
  fs::create_symlink("real.txt", Path("link.txt"));
  SaveFileAtomically(Path("link.txt"), "through the link");
  EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
  EXPECT_EQ(Read(real), "through the link");
  // Two entries: the real file and the link.
  EXPECT_EQ(FilesInDir(), 2);

  // A device has no content to keep: it is written directly, never replaced.
  SaveFileAtomically("/dev/null", "discarded");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  // A folder is refused before anything is written.
  fs::create_directory(Path("folder"));
  EXPECT_THROW(TSafeFileStream(Path("folder")), EFCreateError);
  EXPECT_TRUE(fs::is_directory(Path("folder")));
  // Three entries: real.txt, link.txt and the folder.
  EXPECT_EQ(FilesInDir(), 3);
}

TEST_F(SafeFile, FileTheUserMayNotWriteIsNotReplaced)
{
  // The superuser ignores permission bits, so the refusal would not happen.
  if (::geteuid() == 0)
    GTEST_SKIP() << "the superuser may write every file";
  const std::string target = Path("readonly.txt");
  SaveFileAtomically(target, "keep");
  // Only owner-read is left. The folder is still writable, so a rename could replace the file, yet
  // the save must be refused.
  fs::permissions(target, fs::perms::owner_read);
  EXPECT_THROW(SaveFileAtomically(target, "new"), EFCreateError);
  EXPECT_EQ(Read(target), "keep");
}

TEST_F(SafeFile, NewFileGetsOrdinaryPermissionsAndReplacedFileKeepsItsOwn)
{
  const std::string fresh = Path("fresh.txt");
  SaveFileAtomically(fresh, "x");
  const auto perms = fs::status(fresh).permissions();
  EXPECT_NE(perms & fs::perms::owner_read, fs::perms::none);
  EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);

  // Mode 0640 (owner read and write, group read) must survive a replacement.
  fs::permissions(fresh, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  SaveFileAtomically(fresh, "y");
  EXPECT_EQ(fs::status(fresh).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace vrk
