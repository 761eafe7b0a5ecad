#include "modelcore/dicomiod.h"
#include "modelcore/fileutil.h"
#include "modelcore/loadiod.h"
#include "modelcore/patient.h"
#include "modelcore/study.h"

namespace NDFileUtil {

std::unique_ptr<CDPatient> CreateInstancePatient(const CString& path, const NDcm::CCharsetInfo* charsets) {
    std::unique_ptr<CDDicomIOD> object = CDDicomIOD::CreateInstance(std::make_unique<CDLoadIODFromFile>(path, charsets));
    if (!object || !object->Load()) return nullptr;
    object->MarkChanged(false);
    auto study = std::make_unique<CDStudy>();
    if (!study->AddIOD(std::move(object))) return nullptr;
    auto patient = std::make_unique<CDPatient>();
    patient->AddStudy(std::move(study));
    return patient;
}

} // namespace NDFileUtil
