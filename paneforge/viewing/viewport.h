// CUIViewport: the child window that shows one image context inside a
// series area, and the leaf of the area tree. It can be active (keyboard
// focus, scoped commands) and selected (part of a multi-selection), draws
// its frame in the non-client area, turns mouse gestures into panning,
// windowing and annotation moves through a small state machine, and can be
// pinned to keep a private copy of its image.
#pragma once

#include "basecraft/refobject.h"
#include "paneforge/viewing/areabase.h"
#include "pixelvane/viewports.h"
#include "platform/cstring.h"
#include "platform/ui/menu.h"

#include <memory>

class CCtlMonitor;
class CDImage;
class CDStudy;
class CDWindowLevel;
class CImageList;
class CScrollBar;
class CUICineController;
class CUIContextStack;
class CUISliderCtrl;
class CUIDeskTop;
class CUISeriesArea;
class CUIViewCmdBase;
class CUIViewContextCmdBase;
class CUIViewingArea;
class CUIViewingSubArea;
class CUIViewMacroCmd;
class CVAnnot;
class CVCineContext;
class CVMsgCineContext;
class IStackView;
namespace NPlat {
class CFolderHandle;
}
enum EUIMaskType : int;
namespace NVAnnot {
enum EType : int;
enum EROIType : int;
} // namespace NVAnnot

class CUIViewport : public CVViewport, public TIObserver<CVMsgCineContext>, public CUIAreaBase {
public:
    enum EType { typeEmpty = 0, typeImage = 1, typePinned = 2, typeCine = 3 };
    // The mouse state machine: idle, left down, panning, right down,
    // windowing, annotation waiting, annotation drawn, annotation moved,
    // annotation menu.
    enum EStateVP { stateIdle = 0, stateLeftDown, statePanning, stateRightDown, stateWindowing, stateAnnotWaiting,
                    stateAnnotDrawing, stateAnnotMoving, stateAnnotMenu };

    // A state change with this point keeps the stored one.
    static const CPoint POINT_NIL;
    // Window timer of the frame's flashing.
    static constexpr UINT_PTR FLASH_TIMER = 1000;
    // The tag-value probe: lParam a tag; the result the length of its value.
    static constexpr UINT WM_TAG_VALUE_PROBE = 0x902;
    // The layout commands: series-area grids, then viewport grids.
    static constexpr UINT ID_LAYOUT_SERIES_AREAS_FIRST = 10600;
    static constexpr UINT ID_LAYOUT_VIEWPORTS_FIRST = 10606;
    static constexpr UINT ID_LAYOUT_VIEWPORTS_LAST = 10620;
    // The groups of the popup menu, one bit each (see DisplayPopupMenu).
    enum EPopupGroup : unsigned long {
        POPUP_ZOOM_ABSOLUTE = 0x1,
        POPUP_ZOOM_RELATIVE = 0x2,
        POPUP_ZOOM_TRUE_SIZE = 0x4,
        POPUP_ZOOM_FIT = 0x8,
        POPUP_SCOPE = 0x10,
        POPUP_CINE = 0x20,
        POPUP_ORIENTATION = 0x40,
        POPUP_IMAGE_A = 0x80,
        POPUP_IMAGE_B = 0x100,
        POPUP_ANNOTATIONS = 0x200,
        POPUP_MASK = 0x400,
        POPUP_DISPLAY = 0x1000,
        POPUP_HANGING_PROTOCOLS = 0x2000,
        POPUP_MONITOR_LAYOUT = 0x4000,
        POPUP_INFO = 0x8000,
        POPUP_COPY = 0x10000,
        POPUP_EXPORT = 0x20000,
        POPUP_RESET = 0x40000,
        POPUP_WINDOW_PRESETS = 0x100000,
        POPUP_FILTERS = 0x200000,
        POPUP_CINE_MULTIFRAME = 0x400000,
        POPUP_EXTRA_ITEM = 0x800000,
    };

    CUIViewport();
    ~CUIViewport() override;

    // ---- the engine's viewport slots ----
    void SetImageContext(CVImageContext* context) override;
    CRect GetDisplayRect() const override;

