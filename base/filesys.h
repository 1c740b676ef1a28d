#pragma once

// File and folder routines on top of the platform's file functions: copying
// with progress and abort, folder trees, the desktop trash, text-file type
// detection, path helpers, line counting and appending, a pronounceable
// password generator, the universal save dialog and the header reader of the
// ASC data files.
//
// Paths use '/' as separator; '\' is accepted on input. Drive letters have no
// meaning on this system: the drive routines take a path and answer for the
// file system that holds it.

#include <cstdint>
#include <functional>
#include <string>

#include "base/vrkbase.h"
#include "platform/classes.h"
#include "platform/forms.h"
#include "platform/textfile.h"

namespace vrk {

class EVRKFileSysError : public EVRKError {
public:
  using EVRKError::EVRKError;
};

// Encodings a text file is recognised by.
enum TTextfileType : std::uint8_t {
  tftUnicode_le,
  tftUnicode_be,
  tftUnicode4_le,
  tftUnicode4_be,
  tftRTF,
  tftUTF8,
  tftUnknown
};

// Progress messages of callers.
using TStringFeedback = std::function<void(TObject* sender, const std::string& msg)>;
// Reports a number to the caller.
using TNumericFeedback = std::function<void(TObject* sender, double num)>;

// Reports bytes copied of a file's size.
using TFileCopyFeedback = std::function<void(std::int64_t bytesCopied, std::int64_t fileSize)>;
// Reports bytes copied of the current file and the files copied so far.
using TTreeCopyFeedback = std::function<void(std::int64_t bytesCopied, std::int64_t fileSize,
                                             const std::string& fileName, int fileCount)>;
// Reports the folder being scanned and the files found so far.
using TScanFilesFeedback = std::function<void(const std::string& path, int count)>;

// ---- Copying, deleting, scanning -----------------------------------------------------
// Results of FileCopyFeedBk.
inline constexpr int fcOk = 0;
inline constexpr int fcSourceNotOpened = -1;
inline constexpr int fcDestNotCreated = -2;  // also when dest is the source itself
inline constexpr int fcWriteError = -3;
inline constexpr int fcReadError = -4;
inline constexpr int fcAborted = -5;         // the partial destination is removed

// Copies one file in blocks of 8,192 bytes; dest may be a folder. feedBack
// hears (0, size), (bytes before each block, size) and (bytes copied, size).
int FileCopyFeedBk(const std::string& source, const std::string& dest, bool copyAttributes,
                   const TFileCopyFeedback& feedBack);
// Asks every running copy to stop after its current block.
void AbortAnyFileCopying();
// Copies a folder with all subfolders. Refuses to copy a folder onto itself
// or into one of its own subfolders; links to folders are not followed.
void CopyFileTree(const std::string& sourceDir, const std::string& destDir, bool copyAttributes,
                  const TTreeCopyFeedback& feedBack);
// Deletes dir with everything in it; links are removed, never followed.
// errorName is empty on success, else the first entry that resisted.
void DelDirTree(const std::string& dir, std::string& errorName);
// Files matching mask (not folders, not names starting with "."); the count done.
int DeleteFiles(const std::string& mask);
// Moves the matching files to the desktop trash; the count moved.
int MoveToRecycleBin(const std::string& mask);
// Adds the full names of the files matching mask to list; nothing when list is null.
void ScanFilesToStrList(const std::string& mask, bool recursive, TStringList* list,
                        const TScanFilesFeedback& feedBack);
// The full name of the first file of that name in its folder or, depth
// first, its subfolders; empty when none.
std::string FileDetect(const std::string& fileName);
// Renames every matching file and folder, recursively, to upper or lower
// case; a failed rename raises EInOutError.
void SetAllFilenameCase(const std::string& mask, bool toUpper);

// ---- Paths and folders -----------------------------------------------------------------
// The file name without its extension.
std::string StripExtension(const std::string& fileName);
// The file name without its folder.
std::string StripPath(const std::string& fileName);
// The file name with defaultExt added when it has no extension.
std::string EnsureDefaultFileExt(const std::string& fileName, const std::string& defaultExt);
// The drive number (A = 0 .. Z = 25) of a path like "d:\x", -1 without a drive.
int ExtractDrive(const std::string& path);
// Whether dir is a drive's or the file system's root.
bool IsRootDir(const std::string& dir);
// Whether every part of path fits the 8.3 name form.
bool IsDOS83Path(const std::string& path);
// The expanded path with each component spelled as the file system has it.
std::string DOSToWinPath(const std::string& path);
// Whether the folder exists.
bool DirExists(const std::string& dir);
// Whether the folder holds nothing.
bool DirEmpty(const std::string& dir);
// Whether the folder cannot be written to.
bool DirIsReadOnly(const std::string& dir);
// The file system holding path is mounted read-only or cannot be reached.
bool DiskIsReadOnly(const std::string& path);
// 0 unknown, 1 no such path, 3 fixed, 4 remote, 5 optical, 6 memory.
int GetDiskDriveType(const std::string& path);
// Free bytes available to the user on the file system holding path; -1 on failure.
std::int64_t DiskFreeExtended(const std::string& path);
// Size of the first file matching the expanded name, -1 when none.
std::int64_t GetFileSize(const std::string& fileName);
std::string GetSystemDir();   // always empty here
std::string GetWindowsDir();  // always empty here
std::string GetTempDir();     // $TMPDIR or /tmp, with a trailing '/'
// Compared without case; the last of several entries wins.
std::string GetEnviroVar(const std::string& name);

// ---- Text files ----------------------------------------------------------------------------
// Judged by the byte-order mark; a missing file raises EInOutError.
TTextfileType CheckTextFileType(const std::string& fileName);
// The next run of bytes from "!" up; the byte ending it is consumed. Empty at the end.
std::string ReadNextWordInTextFile(TextFile& f);
// Counts the lines and leaves f open for reading from its start.
int CountLinesInTextFile(TextFile& f);
int CountLinesInTextFile(const std::string& fileName);
// Appends a line, or the lines of a list, to a text file.
void AppendToTextFile(const std::string& fileName, const std::string& line);
void AppendToTextFile(const std::string& fileName, const TStringList& lines);
// Characters passed before s is found (line ends not counted), 0 when not
// found within maxChars.
int DetectStringInFile(const std::string& fileName, const std::string& s, bool ignoreCase,
                       int maxChars);
// A random password of len characters.
std::string InventPassword(int len);

// ---- ASC data files ------------------------------------------------------------------
// Reads the four header lines. Lines end in LF or CR LF. Results: 0 valid,
// 252 the comment holds a line break (a lone CR), 253 a flag is neither
// "TRUE" nor "FALSE", 254 the number of rows, 255 the number of columns
// cannot be read or is negative. The file form raises EInOutError for a file
// that cannot be opened; the stream form reads from the current position and
// leaves the stream after the last line it read.
std::uint8_t ReadHeaderOfASC(const std::string& fileName, std::string& comment, int& nrOfColumns,
                             int& nrOfRows, bool& rowAttributes, bool& columnNames, bool& rowNames,
                             bool& varTypes);
std::uint8_t ReadHeaderOfASC(TStream& stream, std::string& comment, int& nrOfColumns,
                             int& nrOfRows, bool& rowAttributes, bool& columnNames, bool& rowNames,
                             bool& varTypes);

// ---- Universal save dialog --------------------------------------------------------------
// Asked to choose a file without the standard dialog; sets the result and the name.
using TOnFileSelectEvent = std::function<void(TObject* sender, const std::string& parameters,
                                              TModalResult& userAction,
                                              std::string& selectedFileName)>;
// Asked whether a file exists.
using TOnFileCheckEvent =
    std::function<void(TObject* sender, const std::string& fileName, bool& fileDoesExist)>;
// Asked whether to overwrite an existing file; mrYes overwrites.
using TOnOverwriteEvent = std::function<void(TObject* sender, const std::string& fileName,
                                             TModalResult& overwriteReply)>;

// Runs the platform's save dialog (filter, title and initial folder from the
// parameters "filter", "caption" and "initialdir") or, without
// UseStandardDialog, hands the choice to OnFileSelect; an existing file is
// overwritten only when OnOverwrite answers mrYes.
class TUnivSaveDialog : public TComponent {
public:
  // A dialog owned by owner, which deletes it.
  explicit TUnivSaveDialog(TComponent* owner);
  std::string ClassName() const override { return "TUnivSaveDialog"; }

