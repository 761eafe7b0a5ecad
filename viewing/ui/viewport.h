// CViewport: the viewer's image viewport: the application viewport with the
// features the user's viewer permissions allow, the viewer's popup menu and
// submenus, image and AVI export, filters, reset, secondary capture, key-image
// and cutline tooltips and navigation to the image a clicked cutline stands for.
#pragma once

#include "basecraft/messages.h"
#include "common/desktop/lvviewport.h"
#include "platform/ui/tooltipctrl.h"

#include <memory>

class CDImage;
class CFileStore;
class CUIMsgDeskTopHidden;
class CUIViewingArea;
class CVImageContext;

class CViewport : public CLVViewport, public TIObserver<CUIMsgDeskTopHidden> {
public:
    // Commands of the viewer's viewport.
    static constexpr UINT kCmdExportImage = 30527, kCmdExportAvi = 30837, kCmdSecondaryCapture = 30853,
                          kCmdSaveDisplaySettings = 15596, kCmdReset = 10064, kCmdUndo = 10974,
                          kCmdFirstFilter = 30244, kCmdLastFilter = 30343;
    // Submenus (and their captions) the viewer fills.
    static constexpr UINT kMenuFilters = 15117, kMenuPresStates = 30402, kMenuCutlines = 15119,
                          kMenuImageMarking = 15582, kMenuStudy = 15584;
    // The cutline entries: the template's placeholder and the last id.
    static constexpr UINT kCmdFirstCutline = 30412, kCmdLastCutline = 30510;
    // Items of the image-marking template.
    static constexpr UINT kCmdKeyImagesOnly = 15569, kCmdKeyNoteNew = 15575, kCmdKeyNoteEdit = 15577,
                          kCmdKeyNoteDelete = 15576, kCmdMarkImage = 10570;
    // The anchor of the base popup the submenus go before.
    static constexpr UINT kCmdAnchor = 10062;

    CViewport();
    ~CViewport() override;

    // The viewing area holding the viewport, through its series area and sub-area; null when a link is missing.
    static CUIViewingArea* GetViewingArea(const CUIViewport* viewport);
    static bool HasViewingArea(const CUIViewport* viewport) { return GetViewingArea(viewport) != nullptr; }

    // ---- overrides ----
    CVDesktop* GetDesktop() const override;
    void UpdateSubmenu(CMenu* menu, unsigned id) override;
    bool IsCineAllowed() const override { return IsCineAllowedImpl(); }
    void AutoPinScout() override;
    CString GetAnnotTextPredefined(int id) const override;
    std::unique_ptr<CMenu> CreateMenuAnnotTextPredefined() const override;
    void OnNotify(const CUIMsgDeskTopHidden& message) override;

    // ---- filters ----
    // The filter of the id from the shown image's filter set (none for the
    // reset id); an id the set does not hold logs 32286 and changes nothing.
    void ApplyFilter(UINT id);

    // ---- tooltips and cutlines ----
    // The key note's description over the key-image icon, else the label of
    // the image of the cutline under the point; empty otherwise.
    CString GetTooltipText(CPoint point) const;
    // The text the tooltip shows now; empty while none shows.
    CString GetShownTooltip() const;
    // The image the nearest cutline of the set stands for, in the static
    // context's study; null for none.
    CDImage* FindCutlineImage(CVAnnot* annot, CPoint point) const;

    // ---- export ----
    // What the image export writes (1 JPEG, 2 TIFF, 3 bitmap, 4 DICOM).
    bool WriteImage(const CString& path, int type, int quality, bool annotations, bool thumbnail);
    bool WriteThumbnail(const CString& path, int type, int quality);
    static bool WriteContextThumbnail(CVImageContext* context, const CString& path, int type, int quality);
    bool WriteDicom(const CString& path);

    // ---- commands, public for the desktop's routing and for tests ----
    void OnExportImage();
    void OnExportAvi();
    void OnCreateSecondaryCapture();
    void OnSaveDisplaySettings();
    void OnResetViewport();

    DECLARE_MESSAGE_MAP()

protected:
    void PostPopupMenu(CMenu* menu) override;
    bool OnAnnotClick(CVAnnot* annot, CPoint point) override;

    IStackView* FindStackView(const CDImage* image) const;
    CString GetKeyImageTooltip(CPoint point) const;
    CString GetCutlineTooltip(CPoint point) const;

    void OnUpdateExportImage(CCmdUI* cmdUI);
    void OnUpdateExportAvi(CCmdUI* cmdUI);
    void OnUpdateCreateSecondaryCapture(CCmdUI* cmdUI);
    void OnFilterCommand(UINT id);
    void OnUpdateFilterCommand(CCmdUI* cmdUI);
    void OnMouseMove(UINT flags, CPoint point);
    // Answers the tip's request for the text of its tool.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void FillFilterSubmenu(CMenu* menu);
    // False when the template could not be loaded (the caller stops).
    bool FillPresStateSubmenu(CMenu* menu);
    void FillCutlineSubmenu(CMenu* menu);
    void FillImageMarkingSubmenu(CMenu* menu);

    std::unique_ptr<CToolTipCtrl> m_tooltip;
    bool m_tooltipCreated = false;
    // What the tip's one tool answers when the tip asks for its text.
    CString m_tooltipText;
};