    // ---- added virtual operations, in order ----
    virtual int Create(const CRect& rect, CWnd* parent);
    virtual void UpdateControls() {}
    virtual bool ShowInfo() { return false; }
    virtual CDStudy* GetStudy();
    virtual bool IsCineAllowed() const { return false; }
    virtual bool CanCreateAnnotation() const { return IsStatic(); }
    virtual void AutoPinScout() {}
    virtual bool IsPluginStarted() { return false; }
    virtual bool ProcessScopedCommand(std::unique_ptr<CUIViewContextCmdBase> command);
    virtual CString GetAnnotTextPredefined(int id) const;
    virtual void ActivateNoSelect();
    // The predefined texts as a menu for the popup menu; none here.
    virtual std::unique_ptr<CMenu> CreateMenuAnnotTextPredefined() const { return nullptr; }
    // An annotation may be created and the shown image has no mask yet,
    // which its mask state allows.
    virtual bool CanCreateShutter() const;
    // Command 10100: a window region drawn in the active viewport sets the
    // window to the pixel range it covers.
    virtual bool DoWindowROI();

    // ---- annotations ----
    // Waits for a ready-made annotation to be placed by a left press.
    void StartAnnot(ref_ptr<CVAnnot> annot);
    // Scales the pixel spacing so that the drawn distance measures what the
    // user types; false when nothing could be measured or the user stopped.
    bool DoCalibration(CVAnnot* annot);
    // The viewing manager's mask kind; -1 without viewing manager.
    EUIMaskType GetMaskType();
    void SetMaskType(EUIMaskType type);

    // ---- area node ----
    void Activate(bool active) override;
    void GetViewports(RG<CUIViewport*>* out, bool selectedOnly) override;
    CUIViewport* GetActiveViewport() const override;
    CUIViewport* GetViewport(CPoint screen) const override;
    bool SelectFirstViewport() override;

    void OnNotify(const CVMsgCineContext& message) override;

    // ---- content ----
    void DisplayImageContext(CVImageContext* context);
    void Clear();
    bool SetPin(bool pin);
    void EnablePin(bool enable) { m_pinEnabled = enable; }
    bool IsPinEnabled() const { return m_pinEnabled; }
    bool IsPinned() const { return m_pinned; }
    bool IsPersistent() const { return m_pinned; }
    EType GetType() const { return m_type; }
    // An image that stands still: no cine, or a paused one whose link
    // master (if any) is paused too.
    bool IsStatic() const;
    CVImageContext* GetStaticContext() const { return IsStatic() ? GetImageContext() : nullptr; }
    void Refresh();

    // ---- selection and frame ----
    void Select(bool select);
    bool IsSelected() const { return m_selected; }
    void SetAnchor(bool anchor) { m_anchor = anchor; }
    bool IsAnchor() const { return m_anchor; }
    void Flash(bool on);
    bool GetFlashPhase() const { return m_flashPhase; }
    void ShowMenu(bool show) { m_showMenu = show; }
    void SetUserMessage(const CString& message) { m_userMessage = message; }
    int GetBorderWidth() const { return m_borderWidth; }
    void SetKeyImageMarking(bool on) { m_keyImageMarking = on; }

    // ---- where it lives ----
    CCtlMonitor* GetMonitor() const;
    void SetSeriesArea(CUISeriesArea* area);
    CUISeriesArea* GetSeriesArea() const;
    CUIViewingSubArea* GetViewingSubArea() const;
    CUIViewingArea* GetViewingArea() const;
    CUIDeskTop* GetUIDeskTop() const;
    IStackView* GetStackView() const;
    ref_ptr<CUIContextStack> GetContextStack();
    bool IsMultiSequenceCine() const { return m_multiSequenceCine; }
    // Whether the viewport takes the frame (the viewing area's callbacks
    // decide), and the notice that it shows one.
    bool OnSelectFrame(const CDImage* image, int frame);
    void OnSelectedFrame(const CDImage* image, int frame);

    // ---- cine ----
    // Replaces the controller (null ends the cine mode); the stack the old
    // cine showed last, or null.
    virtual ref_ptr<CUIContextStack> SetCineController(std::unique_ptr<CUICineController> controller);
    // A paused cine over the stack; false for none.
    bool CreateCine(ref_ptr<CUIContextStack> stack);
    CUICineController* GetCineController() { return m_cineController.get(); }
    CVCineContext* GetCineContext() const;
    // Starts the series area's cine first when the viewport plays none.
    void SetCinePaused(bool paused);
    bool SetCineSpeed(int speed);
    bool SetCineDirection(EVCineDir direction);
    EVCineDir GetCineDirection();
    bool CanChangeCineMode(EVCineType type, EVCineDir direction) const;
    // One frame on or back inside the cine range, wrapping at its ends.
    void NextFrame();
    void PrevFrame();
    void SetCurrentFrameIndex(int index);
    // |steps| single-image steps of the stack view, backward for negative steps.
    virtual void NavigateFrames(int steps);

