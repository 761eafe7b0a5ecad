/*
 * Encodes a data set through a byte vector into a field's shared buffer, and decodes it straight
 * from that buffer.
 */
#include "svcbridge/connection/importdata.h"

#include "basecraft/eventlog.h"
#include "basecraft/memfile_sharedbuf.h"
#include "fieldkit/blobfield.h"
#include "svcbridge/database/dcmbytes.h"

#include <cstring>
#include <vector>

namespace NSvcBridge {

bool FillOBFromDcmSet(CD_OSTREL_OB* field, const NDcm::CSet& set) {
    // Cleared first, so that neither a failure nor an empty set leaves earlier bytes in the field.
    field->SetBuf(nullptr);
    std::vector<unsigned char> bytes;
    // The buffer's length is an unsigned int, so a longer encoding is refused before the cast
    // below could cut it.
    if (!AppendSetBytes(set, &bytes) || bytes.size() > 0xFFFFFFFFu) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 11180,
                            NGEventLog::CMessage(L"FillOBFromDcmSet: Could not write DICOM set to stream"));
        return false;
    }
    if (bytes.empty()) return true;
    auto* buffer = new CSharedBufNew(true, nullptr, static_cast<unsigned int>(bytes.size()));
    std::memcpy(buffer->GetWritableData(), bytes.data(), bytes.size());
    field->SetBuf(buffer);
    return true;
}

bool ReadDcmSetFromOB(const CD_OSTREL_OB& field, NDcm::CSet* set) {
    const CSharedBuf* buffer = field.GetBuf();
    // Returns before set is touched.
    if (!buffer) return true;
    return ReadSetBytes(buffer->GetData(), buffer->GetLength(), set);
}

} // namespace NSvcBridge
