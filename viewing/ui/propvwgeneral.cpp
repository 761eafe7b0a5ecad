/*
 * Builds a settings page from configuration items and adds the checks those items cannot make
 * alone. Construct ties dialog controls to values under the common, user and module keys.
 * DoDataExchange then runs on loads and saves: it refreshes the image-label sample and, on a save,
 * passes on the label format and checks the monitor groups. Both group checks are static and work
 * on plain values, the second on the list the first has filled. The message handlers redraw the
 * sample from what the controls show.
 */
#include "viewing/ui/propvwgeneral.h"

#include "common/services/commonutils.h"
#include "common/services/moduleprotocol.h"
#include "common/services/systeminfo.h"
#include "paneforge/framework/configoption.h"
#include "paneforge/framework/configscalar.h"
#include "paneforge/framework/configstring.h"
#include "pixelvane/annot.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "viewing/core/viewmoduleinfo.h"
#include "viewing/ui/dlgsmall.h"
#include "widgetry/messageboxes.h"
#include "widgetry/monitorsystem.h"

#include <memory>
#include <string>

namespace {

constexpr unsigned int kGenExclamation = 0x30;
// The option lists end in nullptr because no length is passed along with them.
constexpr const wchar_t* const kGenMaskTypes[] = {L"SHUTTER", L"INVERTED WINDOW ROI", nullptr};
constexpr const wchar_t* const kGenSeriesRefs[] = {L"@0020.0011@ (Series No.)", L"<index series> (default)", nullptr};
constexpr const wchar_t* const kGenImageRefs[] = {L"@0020.0013@ (Image No.)", L"<index image> (default)", nullptr};
constexpr const wchar_t* const kGenSeriesLevels[] = {L"Patients", L"Studies", L"Series", nullptr};

// Accepts ASCII digits alone, so that subtracting L'0' in CheckMonitorGroups yields 0 to 9.
bool GenIsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

} // namespace

CPropVWGeneral::CPropVWGeneral() : CUIPropertyPage(false) {}

void CPropVWGeneral::Construct(int level) {
    CUIPropertyPage::Construct(kTemplate, level);
    using L = CUIConfigItem::LEVEL;
    CGKey common;
    NLVCommonUtils::GetCommonKey(&common);
    CViewModuleInfo* info = CViewModuleInfo::Instance();
    const CGKey user = info->GetKeyUser();
    const CGKey module = info->GetKeyModu();
    Add(std::make_unique<CUILocalizedConfigOption>(this, common, ANNOTATION_LEVEL_TAG, kAnnotationLevel, 0, L::LEVEL_ANY,
                                                   ANNOTATION_LEVEL_DEFAULT, ANNOTATION_LEVEL_FLAGS,
                                                   CString(L"AnnotationLevel")));
    Add(std::make_unique<CUILocalizedConfigOption>(this, common, L"MaskType", kMaskType, 0, L::LEVEL_ANY, L"SHUTTER",
                                                   kGenMaskTypes, CString(L"MaskType")));
    Add(std::make_unique<CUILocalizedConfigOption>(this, common, MASK_STATE_TAG, kMaskState, 0, L::LEVEL_ANY,
                                                   MASK_STATE_DEFAULT, MASK_STATE_FLAGS, CString(L"MaskState")));
    Add(std::make_unique<CUIConfigOption>(this, common, L"LabelRefSeries", kLabelSeries, 0, L::LEVEL_ANY,
                                          kGenSeriesRefs[0], kGenSeriesRefs));
    Add(std::make_unique<CUIConfigString>(this, common, L"LabelSeparator", kLabelSeparator, 0, L::LEVEL_ANY, L"/", 0));
    Add(std::make_unique<CUIConfigOption>(this, common, L"LabelRefImage", kLabelImage, 0, L::LEVEL_ANY,
                                          kGenImageRefs[0], kGenImageRefs));
    Add(std::make_unique<CUIConfigBOOL>(this, user, L"ShowMenu", kShowMenu, 0, L::LEVEL_ANY, 0));
    Add(std::make_unique<CUIConfigBOOL>(this, user, L"ShowSeriesTitle", kShowSeriesTitle, 0, L::LEVEL_ANY, 0));
    Add(std::make_unique<CUILocalizedConfigOption>(this, user, L"DisplaySeriesLevel", kSeriesLevel, 0, L::LEVEL_ANY,
                                                   L"Series", kGenSeriesLevels,
                                                   CString(L"MultipleStudiesSeriesDisplay")));
    // The count is taken once here and kept: the items made below and the later checks in
    // DoDataExchange must work with the same number.
    m_groupCount = CCtlMonitorSystem::Instance()->GetMonitorGroupCount();
    // With a single group neither item is made and both pointers stay null, which DoDataExchange
    // takes as the sign to skip the group checks.
    if (m_groupCount > 1) {
        auto groups = std::make_unique<CUIConfigString>(this, module, MONITOR_GROUPS_TAG, kMonitorGroups,
                                                        kMonitorGroupsLabel, L::LEVEL_USER, L"", 0);
        // The raw pointer must be taken before the move, which leaves the unique_ptr empty. The
        // page does not own the item through it.
        m_monitorGroups = groups.get();
        Add(std::move(groups));
        // The value counts from 1, as the user sees the groups, while the parsed lists count from
        // 0; CheckHangingProtocolGroup converts between them.
        auto hp = std::make_unique<CUIConfigDWORD>(this, module, L"MonitorGroupHP", kMonitorGroupHP, 0, L::LEVEL_USER,
                                                   1, 1, static_cast<unsigned long>(m_groupCount), kMonitorGroupHPSpin);
        m_monitorGroupHP = hp.get();
        Add(std::move(hp));
    }
    Add(std::make_unique<CUIConfigBOOL>(this, user, L"PriorView", kPriorView, 0, L::LEVEL_ANY, 0));
}

