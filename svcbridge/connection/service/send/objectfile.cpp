/*
 * Opens a stored DICOM object for sending, and writes it anew when another transfer syntax is
 * needed. Opening reads the header and the leading elements through one stream, then hands out a
 * second file handle placed at the data set. Transcoding loads the object and chooses its way of
 * writing by whether there is pixel data. Both give the reason for a failure through why, which
 * must not be null.
 */
#include "svcbridge/connection/service/send/objectfile.h"

#include "codec/codec.h"
#include "modelcore/image.h"
#include "modelcore/loadiod.h"
#include "platform/file.h"
#include "platform/fileops.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"
#include "tagstream/transfersyntax.h"

namespace NCnSend {

bool OpenObjectFile(const CString& path, SObjectFile* object, CString* why) {
    NDcm::CStrm strm(NDcm::CStrm::modeRead);
    NDcm::PART10INFO info;
    if (!strm.Open(path) || !strm.ReadPart10Header(&info, nullptr)) {
        *why = L"not a readable Part 10 file";
        return false;
    }
    // Taken before ReadSet moves the stream on: the handle opened below starts here, past the meta
    // information.
    const ULONGLONG offset = strm.GetPosition();
    // The data set's own UIDs are what the peer checks the request against;
    // the meta information's only stand in for missing ones.
    NDcm::CSet head;
    strm.ReadSet(&head, 0xFFFFFFFF, NDcm::CTag(0x0008, 0x0019));
    const CGUID sopClass = head.GetUID(NDcm::tagSOPClassUID), sopInstance = head.GetUID(NDcm::tagSOPInstanceUID);
    auto file = std::make_shared<CFile>();
    if (!file->Open(path, CFile::modeRead) || !file->Seek(static_cast<LONGLONG>(offset), CFile::begin)) {
        *why = L"cannot be opened";
        return false;
    }
    // Filled in only after the last step that can fail, so a false return leaves object as it was.
    object->m_sopClass = sopClass.IsValid() ? sopClass : info.m_sopClassUID;
    object->m_sopInstance = sopInstance.IsValid() ? sopInstance : info.m_sopInstanceUID;
    object->m_transferSyntax = info.m_transferSyntaxUID;
    object->m_dataSet = std::move(file);
    return true;
}

bool TranscodeObject(const CString& source, const CGUID& transferSyntax, const CString& target, CString params,
                     CString* why) {
    if (params.IsEmpty() && NDcm::IsCompressedTS(transferSyntax) && CCodec::IsLossyX(transferSyntax))
        params = kDefaultLossyParameters;
    std::unique_ptr<CDDicomIOD> object =
        CDDicomIOD::CreateInstance(std::make_unique<CDLoadIODFromFile>(source, nullptr));
    if (!object) {
        *why = L"cannot be read as an object";
        return false;
    }
    bool written = false;
    CGUID from;
    // An image without pixel data takes the other branch, and from then stays empty; the choice of
    // message below depends on that.
    if (const auto* image = dynamic_cast<const CDImage*>(object.get()); image && image->GetPixelData()) {
        from = image->GetTransferSyntax();
        auto file = std::make_shared<CFile>();
        if (!file->Open(target, CFile::modeCreate | CFile::modeReadWrite)) {
            *why = L"its copy cannot be written at " + target;
            return false;
        }
        written = image->MutableSave(file, transferSyntax, params, true, CGUID());
    } else if (!NDcm::IsCompressedTS(transferSyntax)) {
        written = object->Save(target, transferSyntax);
    }
    // Clears away a partly written target. A compressed syntax asked for an object without pixel
    // data also ends here, as neither branch ran.
    if (!written) {
        NPlat::RemoveFile(target.ToUtf8());
        *why = from.IsValid()
                   ? L"no codec brings its pixel data from " + from.ToString() + L" to " + transferSyntax.ToString()
               : NDcm::IsCompressedTS(transferSyntax) ? L"an object without pixel data goes uncompressed only"
                                                      : L"it cannot be written in " + transferSyntax.ToString();
    }
    return written;
}

} // namespace NCnSend
