// CUIComposeJob: the base of the modeless dialogs in which a user composes
// a job out of the images of a desktop. While one is open, a double click
// on an image of one of its desktop's viewports hands the image to it
// instead of doing the viewport's own action. At most one job is open per
// desktop; the dialog sits over its desktop window, marks unsaved changes
// with " *" in its title and asks before it drops them.
#pragma once

#include "basecraft/messages.h"
#include "widgetry/dialogex.h"

#include <memory>
#include <vector>

class CDImage;
class CDPatient;
class CDSeries;
class CMsgDblClick;
class CUIDeskTop;
class CUIDeskTopWnd;
class CVImageContext;

class CUIComposeJob : public CUIDialogEx, public TIObserver<CMsgDblClick> {
public:
    CUIComposeJob();
    ~CUIComposeJob() override;

    // Shows the dialog of the template over the window's desktop; false
    // (after telling the user) when that desktop has a job open already,
    // or when the dialog cannot be made: the caller keeps the object then.
    // Otherwise the object deletes itself once its window is gone.
    bool Create(unsigned int templateId, CUIDeskTopWnd* wnd);

    // The first open job of the desktop or of no desktop; with null, the
    // first open job; null when there is none.
    static CUIComposeJob* GetComposeJob(CUIDeskTop* desktop);
    static bool IsShown(CUIDeskTop* desktop) { return GetComposeJob(desktop) != nullptr; }

    CUIDeskTop* GetDeskTopParent() const { return m_desktop; }
    bool IsModified() const { return m_modified; }
    // The title shows " *" while the job is modified.
    void SetModified(bool modified);

    // Hands each image of the series, in order, to the job in a context of
    // its own that shares the given context's rendering.
    void InsertSeries(CDSeries* series, CVImageContext* templateContext);
    // Takes the image out of its series and deletes it, when it belongs to
    // one of the job's patients (false, nothing changed, otherwise); true
    // when its series held it. The image must not be used afterwards.
    bool RemoveImage(CDImage* image);

    // Adds the double-clicked image of a viewport of the job's desktop.
    void OnNotify(const CMsgDblClick& message) override;

    BOOL OnInitDialog() override;
    void OnOK() override { FinishJob(); }
    void OnCancel() override { FinishJob(); }

protected:
    // The derived dialog decides what the image means to its job.
    virtual void AddImageContext(CVImageContext* context) = 0;
    // Asks first when the job has unsaved changes; false keeps the dialog.
    // Otherwise the window goes (and the object with it) and the result is true.
    virtual bool FinishJob();

    void DoDataExchange(CDataExchange* dx) override;
    void PostNcDestroy() override;

    // The patients whose images make up the job; the job owns them.
    std::vector<std::unique_ptr<CDPatient>>& GetPatients() { return m_patients; }

private:
    CUIDeskTop* m_desktop = nullptr;
    std::vector<std::unique_ptr<CDPatient>> m_patients;
    bool m_modified = false;
    bool m_observing = false;
};
