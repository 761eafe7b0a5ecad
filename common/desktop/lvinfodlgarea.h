// CLVInfoDlgArea: the area beside the information dialog's object tree
// that shows (or edits) the attributes of the selected patient, study,
// series or object. A module may supply an area of its own.
#pragma once

#include "widgetry/childwndex.h"

class CDDicomIOD;
class CDPatient;
class CDSeries;
class CDStudy;

class CLVInfoDlgArea : public CUIChildWndEx {
public:
    CLVInfoDlgArea() = default;
    explicit CLVInfoDlgArea(UINT templateId, CWnd* parent = nullptr) : CUIChildWndEx(templateId, parent) {}

    // Creates the area's window as a child of the parent.
    virtual bool Create(CWnd* parent) = 0;
    // Shows the object or level; false: the area cannot leave the object it shows now.
    virtual bool Update(const CDDicomIOD* object) = 0;
    virtual bool Update(const CDSeries* series) = 0;
    virtual bool Update(const CDStudy* study) = 0;
    virtual bool Update(const CDPatient* patient) = 0;
    // Takes the user's edits into the shown objects before the dialog stores them.
    virtual void ApplyChanges() = 0;
};
