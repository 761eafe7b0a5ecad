/*
 * Hosts the thumbnail index control in a bar and keeps it in step with the studies selected at a
 * data provider. Provider events and painting lead to SetStudy, which adds and removes study
 * headers at once and queues idle steps that fetch and fill in the series and images. The
 * control's own events come back through the message map and go on to the provider, the hook or
 * the application's messages. Clear drops the queued steps, the shown lists, the pending requests
 * and the render contexts together, as they describe one filling. Whether a viewing area was given
 * at construction decides between the sort menu and the image commands.
 */
#include "paneforge/viewing/thumbnails/thumbsheetselector.h"

#include "basecraft/eventlog.h"
#include "basecraft/strutil.h"
#include "modelcore/image.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "paneforge/framework/menumsgs.h"
#include "paneforge/viewing/thumbnails/createctrlexception.h"
#include "paneforge/viewing/thumbnails/pictorialctrl.h"
#include "paneforge/viewing/thumbnails/pictorialids.h"
#include "paneforge/viewing/thumbnails/pictorialserieshook.h"
#include "paneforge/viewing/thumbnails/pictorialsettings.h"
#include "paneforge/viewing/thumbnails/thumbsheetcmds.h"
#include "paneforge/viewing/thumbnails/viewingdataprovider.h"
#include "paneforge/viewing/viewingarea.h"
#include "pixelvane/imagecontext.h"
#include "platform/ui/menu.h"
#include "widgetry/msgstr.h"

#include <array>

namespace {

constexpr UINT kTextBarTitle = 10346;
constexpr UINT kTextReverse = 10059;
constexpr UINT kTextSortMenu = 10060;
constexpr UINT kTextEnterViewing = 10247;
constexpr UINT kTextSendImage = 10352;
constexpr UINT kTextPrintImage = 10353;
constexpr UINT kTextImageInfo = 10354;
constexpr int kCreateControlFailed = 13381;

// The sort commands of the thumbnail index, their attribute and their text.
struct SSortRow {
    int command;
    NDcm::CTag tag;
    UINT text;
};
constexpr std::array<SSortRow, 7> kSortRows{{
    {51001, CRisDataProvider::kPositionTag, 10054},
    {51002, NDcm::CTag(0x0020, 0x0013), 10055},
    {51003, NDcm::CTag(0x0020, 0x0012), 10056},
    {51004, NDcm::CTag(0x0008, 0x0022), 10057},
    {51005, NDcm::CTag(0x0020, 0x1041), 10058},
    {51006, NDcm::CTag(0x0008, 0x2122), 10630},
    {51007, NDcm::CTag(0x0008, 0x2128), 10248},
}};

// Returns null for a command without a row, which OnNotifyCommand has to expect even for a number
// inside the sort range.
const SSortRow* SortRowOf(int command) {
    for (const SSortRow& row : kSortRows)
        if (row.command == command) return &row;
    return nullptr;
}

RG<CString> SplitAt(const CString& text, const wchar_t* separator) {
    RG<CString> parts;
    NGStrUtil::Split(&parts, text, separator);
    return parts;
}

} // namespace

// The two captions and the label flag are shared by all selectors. Each new selector overwrites
// them from its settings, so the one created last decides for the others too.
CString& CUIThumbSheetSelector::StudyHeaderCaption() {
    static CString caption(L"Study");
    return caption;
}

CString& CUIThumbSheetSelector::SeriesHeaderCaption() {
    static CString caption(L"Series");
    return caption;
}

bool& CUIThumbSheetSelector::ImageLabelFlag() {
    static bool flag = false;
    return flag;
}

// The control and processor objects are made before CreateSelector runs, since creating the bar
// can already send window messages that use them. An exception from CreateSelector leaves the
// constructor, so no selector exists without its control window.
CUIThumbSheetSelector::CUIThumbSheetSelector(SECToolBarManager* manager, CGKey* parentKey, const CRect& rect,
                                             CWnd* parent, CUIViewingArea* area)
    : CUIControlBarEx(manager), m_control(std::make_unique<CUIPictorialControl>()),
      m_processor(std::make_unique<CCmdProcessor>()), m_sortingEnabled(area != nullptr) {
    CreateSelector(parentKey, rect, parent, area);
}

