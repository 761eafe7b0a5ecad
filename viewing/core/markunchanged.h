// CDMarkUnchanged: a tree walk that marks every container and object of a
// tree unchanged, so that images read from the store count as stored and
// nothing of them is saved again when the viewer leaves.
#pragma once

#include "modelcore/dicomiod.h"
#include "modelcore/nonimageiod.h"
#include "modelcore/image.h"
#include "modelcore/patient.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "modelcore/treevisitor.h"

class CDMarkUnchanged : public CDTreeVisitor {
private:
    bool PrePatient(CDPatient* patient) override {
        patient->MarkChanged(false);
        return true;
    }
    bool PreStudy(CDStudy* study) override {
        study->MarkChanged(false);
        return true;
    }
    bool PreSeries(CDSeries* series) override {
        series->MarkChanged(false);
        return true;
    }
    bool OnImage(CDImage* image) override {
        image->MarkChanged(false);
        return true;
    }
    bool OnNonImageIOD(CDNonImageIOD* object) override {
        object->MarkChanged(false);
        return true;
    }
};