    // ---- the frame slider ----
    bool SetSliderVisible(bool visible);
    bool HasCineCtrl() const { return m_slider != nullptr; }
    CUISliderCtrl* GetCineCtrl() const { return m_slider.get(); }
    // The slider's width: its thumb's and 12 pixels, measured once per process.
    int GetCineCtrlWidth() const;

    // ---- commands ----
    // Applies the window/level preset at that index of the shown image, or
    // the one whose registry name is the part of name after its last ":".
    void ChangePreset(int index);
    void ChangePreset(const CString& name);
    // Inverts the shown image over the scope; whether a command was issued.
    virtual bool DoInvert();
    // The shown picture as a BMP file: rendered anew (a static viewport
    // only) or as the window shows it; false when it could not be written.
    bool SaveImageAsBitmap(const CString& path, bool rendered);
    // The same file at relative inside the open folder, never through a link.
    bool SaveImageAsBitmap(const NPlat::CFolderHandle& folder, const CString& relative, bool rendered);
    // The preset index found when the preset items were last built.
    int GetCurrentPreset() const { return m_currentPreset; }

    // ---- popup menu ----
    void SetPopupMask(unsigned long mask) { m_popupMask = mask; }
    unsigned long GetPopupMask() const { return m_popupMask; }
    void SetAssignShortcuts(bool assign) { m_assignShortcuts = assign; }
    // Fills a submenu that the popup menu holds: the zoom (10020), preset
    // (10108), scope (10021) and cine (10022) submenus here, all four for 0.
    virtual void UpdateSubmenu(CMenu* menu, unsigned id);
    // Right-click menu at a client point; tracked with the viewport as owner.
    virtual void DisplayPopupMenu(CPoint point);

    // Routes a command through the viewport's own map only.
    BOOL OnExternCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info);
    // The own map first, then the desktop's viewport commands.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;

    // The interaction state, for tests and derived viewports.
    EStateVP GetState() const { return m_state; }

    DECLARE_MESSAGE_MAP()

