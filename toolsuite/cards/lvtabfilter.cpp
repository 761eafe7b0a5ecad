/*
 * Fits a column of filter buttons to the active image. Create, UpdateFromViewport and the filter
 * manager's message all lead to Build, which looks up the image's filter set, resizes the card,
 * reuses the buttons it has, creates the ones it lacks and destroys the surplus. Element 0 of
 * m_buttons is the template's reset button, so filter i sits at element i + 1.
 */
#include "toolsuite/cards/lvtabfilter.h"

#include "toolsuite/cards/cardcontrols.h"
#include "toolsuite/toolsuiteids.h"

#include "basecraft/eventlog.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/imagecontext.h"
#include "widgetry/msgstr.h"
#include "widgetry/txttranslator.h"
#include "widgetry/wndutils.h"

namespace {

namespace NFilter = NToolSuiteIds::NFilterCard;

// BS_CHECKBOX does not toggle by itself on a click, so the pressed look that BS_PUSHLIKE gives a
// checked button has to be set from outside.
constexpr DWORD kFilterButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHLIKE | BS_CHECKBOX;
constexpr const wchar_t* kTranslationContext = L"Filter";

CString FilterText(const CString& text) { return CTxtTranslator::Instance()->GetDisplayString(text, kTranslationContext); }

CRect FilterRectInCard(CWnd* control) { return NUIWndUtils::GetCoords(control); }

} // namespace

CLVTabFilter::CLVTabFilter() {
    // Messages can arrive from here on, before the window exists; Build returns early in that
    // case.
    CLVFilterMgr::Instance()->AttachObserver(this);
    m_observing = true;
}

CLVTabFilter::~CLVTabFilter() {
    if (m_observing) CLVFilterMgr::Instance()->DetachObserver(this);
    m_buttons.clear();
}

bool CLVTabFilter::Create(CLVTabCtrl* tabCtrl) {
    if (!CreateImpl(tabCtrl, NFilter::kTemplate, NFilter::kTab)) return false;
    // SetCardSize overwrites the template members, so the original size is kept here as the base
    // for later heights.
    m_initialSize = CSize(m_nTemplateWidth, m_nTemplateHeight);
    // The result is ignored: a set without filters does not make the creation fail.
    Build(false);
    return true;
}

void CLVTabFilter::DoDataExchange(CDataExchange* dx) {
    CLVTabCard::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(NFilter::kFrame), m_frame);
    if (!m_buttons.empty()) DDX_Control(dx, static_cast<int>(CLVFilterSet::kFilterResetId), *m_buttons[0]);
}

BOOL CLVTabFilter::OnInitDialog() {
    // The exchange binds the reset button of the template to element 0.
    m_buttons.push_back(std::make_unique<CUIControl<CButton>>());
    CLVTabCard::OnInitDialog();
    m_frame.InitSizing(0, 0, 100, 100);
    CUIControl<CButton>& reset = *m_buttons[0];
    // The height from the reset button's top to the frame's bottom serves as the distance between
    // buttons. It stays 0 if either window is missing.
    if (m_frame.m_hWnd && reset.m_hWnd) m_step = FilterRectInCard(&m_frame).bottom - FilterRectInCard(&reset).top;
    NLVCardControls::SetTextIfChanged(reset, CUIMsgStr(NFilter::kTextReset, 0).ToString());
    if (reset.m_hWnd) reset.InitSizing(0, 0, 100, 0);
    return TRUE;
}

void CLVTabFilter::UpdateFromViewport(CUIViewport* viewport) {
    if (!viewport || !viewport->IsStatic() || !m_hWnd) return;
    // Buttons whose command no one handles are disabled: a module whose
    // viewports do not filter offers none.
    UpdateDialogControls(this, TRUE);
    Build(true);
}

void CLVTabFilter::OnNotify(const CLVFilterMgr&) { Build(true); }

void CLVTabFilter::SetCardSize(CSize size, bool relayout) {
    if (GetCardSize() == size) return;
    m_nTemplateWidth = size.cx;
    m_nTemplateHeight = size.cy;
    if (!relayout) return;
    if (auto* parent = dynamic_cast<CUIWndMove*>(GetParent())) parent->UpdateSizing();
}

