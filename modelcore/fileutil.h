// NDFileUtil: reading and writing single Part 10 files for the object
// model: the meta information and the data set up to a stop tag, with the
// header's UIDs repaired from the data set; whole files written so that
// they replace the old one only when complete; the bytes below a folder;
// the patient tree of one file.
#pragma once

#include "basecraft/guid.h"
#include "platform/cstring.h"
#include "platform/types.h"
#include "tagstream/tag.h"

#include <memory>

class CDPatient;

namespace NDcm {
class CCharsetInfo;
class CSet;
struct PART10INFO;
} // namespace NDcm

namespace NDFileUtil {

// Reads the meta information into info and, when set is given, the data set
// up to and including stop ((FFFE,FFFF): all of it). The path may name an
// object inside a container file. Both outputs may be null; false, logged,
// when the file cannot be opened or read. The header's class and instance
// UIDs become the data set's where they differ. With a root, only a file
// inside that folder is opened (CFile::SetRoot). written, when given, gets
// the header as the file states it, once it is read, even when the data set
// then fails.
bool LoadFile(NDcm::PART10INFO* info, NDcm::CSet* set, const CString& path, NDcm::CTag stop,
              const CString& root = CString(), NDcm::PART10INFO* written = nullptr);

// Writes info and set as a Part 10 file beside path, syncs it and renames
// it over path. A failure is logged and leaves the old file as it was and
// no other file behind. The set may hold values read from the file it
// replaces.
bool SaveFile(const CString& path, const NDcm::CSet& set, const NDcm::PART10INFO& info);

// The bytes of every file below folder; symbolic links are neither counted
// nor followed. 0 for a path that is no folder.
LONGLONG GetFileSize(const CString& folder);

// The patient tree of the one object of a Part 10 file, read whole, its
// study and patient made from the object; nothing of it marked changed.
// Texts are decoded with charsets when given. Null (logged by the reader)
// when the file cannot be read or holds no object the model knows. The
// file is read once; keys, when given, get what its data set itself names.
struct SFileKeys {
    CGUID instanceUID;
    CGUID studyUID;
};
std::unique_ptr<CDPatient> CreateInstancePatient(const CString& path, const NDcm::CCharsetInfo* charsets = nullptr,
                                                 SFileKeys* keys = nullptr);

} // namespace NDFileUtil
