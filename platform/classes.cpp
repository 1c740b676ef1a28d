/*
 * Implements an ownership tree of components, byte streams over memory and POSIX file descriptors,
 * and a string list built on those streams. A component registers with its owner when constructed;
 * the owner deletes its owned components when it is destroyed. Free-notification links are kept on
 * both components, so whichever is destroyed first can unlink itself and tell the other. TStream
 * derives Position, Size and the all-or-nothing ReadBuffer/WriteBuffer from the Read, Write and
 * Seek that each subclass supplies. TMemoryStream and TStringList load through a TFileStream and
 * save through a TSafeFileStream, calling Commit only after every byte has been written.
 */
#include "platform/classes.h"

#include "platform/fileutils.h"
#include "platform/safefile.h"
#include "platform/sysutils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vrk {

// ---- TPersistent -----------------------------------------------------------

void TPersistent::Assign(const TPersistent* source)
{
  // A non-null source is asked to copy itself through AssignTo, so a source class that knows this
  // destination can handle it even when this class does not know the source.
  if (source) {
    source->AssignTo(this);
    return;
  }
  throw EAssignError("Cannot assign a nil to a " + ClassName());
}

// The base only raises EAssignError naming both classes, or "nil" when dest is null; a class able
// to copy itself into others must override this.
void TPersistent::AssignTo(TPersistent* dest) const
{
  throw EAssignError("Cannot assign a " + ClassName() + " to a " +
                     (dest ? dest->ClassName() : std::string("nil")));
}

// ---- TComponent ------------------------------------------------------------

namespace {
// Removes only the first match and ignores a missing item. FreeNotification keeps the notify lists
// free of duplicates, so one erase is enough there.
void EraseOne(std::vector<TComponent*>& list, TComponent* item)
{
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end())
    list.erase(it);
}
}  // namespace

// Registration happens in the base constructor, so the owner's Notification(opInsert) receives a
// component whose derived parts are not yet constructed.
TComponent::TComponent(TComponent* owner)
{
  if (owner)
    owner->InsertComponent(this);
}

TComponent::~TComponent()
{
  // Set first so that Notification handlers reached below can see IsDestroying on this component.
  state_ |= csDestroying;
  // Tell everyone who refers to us, then forget them both ways.
  while (!freeNotifies_.empty()) {
    // The link is removed on both sides before Notification runs, so the other component cannot
    // reach this half-destroyed one through its list, and the loop always shrinks.
    TComponent* other = freeNotifies_.back();
    freeNotifies_.pop_back();
    EraseOne(other->freeNotifies_, this);
    other->Notification(this, TOperation::opRemove);
  }
  // Owned components go last-created first.
  while (!components_.empty()) {
    // RemoveComponent runs before delete, so the child's destructor finds owner_ null and does not
    // touch this list again. Inside the base destructor, the virtual Notification that
    // RemoveComponent calls reaches TComponent's own empty version.
    TComponent* child = components_.back();
    RemoveComponent(child);
    delete child;
  }
  // A component deleted directly, not by its owner, detaches itself so that the owner does not
  // delete it a second time.
  if (owner_)
    owner_->RemoveComponent(this);
}

// No uniqueness check is made among siblings; FindComponent returns the first child that has the
// name.
void TComponent::SetName(const std::string& name)
{
  name_ = name;
}

