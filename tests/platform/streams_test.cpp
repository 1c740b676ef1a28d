/*
 * Runs the same stream contract against memory, string and file streams through a parameterised
 * fixture, then covers the file and memory stream specifics. TempDir gives each fixture its own
 * folder, made with mkdtemp and removed with all its contents on destruction; the file kind
 * creates s.bin inside it. ReadAll rewinds and reads exactly Size bytes, so it also checks that
 * Size and the readable data agree.
 */
#include "platform/classes.h"
#include "platform/sysutils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vrk {
namespace {

class TempDir {
public:
  TempDir()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "vrk-streams-XXXXXX").string();
    // mkdtemp replaces the XXXXXX suffix in place, so pattern must be a writable buffer rather
    // than a literal.
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

std::string ReadAll(TStream& s)
{
  s.SetPosition(0);
  std::string out(static_cast<std::size_t>(s.Size()), '\0');
  // ReadBuffer raises EReadError on a short read, so any mismatch between Size and the readable
  // bytes fails loudly.
  s.ReadBuffer(out.data(), static_cast<std::int64_t>(out.size()));
  return out;
}

struct StreamKind {
  const char* name;
  std::function<std::unique_ptr<TStream>(const TempDir&)> make;
};

class EveryStream : public testing::TestWithParam<StreamKind> {
protected:
  TempDir dir;
  // Members are initialised in declaration order, so dir exists before the factory may create a
  // file in it.
  std::unique_ptr<TStream> stream = GetParam().make(dir);
};

TEST_P(EveryStream, WriteSeekReadAndSize)
{
  TStream& s = *stream;
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(s.Write("hello world", 11), 11);
  EXPECT_EQ(s.Position(), 11);
  EXPECT_EQ(s.Size(), 11);

  // With size 11, five back from the end is offset 6. The next read of 16 then yields only the 5
  // bytes left, and a further read yields 0.
  EXPECT_EQ(s.Seek(-5, TSeekOrigin::soEnd), 6);
  char buf[16] = {};
  EXPECT_EQ(s.Read(buf, 16), 5);  // a short read returns what there is
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(s.Read(buf, 1), 0);

  s.SetPosition(0);
  EXPECT_EQ(s.Seek(6, TSeekOrigin::soCurrent), 6);
  s.WriteBuffer("W", 1);  // overwrites in place
  EXPECT_EQ(ReadAll(s), "hello World");

  // A position before the start is refused with EStreamError rather than clamped.
  EXPECT_THROW(s.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
}

TEST_P(EveryStream, ReadBufferRaisesOnShortRead)
{
  TStream& s = *stream;
  s.WriteBuffer("abc", 3);
  s.SetPosition(1);
  char buf[4];
  EXPECT_THROW(s.ReadBuffer(buf, 4), EReadError);
  s.SetPosition(0);
  EXPECT_NO_THROW(s.ReadBuffer(buf, 3));
  EXPECT_NO_THROW(s.ReadBuffer(buf, 0));
}

TEST_P(EveryStream, WriteBeyondTheEndFillsWithZeros)
{
  TStream& s = *stream;
  s.WriteBuffer("ab", 2);
  // Positioning two bytes past the end of "ab" and writing leaves a gap at offsets 2 and 3, which
  // must read as zero bytes.
  s.SetPosition(4);
  s.WriteBuffer("c", 1);
  EXPECT_EQ(ReadAll(s), std::string("ab\0\0c", 5));
}

TEST_P(EveryStream, SetSizeCutsAndKeepsPositionInside)
{
  TStream& s = *stream;
  s.WriteBuffer("abcdef", 6);
  s.SetSize(3);
  EXPECT_EQ(s.Size(), 3);
  // Cutting to 3 bytes from position 6 must not leave the position past the new end.
  EXPECT_LE(s.Position(), 3);
  EXPECT_EQ(ReadAll(s), "abc");
}

TEST_P(EveryStream, CopyFromWholeSourceOrPart)
{
  TStringStream source("0123456789");
  source.SetPosition(10);
  TStream& s = *stream;
  // A count of 0 copies the whole source from offset 0, even though the source's position sits at
  // its end, and returns 10. A positive count copies from the current position and advances it,
  // here from 2 to 5 for "234".
  EXPECT_EQ(s.CopyFrom(source, 0), 10);  // 0: everything from the start
  source.SetPosition(2);
  EXPECT_EQ(s.CopyFrom(source, 3), 3);
  EXPECT_EQ(source.Position(), 5);
  EXPECT_EQ(ReadAll(s), "0123456789234");
  EXPECT_THROW(s.CopyFrom(source, 6), EReadError);  // only 5 bytes left
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EveryStream,
    testing::Values(
        StreamKind{"memory", [](const TempDir&) { return std::make_unique<TMemoryStream>(); }},
        StreamKind{"string", [](const TempDir&) { return std::make_unique<TStringStream>(); }},
        StreamKind{"file",
                   [](const TempDir& d) { return std::make_unique<TFileStream>(d.File("s.bin"), fmCreate); }}),
    [](const testing::TestParamInfo<StreamKind>& info) { return std::string(info.param.name); });

TEST(CopyFrom, MoreThanOneBlock)
{
  // 200000 bytes cycling through the alphabet, so any chunk that is copied twice, dropped or
  // reordered shows up in the comparison.
  std::string big(200000, 'x');
  for (std::size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>('a' + i % 26);
  TStringStream source(big);
  TMemoryStream target;
  EXPECT_EQ(target.CopyFrom(source, 0), static_cast<std::int64_t>(big.size()));
  EXPECT_EQ(ReadAll(target), big);
}

TEST(TFileStream, OpenFailuresRaise)
{
  TempDir dir;
  EXPECT_THROW(TFileStream(dir.File("missing.bin"), fmOpenRead), EFOpenError);
  // A missing parent folder makes creation fail with EFCreateError, distinct from the open error
  // for a missing file.
  EXPECT_THROW(TFileStream(dir.File("no/such/dir.bin"), fmCreate), EFCreateError);
  try {
    TFileStream f(dir.File("missing.bin"), fmOpenReadWrite | fmShareDenyNone);
    FAIL() << "no exception";
  } catch (const EFOpenError& e) {
    EXPECT_NE(e.Message().find("missing.bin"), std::string::npos) << e.Message();
  }
  std::filesystem::create_directory(dir.File("folder"));
  // A directory cannot be opened as a file stream.
  EXPECT_THROW(TFileStream(dir.File("folder"), fmOpenRead), EFOpenError);
}

TEST(TFileStream, ModesDecideWhatIsAllowed)
{
  TempDir dir;
  const std::string name = dir.File("m.bin");
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer("12345", 5);
  }
  {
    TFileStream f(name, fmOpenRead);
    EXPECT_EQ(f.Size(), 5);
    EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError);
  }
  {
    TFileStream f(name, fmOpenWrite);  // opening for writing does not empty the file
    f.Seek(0, TSeekOrigin::soEnd);
    f.WriteBuffer("6", 1);
    char c;
    f.SetPosition(0);
    // A write-only stream refuses reads, just as the read-only one refused writes.
    EXPECT_THROW(f.ReadBuffer(&c, 1), EReadError);
  }
  TFileStream f(name, fmOpenReadWrite);
  EXPECT_EQ(ReadAll(f), "123456");
  TFileStream again(name, fmCreate);  // creating empties it
  EXPECT_EQ(again.Size(), 0);
}

TEST(TMemoryStream, FilesAndOtherStreams)
{
  TempDir dir;
  TMemoryStream m;
  m.WriteBuffer("abc\0def", 7);
  m.SaveToFile(dir.File("m.bin"));

  TMemoryStream loaded;
  loaded.WriteBuffer("old contents", 12);
  // Loading replaces all twelve old bytes and rewinds to 0, and the embedded NUL must survive the
  // file round trip.
  loaded.LoadFromFile(dir.File("m.bin"));
  EXPECT_EQ(loaded.Position(), 0);
  EXPECT_EQ(std::string(static_cast<const char*>(loaded.Memory()), 7), std::string("abc\0def", 7));

  TStringStream text("xyz");
  text.SetPosition(3);
  loaded.LoadFromStream(text);  // from the source's start, whatever its position
  EXPECT_EQ(ReadAll(loaded), "xyz");

  TStringStream out;
  loaded.SetPosition(2);
  loaded.SaveToStream(out);  // all bytes, whatever the position
  EXPECT_EQ(out.DataString(), "xyz");

  loaded.Clear();
  EXPECT_EQ(loaded.Size(), 0);
  EXPECT_EQ(loaded.Position(), 0);
  EXPECT_THROW(loaded.LoadFromFile(dir.File("missing")), EFOpenError);
}

TEST(TStringStream, DataStringFollowsWrites)
{
  TStringStream s("abc");
  EXPECT_EQ(s.Position(), 0);
  s.Seek(0, TSeekOrigin::soEnd);
  s.WriteBuffer("de", 2);
  EXPECT_EQ(s.DataString(), "abcde");
  s.SetPosition(1);
  s.WriteBuffer("X", 1);
  EXPECT_EQ(s.DataString(), "aXcde");
}

}  // namespace
}  // namespace vrk