// Destroys from the end, each window before its object. The second condition keeps the reset
// button even if first is 0.
void CLVTabFilter::RemoveButtonsFrom(int first) {
    while (static_cast<int>(m_buttons.size()) > first && m_buttons.size() > 1) {
        if (m_buttons.back()->m_hWnd) m_buttons.back()->DestroyWindow();
        m_buttons.pop_back();
    }
}

bool CLVTabFilter::Build(bool relayout) {
    CLVFilterMgr* manager = CLVFilterMgr::Instance();
    if (!manager || !m_hWnd || m_buttons.empty()) return false;
    const CVImageContext* context = GetActiveImageContext();
    const CDImage* image = context ? context->GetImage() : nullptr;
    // The pointer is compared, never dereferenced. Before the first image both sides are null, so
    // the card stays as the template made it.
    if (image == m_builtFor) return true;
    m_builtFor = image;

    const CLVFilterSet* set = manager->FindFilterSet(image);
    const CString name = set->GetName();
    const bool named = !name.IsEmpty() && name != CUIMsgStr(NFilter::kTextUnnamedSet, 0).ToString();
    NLVCardControls::SetTextIfChanged(m_frame,
                                      named ? (CUIMsgStr(NFilter::kTextSet, 1) << name).ToString()
                                            : CUIMsgStr(NFilter::kTextNoSet, 0).ToString());
    const int n = set->GetCount();
    CUIControl<CButton>& reset = *m_buttons[0];
    if (n == 0) {
        NGEventLog::LogIf(NGEventLog::Warning, NFilter::kLogNoFilters, [] {
            return NGEventLog::CMessage(
                L"No filters are defined for this type of study. Check the registry settings for Filters");
        });
        RemoveButtonsFrom(1);
        if (reset.m_hWnd) reset.ShowWindow(SW_HIDE);
        SetCardSize(m_initialSize, relayout);
        return false;
    }
    // The template has room for one filter, and each further one adds a step: with a step of 30
    // and a height of 80, four filters need 3 * 30 + 80 = 170.
    SetCardSize(CSize(m_initialSize.cx, (n - 1) * m_step + m_initialSize.cy), relayout);

    // Measured after the resize, whose relayout can move the buttons. New ones go below the last
    // existing one; a step of 30 at scale 1.25 moves each by 37 pixels.
    CRect r = FilterRectInCard(m_buttons.back().get());
    const int dy = ButtonOffset(m_step, GetScaleFactor());
    NLVCardControls::SetTextIfChanged(reset, FilterText(L"Reset"));
    if (reset.m_hWnd) reset.SetDlgCtrlID(static_cast<int>(manager->GetFilterResetId()));
    for (int i = 0; i < n; ++i) {
        const CVFilter* filter = set->GetFilter(i);
        const CString text = FilterText(filter ? filter->GetFilterName() : CString());
        const UINT id = static_cast<UINT>(set->GetFilterId(i));
        if (static_cast<int>(m_buttons.size()) > i + 1) {
            CUIControl<CButton>& button = *m_buttons[static_cast<std::size_t>(i) + 1];
            NLVCardControls::SetTextIfChanged(button, text);
            // A reused button must take over the new id as well as the text, or it would send the
            // previous filter's command.
            button.SetDlgCtrlID(static_cast<int>(id));
            continue;
        }
        r.OffsetRect(0, dy);
        auto button = std::make_unique<CUIControl<CButton>>();
        // A failed creation ends the column here; the buttons made so far stay.
        if (!button->Create(text.Str().c_str(), kFilterButtonStyle, r, this, id)) break;
        button->SetFont(GetFont());
        button->InitSizing(0, 0, 100, 0, this);
        m_buttons.push_back(std::move(button));
    }
    if (reset.m_hWnd) reset.ShowWindow(SW_SHOWNOACTIVATE);
    // The extra one is the reset button: going from five filters to three removes elements 4 and
    // 5.
    RemoveButtonsFrom(n + 1);
    // Puts the frame behind the buttons it surrounds without moving, resizing or activating it.
    if (m_frame.m_hWnd) m_frame.SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}