void CUIThumbSheetSelector::CreateSelector(CGKey* parentKey, const CRect& rect, CWnd* parent,
                                           CUIViewingArea* area) {
    // A parent that is not a frame window gets no bar. That is not reported here but by the window
    // test further down, which ends in the exception.
    auto* frame = dynamic_cast<SECFrameWnd*>(parent);
    const CString title = CUIMsgStr(kTextBarTitle, 0).ToString();
    const UINT id = area ? kViewingBarId : kWorklistBarId;
    if (frame) SECControlBar::Create(frame, title, WS_CHILD | WS_CLIPSIBLINGS | 0x0F00, id);
    // An empty rectangle keeps the position and size the bar was created with.
    if (GetSafeHwnd() && !rect.IsRectEmpty()) MoveWindow(&rect, FALSE);
    SetAllowFloat(false);

    CRect client;
    if (GetSafeHwnd()) GetClientRect(&client);
    // The control is a child of the bar, so its creation is not tried without a bar window.
    if (!GetSafeHwnd() || !m_control->Create(nullptr, WS_VISIBLE, client, this, kControlId, nullptr)) {
        NGEventLog::LogIf(NGEventLog::Error, kCreateControlFailed,
                          [] { return NGEventLog::CMessage(L"error creating Selector ThumbSheet Control"); });
        throw CUICreateControlException(L"Failed to create ThumbSheet control");
    }

    if (parentKey) m_key.Open(*parentKey, L"Pictorial", true);
    const CUIPictorialSettings settings(m_key);
    // Settings go to the control only after its window exists. Without a parent key they are read
    // from a key that was not opened.
    settings.Apply(*m_control);
    StudyHeaderCaption() = settings.GetStudyHeaderCaption();
    SeriesHeaderCaption() = settings.GetSeriesHeaderCaption();
    ImageLabelFlag() = settings.GetDisplayImageLabel();
    m_initialSeriesDisplayMode = static_cast<int>(settings.GetInitialLayoutSeries());

    // Done last because SetDataProvider clears the index and attaches the selector as observer,
    // after which events can arrive. Without a viewing manager the selector starts with no
    // provider and stays empty until one is set.
    if (area && area->GetViewingMgr()) SetDataProvider(ref_ptr<CRisDataProvider>(new CViewingDataProvider(area)));
}

CUIThumbSheetSelector::~CUIThumbSheetSelector() {
    // Detached first so that no provider event reaches a selector that is partly taken down.
    if (m_provider) m_provider->DetachObserver(this);
    m_renderContexts.clear();
    m_pending.clear();
    m_hook.reset();
    m_provider = ref_ptr<CRisDataProvider>();
    // Queued steps hold a plain pointer to this selector, so the processor goes while the control
    // they work on still exists.
    m_processor.reset();
    if (m_control && m_control->GetSafeHwnd()) m_control->DestroyWindow();
    m_control.reset();
}

void CUIThumbSheetSelector::SetDataProvider(ref_ptr<CRisDataProvider> provider) {
    // Setting the same provider again keeps the index as it is.
    if (provider == m_provider) return;
    if (m_provider) m_provider->DetachObserver(this);
    Clear();
    // Emptied here and not in Clear: a drop makes the provider rebuild the index through Clear,
    // and the remembered selection has to survive exactly that.
    m_dropSelection.Empty();
    m_provider = std::move(provider);
    // Nothing is filled in here. The index stays empty until the provider sends an event or the
    // bar is painted.
    if (m_provider) m_provider->AttachObserver(this);
}

void CUIThumbSheetSelector::SetPictorialSeriesHook(std::unique_ptr<CUIPictorialSeriesHook> hook) {
    m_hook = std::move(hook);
}

void CUIThumbSheetSelector::EnableDrag(bool enable) {
    m_control->SetOption(100, enable ? 1 : 0);
    m_control->SetOption(101, enable ? 1 : 0);
}

bool CUIThumbSheetSelector::IsStudyShown(CGUID studyUID) const {
    for (const CGUID& shown : m_shownStudies)
        if (shown == studyUID) return true;
    return false;
}

void CUIThumbSheetSelector::GetSelectedImages(RG<CDImage*>* images) const {
    images->RemoveAll();
    for (const CString& uid : SplitAt(m_control->GetSelectedImages(), L","))
        images->Add(FindImage(CGUID(uid)).AsImage());
}

// Windows reports a window as hidden also when one of its parents is, so a bar in a hidden frame
// counts as not visible.
bool CUIThumbSheetSelector::IsBarVisible() const { return GetSafeHwnd() && IsWindowVisible(); }

void CUIThumbSheetSelector::Queue(CGCmd* command) { m_processor->AddCommand(ref_ptr<CGCmd>(command)); }