  // Parameters as XML attributes (name="value"): filter, caption, initialdir and the program's own.
  const std::string& Parameters() const { return parameters_; }
  void SetParameters(const std::string& parameters) { parameters_ = parameters; }
  // Whether the platform's dialog is shown rather than OnFileSelect asked.
  bool UseStandardDialog() const { return useStandardDialog_; }
  void SetUseStandardDialog(bool use) { useStandardDialog_ = use; }
  // The file chosen.
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& fileName) { fileName_ = fileName; }

  // Runs the choice; true when a file was chosen.
  bool Execute();
  // A parameter's value as text, integer or real.
  std::string ExtractParamAsString(const std::string& name) const;
  int ExtractParamAsInt(const std::string& name) const;
  double ExtractParamAsDouble(const std::string& name) const;

  // Asked to choose a file, whether a file exists, and whether to overwrite it.
  TOnFileSelectEvent OnFileSelect;
  TOnFileCheckEvent OnFileCheck;
  TOnOverwriteEvent OnOverwrite;

private:
  [[noreturn]] void Fail(const std::string& text) const;
  std::string RequiredParam(const std::string& name) const;
  TModalResult AskForFileName();
  bool ChosenFileExists();

  std::string parameters_;
  bool useStandardDialog_ = true;
  std::string fileName_;
};

}  // namespace vrk
