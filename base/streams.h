#pragma once

// Small binary and text helpers on the platform's streams, the line reader,
// the number scanners, and the XML tag and attribute readers behind every
// component's XML state file.
//
// Every routine works from the stream's current position and leaves it after
// what it consumed. Readers report failure by their result, never by raising.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/stringl.h"
#include "platform/classes.h"
#include "platform/textfile.h"

namespace vrk {

void WriteStringStream(TStream& stream, std::string_view s);  // the bytes only
void WriteLnStream(TStream& stream, std::string_view s);      // s, then CR LF
// The 10 bytes of the 80-bit extended real, little-endian.
void WriteExtendedToStream(TStream& stream, long double x);
void WriteLongintToStream(TStream& stream, std::int32_t n);  // 4 bytes, little-endian
// readError is true (and the result 0) when the bytes could not be read.
long double ReadExtendedFromStream(TStream& stream, bool& readError);
std::int32_t ReadLongintFromStream(TStream& stream, bool& readError);

// The next line; the tab stays in it, other control bytes are dropped.
// Line-end modes: 0 LF, 1 CR, 2 either, 3 CR right after LF, 4 LF right after CR.
std::string ReadLnStream(TStream& stream, bool& endOfStream, int lineEndMode);
std::string StreamAsString(TStream& stream);  // from the position to the end
// Reads up to and including the first byte b; false when the stream ends first.
bool FindInStream(TStream& stream, std::uint8_t b);
// The text up to and including delimiter (found ignoring case), errCode 0.
// Without it errCode is -1 and the result is the rest of the stream, which
// is consumed; an empty delimiter reads nothing.
std::string ReadStreamUntil(TStream& stream, std::string_view delimiter, int& errCode);
int CountLinesInStream(TStream& stream);  // line feeds up to the end

// ---- Number scanners --------------------------------------------------------------------
// Integers saturate at the limits of 32 bits. decPSep is a TDecPSep ordinal:
// 1 accepts the point, 2 the comma, 3 both, 0 neither. Values beyond
// uc_MaxDouble are clamped to it; malformed numbers give 0.
int ScanStreamDecimal(TStream& stream);
double ScanStreamFPNum(TStream& stream, bool allowExponent, int decPSep);
int ScanDecimal(std::string_view s, int& pos);
double ScanFPNum(std::string_view s, bool allowExponent, int decPSep, int& pos);

// ---- XML ---------------------------------------------------------------------------------
// The value of attribute name (compared ignoring case) in "a=1 b="x y"";
// empty when absent or when the text before it is malformed.
std::string ScanForXMLAttrib(std::string_view attributes, std::string_view name);
// The next tag: its 0-based index in tagList (lower-case names, the last
// entry a sentinel), the index of the last entry for unknown names, for the
// end of the input and for an element whose end tag never comes. contents
// is the raw text up to the element's own end tag.
int ReadNextTagInTextFile(TextFile& f, TStringViewList tagList, std::string& attributes,
                          std::string& contents);
int ReadNextTagInStream(TStream& stream, TStringViewList tagList, std::string& attributes,
                        std::string& contents);
// Finds the next element named tagName (nested ones included); false at the end.
bool ScanStreamForXMLTag(TStream& stream, std::string_view tagName, std::string& attributes,
                         std::string& contents);
// The text before the next tag of tagList; the stream is left on its "<".
// tagIndex is the tag's index, or the last index when the stream ends first.
std::string ReadStreamUntilTagList(TStream& stream, TStringViewList tagList, int& tagIndex);

// The common layout of the XML state files: the optional "<?xml ...?>" line,
// an empty line, the comment naming the class, and the root start tag, each
// line but the empty one after indent.
void WriteXMLStateHeader(TextFile& f, bool withHeader, std::string_view indent,
                         std::string_view classTitle, std::string_view root,
                         std::string_view version, std::string_view dataID);
// Reads lines up to the start tag of root with the given identifier (any
// identifier when empty); false when the file ends first. linesRead, when
// given, gets the number of lines read (the root's own included).
bool FindXMLStateRoot(TextFile& f, std::string_view root, std::string_view dataID, int* linesRead = nullptr);

// ---- Stream editing --------------------------------------------------------------------
// Runs an extraction script over inStream, appending to outStream. One
// command per line, arguments after a blank; texts take "\#hh" escapes:
//   incpos n, resetpos, endpos, setmark, moveto    move the input position
//   find t, findwithin n t                        search; sets the found flag
//   iffound cmd, ifnotfound cmd                   run cmd on the found flag
//   copyrel n, copyabs a b, copyall               copy input to the output
//   copyrel                                       copy from the mark to the position
//   insert t, insertbyte n, insertdate fmt        write to the output
//   dellast n                                     drop output bytes
//   makeupper, makelower, noconversion            convert copied bytes
//   loadconvtab file, convertbyte a b             convert through a table
//   label name, loop name                         repeat until the input ends
//   # text                                        a comment
// Returns the 1-based script line of the first bad command, 0 when all ran.
int ExtractFromStream(TStream& inStream, TMemoryStream& outStream, const TStringList& script);
// Copies source to target from startPos (0-based) replacing at most maxCount
// occurrences of searchText (all when maxCount <= 0) and none after the first
// stopText. modify, when set, may change each replacement. Returns the count.
int SearchAndReplace(TMemoryStream& source, TMemoryStream& target, std::string_view searchText,
                     std::string_view replaceText, bool ignoreCase, int startPos, int maxCount,
                     std::string_view stopText,
                     const std::function<void(std::string_view found, std::string& replacement)>& modify);

}  // namespace vrk