BOOL CPropVWGeneral::OnSetActive() {
    SetHelpAdmin(false);
    return CUIPropertyPage::OnSetActive();
}

void CPropVWGeneral::OnInitPropertyPage() { CUIPropertyPage::OnInitPropertyPage(); }

// With a count of 3, "1, 3/2" gives 0, 2, 1. "1,2," fails: the last comma starts another round
// that finds no digits, so number stays 0 and group becomes -1. A separator in front, as in ",1",
// does no harm, and an empty text is valid with no groups. After a failure the list still holds
// the groups read before it.
bool CPropVWGeneral::CheckMonitorGroups(const CString& text, int groupCount, RG<int>* groups) {
    groups->RemoveAll();
    const std::wstring s = text.Str();
    std::size_t at = 0;
    while (at < s.size()) {
        while (at < s.size() && !GenIsDigit(s[at])) ++at;
        // Digits read while they can still name a group; more make it too large.
        long long number = 0;
        while (at < s.size() && GenIsDigit(s[at])) {
            // With a count of 4, "12345" stops growing at 12, which is already out of range. The
            // value cannot pass ten times the count plus 9, so a long run of digits cannot
            // overflow.
            if (number <= groupCount) number = number * 10 + (s[at] - L'0');
            ++at;
        }
        const long long group = number - 1;
        if (group < 0 || group >= groupCount) return false;
        // A repeated number makes the whole text invalid instead of being dropped, so "1,1" is
        // refused.
        for (int i = 0; i < groups->GetSize(); ++i)
            if ((*groups)[i] == group) return false;
        groups->Add(static_cast<int>(group));
    }
    return true;
}

bool CPropVWGeneral::CheckHangingProtocolGroup(unsigned long group, const RG<int>& groups, int groupCount) {
    // Widening before the subtraction turns a group of 0 into -1, which matches nothing, instead
    // of wrapping to a huge unsigned value.
    const long long index = static_cast<long long>(group) - 1;
    if (groups.GetSize() == 0) return index >= 0 && index < groupCount;
    // For the list 0, 2 the group 3 passes as index 2, while group 2 fails even if that monitor
    // group exists.
    for (int i = 0; i < groups.GetSize(); ++i)
        if (groups[i] == index) return true;
    return false;
}

// Takes the name from the product description and falls back to a fixed title when there is no
// system information or the name is empty.
CString CPropVWGeneral::Caption() {
    if (ILVSystemInfo_01* system = CSystemInfo::Instance()) {
        const CString name = system->GetProductDescription()->GetName();
        if (!name.IsEmpty()) return name;
    }
    return L"Workstation";
}

