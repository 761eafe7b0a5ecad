#include "modelcore/treevisitor.h"

#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/otheriod.h"
#include "modelcore/patient.h"
#include "modelcore/presentationstate.h"
#include "modelcore/series.h"
#include "modelcore/structuredreport.h"
#include "modelcore/study.h"

bool CDTreeVisitor::VisitPatients(const RGQ<CDPatient>& patients) {
    const int count = patients.GetCount();
    for (int i = 0; i < count; ++i)
        if (!VisitPatient(patients.GetAt(i))) return false;
    return true;
}

bool CDTreeVisitor::VisitPatient(CDPatient* patient) {
    if (!PrePatient(patient)) return false;
    const int count = patient->GetStudyCount();
    for (int i = 0; i < count; ++i)
        if (!VisitStudy(patient->GetStudy(i))) return false;
    return PostPatient(patient);
}

bool CDTreeVisitor::VisitStudy(CDStudy* study) {
    if (!PreStudy(study)) return false;
    const int count = study->GetSeriesCount();
    for (int i = 0; i < count; ++i)
        if (!VisitSeries(study->GetSeries(i))) return false;
    // The non-image lists are counted at each step: a visitor may change them.
    for (int i = 0; i < study->GetPresentationStateCount(); ++i) {
        CDPresentationState* state = study->GetPresentationState(i);
        if (!OnNonImageIOD(state) || !OnPresentationState(state)) return false;
    }
    for (int i = 0; i < study->GetStructuredReportCount(); ++i) {
        CDStructuredReport* report = study->GetStructuredReport(i);
        if (!OnNonImageIOD(report) || !OnStructuredReport(report)) return false;
    }
    for (int i = 0; i < study->GetKeyNoteCount(); ++i) {
        CDKeyNote* note = study->GetKeyNote(i);
        if (!OnNonImageIOD(note) || !OnKeyNote(note)) return false;
    }
    for (int i = 0; i < study->GetOtherIODCount(); ++i) {
        CDOtherIOD* object = study->GetOtherIOD(i);
        if (!OnNonImageIOD(object) || !OnOtherIOD(object)) return false;
    }
    return PostStudy(study);
}

bool CDTreeVisitor::VisitSeries(CDSeries* series) {
    if (!PreSeries(series)) return false;
    const int count = series->GetImageCount();
    for (int i = 0; i < count && m_bVisitImages; ++i)
        if (!OnImage(series->GetImage(i))) return false;
    return PostSeries(series);
}

bool CDTreeVisitor::PreList(const RGQ<CDPatient>&) { return true; }
bool CDTreeVisitor::PrePatient(CDPatient*) { return true; }
bool CDTreeVisitor::PreStudy(CDStudy*) { return true; }
bool CDTreeVisitor::PreSeries(CDSeries*) { return true; }

bool CDTreeVisitor::OnImage(CDImage*) {
    m_bVisitImages = false;
    return true;
}

bool CDTreeVisitor::OnNonImageIOD(CDNonImageIOD*) { return true; }
bool CDTreeVisitor::OnPresentationState(CDPresentationState*) { return true; }
bool CDTreeVisitor::OnStructuredReport(CDStructuredReport*) { return true; }
bool CDTreeVisitor::OnKeyNote(CDKeyNote*) { return true; }
bool CDTreeVisitor::OnOtherIOD(CDOtherIOD*) { return true; }
bool CDTreeVisitor::PostSeries(CDSeries*) { return true; }
bool CDTreeVisitor::PostStudy(CDStudy*) { return true; }
bool CDTreeVisitor::PostPatient(CDPatient*) { return true; }
bool CDTreeVisitor::PostList(const RGQ<CDPatient>&) { return true; }
