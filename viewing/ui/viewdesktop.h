// CViewDeskTop: the desktop of the viewer module (module origin 2), one per
// open viewer desktop. It makes a frame window per monitor of its group and
// its viewing area, hands the studies of its viewed patients to the viewing
// manager, shows their loading in its status bar, enables the previous,
// next and closing commands and carries out the key-note commands of the
// active study. Its current item is a counted token that code holds while
// it works on the desktop: a count above 1 means an operation is under way.
#pragma once

#include "basecraft/refobject.h"
#include "common/desktop/lvdesktop.h"

#include <memory>

class CDKeyNote;
class CDStudy;
class CReportArea;

class CViewDeskTop : public CLVDeskTop, public TIObserver<CUIMsgControlBarActivated> {
public:
    // The commands the desktop enables or carries out.
    static constexpr UINT kCmdToggleKeyImagesOnly = 15569, kCmdView = 15574, kCmdCreateKeyNote = 15575,
                          kCmdDeleteKeyNote = 15576, kCmdEditKeyNote = 15577, kCmdViewForced = 15586,
                          kCmdNext = 30117, kCmdPrevious = 30118, kCmdCloseViewer = 30514;
    // The combo box of the key notes.
    static constexpr UINT kComboKeyNotes = 656;

    CViewDeskTop();
    // Leaves the module information, timing the removal on "ExitViewing".
    ~CViewDeskTop() override;

    // The windows over the parent's and the studies of the desktop's viewed
    // patients handed to the viewing manager; false (logged) without them,
    // unless the desktop was made to open empty.
    bool Create(CLVDeskTop* parent, const CGKey& moduleKey);
    // An empty viewer: made with no studies, filled later from its worklist.
    void SetOpensEmpty(bool empty) { m_opensEmpty = empty; }
    // The viewer's frame on the monitor window; null when it cannot be made.
    CUIDeskTopWnd* NewDeskTopWnd(CUIMonitorWnd* monitorWnd) override;

    // The base's windows, then the report area follows the viewing manager's study selection.
    bool FinalizeCreate() override;

    // Whether the report area shows on any window.
    bool HasVisibleReportArea() const;
    // The reports beside the images, one bar per frame; the desktop owns it.
    CReportArea* GetReportArea() const { return m_reportArea.get(); }
    // The report-area bar shown or hidden: the reports go where their studies are.
    void OnNotify(const CUIMsgControlBarActivated& message) override;
    // Asks the active worklist control for the items before and after the
    // current one (the first desktop only, when it is not busy) and tells
    // the viewing area's navigation buttons.
    void UpdatePreviousNext(bool enable);
    bool IsPreviousAvailable() const { return m_previous; }
    bool IsNextAvailable() const { return m_next; }
    // At once, or later through the posted back command.
    bool CloseViewer(bool leave, bool post);
    // Removes the reports, ends the pending imports; the desktop takes no new images from then on.
    void ReleaseViewedItems();
    ref_ptr<CRefObject> GetCurrentItem() const { return m_currentItem; }
    // The loading of the studies in the status bar: (0, -1) started with
    // its size unknown, current of total, done when they are equal or total is 0.
    void ShowLoadProgress(int current, int total);

    // The study of the active viewport's image, or null.
    CDStudy* GetActiveStudy() const;

    DECLARE_MESSAGE_MAP()

protected:
    void CreateViewingArea() override;
    // The key images card (CViewKeyImagesDlg) as a child of parent; null when its window cannot be made.
    std::unique_ptr<CLVTabCard> CreateKeyImagesDialog(CLVTabCtrl* tabCtrl, CWnd* parent) override;
    // The presentation-state card (CWndPresstateTab) as a child of parent.
    std::unique_ptr<CLVTabCard> CreatePresentationStatesDialog(CLVTabCtrl* tabCtrl, CWnd* parent) override;

    void OnCreateKeyNote();
    void OnEditKeyNote();
    void OnDeleteKeyNote();
    void OnToggleKeyImagesOnly();
    // The properties dialog over the active note; OK changes it, a refused
    // change shows the text under the caption given.
    void ChangeActiveKeyNote(UINT failedText, UINT failedCaption);
    void OnSelectKeyNote();
    void OnUpdateToggleKeyImagesOnly(CCmdUI* ui);
    void OnUpdateCreateKeyNote(CCmdUI* ui);
    void OnUpdateEditDeleteKeyNote(CCmdUI* ui);
    void OnUpdateCloseViewer(CCmdUI* ui);
    void OnUpdateMainDeskTopCommand(CCmdUI* ui);
    void OnUpdatePrevious(CCmdUI* ui);
    void OnUpdateNext(CCmdUI* ui);

private:
    // The active study's active key note, or null.
    CDKeyNote* GetActiveKeyNote(CDStudy** study) const;
    bool IsMainDeskTopFree();

    ref_ptr<CRefObject> m_currentItem;
    std::unique_ptr<CReportArea> m_reportArea;
    bool m_opensEmpty = false;
    bool m_previous = false;
    bool m_next = false;
};
