#include "svcbridge/database/dcmbytes.h"

#include "basecraft/exceptions.h"
#include "basecraft/guidts.h"
#include "basecraft/memfile.h"
#include "platform/exception.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"
#include "tagstream/validator.h"

#include <climits>
#include <memory>

namespace NSvcBridge {

NDcm::CCharsetInfo CharsetsOfTexts(const NDcm::CSet& set) {
    NDcm::CCharsetInfo charsets;
    if (!NDcmValidator::ValidateCharsetInfo(&charsets, set)) charsets.AddCharset(192);
    return charsets;
}

const NDcm::CSet& WithCharsetsOfTexts(const NDcm::CSet& set, NDcm::CSet* copy) {
    NDcm::CTag tag;
    if (NDcmValidator::CanWriteTexts(set, &tag)) return set;
    copy->Copy(set);
    copy->SetCharsetInfo(CharsetsOfTexts(*copy));
    return *copy;
}

bool AppendSetBytes(const NDcm::CSet& set, std::vector<unsigned char>* out) {
    auto file = std::make_shared<CMemFile2>(1024);
    try {
        NDcm::CStrm strm(NDcm::CStrm::modeWrite, file);
        strm.SetTransferSyntax(NDcm::uidTSExplicitLittleEndian);
        if (!strm.WriteSet(set)) return false;
        strm.Flush();
    } catch (CException* e) {
        e->Delete();
        return false;
    } catch (const CGException&) {
        return false;
    }
    const BYTE* data = file->GetData();
    out->insert(out->end(), data, data + file->GetLength());
    return true;
}

bool ReadSetBytes(const void* bytes, std::size_t length, NDcm::CSet* set) {
    if (length > UINT_MAX) return false;
    if (length == 0) return true;
    // The stream only reads the caller's bytes.
    auto file = std::make_shared<CMemFile2>(static_cast<BYTE*>(const_cast<void*>(bytes)), static_cast<UINT>(length));
    try {
        NDcm::CStrm strm(NDcm::CStrm::modeRead, file);
        strm.SetTransferSyntax(NDcm::uidTSExplicitLittleEndian);
        return strm.ReadSet(set, 0xFFFFFFFFu);
    } catch (CException* e) {
        e->Delete();
    } catch (const CGException&) {}
    return false;
}

} // namespace NSvcBridge
