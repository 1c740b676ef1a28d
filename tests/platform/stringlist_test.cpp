/*
 * Covers TStringList editing, sorting, case folding, text and comma-text conversion, name=value
 * access and persistence. ItemsOf snapshots the lines through Count and Strings, and Make builds a
 * list by repeated Add, so each case compares plain vectors of strings. Sorted and CaseSensitive
 * change how Add, IndexOf and Sort compare. SetText, SetCommaText and the load calls replace the
 * whole content.
 */
#include "platform/classes.h"
#include "platform/sysutils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace vrk {
namespace {

using Lines = std::vector<std::string>;

Lines ItemsOf(const TStringList& list)
{
  Lines out;
  for (int i = 0; i < list.Count(); ++i)
    out.push_back(list.Strings(i));
  return out;
}

TStringList Make(const Lines& lines)
{
  TStringList list;
  for (const auto& s : lines)
    list.Add(s);
  return list;
}

TEST(TStringList, AddInsertDeleteAndChange)
{
  TStringList list;
  int changes = 0;
  // Each mutation fires OnChange once with the list as sender. Two Adds, three Inserts, one Delete
  // and one SetStrings make 7, and Clear adds the eighth.
  list.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    ++changes;
  };
  EXPECT_EQ(list.Add("b"), 0);
  EXPECT_EQ(list.Add("d"), 1);
  list.Insert(0, "a");
  list.Insert(2, "c");
  list.Insert(4, "e");  // at the end
  EXPECT_EQ(ItemsOf(list), (Lines{"a", "b", "c", "d", "e"}));
  list.Delete(1);
  list.SetStrings(0, "A");
  EXPECT_EQ(ItemsOf(list), (Lines{"A", "c", "d", "e"}));
  EXPECT_EQ(changes, 7);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(changes, 8);
}

TEST(TStringList, IndexOutOfRangeRaises)
{
  TStringList list = Make({"x", "y"});
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"Strings(-1)", [&] { list.Strings(-1); }},
      {"Strings(Count)", [&] { list.Strings(2); }},
      {"SetStrings(2)", [&] { list.SetStrings(2, "z"); }},
      {"Delete(-1)", [&] { list.Delete(-1); }},
      {"Delete(2)", [&] { list.Delete(2); }},
      {"Insert(3)", [&] { list.Insert(3, "z"); }},
      {"Insert(-1)", [&] { list.Insert(-1, "z"); }},
      {"Names(5)", [&] { list.Names(5); }},
  };
  // Every failed call must leave the two lines untouched, and the message names the offending
  // index.
  for (const auto& [name, call] : calls)
    EXPECT_THROW(call(), EListError) << name;
  EXPECT_EQ(ItemsOf(list), (Lines{"x", "y"}));
  try {
    list.Strings(7);
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (7)");
  }
}

TEST(TStringList, SortedListKeepsOrderAndDuplicates)
{
  // Sorting ignores case by default, so "Apple" precedes "banana". An equal key such as "apple"
  // goes after the existing one, at index 1, and "cherry" lands at 3, between "banana" and "pear".
  TStringList list = Make({"pear", "Apple", "banana"});
  list.SetSorted(true);
  EXPECT_EQ(ItemsOf(list), (Lines{"Apple", "banana", "pear"}));
  EXPECT_EQ(list.Add("apple"), 1);  // after the equal one
  EXPECT_EQ(list.Add("cherry"), 3);
  EXPECT_EQ(ItemsOf(list), (Lines{"Apple", "apple", "banana", "cherry", "pear"}));
  EXPECT_EQ(list.IndexOf("BANANA"), 2);
  EXPECT_EQ(list.IndexOf("fig"), -1);
  // A sorted list refuses positional Insert and SetStrings.
  EXPECT_THROW(list.Insert(0, "x"), EListError);
  EXPECT_THROW(list.SetStrings(0, "x"), EListError);
}

TEST(TStringList, CaseSensitivityByCharacter)
{
  TStringList list = Make({"Äpfel", "zebra", "Birne"});
  EXPECT_EQ(list.IndexOf("äpfel"), 0);
  // Folding maps Ä to ä, whose code is above any ASCII letter, so it sorts after "zebra".
  list.Sort();
  EXPECT_EQ(ItemsOf(list), (Lines{"Birne", "zebra", "Äpfel"}));  // by character code after folding
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("äpfel"), -1);
  EXPECT_EQ(list.IndexOf("Äpfel"), 2);

  TStringList sorted = Make({"b", "B", "a"});
  sorted.SetCaseSensitive(true);
  // Case-sensitive order compares raw codes: B (66) before a (97) before b (98).
  sorted.SetSorted(true);
  EXPECT_EQ(ItemsOf(sorted), (Lines{"B", "a", "b"}));
  EXPECT_EQ(sorted.IndexOf("b"), 2);
}

