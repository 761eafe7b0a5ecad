#include "tasklane/sources/archive/archiveloader.h"

#include "modelcore/image.h"
#include "modelcore/patient.h"

std::unique_ptr<CDPatient> CStudyLoaderArcheon::LoadAll() { return nullptr; }

std::unique_ptr<CDPatient> CStudyLoaderArcheon::Load(const RG<CGUID>&, const RG<CGUID>&) { return nullptr; }

std::unique_ptr<CDImage> CStudyLoaderArcheon::RetrieveThumbnail(const CDImage*) { return nullptr; }

std::unique_ptr<CDStudySaver> CStudyLoaderArcheon::CreateStudySaver(const CDStudy&) { return nullptr; }
