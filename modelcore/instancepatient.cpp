#include "modelcore/dicomiod.h"
#include "modelcore/fileutil.h"
#include "modelcore/loadiod.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/tags.h"

namespace NDFileUtil {

std::unique_ptr<CDPatient> CreateInstancePatient(const CString& path, const NDcm::CCharsetInfo* charsets,
                                                 SFileKeys* keys) {
    // One read gives both the header, as the file states it, and the whole
    // data set: the object is made from the header as a loader's first look
    // makes it, and then takes the set as its first load would.
    NDcm::PART10INFO header;
    auto whole = std::make_unique<NDcm::CSet>();
    if (charsets) whole->SetCharsetInfo(*charsets);
    if (!LoadFile(nullptr, whole.get(), path, NDcm::CTag(), CString(), &header)) whole.reset();
    if (keys && whole) {
        keys->instanceUID = whole->GetUID(NDcm::tagSOPInstanceUID);
        keys->studyUID = whole->GetUID(NDcm::tagStudyInstanceUID);
    }
    std::unique_ptr<CDDicomIOD> object = CDDicomIOD::CreateInstance(header);
    if (!object) return nullptr;
    auto loader = std::make_unique<CDLoadIODFromFile>(path, charsets);
    loader->KeepHeader(header);
    object->SetLoader(std::move(loader), true);
    object->MarkChanged(false);
    if (!object->TakeWholeLoad(std::move(whole))) return nullptr;
    object->MarkChanged(false);
    auto study = std::make_unique<CDStudy>();
    if (!study->AddIOD(std::move(object))) return nullptr;
    auto patient = std::make_unique<CDPatient>();
    patient->AddStudy(std::move(study));
    return patient;
}

} // namespace NDFileUtil
