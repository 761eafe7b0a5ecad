// The mark of a written file that proves it whole: its length and a hash of
// its bytes, with a note, kept in an extended attribute of the file itself,
// so that the one sync that makes its bytes durable makes the mark durable
// with them. A file cut short or changed by a crash while it was written
// carries no mark, or one its bytes no longer match.
#pragma once

#include <optional>
#include <string>

class CFile;
class CString;

namespace NPlat {

enum class EFileMark {
    marked,
    // The file system keeps no user extended attributes (nothing was set).
    unsupported,
    // The file could not be read or the mark not set (the OS error kept).
    failed,
};

// Marks the open file's bytes as they are now (written through, nothing
// buffered) with the note; the mark is on the device after the file's
// next sync.
EFileMark MarkWhole(const CFile& file, const std::string& note);
// The note of the file's mark when its bytes are those it was set on; none
// for a file without a mark, or one cut short, grown or changed since.
std::optional<std::string> WholeNote(const CString& path);
// Takes the mark off a file that is given up.
void Unmark(const CFile& file);

} // namespace NPlat
