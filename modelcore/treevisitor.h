// CDTreeVisitor: the one way code walks a loaded tree of patients, studies,
// series and objects. A visitor overrides the steps it needs; every step
// answers whether the walk goes on, and the first false ends the whole walk
// at once, without the closing steps of the levels still open. A visitor
// that does not look at images never pays for a walk over them: the default
// OnImage turns image visiting off for the rest of the walk.
#pragma once

#include "basecraft/rgq.h"

class CDImage;
class CDKeyNote;
class CDNonImageIOD;
class CDOtherIOD;
class CDPatient;
class CDPresentationState;
class CDSeries;
class CDStructuredReport;
class CDStudy;

class CDTreeVisitor {
public:
    CDTreeVisitor() = default;
    CDTreeVisitor(const CDTreeVisitor&) = default;
    CDTreeVisitor& operator=(const CDTreeVisitor&) = default;
    virtual ~CDTreeVisitor() = default;

    // Each patient in order (PreList and PostList are not called).
    bool VisitPatients(const RGQ<CDPatient>& patients);
    // PrePatient, each study, PostPatient.
    bool VisitPatient(CDPatient* patient);
    // PreStudy, each series, then the presentation states, structured
    // reports, key-object notes and other objects (each first through
    // OnNonImageIOD), PostStudy. Results are not visited. The visitor must
    // not remove series or images during the walk.
    bool VisitStudy(CDStudy* study);

protected:
    // While set, the walk hands each image to OnImage.
    bool m_bVisitImages = true;

private:
    // PreSeries, the images while image visiting is on, PostSeries.
    bool VisitSeries(CDSeries* series);

    virtual bool PreList(const RGQ<CDPatient>& patients);
    virtual bool PrePatient(CDPatient* patient);
    virtual bool PreStudy(CDStudy* study);
    virtual bool PreSeries(CDSeries* series);
    virtual bool OnImage(CDImage* image);
    virtual bool OnNonImageIOD(CDNonImageIOD* object);
    virtual bool OnPresentationState(CDPresentationState* state);
    virtual bool OnStructuredReport(CDStructuredReport* report);
    virtual bool OnKeyNote(CDKeyNote* note);
    virtual bool OnOtherIOD(CDOtherIOD* object);
    virtual bool PostSeries(CDSeries* series);
    virtual bool PostStudy(CDStudy* study);
    virtual bool PostPatient(CDPatient* patient);
    virtual bool PostList(const RGQ<CDPatient>& patients);
};
