#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vrk {

class TObject;
class TPersistent;
class TComponent;

// An event that passes only the object it comes from.
using TNotifyEvent = std::function<void(TObject* sender)>;

// Root of the object model: a run-time class name for messages.
class TObject {
public:
  virtual ~TObject() = default;
  // The name of the object's class, as the class's own declaration spells it.
  virtual std::string ClassName() const { return "TObject"; }
};

// An object whose published state can be copied from another one.
class TPersistent : public TObject {
public:
  std::string ClassName() const override { return "TPersistent"; }

  // Copies source's state into this object; when this class does not know
  // source, source's AssignTo is asked, and failing that EAssignError is raised.
  virtual void Assign(const TPersistent* source);

protected:
  // Copies this object's settings into dest; Assign falls back on it.
  virtual void AssignTo(TPersistent* dest) const;
};

// Whether a component was inserted into or removed from its owner.
enum class TOperation { opInsert, opRemove };

// Horizontal text alignment shared by labels, edits and the suite's text records.
enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

// State bits of a component: loading, designing, destroying.
enum TComponentStateFlag : std::uint32_t {
  csLoading = 1u << 0,
  csReading = 1u << 1,
  csWriting = 1u << 2,
  csDestroying = 1u << 3,
  csDesigning = 1u << 4,
};
// A set of TComponentStateFlag bits.
using TComponentState = std::uint32_t;

// A component is created with an owner, which destroys it. A component that
// refers to another asks it for FreeNotification and hears opRemove before the
// other goes away, so no pointer dangles.
class TComponent : public TPersistent {
public:
  // A component owned by owner (none when null), which deletes it with itself.
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::string ClassName() const override { return "TComponent"; }

  // The owner, which deletes this component.
  TComponent* Owner() const { return owner_; }
  // The name, which FindComponent looks for.
  const std::string& Name() const { return name_; }
  virtual void SetName(const std::string& name);
  // A number for the program's own use.
  std::intptr_t Tag() const { return tag_; }
  void SetTag(std::intptr_t tag) { tag_ = tag; }

  // Number of owned components.
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const;  // zero-based
  // The owned component of that name, nullptr when none. Virtual, so that
  // an owner making components on first use finds them through any pointer.
  virtual TComponent* FindComponent(const std::string& name) const;

  // The state bits.
  TComponentState ComponentState() const { return state_; }
  // Whether the component is being loaded, edited in a designer, or destroyed.
  bool IsLoading() const { return (state_ & csLoading) != 0; }
  // Whether the component is edited in a designer, or being destroyed.
  bool IsDesigning() const { return (state_ & csDesigning) != 0; }
  bool IsDestroying() const { return (state_ & csDestroying) != 0; }

  // Property assignment in bulk: between BeginLoading and EndLoading the
  // component, everything it owns and everything created for it meanwhile is
  // csLoading; EndLoading clears the state on all of them, then calls Loaded
  // on each, owned components before their owner.
  void BeginLoading();
  // Ends the loading: Loaded runs.
  void EndLoading();
  // Marks the component as edited in a designer.
  void SetDesigning(bool designing);

  // Takes component into, or out of, the owned components.
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

  // Asks for, or stops asking for, a Notification when component is destroyed.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

protected:
  // Called once the component's properties are loaded.
  virtual void Loaded();
  // Tells of a component inserted or removed, or of one asked about by FreeNotification being destroyed.
  virtual void Notification(TComponent* component, TOperation operation);

private:
  void CollectLoading(std::vector<TComponent*>& list);

  TComponent* owner_ = nullptr;
  std::string name_;
  std::intptr_t tag_ = 0;
  TComponentState state_ = 0;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
};

// ---- Streams -----------------------------------------------------------------

// What Seek's offset counts from.
enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A sequence of bytes with a position. Seeking before the start raises
// EStreamError; seeking past the end is allowed, and a write there fills the
// gap with zero bytes where the stream can grow.
class TStream : public TObject {
public:
  std::string ClassName() const override { return "TStream"; }

  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;         // bytes actually read
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;  // bytes actually written
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;  // new position

  // The position, where the next read or write begins.
  std::int64_t Position();
  void SetPosition(std::int64_t pos);
  // The stream's length in bytes.
  virtual std::int64_t Size();
  virtual void SetSize(std::int64_t size);  // EStreamError unless the stream supports it

