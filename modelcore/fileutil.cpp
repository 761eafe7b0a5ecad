/*
 * Reads and writes single Part 10 files and adds up the file sizes below a folder. LoadFile
 * resolves the path to a file and an offset, reads the header and then the data set through one
 * stream, and finally overwrites the header's two SOP UIDs from the set. SaveFile sends header and
 * set through a buffer into a replacing file, which takes the place of the old one only at Commit.
 * Both turn exceptions derived from CException into a false result, so callers test the return
 * value.
 */
#include "modelcore/fileutil.h"

#include "basecraft/ostreltick.h"
#include "modelcore/containedfile.h"
#include "modelcore/modellog.h"
#include "modelcore/replacingfile.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"
#include "tagstream/writebuffer.h"

#include <filesystem>
#include <system_error>

namespace {

using NGEventLog::CMessage;
using NModelLog::Log;

constexpr std::size_t kWriteBuffer = 0x100000;
// Milliseconds, compared with a strict greater-than: a read of exactly 300 is not reported, one of
// 301 is.
constexpr std::int32_t kSlowRead = 300;

// The data set's UID wins over the header's; what was wrong is logged.
void RepairHeader(NDcm::PART10INFO* info, const NDcm::CSet& set, const CString& path) {
    const CGUID classUID = set.GetUID(NDcm::tagSOPClassUID);
    const CGUID instanceUID = set.GetUID(NDcm::tagSOPInstanceUID);
    if (!info->m_sopClassUID.IsValid())
        Log(NGEventLog::Error, 10170,
            [&] { return CMessage(L"%1: DICOM violation: part 10 header class UID is empty") << path; });
    info->m_sopClassUID = classUID;
    // The else keeps the two findings apart: an empty header UID logs 10170 only, and 10171 is
    // left for a UID that is present but different.
    if (!info->m_sopInstanceUID.IsValid())
        Log(NGEventLog::Error, 10170,
            [&] { return CMessage(L"%1: DICOM violation: part 10 header instance UID is empty") << path; });
    else if (!(info->m_sopInstanceUID == instanceUID))
        Log(NGEventLog::Error, 10171, [&] {
            return CMessage(L"%1: DICOM violation: part 10 header instance UID inconsistent with data set") << path;
        });
    info->m_sopInstanceUID = instanceUID;
}

// The stream's reader stops before the first element at or above its tag;
// the caller's stop tag is read too.
NDcm::CTag ReaderStop(NDcm::CTag stop) {
    // Adding one makes the reader's exclusive limit include the caller's tag: stop 0x0020000D
    // becomes 0x0020000E, so (0020,000D) is still read. 0xFFFFFFFF has no successor and would wrap
    // to 0, so it is turned into the undefined tag instead.
    if (stop.IsUndefined() || stop.GetValue() == 0xFFFFFFFFu) return NDcm::CTag();
    return NDcm::CTag(stop.GetValue() + 1);
}

} // namespace