// ---- clearing and provider events ----------------------------------------------------------

void CUIThumbSheetSelector::Clear() {
    // OnDoDrop compares this count before and after a provider update to learn whether the index
    // was emptied meanwhile.
    ++m_clearings;
    if (m_processor) m_processor->Clear();
    if (m_control && m_control->GetSafeHwnd()) m_control->ClearAll();
    m_shownStudies.RemoveAll();
    m_shownImages.RemoveAll();
    m_searchHint = 0;
    m_pending.clear();
    // Without this, a refilled index would get no highlight as long as the selection is the same,
    // because HighlightSelection sends only changed text. The display modes of the series are kept
    // on purpose of PopulateSeries, which reads them again.
    m_lastHighlight.Empty();
    m_renderContexts.clear();
}

void CUIThumbSheetSelector::OnNotify(const CRisDataProviderEvent& event) {
    // A hidden bar does no work for events. It is emptied, and OnPaint fills it when it is seen
    // again.
    if (!IsBarVisible()) {
        Clear();
        return;
    }
    // A changed selection keeps the studies that remain, while the other events start from an
    // empty index.
    if (event.m_kind == CRisDataProviderEvent::selectionChanged) {
        SetStudy();
        return;
    }
    Clear();
    // After viewChanged the index is left empty, and OnPaint calls SetStudy when it next finds no
    // studies.
    if (event.m_kind != CRisDataProviderEvent::viewChanged) SetStudy();
}

void CUIThumbSheetSelector::SetStudy() {
    RG<CRisItem> selected;
    if (m_provider) m_provider->GetStudySelection(&selected);
    if (selected.IsEmpty()) {
        Clear();
        m_control->Update();
        return;
    }
    // Only the common beginning of both lists is kept, since studies are added at the end and the
    // order has to match. With A, B, C shown and A, C selected, the comparison stops at position
    // 1: B and C are removed, then C is added again behind A.
    const int common = std::min(m_shownStudies.GetSize(), selected.GetSize());
    int i = 0;
    while (i < common && m_shownStudies[i] == selected[i].GetInstanceUID()) ++i;
    for (int k = i; k < m_shownStudies.GetSize(); ++k) m_control->RemoveStudy(m_shownStudies[k].ToString());
    while (m_shownStudies.GetSize() > i) m_shownStudies.RemoveAt(m_shownStudies.GetSize() - 1);
    bool added = false;
    for (int k = i; k < selected.GetSize(); ++k) {
        const CRisItem& study = selected[k];
        const CString label = study.GetLabel(StudyHeaderCaption());
        // Entered at once, before the queued steps have run, so that another SetStudy in between
        // does not add the study a second time.
        m_shownStudies.Add(study.GetInstanceUID());
        m_control->AddStudy(study.GetInstanceUID().ToString(), label);
        Queue(new CCmdQueryForSeries(this, study));
        added = true;
    }
    if (added) m_control->Update();
}

// Runs with each update of the command interface. This is cheap because an unchanged selection
// ends in HighlightSelection before the control is touched.
void CUIThumbSheetSelector::OnUpdateCmdUI(CFrameWnd*, BOOL) { HighlightSelection(); }

// ---- selection -----------------------------------------------------------------------------

void CUIThumbSheetSelector::HighlightSelection() {
    if (!m_provider || !m_control->GetSafeHwnd()) return;
    RG<CRisItem> selection;
    m_provider->GetSelection(&selection);
    RG<CString> uids;
    for (const CRisItem& item : selection) uids.Add(item.GetInstanceUID().ToString());
    const CString text = NGStrUtil::Join(uids, L",");
    // The joined UIDs stand for the whole selection, so a change in content or order is sent and a
    // repeat is not.
    if (text == m_lastHighlight) return;
    HighLightImages(text);
    m_lastHighlight = text;
}

void CUIThumbSheetSelector::HighLightImages(const CString& uids) {
    // The control is asked what is highlighted now, so the old marks go even if they were not set
    // by the last call. An empty list therefore just removes the highlight.
    m_control->HighlightFrames(m_control->GetHighlightedFrames(), FALSE);
    if (uids.IsEmpty()) return;
    // Only a window the user works in moves the index to the viewports' images.
    CWnd* focus = CWnd::GetFocus();
    if (focus && focus->GetTopLevelParent() == GetTopLevelParent()) m_control->SetActiveViewport(uids);
    m_control->HighlightFrames(uids, TRUE);
}