  void ReadBuffer(void* buffer, std::int64_t count);         // EReadError when fewer bytes come
  void WriteBuffer(const void* buffer, std::int64_t count);  // EWriteError when fewer bytes go
  // Copies count bytes from source's position; count <= 0 copies all of
  // source from its start. Returns the bytes copied.
  std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

// A stream held in memory.
class TMemoryStream : public TStream {
public:
  std::string ClassName() const override { return "TMemoryStream"; }

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(data_.size()); }
  void SetSize(std::int64_t size) override;  // the position stays within the new size

  // The bytes held.
  void* Memory() { return data_.data(); }
  const void* Memory() const { return data_.data(); }
  // Empties the stream.
  void Clear();
  void LoadFromStream(TStream& stream);  // all of stream from its start; position 0 afterwards
  void SaveToStream(TStream& stream);    // all bytes, whatever the position
  // Replaces the content by the file's, or writes it to the file.
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName);

protected:
  // The bytes and the position.
  std::string data_;
  std::int64_t position_ = 0;
};

enum : std::uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

// A stream on a file. fmCreate creates or empties the file (for reading and
// writing); otherwise the low bits choose read, write or both. Share flags
// are accepted and have no effect. Failures raise EFCreateError or EFOpenError.
class TFileStream : public TStream {
public:
  // Opens or creates fileName with the fmOpen... or fmCreate mode; EFOpenError or EFCreateError when it cannot.
  TFileStream(const std::string& fileName, std::uint16_t mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::string ClassName() const override { return "TFileStream"; }
  // The file's name.
  const std::string& FileName() const { return fileName_; }

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override;
  void SetSize(std::int64_t size) override;

private:
  std::string fileName_;
  int fd_ = -1;
};

// A memory stream whose bytes are read as a string.
class TStringStream : public TMemoryStream {
public:
  // A stream over a copy of data.
  explicit TStringStream(std::string data = {});
  std::string ClassName() const override { return "TStringStream"; }
  // The bytes held, as a string.
  const std::string& DataString() const { return data_; }
};

// ---- String list ---------------------------------------------------------------

// A zero-based list of strings. A sorted list keeps its order on Add (equal
// strings are all kept) and refuses Insert and SetStrings. Comparisons follow
// CaseSensitive (case folding by character when off). Every change fires OnChange.
class TStringList : public TPersistent {
public:
  std::string ClassName() const override { return "TStringList"; }
  void Assign(const TPersistent* source) override;

  // Appends s (or, when sorted, inserts it in order); returns its index.
  int Add(const std::string& s);
  void Insert(int index, const std::string& s);  // index may equal Count
  // Removes the line at index.
  void Delete(int index);
  // Removes every line.
  void Clear();

  // Number of lines.
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Strings(int index) const;  // EListError out of range
  // Replaces the line at index.
  void SetStrings(int index, const std::string& s);

  int IndexOf(const std::string& s) const;  // -1 when absent
  // Sorts the lines.
  void Sort();
  // Whether the list keeps its lines sorted.
  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  // Whether comparing and sorting tell upper from lower case.
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool caseSensitive);

  // Every line followed by CR LF; SetText accepts CR LF, LF and CR.
  std::string Text() const;
  void SetText(const std::string& text);
  // Comma-separated, items quoted with '"' when they hold blanks, control
  // characters, commas or quotes (a quote doubled inside). Reading also
  // splits at unquoted blanks.
  std::string CommaText() const;
  void SetCommaText(const std::string& text);

  // Lines of the form name=value.
  std::string Names(int index) const;                      // "" when the line holds no '='
  // The value of the first line name=value, "" when there is none.
  std::string Values(const std::string& name) const;       // "" when there is no such name
  void SetValues(const std::string& name, const std::string& value);  // empty value deletes the line
  // Index of the first line name=value, -1 when none.
  int IndexOfName(const std::string& name) const;

  void LoadFromFile(const std::string& fileName);  // EFOpenError when it cannot be opened
  void SaveToFile(const std::string& fileName);    // EFCreateError
  void LoadFromStream(TStream& stream);            // from the position to the end; a UTF-8 mark is skipped
  // Writes every line followed by CR LF.
  void SaveToStream(TStream& stream);

  // Fired after each change.
  TNotifyEvent OnChange;

private:
  int Compare(const std::string& a, const std::string& b) const;
  int SortedInsertIndex(const std::string& s) const;
  void SortItems();
  void CheckIndex(int index) const;
  void Changed();

  std::vector<std::string> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
};

}  // namespace vrk