TComponent* TComponent::Components(int index) const
{
  if (index < 0 || index >= ComponentCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return components_[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(const std::string& name) const
{
  // An empty name never matches, even a child whose name is empty.
  if (name.empty())
    return nullptr;
  // Searches only the direct children, in insertion order.
  for (TComponent* c : components_)
    if (c->name_ == name)
      return c;
  return nullptr;
}

void TComponent::BeginLoading()
{
  state_ |= csLoading;
  for (TComponent* c : components_)
    c->BeginLoading();
}

// Post-order: owned components are pushed before their owner, and only those still loading are
// collected. For owner A owning B, and B owning C, the list is C, B, A.
void TComponent::CollectLoading(std::vector<TComponent*>& list)
{
  for (TComponent* c : components_)
    c->CollectLoading(list);
  if (IsLoading())
    list.push_back(this);
}

void TComponent::EndLoading()
{
  // The whole tree leaves the loading state before any Loaded runs, so a
  // Loaded that paints or computes never meets a part still loading; parts
  // get theirs before their owner does.
  std::vector<TComponent*> loading;
  CollectLoading(loading);
  // Every flag is cleared before the first Loaded runs, so a Loaded that inspects another part of
  // the tree sees it as already loaded.
  for (TComponent* c : loading)
    c->state_ &= ~static_cast<TComponentState>(csLoading);
  for (TComponent* c : loading)
    c->Loaded();
}

void TComponent::SetDesigning(bool designing)
{
  if (designing)
    state_ |= csDesigning;
  else
    state_ &= ~static_cast<TComponentState>(csDesigning);
}

void TComponent::InsertComponent(TComponent* component)
{
  // A repeated insert is a no-op, so components_ never holds a child twice. A child moving from
  // another owner is removed there first, and that owner gets opRemove.
  if (!component || component->owner_ == this)
    return;
  if (component->owner_)
    component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
  // A part created while its owner is being loaded is loaded with it.
  if (IsLoading())
    component->BeginLoading();
  // Fires after owner_ is set and loading has begun, so the handler sees the child fully attached.
  Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component)
{
  // Ignores components owned by someone else. Notification runs before the erase, so the handler
  // still finds the child in the list.
  if (!component || component->owner_ != this)
    return;
  Notification(component, TOperation::opRemove);
  EraseOne(components_, component);
  component->owner_ = nullptr;
}

void TComponent::FreeNotification(TComponent* component)
{
  // Each side records the other, skipping duplicates, so either destructor can find and unlink the
  // link.
  if (!component || component == this)
    return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
    freeNotifies_.push_back(component);
  if (std::find(component->freeNotifies_.begin(), component->freeNotifies_.end(), this) ==
      component->freeNotifies_.end())
    component->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
  // Unlinks both directions; a link that does not exist is ignored.
  if (!component)
    return;
  EraseOne(freeNotifies_, component);
  EraseOne(component->freeNotifies_, this);
}

// Called by EndLoading after every component in the tree has left csLoading.
void TComponent::Loaded() {}

void TComponent::Notification(TComponent*, TOperation) {}

}  // namespace vrk

// ---- TStream -----------------------------------------------------------------

namespace vrk {

namespace {

// Example: current 10, size 100, offset -5 from soEnd gives 95; offset -20 from soBeginning
// throws. There is no upper bound, so seeking past the end is allowed.
std::int64_t NewPosition(std::int64_t current, std::int64_t size, std::int64_t offset, TSeekOrigin origin)
{
  std::int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent)
    base = current;
  else if (origin == TSeekOrigin::soEnd)
    base = size;
  const std::int64_t pos = base + offset;
  if (pos < 0)
    throw EStreamError("Seek before the start of the stream (position " + std::to_string(pos) + ")");
  return pos;
}

std::string ErrorText(int error)
{
  return std::strerror(error);
}

}  // namespace

std::int64_t TStream::Position()
{
  // Position is derived from Seek, so subclasses only need to implement Seek.
  return Seek(0, TSeekOrigin::soCurrent);
}

void TStream::SetPosition(std::int64_t pos)
{
  Seek(pos, TSeekOrigin::soBeginning);
}

std::int64_t TStream::Size()
{
  // Example: at position 7 in a 100-byte stream it returns 100 and leaves the position at 7. Both
  // subclasses here override this.
  const std::int64_t pos = Position();
  const std::int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return size;
}

void TStream::SetSize(std::int64_t)
{
  throw EStreamError(ClassName() + " cannot change its size");
}

void TStream::ReadBuffer(void* buffer, std::int64_t count)
{
  // A count of zero or less does nothing. On a short read, the bytes that did arrive are already
  // in buffer when the exception is thrown.
  if (count > 0 && Read(buffer, count) != count)
    throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count)
{
  if (count > 0 && Write(buffer, count) != count)
    throw EWriteError("Stream write error");
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count)
{
  // With a non-positive count, the source is rewound and copied whole; otherwise the copy starts
  // at the source's current position.
  if (count <= 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr std::int64_t kBlock = 64 * 1024;
  // The buffer is never larger than the copy needs. Example: count 150000 copies in blocks of
  // 65536, 65536 and 18928 bytes.
  std::vector<unsigned char> buffer(static_cast<std::size_t>(std::min(count, kBlock)));
  std::int64_t left = count;
  while (left > 0) {
    const std::int64_t n = std::min(left, kBlock);
    // A source that runs short throws EReadError partway, after earlier blocks have already been
    // written.
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    left -= n;
  }
  return count;
}

// ---- TMemoryStream -----------------------------------------------------------

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count)
{
  const std::int64_t size = Size();
  // The position may lie past the end after a Seek; reading there returns 0. Example: size 10,
  // position 8, count 5 reads 2 bytes.
  if (count <= 0 || position_ >= size)
    return 0;
  const std::int64_t n = std::min(count, size - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count)
{
  if (count <= 0)
    return 0;
  const std::int64_t end = position_ + count;
  // Writing past the end zero-fills the gap. Example: size 4, position 10, writing 3 bytes gives
  // size 13, with bytes 4 to 9 zero.
  if (end > Size())
    data_.resize(static_cast<std::size_t>(end), '\0');
  std::memcpy(data_.data() + position_, buffer, static_cast<std::size_t>(count));
  position_ = end;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
  position_ = NewPosition(position_, Size(), offset, origin);
  return position_;
}

void TMemoryStream::SetSize(std::int64_t size)
{
  if (size < 0)
    throw EStreamError("Invalid stream size (" + std::to_string(size) + ")");
  // Growing pads the data with zero bytes; the position is then clamped to the new size.
  data_.resize(static_cast<std::size_t>(size));
  position_ = std::min(position_, size);
}

void TMemoryStream::Clear()
{
  data_.clear();
  // Asks the string to release its capacity as well as its contents.
  data_.shrink_to_fit();
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream)
{
  stream.SetPosition(0);
  const std::int64_t size = stream.Size();
  // Reads into a separate string and swaps only after ReadBuffer succeeds, so a short read leaves
  // the current contents unchanged.
  std::string data(static_cast<std::size_t>(size), '\0');
  stream.ReadBuffer(data.data(), size);
  data_.swap(data);
  position_ = 0;
}

void TMemoryStream::SaveToStream(TStream& stream)
{
  // Writes from byte 0 whatever position_ is, and leaves position_ unchanged.
  stream.WriteBuffer(data_.data(), Size());
}

void TMemoryStream::LoadFromFile(const std::string& fileName)
{
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::string& fileName)
{
  TSafeFileStream file(fileName);
  SaveToStream(file);
  // Commit is reached only when SaveToStream returns without throwing.
  file.Commit();
}

// ---- TFileStream -------------------------------------------------------------

TFileStream::TFileStream(const std::string& fileName, std::uint16_t mode) : fileName_(fileName)
{
  // The path given to open comes from SetDirSeparators; error messages keep the name as the caller
  // passed it.
  const std::string path = SetDirSeparators(fileName);
  // fmCreate sets every bit of 0xFF00, so all of them must be present. The share flags sit in
  // other bits and do not change the outcome. The new file is empty and opened for reading and
  // writing.
  if ((mode & fmCreate) == fmCreate) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0)
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + ErrorText(errno));
    return;
  }
  int flags = O_RDONLY;
  // The low two bits choose the access mode; the value 3 falls back to read-only.
  if ((mode & 3) == fmOpenWrite)
    flags = O_WRONLY;
  else if ((mode & 3) == fmOpenReadWrite)
    flags = O_RDWR;
  fd_ = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd_ < 0)
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + ErrorText(errno));
  struct stat st {};
  // A directory can be opened read-only, so it is rejected here and reported as EISDIR. A failed
  // fstat is not treated as an error.
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + ErrorText(EISDIR));
  }
}