void CUIThumbSheetSelector::OnSelectImage(BSTR*, BSTR*, BSTR* imageUID, long frame) {
    // Both the pointer and the string behind it can be null; either gives an empty UID, which the
    // lookup below then has to find.
    const CString uid = imageUID && *imageUID ? CString(*imageUID) : CString();
    const bool multiFrame = m_control->GetMultiFrameDisplayMode(uid) == 1;
    const CRisItem image = FindImage(CGUID(uid));
    if (!image.IsValid() || !m_provider) return;
    m_provider->SetSelection(image, static_cast<int>(frame), multiFrame);
    // Shows the new selection at once instead of waiting for the next command interface update.
    HighlightSelection();
}

// ---- lookups -------------------------------------------------------------------------------

CRisItem CUIThumbSheetSelector::FindStudy(CGUID uid) const {
    RG<CRisItem> studies;
    if (m_provider) m_provider->GetStudySelection(&studies);
    for (const CRisItem& study : studies)
        if (study.GetInstanceUID() == uid) return study;
    return CRisItem();
}

CRisItem CUIThumbSheetSelector::FindSeries(CGUID uid) const {
    RG<CRisItem> studies;
    if (m_provider) m_provider->GetStudySelection(&studies);
    for (const CRisItem& study : studies) {
        CRisItem series = study.FindChild(uid);
        if (series.IsValid()) return series;
    }
    return CRisItem();
}

// Starts where the last search succeeded and wraps around: with 300 images and the hint at 10 it
// looks at 10 to 299, then 0 to 9. Lookups that follow the display order therefore end after a
// step or two. If a UID is in the list twice, the one met first from the hint on is returned.
CRisItem CUIThumbSheetSelector::FindImage(CGUID uid) const {
    const int count = m_shownImages.GetSize();
    if (m_searchHint > count) m_searchHint = count;
    for (int i = m_searchHint; i < count; ++i)
        if (m_shownImages[i].GetInstanceUID() == uid) return m_shownImages[m_searchHint = i];
    for (int i = 0; i < m_searchHint; ++i)
        if (m_shownImages[i].GetInstanceUID() == uid) return m_shownImages[m_searchHint = i];
    return CRisItem();
}

// ---- menus and commands ----------------------------------------------------------------------

void CUIThumbSheetSelector::OnInitPopupMenuPI(const wchar_t* studyUID, const wchar_t* seriesUID, const wchar_t*,
                                              long menuHandle) {
    // The event carries the handle as a 32-bit long: only a live menu that
    // the value names for sure is filled, never an address made from it.
    CMenu* menu = CMenu::FromEventHandle(menuHandle);
    // A handle that cannot be matched to a live menu leaves the menu as the control made it,
    // without the hook's entries.
    if (!menu) return;
    if (m_sortingEnabled) {
        const CRisItem study = FindStudy(CGUID(studyUID));
        if (!study.IsValid()) return;
        const CRisItem series = study.FindChild(CGUID(seriesUID));
        const CDSeries* loaded = series.AsSeries();
        const CDStudy* loadedStudy = study.AsStudy();
        // Sorting is offered only for a loaded series of at least two images that is not a key
        // series, in a study that has user data attached.
        if (loaded && loaded->GetImageCount() > 1 && !loaded->IsKeySeries() && loadedStudy &&
            loadedStudy->GetUserData())
            AppendSortMenu(menu, series);
    } else {
        menu->AppendMenu(MF_SEPARATOR);
        menu->AppendMenu(MF_STRING, kCmdEnterViewing, CUIMsgStr(kTextEnterViewing, 0).ToString());
        // Sending, printing and image information are left out for remote data; entering the
        // viewing is offered in both cases.
        if (m_provider && !m_provider->IsRemoteData()) {
            menu->AppendMenu(MF_STRING, kCmdSendImage, CUIMsgStr(kTextSendImage, 0).ToString());
            menu->AppendMenu(MF_STRING, kCmdPrintImage, CUIMsgStr(kTextPrintImage, 0).ToString());
            menu->AppendMenu(MF_STRING, kCmdImageInfo, CUIMsgStr(kTextImageInfo, 0).ToString());
        }
    }
    // The hook adds its entries last. When sorting is enabled and the study is not found, the
    // method has already returned and the hook is not asked.
    if (m_hook) m_hook->DisplayPopupMenu(menu);
}

