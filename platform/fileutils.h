#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vrk {

// File names use '/' as separator; every routine also accepts '\' on input.

// name with every '\' turned into '/'.
std::string SetDirSeparators(const std::string& name);

bool FileExists(const std::string& fileName);        // an existing entry that is no folder
// Whether the folder exists.
bool DirectoryExists(const std::string& dirName);
bool ForceDirectories(const std::string& dirName);   // creates all missing parents; true when the folder exists afterwards
bool CreateDir(const std::string& dirName);          // the parent must exist
bool RemoveDir(const std::string& dirName);          // only an empty folder
bool DeleteFile(const std::string& fileName);        // never a folder
bool RenameFile(const std::string& oldName, const std::string& newName);  // false when newName exists

// Absolute name with "." and ".." resolved, relative to the current folder;
// a trailing '/' stays.
std::string ExpandFileName(const std::string& fileName);
std::string ExtractFilePath(const std::string& fileName);  // up to and including the last '/'
// The folder part without its last '/' ("/" stays).
std::string ExtractFileDir(const std::string& fileName);   // the same without that '/' ("/" stays)
// The name after the last '/'.
std::string ExtractFileName(const std::string& fileName);
// The extension from the last '.' of the name on; empty when there is none.
std::string ExtractFileExt(const std::string& fileName);   // from the last '.' of the name on, "" when none
// The name with its extension replaced by extension.
std::string ChangeFileExt(const std::string& fileName, const std::string& extension);
// The path with one trailing '/'.
std::string IncludeTrailingPathDelimiter(const std::string& path);
// The path without a trailing '/' ("/" stays).
std::string ExcludeTrailingPathDelimiter(const std::string& path);  // "/" stays
// The current folder.
std::string GetCurrentDir();
// Changes the current folder; false when it cannot.
bool SetCurrentDir(const std::string& dirName);
std::int64_t FileSizeOf(const std::string& fileName);  // -1 when missing

// ---- Attributes and folder search ------------------------------------------------
enum : int {
  faReadOnly = 0x01,   // the owner may not write
  faHidden = 0x02,     // the name starts with '.'
  faSysFile = 0x04,    // neither a regular file nor a folder (device, socket, pipe)
  faVolumeID = 0x08,   // never set
  faDirectory = 0x10,
  faArchive = 0x20,    // a regular file
  faAnyFile = 0x3F,
};

int FileGetAttr(const std::string& fileName);                  // -1 when missing
int FileSetAttr(const std::string& fileName, int attributes);  // only faReadOnly has an effect; 0 or an error number

struct TSearchState;

// One entry found by FindFirst/FindNext. Time is the modification date (TDateTime).
struct TSearchRec {
  // Modification date (TDateTime).
  double Time = 0;
  // Size in bytes.
  std::int64_t Size = 0;
  // Attribute bits (fa...).
  int Attr = 0;
  // Name without the folder.
  std::string Name;
  // Attributes the search leaves out.
  int ExcludeAttr = 0;
  // State of the search, for FindNext.
  std::shared_ptr<TSearchState> State;
};

// pattern is a folder and a name with the wildcards '*' and '?', matched
// without regard to case; "*.*" matches every name. Plain files always
// qualify; entries that are hidden, system files or folders only when attr
// holds that attribute. "." and ".." are never returned. Entries come in name
// order. FindFirst and FindNext return 0 when rec holds an entry, else an
// error number (ENOENT when nothing more matches).
int FindFirst(const std::string& pattern, int attr, TSearchRec& rec);
int FindNext(TSearchRec& rec);
void FindClose(TSearchRec& rec);

}  // namespace vrk