protected:
    virtual void PrePopupMenu(CMenu* menu) { (void)menu; }
    virtual void PostPopupMenu(CMenu* menu) { (void)menu; }
    virtual bool StoreCommand(std::unique_ptr<CUIViewCmdBase> command);
    virtual void SendMsgNewStudy(CVImageContext* context);
    virtual void UpdateType();
    virtual void SendMsgViewportUpdated();
    virtual void OnNewImageLoaded() {}
    virtual bool OnAnnotClick(CVAnnot* annot, CPoint point) {
        (void)annot;
        (void)point;
        return false;
    }
    virtual void ActivateAnnot(CVAnnot* annot) { (void)annot; }
    virtual void DeleteAnnot(CVAnnot* annot);
    // The annotation editing behind the mouse states 5 to 8.
    virtual bool CanPositionAnnot(CVAnnot* annot, CPoint point) const;
    virtual void PositionAnnot(CVAnnot* annot, CPoint point);
    virtual void StartMoveAnnot(CVAnnot* annot);
    virtual void MoveAnnot(CVAnnot* annot, int dx, int dy);
    virtual void StopMoveAnnot(CVAnnot* annot);
    virtual void FixatePoint(CVAnnot* annot, CPoint point);
    virtual void EditAnnotText(CVAnnot* annot);
    virtual bool DisplayAnnotPopupMenu(CVAnnot* annot, CPoint point);
    // Makes an annotation of the kind (with the text, when not empty) and
    // waits for it to be placed; false without a still image, when the
    // user stops at the calibration warnings, or when none can be made.
    bool CreateAnnot(NVAnnot::EType type, NVAnnot::EROIType role, const CString& text);

    void SetState(EStateVP state, CPoint point, CVAnnot* annot);
    void ResetState();
    CUIViewport* GetViewportFromPoint(CPoint client) const;
    bool IsPointInViewport(CPoint client) const;
    int ProcessMouseClick(UINT flags, bool doubleClick, CUIViewport* previous);
    void SetWindowLevel(const CDWindowLevel& level, bool first);
    void Window(int dx, int dy, bool first);
    void StartWindow(int dx, int dy) { Window(dx, dy, true); }
    void Execute(std::unique_ptr<CUIViewContextCmdBase> command);

    void OnActivate(bool active) override;
    void SendActivationNotification() override;

    // ---- layout commands ----
    // The screen's series areas as a grid (not below the monitor group's
    // columns and rows), or the viewport's series area split.
    void OnChangeLayoutSeriesAreas(UINT id);
    void OnChangeLayoutViewports(UINT id);

    // ---- view commands of the menu ----
    void OnZoomRelative(UINT id);
    void OnZoomAbsolute(UINT id);
    void OnZoomTrueSize();
    void OnZoomPreset(UINT id);
    void OnChangePreset(UINT id);
    void OnUpdatePreset(CCmdUI* cmdUI);
    void OnMenuChangeWindowLevelType(UINT id);
    void OnUpdateWindowType(CCmdUI* cmdUI);
    void OnUpdateWindowTypePaletteColor(CCmdUI* cmdUI);
    void OnInvert() { DoInvert(); }
    void OnUpdateInvert(CCmdUI* cmdUI);
    void OnFlipHorz();
    void OnFlipVert();
    void OnRotateLeft();
    void OnRotateRight();
    void OnQualityLinear();
    void OnQualityPixel();
    void OnUpdateQuality(CCmdUI* cmdUI);
    void OnReset();
    void OnUndoLastCommand();
    void OnFullScreen();
    void OnMarkImage();
    void OnInfo() { ShowInfo(); }
    void OnTagCineImages() { DoTagCineImages(); }
    // Print and copy: only for a user who may export studies.
    void OnPrint();
    void OnCopy();
    void OnUpdateExport(CCmdUI* cmdUI);
    // The audit record of an image that left the workstation.
    void AuditExport(CDStudy* study);

    // ---- annotation commands ----
    void OnCreateAnnotMarker();
    void OnCreateAnnotText();
    void OnCreateAnnotProbe();
    void OnCreateAnnotDistance();
    void OnCreateAnnotProfile();
    void OnCreateAnnotAngle();
    void OnCreateAnnotCOBB();
    void OnCreateAnnotROIBox();
    void OnCreateAnnotROIEllipse();
    void OnCreateAnnotROIPolygon();
    void OnCreateAnnotROIFreehand();
    void OnUpdateAnnotations(CCmdUI* cmdUI);
    void OnAnnotTextPredefined(UINT id);
    void OnCreateMaskBox();
    void OnCreateMaskEllipse();
    void OnCreateMaskPolygon();
    void OnCreateMaskFreehand();
    void OnUpdateMasks(CCmdUI* cmdUI);
    void OnWindowROI() { DoWindowROI(); }
    void OnMaskTypeShutter();
    void OnMaskTypeInvWindowROI();
    void OnUpdateMaskType(CCmdUI* cmdUI);
    void OnMaskStateNone();
    void OnMaskStateShow();
    void OnMaskStateActivate();
    void OnUpdateMaskState(CCmdUI* cmdUI);
    void OnAnnotLevelNone();
    void OnAnnotLevelBasic();
    void OnAnnotLevelFull();
    void OnUpdateAnnotLevel(CCmdUI* cmdUI);
    void OnAnnotImage();
    void OnUpdateAnnotImage(CCmdUI* cmdUI);
    void OnAnnotShowOverlays();
    void OnUpdateAnnotShowOverlays(CCmdUI* cmdUI);
    void OnAnnotShowLabels();
    void OnUpdateAnnotShowLabels(CCmdUI* cmdUI);
    void OnAnnotShowUserInfo();
    void OnUpdateAnnotShowUserInfo(CCmdUI* cmdUI);
    void OnAnnotShowCaliper();
    // The commands of one annotation's own popup menu.
    void OnAnnotShowInfo();
    void OnAnnotEditText();
    void OnAnnotDelete();
    void OnAnnotLineStyle(UINT id);
    void OnAnnotFont();
    void OnAnnotKeepForAll();
    void OnAnnotKeepForSameType();
    // Cut, copy and paste through the process's annotation clipboard.
    void OnAnnotCut();
    void OnAnnotCopy();
    void OnAnnotCutAll();
    void OnAnnotCopyAll();
    void OnUpdateAnnotCutAll(CCmdUI* cmdUI);
    void OnPaste();
    void OnPasteToAllImagesInSeries();
    void OnPasteToAllImagesInStudy();
    void OnUpdatePaste(CCmdUI* cmdUI);
    void OnCalibrate();
    void OnUpdateCalibrate(CCmdUI* cmdUI);

    // ---- window messages ----
    void OnNcCalcSize(BOOL calcValid, NCCALCSIZE_PARAMS* params);
    void OnNcPaint();
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    void OnTimer(UINT_PTR id);
    void OnKillFocus(CWnd* newWnd);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point);
    void OnMButtonDown(UINT flags, CPoint point);
    // Runs the viewport's command updates over a menu it opens.
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    void OnRButtonDblClk(UINT, CPoint) {}
    void OnMButtonDblClk(UINT, CPoint) {}
    void OnMButtonUp(UINT, CPoint) {}
    void OnDestroy();
    LRESULT OnTagValueProbe(WPARAM wParam, LPARAM lParam);
    virtual void DoTagCineImages();
    // The engine's cine timing asks for the next frame; 0: skipped.
    LRESULT OnDisplayNextFrame(WPARAM wParam, LPARAM lParam);
    void OnVScroll(UINT code, UINT position, CScrollBar* bar);
    LRESULT OnVScrollMessage(WPARAM wParam, LPARAM lParam);