void CUIThumbSheetSelector::AppendSortMenu(CMenu* menu, const CRisItem& series) {
    if (series.GetChildCount() < 2 || !m_provider) return;
    const auto [tag, ascending] = m_provider->GetPrimarySortTagForSeries(series);
    auto popup = std::make_unique<CMenu>();
    popup->CreatePopupMenu();
    // The first command stays marked when the provider sorts by an attribute that has no row in
    // the table.
    UINT checked = kCmdSortFirst;
    for (const SSortRow& row : kSortRows) {
        // Sorting by position needs no value in the images and is always available. Any other row
        // is grayed unless at least one image has the attribute, and the search stops at the first
        // that does.
        bool any = row.tag == CRisDataProvider::kPositionTag;
        for (int i = 0; !any && i < series.GetChildCount(); ++i) any = series.GetChild(i).HasValue(row.tag);
        popup->AppendMenu(MF_STRING | (any ? 0 : MF_GRAYED), static_cast<UINT>(row.command),
                          CUIMsgStr(row.text, 0).ToString());
        if (row.tag == tag) checked = static_cast<UINT>(row.command);
    }
    // Marks one command and clears the others in the range, which relies on the sort commands
    // being numbered without a gap from first to last.
    popup->CheckMenuRadioItem(kCmdSortFirst, kCmdSortLast, checked, MF_BYCOMMAND);
    popup->AppendMenu(MF_SEPARATOR);
    // Ascending is the unmarked state, so a check means the order is descending at present.
    popup->AppendMenu(MF_STRING | (ascending ? 0 : MF_CHECKED), kCmdReverse, CUIMsgStr(kTextReverse, 0).ToString());
    menu->AppendMenu(MF_SEPARATOR);
    // The popup is moved into the menu, so it must not be used after this line.
    menu->AppendMenu(MF_POPUP, std::move(popup), CUIMsgStr(kTextSortMenu, 0).ToString());
}

void CUIThumbSheetSelector::OnNotifyCommand(const wchar_t* studyUID, const wchar_t* seriesUID, const wchar_t*,
                                            long command) {
    if ((command >= kCmdSortFirst && command <= kCmdSortLast) || command == kCmdReverse) {
        const CRisItem study = FindStudy(CGUID(studyUID));
        if (!study.IsValid() || !m_provider) return;
        CRisItem series = study.FindChild(CGUID(seriesUID));
        if (!series.IsValid()) return;
        // The present order is the starting point, so a command changes one half of it. From
        // instance number ascending, the reverse command gives instance number descending; command
        // 51004 then sorts by tag 0008,0022, still descending.
        auto [tag, ascending] = m_provider->GetPrimarySortTagForSeries(series);
        if (command == kCmdReverse) {
            ascending = !ascending;
        } else {
            const SSortRow* row = SortRowOf(static_cast<int>(command));
            if (!row) return;
            tag = row->tag;
        }
        m_provider->SortImages(&series, tag, ascending);
        return;
    }
    switch (command) {
    case kCmdEnterViewing:
        if (m_provider) m_provider->EnterViewing();
        return;
    case kCmdSendImage: (new CMsgSendImage)->Send(); return;
    case kCmdPrintImage: (new CMsgPrintImage)->Send(); return;
    case kCmdImageInfo: (new CMsgShowImageInfo)->Send(); return;
    default:
        // Commands not handled above belong to the hook, which may have put its own entries into
        // the popup menu.
        if (m_hook) m_hook->HandleCommand(CGUID(studyUID), CGUID(seriesUID), static_cast<int>(command));
    }
}

void CUIThumbSheetSelector::OnDblClkImage(const wchar_t*, const wchar_t*, const wchar_t*, long) {
    if (m_provider) m_provider->EnterViewing();
}

void CUIThumbSheetSelector::OnSetSeriesDisplayMode(const wchar_t* seriesUID, long mode) {
    // Kept by series UID for the life of the selector; the last mode wins. PopulateSeries reads it
    // when the series is filled in again.
    m_seriesDisplayModes[CGUID(seriesUID)] = static_cast<int>(mode);
}

// ---- drag and drop -------------------------------------------------------------------------

void CUIThumbSheetSelector::OnCheckDrop(const wchar_t* imageUIDs, const wchar_t* targetSeriesUID) {
    if (!m_hook) return;
    const CRisItem target = FindSeries(CGUID(targetSeriesUID));
    if (!target.IsValid() || !target.GetParent().IsValid()) return;
    // One image that is unknown or refused by the hook refuses the whole drop, as the method then
    // returns before allowing it.
    for (const CString& uid : SplitAt(imageUIDs, L",")) {
        const CRisItem image = FindImage(CGUID(uid));
        if (!image.IsValid() || !m_hook->CheckSeries(image.GetParent(), target)) return;
    }
    m_control->SetAllowDrop(TRUE);
}

