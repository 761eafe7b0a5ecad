// CUIThumbSheetSelector: the docking bar that shows the thumbnail index of
// the studies a user works on. It hosts the thumbnail index control, fills
// it from a data provider in small steps on idle time, delivers thumbnails
// when the control asks, mirrors the provider's selection, offers sorting
// or send/print/information menus, and moves images dropped on a series.
#pragma once

#include "basecraft/gkey.h"
#include "basecraft/guid.h"
#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "platform/comauto.h"
#include "paneforge/framework/idlecmdprocessor.h"
#include "paneforge/framework/uicontrolbar.h"
#include "paneforge/viewing/thumbnails/risdataprovider.h"
#include "paneforge/viewing/thumbnails/risitem.h"

#include <deque>
#include <map>
#include <memory>
#include <vector>

class CDImage;
class CMenu;
class CUIPictorialControl;
class CUIPictorialSeriesHook;
class CUIViewingArea;
class CVImageContext;

class CUIThumbSheetSelector : public CUIControlBarEx, public TIObserver<CRisDataProviderEvent> {
public:
    // The request type the control passes with a thumbnail request.
    using ERequest = int;

    // The idle-time queue of the selector's steps.
    class CCmdProcessor : public CIdleCmdProcessor {
    public:
        CCmdProcessor() : CIdleCmdProcessor(L"Pictorial", L"PI") {}
    };

    static constexpr UINT kControlId = 1001;
    static constexpr UINT kViewingBarId = 0x2ADA;
    static constexpr UINT kWorklistBarId = 0x2A00;
    static constexpr int kImageBatch = 128;
    // Sort commands 51001 to 51007, then the other menu commands.
    static constexpr int kCmdSortFirst = 51001, kCmdSortLast = 51007, kCmdReverse = 51009, kCmdEnterViewing = 51010,
                         kCmdSendImage = 51011, kCmdPrintImage = 51012, kCmdImageInfo = 51013;

    // Builds the bar and its control; with an area that has a viewing
    // manager it serves that area. Throws CUICreateControlException when the
    // control cannot be made (the caller then destroys the selector).
    CUIThumbSheetSelector(SECToolBarManager* manager, CGKey* parentKey, const CRect& rect, CWnd* parent,
                          CUIViewingArea* area);
    ~CUIThumbSheetSelector() override;

    void SetDataProvider(ref_ptr<CRisDataProvider> provider);
    CRisDataProvider* GetDataProvider() const { return m_provider.get(); }
    void SetPictorialSeriesHook(std::unique_ptr<CUIPictorialSeriesHook> hook);
    void EnableDrag(bool enable);
    void EnableSorting(bool enable) { m_sortingEnabled = enable; }
    bool IsStudyShown(CGUID studyUID) const;
    // One entry per selected UID of the control, null where no loaded image is shown under it.
    void GetSelectedImages(RG<CDImage*>* images) const;
    CUIPictorialControl* GetControl() const { return m_control.get(); }
    CCmdProcessor* GetCmdProcessor() const { return m_processor.get(); }
    int GetPendingRequestCount() const { return static_cast<int>(m_pending.size()); }
    const RG<CGUID>& GetShownStudies() const { return m_shownStudies; }

    // ---- idle steps ----
    void Populate(CGUID studyUID);
    void QueryForSeries(CRisItem* study);
    void QueryForImages(CRisItem* series);
    void QueryForIconImageSequences(ERequest request);

    // ---- provider and bar ----
    void OnNotify(const CRisDataProviderEvent& event) override;
    // The bar's idle update: the highlight follows the provider's selection.
    virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler);
    UINT GetDefaultDockPosition() override { return 0xE81E; }
    int GetDefaultHeight() override { return 180; }

    // ---- control events (parameters as the control fires them) ----
    void OnRequestThumbnail(const wchar_t* uids, long frame, long width, long height, long requestType);
    void OnWindowSeries(const wchar_t* seriesUID, long dx, long dy);
    void OnSelectImage(BSTR* studyUID, BSTR* seriesUID, BSTR* imageUID, long frame);
    void OnInitPopupMenuPI(const wchar_t* studyUID, const wchar_t* seriesUID, const wchar_t* imageUID, long menu);
    void OnNotifyCommand(const wchar_t* studyUID, const wchar_t* seriesUID, const wchar_t* imageUID, long command);
    void OnCheckDrop(const wchar_t* imageUIDs, const wchar_t* targetSeriesUID);
    void OnDoDrop(const wchar_t* imageUIDs, const wchar_t* targetSeriesUID, const wchar_t* imageAfterUID);
    void OnDblClkImage(const wchar_t* studyUID, const wchar_t* seriesUID, const wchar_t* imageUID, long frame);
    void OnSetSeriesDisplayMode(const wchar_t* seriesUID, long mode);

    // Process-wide label templates and switch, set by every selector's construction.
    static CString& StudyHeaderCaption();
    static CString& SeriesHeaderCaption();
    static bool& ImageLabelFlag();

    DECLARE_MESSAGE_MAP()

protected:
    void Clear();
    void SetStudy();
    void HighlightSelection();
    void HighLightImages(const CString& uids);
    // Selects the images of the last drop once all of them are shown again.
    void SelectDroppedImages();
    void AppendSortMenu(CMenu* menu, const CRisItem& series);
    CRisItem FindStudy(CGUID uid) const;
    CRisItem FindSeries(CGUID uid) const;
    CRisItem FindImage(CGUID uid) const;

    void PopulateStudy(const CRisItem& study);
    void PopulateSeries(const CRisItem& series);
    bool IsImageSeries(const CRisItem& series) const;
    std::unique_ptr<CDImage> ToCDImage(const CRisItem& image);
    void SetIconBitmaps(const RGQ<CDImage>& images, ERequest request);

    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    void OnDestroy();

private:
    void CreateSelector(CGKey* parentKey, const CRect& rect, CWnd* parent, CUIViewingArea* area);
    void Queue(CGCmd* command);
    bool IsBarVisible() const;

    std::unique_ptr<CUIPictorialControl> m_control;
    std::unique_ptr<CCmdProcessor> m_processor;
    ref_ptr<CRisDataProvider> m_provider;
    std::unique_ptr<CUIPictorialSeriesHook> m_hook;
    bool m_sortingEnabled = false;
    RG<CGUID> m_shownStudies;
    RG<CRisItem> m_shownImages;
    std::deque<CRisItem> m_pending;
    std::map<CGUID, int> m_seriesDisplayModes;
    // A context that draws thumbnails, over an image of its own (the
    // delivered images go when their slice is done).
    struct SRenderEntry {
        std::unique_ptr<CDImage> image;
        ref_ptr<CVImageContext> context;
    };
    std::vector<SRenderEntry> m_renderContexts;
    CGKey m_key;
    int m_initialSeriesDisplayMode = 3;
    mutable int m_searchHint = 0;
    CString m_lastHighlight;
    // Dropped images to select once a rebuild has shown them again, and the
    // count of clearings that tells such a rebuild.
    CString m_dropSelection;
    int m_clearings = 0;
};