void CPropVWGeneral::DoDataExchange(CDataExchange* dx) {
    // The base exchange comes first, so a failure it records in dx ends the save before the steps
    // below.
    CUIPropertyPage::DoDataExchange(dx);
    // Runs in both directions, so the sample is also filled when the page loads its values.
    UpdateLabelSample();
    if (!dx->m_bSaveAndValidate || dx->m_bFailed) return;
    CGKey common;
    // Comes before the group checks, so a refused group text does not hold back the label format.
    if (NLVCommonUtils::GetCommonKey(&common)) NLVCommonUtils::SetImageLabelFormat(common);
    if (!m_monitorGroups) return;
    RG<int> groups;
    if (!CheckMonitorGroups(m_monitorGroups->GetValue(), m_groupCount, &groups)) {
        const CString text =
            CString(L"Invalid monitor group configuration, please enter values between 1 and ") +
            CString(std::to_wstring(m_groupCount).c_str()) + L".";
        NUIWndUtils::MessageBoxI18N(text, Caption(), kGenExclamation, this);
        // The focus goes to the field that was refused, so the user can correct it at once.
        if (CWnd* control = GetDlgItem(kMonitorGroups)) control->SetFocus();
        dx->Fail();
        // Leaves before the hanging protocol check, whose list would be incomplete and which could
        // raise a second message for the same mistake.
        return;
    }
    // Relies on the list just parsed from the other field. When that text is empty, a value from 1
    // to the group count passes.
    if (m_monitorGroupHP && !CheckHangingProtocolGroup(m_monitorGroupHP->GetValue(), groups, m_groupCount)) {
        NUIWndUtils::MessageBoxI18N(L"Hanging protocol monitor group is not valid", Caption(), kGenExclamation, this);
        if (CWnd* control = GetDlgItem(kMonitorGroupHP)) control->SetFocus();
        dx->Fail();
    }
}

// Reads the texts from the controls, not from the configuration items, so the sample follows edits
// that are not saved yet.
void CPropVWGeneral::UpdateLabelSample() {
    CWnd* series = GetDlgItem(kLabelSeries);
    CWnd* separator = GetDlgItem(kLabelSeparator);
    CWnd* image = GetDlgItem(kLabelImage);
    CWnd* sample = GetDlgItem(kLabelSample);
    // Needs the three inputs and the sample itself; if one is missing from the dialog, nothing is
    // changed.
    if (!series || !separator || !image || !sample) return;
    CString seriesText, separatorText, imageText;
    series->GetWindowText(seriesText);
    separator->GetWindowText(separatorText);
    image->GetWindowText(imageText);
    sample->SetWindowText(NLVCommonUtils::GetImageLabelSample(seriesText, separatorText, imageText));
}

void CPropVWGeneral::OnNavButtons() {
    CDlgPropertyNavButtons dialog(this);
    dialog.DoModal();
}

void CPropVWGeneral::OnLabelChanged() { UpdateLabelSample(); }

// A combo box sends its selection change before its edit field shows the new entry. The chosen
// text is therefore copied into the field first; otherwise the sample would be built with the
// previous separator.
void CPropVWGeneral::OnSeparatorChosen() {
    auto* box = static_cast<CComboBox*>(GetDlgItem(kLabelSeparator));
    if (box) {
        const int selected = box->GetCurSel();
        // Without a selection the typed text stays as it is, and the sample is still refreshed.
        if (selected != CB_ERR) {
            CString text;
            box->GetLBText(selected, text);
            box->SetWindowText(text);
        }
    }
    UpdateLabelSample();
}

// The separator box needs two entries: typing goes straight to the sample, while picking from the
// list must first pass through OnSeparatorChosen.
BEGIN_MESSAGE_MAP(CPropVWGeneral, CUIPropertyPage)
ON_BN_CLICKED(CPropVWGeneral::kNavButtons, OnNavButtons)
ON_CBN_SELCHANGE(CPropVWGeneral::kLabelSeries, OnLabelChanged)
ON_CBN_SELCHANGE(CPropVWGeneral::kLabelImage, OnLabelChanged)
ON_CBN_EDITCHANGE(CPropVWGeneral::kLabelSeparator, OnLabelChanged)
ON_CBN_SELCHANGE(CPropVWGeneral::kLabelSeparator, OnSeparatorChosen)
END_MESSAGE_MAP()