TFileStream::~TFileStream()
{
  if (fd_ >= 0)
    ::close(fd_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count)
{
  std::int64_t done = 0;
  auto* bytes = static_cast<unsigned char*>(buffer);
  // Retries on EINTR and stops at end of file or on any other error, returning the bytes read so
  // far; ReadBuffer turns the short count into EReadError.
  while (done < count) {
    const ssize_t n = ::read(fd_, bytes + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    done += n;
  }
  return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count)
{
  std::int64_t done = 0;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (done < count) {
    const ssize_t n = ::write(fd_, bytes + done, static_cast<std::size_t>(count - done));
    if (n < 0 && errno == EINTR)
      continue;
    // A write that returns 0 or fails ends the loop, so a stuck descriptor cannot cause an endless
    // retry.
    if (n <= 0)
      break;
    done += n;
  }
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
  int whence = SEEK_SET;
  if (origin == TSeekOrigin::soCurrent)
    whence = SEEK_CUR;
  else if (origin == TSeekOrigin::soEnd)
    whence = SEEK_END;
  // A resulting offset before the start makes lseek fail, which raises EStreamError as the TStream
  // contract requires.
  const off_t pos = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (pos < 0)
    throw EStreamError("Cannot seek in file \"" + fileName_ + "\". " + ErrorText(errno));
  return pos;
}

std::int64_t TFileStream::Size()
{
  struct stat st {};
  // Asks the descriptor directly, so the position does not move, unlike the base Size.
  if (::fstat(fd_, &st) != 0)
    throw EStreamError("Cannot get the size of file \"" + fileName_ + "\". " + ErrorText(errno));
  return st.st_size;
}

void TFileStream::SetSize(std::int64_t size)
{
  // A negative size skips ftruncate and is reported as EINVAL.
  if (size < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0)
    throw EStreamError("Cannot change the size of file \"" + fileName_ + "\". " +
                       ErrorText(size < 0 ? EINVAL : errno));
  // ftruncate does not move the offset, so a position beyond the new end is clamped. Example:
  // position 50 after SetSize(20) becomes 20.
  if (Position() > size)
    SetPosition(size);
}

// ---- TStringStream -----------------------------------------------------------

TStringStream::TStringStream(std::string data)
{
  // The string becomes the inherited data_, and position_ stays 0.
  data_ = std::move(data);
}

// ---- TStringList -------------------------------------------------------------

namespace {

bool NeedsQuotes(const std::string& s)
{
  if (s.empty())
    return true;
  for (char c : s)
    if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ',')
      return true;
  return false;
}

std::string Quoted(const std::string& s)
{
  std::string out = "\"";
  for (char c : s) {
    out += c;
    // Example: a"b becomes "a""b".
    if (c == '"')
      out += '"';
  }
  return out + '"';
}

bool IsCommaTextBlank(char c)
{
  // Bytes 1 to 32 count as blanks; NUL does not, so an unquoted NUL stays inside an item.
  return c != '\0' && static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

void TStringList::Assign(const TPersistent* source)
{
  if (const auto* list = dynamic_cast<const TStringList*>(source)) {
    // Self-assignment returns without firing OnChange.
    if (list == this)
      return;
    // Only the lines are copied; this list keeps its own sorted and case settings and re-sorts
    // under them.
    items_ = list->items_;
    if (sorted_)
      SortItems();
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

int TStringList::Compare(const std::string& a, const std::string& b) const
{
  if (caseSensitive_)
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  return AnsiCompareText(a, b);
}

int TStringList::SortedInsertIndex(const std::string& s) const
{
  // After every equal string, so that equal strings keep the order they came in.
  const auto it = std::upper_bound(items_.begin(), items_.end(), s,
                                   [this](const std::string& a, const std::string& b) { return Compare(a, b) < 0; });
  return static_cast<int>(it - items_.begin());
}

void TStringList::CheckIndex(int index) const
{
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TStringList::Changed()
{
  if (OnChange)
    OnChange(this);
}

int TStringList::Add(const std::string& s)
{
  // An unsorted list appends at Count; a sorted list ignores where the caller wants the line.
  const int index = sorted_ ? SortedInsertIndex(s) : Count();
  items_.insert(items_.begin() + index, s);
  Changed();
  return index;
}

void TStringList::Insert(int index, const std::string& s)
{
  if (sorted_)
    throw EListError("Operation not allowed on sorted list");
  if (index < 0 || index > Count())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  items_.insert(items_.begin() + index, s);
  Changed();
}

void TStringList::Delete(int index)
{
  CheckIndex(index);
  items_.erase(items_.begin() + index);
  Changed();
}

void TStringList::Clear()
{
  // Clearing an empty list fires no OnChange.
  if (items_.empty())
    return;
  items_.clear();
  Changed();
}

const std::string& TStringList::Strings(int index) const
{
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)];
}

void TStringList::SetStrings(int index, const std::string& s)
{
  if (sorted_)
    throw EListError("Operation not allowed on sorted list");
  CheckIndex(index);
  items_[static_cast<std::size_t>(index)] = s;
  Changed();
}

int TStringList::IndexOf(const std::string& s) const
{
  // lower_bound finds the first equal line; the unsorted scan also returns the first match, under
  // the same case rules.
  if (sorted_) {
    const auto it = std::lower_bound(items_.begin(), items_.end(), s,
                                     [this](const std::string& a, const std::string& b) { return Compare(a, b) < 0; });
    if (it != items_.end() && Compare(*it, s) == 0)
      return static_cast<int>(it - items_.begin());
    return -1;
  }
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (Compare(items_[i], s) == 0)
      return static_cast<int>(i);
  return -1;
}

void TStringList::SortItems()
{
  // A stable sort keeps equal lines in their existing order, the same rule Add follows.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const std::string& a, const std::string& b) { return Compare(a, b) < 0; });
}

void TStringList::Sort()
{
  SortItems();
  Changed();
}

void TStringList::SetSorted(bool sorted)
{
  if (sorted == sorted_)
    return;
  // Sorting, and its OnChange, happens before the flag is set; turning sorting off keeps the
  // current order and fires nothing.
  if (sorted)
    Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive)
{
  if (caseSensitive == caseSensitive_)
    return;
  // The flag is set before sorting, so the new case rules decide the order.
  caseSensitive_ = caseSensitive;
  if (sorted_)
    Sort();
}

std::string TStringList::Text() const
{
  std::string out;
  for (const std::string& s : items_) {
    out += s;
    // The last line also gets CR LF, so an empty list gives "" and SetText(Text()) yields the same
    // lines.
    out += "\r\n";
  }
  return out;
}

void TStringList::SetText(const std::string& text)
{
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Example: "a\r\n\nb" gives a, "", b. A trailing break adds no empty line, and empty text yields
  // no lines.
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  items_.swap(lines);
  if (sorted_)
    SortItems();
  Changed();
}

std::string TStringList::CommaText() const
{
  // A single empty line is written as "" so that it reads back as one empty item rather than none.
  // Other empty items are written bare, so a, "", b becomes a,,b.
  if (items_.size() == 1 && items_[0].empty())
    return "\"\"";
  std::string out;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (i > 0)
      out += ',';
    out += NeedsQuotes(items_[i]) && !items_[i].empty() ? Quoted(items_[i]) : items_[i];
  }
  return out;
}

void TStringList::SetCommaText(const std::string& text)
{
  std::vector<std::string> items;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && IsCommaTextBlank(text[i]))
    ++i;
  while (i < n) {
    std::string item;
    // A doubled quote yields one quote, and an unterminated quote takes the rest of the text. Text
    // right after a closing quote starts the next item.
    if (text[i] == '"') {
      ++i;
      while (i < n) {
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      // An unquoted item ends at a blank or a comma, so "a b" gives two items.
      while (i < n && !IsCommaTextBlank(text[i]) && text[i] != ',')
        item += text[i++];
    }
    items.push_back(std::move(item));
    while (i < n && IsCommaTextBlank(text[i]))
      ++i;
    // Example: the input  a, "b ""c""" ,d,  gives a, then b "c", then d, then "". Between two
    // commas the loop reads an empty item.
    if (i < n && text[i] == ',') {
      ++i;
      if (i == n)
        items.emplace_back();  // a trailing comma ends with an empty item
      while (i < n && IsCommaTextBlank(text[i]))
        ++i;
    }
  }
  items_.swap(items);
  if (sorted_)
    SortItems();
  Changed();
}

std::string TStringList::Names(int index) const
{
  const std::string& s = Strings(index);
  const auto eq = s.find('=');
  // The name is the text before the first '='.
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

int TStringList::IndexOfName(const std::string& name) const
{
  // A linear scan even when sorted; the name part is compared under the list's case rules.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const auto eq = items_[i].find('=');
    if (eq != std::string::npos && Compare(items_[i].substr(0, eq), name) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

std::string TStringList::Values(const std::string& name) const
{
  const int index = IndexOfName(name);
  if (index < 0)
    return {};
  const std::string& s = items_[static_cast<std::size_t>(index)];
  // The value starts after the first '=', so "k=a=b" gives "a=b".
  return s.substr(s.find('=') + 1);
}

void TStringList::SetValues(const std::string& name, const std::string& value)
{
  const int index = IndexOfName(name);
  // An empty value deletes the line; for a name that is absent, nothing changes.
  if (value.empty()) {
    if (index >= 0)
      Delete(index);
    return;
  }
  if (index < 0) {
    Add(name + "=" + value);
    return;
  }
  if (sorted_) {  // the line's place may change with its text
    // Erasing items_ directly fires nothing, so OnChange fires once, from Add, which reinserts the
    // line in order.
    items_.erase(items_.begin() + index);
    Add(name + "=" + value);
    return;
  }
  // The name is written as the caller gave it, so in a case-insensitive list "Key=1" becomes
  // "KEY=2" after SetValues("KEY", "2").
  SetStrings(index, name + "=" + value);
}

void TStringList::LoadFromFile(const std::string& fileName)
{
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TStringList::SaveToFile(const std::string& fileName)
{
  TSafeFileStream file(fileName);
  SaveToStream(file);
  file.Commit();
}

void TStringList::LoadFromStream(TStream& stream)
{
  const std::int64_t size = stream.Size() - stream.Position();
  // Reads from the current position; a position past the end yields an empty list.
  std::string text(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)), '\0');
  stream.ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  // A leading three-byte UTF-8 byte order mark is dropped; a shorter text simply does not match.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
    text.erase(0, 3);
  SetText(text);
}

void TStringList::SaveToStream(TStream& stream)
{
  // Lines are always written with CR LF, whatever endings the text was loaded with.
  const std::string text = Text();
  stream.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

}  // namespace vrk