TEST(TStringList, TextAcceptsEveryLineEnd)
{
  struct Case {
    const char* name;
    const char* text;
    Lines lines;
  };
  const Case cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR", "a\rb\r", {"a", "b"}},
      {"missing last end", "a\r\nb", {"a", "b"}},
      {"empty lines", "a\r\n\r\n\nb", {"a", "", "", "b"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"empty text", "", {}},
      {"one line end", "\r\n", {""}},
  };
  // A final line without an end still counts. An LF followed by a CR is two separate ends, giving
  // an empty line between them. Empty text gives no lines, and a lone CR LF gives one empty line.
  for (const auto& c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(ItemsOf(list), c.lines) << c.name;
  }
  // Text writes CR LF after every line, including the last, and nothing for an empty list.
  EXPECT_EQ(Make({"a", "", "b"}).Text(), "a\r\n\r\nb\r\n");
  EXPECT_EQ(TStringList().Text(), "");
}

TEST(TStringList, CommaTextRoundTrip)
{
  struct Case {
    Lines lines;
    const char* text;
  };
  // An item with a blank, comma or quote is quoted, with inner quotes doubled. A lone empty item
  // is written as two quotes so it reads back as one line rather than an empty list, while empty
  // items between others need no quotes.
  const Case cases[] = {
      {{"a", "b"}, "a,b"},
      {{"two words", "x"}, "\"two words\",x"},
      {{"say \"hi\"", "a,b"}, "\"say \"\"hi\"\"\",\"a,b\""},
      {{"a", "", "c"}, "a,,c"},
      {{""}, "\"\""},
      {{"ä ö"}, "\"ä ö\""},
      {{}, ""},
  };
  for (const auto& c : cases) {
    const TStringList list = Make(c.lines);
    EXPECT_EQ(list.CommaText(), c.text);
    TStringList back;
    back.SetCommaText(list.CommaText());
    EXPECT_EQ(ItemsOf(back), c.lines) << c.text;
  }
}

TEST(TStringList, CommaTextSplitsAtBlanksAndTrailingComma)
{
  struct Case {
    const char* text;
    Lines lines;
  };
  // Outside quotes, blanks separate items and are dropped, a trailing comma adds a final empty
  // item, and an unterminated quote takes the rest of the text.
  const Case cases[] = {
      {"  a , b ,\"c d\"", {"a", "b", "c d"}},
      {"a b", {"a", "b"}},
      {"a,", {"a", ""}},
      {"\"open", {"open"}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetCommaText(c.text);
    EXPECT_EQ(ItemsOf(list), c.lines) << c.text;
  }
}

TEST(TStringList, NamesAndValues)
{
  // The name is whatever precedes the first '=', so "Height=20=x" has the value "20=x" and "plain"
  // has an empty name; lookups ignore case.
  TStringList list = Make({"width=10", "plain", "Height=20=x"});
  EXPECT_EQ(list.Names(0), "width");
  EXPECT_EQ(list.Names(1), "");
  EXPECT_EQ(list.Values("height"), "20=x");
  EXPECT_EQ(list.Values("depth"), "");
  // SetValues rewrites the matching line using the name as passed (WIDTH), appends unknown names,
  // and deletes the line when the value is empty.
  list.SetValues("WIDTH", "11");
  list.SetValues("depth", "5");
  list.SetValues("plain", "");  // no such name: nothing happens
  list.SetValues("Height", "");  // an empty value removes the line
  EXPECT_EQ(ItemsOf(list), (Lines{"WIDTH=11", "plain", "depth=5"}));
}

TEST(TStringList, AssignCopiesLines)
{
  TStringList source = Make({"b", "a"});
  TStringList target;
  target.SetSorted(true);
  // Assign copies the lines under the target's own rules, so the sorted target reorders them; a
  // plain TPersistent source is refused.
  target.Assign(&source);
  EXPECT_EQ(ItemsOf(target), (Lines{"a", "b"}));
  TPersistent other;
  EXPECT_THROW(target.Assign(&other), EAssignError);
}

TEST(TStringList, FilesAndStreams)
{
  std::string dirPattern = (std::filesystem::temp_directory_path() / "vrk-list-XXXXXX").string();
  const std::string dir = mkdtemp(dirPattern.data());
  const std::string name = dir + "/list.txt";

  Make({"eins", "zwei", "drei"}).SaveToFile(name);
  std::ifstream in(name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "eins\r\nzwei\r\ndrei\r\n");

  {
    std::ofstream out(name, std::ios::binary);
    out << "\xEF\xBB\xBFone\ntwo";  // a UTF-8 mark and Unix line ends
  }
  TStringList loaded;
  // LoadFromFile skips the UTF-8 byte order mark and accepts LF ends, so the first item is plain
  // "one".
  loaded.LoadFromFile(name);
  EXPECT_EQ(ItemsOf(loaded), (Lines{"one", "two"}));
  EXPECT_THROW(loaded.LoadFromFile(dir + "/missing.txt"), EFOpenError);
  EXPECT_THROW(loaded.SaveToFile(dir + "/no/such/dir.txt"), EFCreateError);

  TStringStream stream("skip|a\rb");
  stream.SetPosition(5);  // reading starts at the position
  // Unlike TMemoryStream::LoadFromStream, the list reads from the stream's current position. The
  // five bytes before it are ignored, and the lone CR still splits the rest.
  loaded.LoadFromStream(stream);
  EXPECT_EQ(ItemsOf(loaded), (Lines{"a", "b"}));
  TStringStream out;
  loaded.SaveToStream(out);
  EXPECT_EQ(out.DataString(), "a\r\nb\r\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vrk