namespace NDFileUtil {

bool LoadFile(NDcm::PART10INFO* info, NDcm::CSet* set, const CString& path, NDcm::CTag stop, const CString& root,
              NDcm::PART10INFO* written) {
    const COstrelTick start = COstrelTick::GetCurrent();
    CString opened = path;
    ULONGLONG offset = 0;
    // Both arguments may be changed: opened becomes the file to open and offset the object's place
    // in it. The messages below keep using path, the name the caller knows.
    std::shared_ptr<CFile> file = CContainedFile::CreateInstance(&opened, &offset);
    // The root must be set before Open, which is the call it restricts.
    file->SetRoot(root);
    CFileException error;
    bool isOpen = false;
    try {
        isOpen = file->Open(opened, CFile::modeRead | CFile::shareDenyNone | CFile::osSequentialScan, &error);
    } catch (CFileException* e) {
        // Open can fail by returning false with error filled or by throwing; copying the code here
        // lets one message below serve both ways.
        error.m_lOsError = e->m_lOsError;
        e->Delete();
    }
    if (!isOpen) {
        Log(NGEventLog::Error, 13342, [&] {
            return CMessage(L"%1: cannot open file %2") << path << static_cast<unsigned long>(error.m_lOsError);
        });
        return false;
    }
    NDcm::PART10INFO header;
    try {
        NDcm::CStrm strm(NDcm::CStrm::modeRead, file);
        if (offset != 0) strm.SetContainedFileOffset(offset);
        if (!strm.ReadPart10Header(&header, nullptr)) {
            Log(NGEventLog::Error, 10169, [&] { return CMessage(L"%1: failed to read Part10 info") << path; });
            return false;
        }
        // Copied before RepairHeader runs, so written keeps the UIDs as they stand in the file.
        if (written) *written = header;
        // Filled already here for callers that want the header alone, and so also set, with
        // unrepaired UIDs, when reading the data set fails afterwards.
        if (info) *info = header;
        if (!set) return true;
        if (!strm.ReadSet(set, 0xFFFFFFFF, ReaderStop(stop))) return false;
    } catch (CException* e) {
        // The stream reports its own failures; whatever still escapes it is
        // a broken file, not a reason to stop the program.
        e->Delete();
        Log(NGEventLog::Error, 10169, [&] { return CMessage(L"%1: failed to read Part10 info") << path; });
        return false;
    }
    // Needs both SOP UIDs in the set, so a caller's stop tag must not lie below (0008,0018).
    RepairHeader(&header, *set, path);
    if (info) *info = header;
    const COstrelTick took = start.Elapsed();
    // An infinite duration counts as slow too and is logged as -1.
    if (took.IsInfinite() || took.GetValue() > kSlowRead)
        Log(NGEventLog::Information, 10172, [&] {
            return CMessage(L"%1: reading file took %2 ms")
                   << header.m_sopInstanceUID.ToString() << (took.IsInfinite() ? -1 : took.GetValue());
        });
    return true;
}

bool SaveFile(const CString& path, const NDcm::CSet& set, const NDcm::PART10INFO& info) {
    try {
        std::unique_ptr<CReplacingFile> target;
        try {
            target = std::make_unique<CReplacingFile>(path);
        } catch (CFileException* e) {
            e->Delete();
            Log(NGEventLog::Error, 10173, [&] { return CMessage(L"%1: failed to create file") << path; });
            return false;
        }
        {
            // Stream and buffer live only in this block, so both are gone before Commit. Flush
            // must come last in it, since bytes still in the buffer would be missing from the
            // committed file.
            auto buffer = std::make_shared<NDcm::CWriteBuffer>(target->GetFile(), kWriteBuffer);
            NDcm::CStrm strm(NDcm::CStrm::modeWrite, buffer);
            if (!strm.WritePart10Header(info, CString())) {
                Log(NGEventLog::Error, 10174, [&] { return CMessage(L"%1: error writing part 10 header") << path; });
                // Leaving without Commit is how a failed write is abandoned; the old file stays in
                // place.
                return false;
            }
            if (!strm.WriteSet(set)) {
                Log(NGEventLog::Error, 10175, [&] { return CMessage(L"%1: error writing DICOM set") << path; });
                return false;
            }
            buffer->Flush();
        }
        target->Commit();
        return true;
    } catch (CException* e) {
        const CString text = NModelLog::TakeText(e);
        Log(NGEventLog::Error, 10176, [&] { return CMessage(L"%1") << text; });
        return false;
    }
}

LONGLONG GetFileSize(const CString& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path root(folder.ToUtf8());
    // symlink_status does not follow links, so a folder argument that is itself a link also gives
    // 0.
    if (!fs::is_directory(fs::symlink_status(root, error))) return 0;
    LONGLONG total = 0;
    // The iterator follows no link to a folder; a link to a file is not
    // counted either, its target lies elsewhere.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        // Kept apart from the iterator's error: a file that vanishes before it is sized is merely
        // skipped, while an error in the walk itself ends the loop and returns the sum so far.
        std::error_code statError;
        const fs::file_status status = it->symlink_status(statError);
        if (statError || !fs::is_regular_file(status)) continue;
        const std::uintmax_t size = it->file_size(statError);
        if (!statError) total += static_cast<LONGLONG>(size);
    }
    return total;
}

} // namespace NDFileUtil