void CUIThumbSheetSelector::OnDoDrop(const wchar_t* imageUIDs, const wchar_t* targetSeriesUID,
                                     const wchar_t* imageAfterUID) {
    CRisItem target = FindSeries(CGUID(targetSeriesUID));
    const CGUID studyUID = target.GetParent().GetInstanceUID();
    if (!target.IsValid() || !studyUID.IsValid()) return;
    bool moved = false;
    for (const CString& uid : SplitAt(imageUIDs, L",")) {
        const CRisItem image = FindImage(CGUID(uid));
        // Unlike the check before the drop, an image that is not found is passed over and the
        // others are still moved.
        if (!image.IsValid()) continue;
        target.InsertChild(image, CGUID(imageAfterUID));
        moved = true;
    }
    if (!moved) return;
    // Taken before the update, because the provider may notify this selector from inside the call.
    // If the count was 4 and Clear ran once, it is 5 afterwards, and the selection made below
    // applies to an index without those images.
    const int clearings = m_clearings;
    if (m_provider) m_provider->UpdateStudy(studyUID);
    // The empty list with FALSE removes the old selection first, so that only the dropped images
    // end up selected.
    m_control->SelectImages(L"", FALSE);
    m_control->SelectImages(imageUIDs, TRUE);
    // A provider that rebuilds the index on the update empties it first and
    // fills it on later idle passes: the selection then waits for the images.
    if (m_clearings != clearings) m_dropSelection = imageUIDs;
}

void CUIThumbSheetSelector::SelectDroppedImages() {
    if (m_dropSelection.IsEmpty()) return;
    for (const CString& uid : SplitAt(m_dropSelection, L","))
        if (!FindImage(CGUID(uid)).IsValid()) return;
    m_control->SelectImages(L"", FALSE);
    m_control->SelectImages(m_dropSelection, TRUE);
    // Used once only; otherwise each later population would replace what the user has selected
    // since.
    m_dropSelection.Empty();
}

// ---- window messages -------------------------------------------------------------------------

void CUIThumbSheetSelector::OnSize(UINT type, int cx, int cy) {
    CUIControlBarEx::OnSize(type, cx, cy);
    // A size message can arrive while the bar is being created, before the control has its window.
    if (!m_control || !m_control->GetSafeHwnd()) return;
    const CRect inside = GetInsideRect();
    m_control->MoveWindow(&inside, TRUE);
}

void CUIThumbSheetSelector::OnPaint() {
    // Refills an index that was emptied while the bar was hidden or by a view change.
    if (m_shownStudies.IsEmpty()) SetStudy();
    CUIControlBarEx::OnPaint();
}

// Windows sends this message to the bar before its child windows are destroyed, so Clear can still
// empty the control. The destructor then finds no provider to detach from.
void CUIThumbSheetSelector::OnDestroy() { SetDataProvider(ref_ptr<CRisDataProvider>()); }

// The control's events are matched by kControlId, the same number the control is created with;
// with a different one no handler here would be called.
BEGIN_MESSAGE_MAP(CUIThumbSheetSelector, CUIControlBarEx)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_DESTROY()
ON_EVENT(CUIThumbSheetSelector::kControlId, NUIPictorial::eventRequestThumbnail, OnRequestThumbnail)
ON_EVENT(CUIThumbSheetSelector::kControlId, NUIPictorial::eventWindowSeries, OnWindowSeries)
ON_EVENT(CUIThumbSheetSelector::kControlId, NUIPictorial::eventSelectImage, OnSelectImage)
ON_EVENT(CUIThumbSheetSelector::kControlId, NUIPictorial::eventInitPopupMenu, OnInitPopupMenuPI)
ON_EVENT(CUIThumbSheetSelector::kControlId, NUIPictorial::eventNotifyCommand, OnNotifyCommand)
ON_EVENT(CUIThumbSheetSelector::kControlId, NUIPictorial::eventCheckDrop, OnCheckDrop)
ON_EVENT(CUIThumbSheetSelector::kControlId, NUIPictorial::eventDoDrop, OnDoDrop)
ON_EVENT(CUIThumbSheetSelector::kControlId, NUIPictorial::eventDblClkImage, OnDblClkImage)
ON_EVENT(CUIThumbSheetSelector::kControlId, NUIPictorial::eventSetSeriesDisplayMode, OnSetSeriesDisplayMode)
END_MESSAGE_MAP()