private:
    bool CreateMask(NVAnnot::EType type);
    void SetShutterState(NVAnnot::EShutterState state);
    void SetAnnotLevel(EVAnnotLevel level);
    bool DoPaste(CUIViewMacroCmd* macro, CVImageContext* context);
    bool DoPasteAnnot(CUIViewMacroCmd* macro, CVAnnot* annot, CVImageContext* context);
    bool DoPasteToAllImagesInStack(CUIViewMacroCmd* macro, const CUIContextStack* stack);
    bool DoPasteToAllImagesInStudy(CUIViewMacroCmd* macro, const CDStudy* study);
    bool AskPasteToAll(unsigned captionId, unsigned annotsQuestion, unsigned shutterQuestion, const CString& name);
    // Stores a paste macro that did its work and holds a command.
    void StorePaste(std::unique_ptr<CUIViewMacroCmd> macro, bool done);
    bool PrintImage();
    bool CopyToClipboard();
    // The zoom submenu's presets in columns, the true-size item, the scope
    // item's text and the cine submenu's tag item.
    void UpdateZoomSubmenu(CMenu* menu);
    void UpdateScopeSubmenu(CMenu* menu);
    void UpdateCineSubmenu(CMenu* menu);
    bool IsTrueSizeAvailable() const;
    virtual bool ClipZoomFactor() { return false; }
    void Redraw();
    void RedrawFrame();
    void DrawRings(CDC* dc, CRect ring, bool dashed) const;
    void UpdateViewportIcons();
    void NotifyShowActivateImage(bool show);
    void DoLButtonDown(UINT flags, CPoint point);
    void PrepareForPanning(CPoint point, bool mayPan);
    bool DragMove(UINT flags, CPoint point, int dx, int dy);
    void Pan(int dx, int dy, bool first);
    void DeselectAllViewports();
    CUIViewport* GetDeskTopActiveViewport() const;
    bool IsDragged(CPoint point) const;
    void SetStateCursor(UINT resourceId);
    bool IsCineLinkActive() const;
    void UpdateSliderPosition();
    void UpdateSliderRange();
    void UpdateCineWarning(bool paused);

    unsigned m_annotGrab = 66;
    EType m_type = typeEmpty;
    bool m_pinEnabled = true;
    int m_borderWidth = 2;
    CRect m_rect;
    unsigned long m_popupMask = 0xFFFFFFFFUL;
    bool m_keyImageMarking = false;
    bool m_assignShortcuts = true;
    bool m_showMenu = true;
    bool m_pinned = false;
    bool m_selected = false;
    bool m_anchor = false;
    EStateVP m_state = stateIdle;
    ref_ptr<CVAnnot> m_stateAnnot;
    CPoint m_statePoint{0, 0};
    bool m_flashPhase = false;
    bool m_multiSequenceCine = false;
    int m_currentPreset = -1;
    int m_pasteCounter = 0;
    CString m_userMessage;
    std::unique_ptr<CUICineController> m_cineController;
    std::unique_ptr<CUISliderCtrl> m_slider;
};
