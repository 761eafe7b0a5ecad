/*
 * Narrows the general Load to series alone or objects alone by passing an empty list for the
 * other, and saves a patient by calling Save for its studies in turn.
 */
#include "modelcore/studyloader.h"

#include "modelcore/patient.h"
#include "modelcore/study.h"

CDStudyLoader::~CDStudyLoader() = default;

std::unique_ptr<CDPatient> CDStudyLoader::LoadSeries(const RG<CGUID>& series) { return Load(series, RG<CGUID>()); }

std::unique_ptr<CDPatient> CDStudyLoader::LoadIODs(const RG<CGUID>& objects) { return Load(RG<CGUID>(), objects); }

CDStudySaver::~CDStudySaver() = default;

bool CDStudySaver::SavePatient(const CDPatient& patient, CBitMaskT<NDDicomIOD::EType> kinds) {
    bool all = true;
    for (int i = 0; i < patient.GetStudyCount(); ++i)
        if (!Save(*patient.GetStudy(i), kinds)) all = false;
    return all;
}
