/*
 * Ties annotation settings to dialog controls and edits the predefined annotation texts as one
 * block of text. Three check boxes also switch groups of dependent controls; their state is
 * mirrored in int members, which must be current before EnableDependents runs. The predefined
 * texts make a round trip: OnInitDialog shows the manager's groups through FormatTexts, and OnOK
 * feeds a changed text to ParseTexts and formats the result again. Construct must come first,
 * since OnInitDialog uses the item pointers it sets without testing them.
 */
#include "viewing/ui/propvwimageannotation.h"

#include "basecraft/gkey.h"
#include "inkmarks/annotsettings.h"
#include "paneforge/framework/configscalar.h"
#include "paneforge/framework/configstring.h"
#include "paneforge/viewing/predeftexts.h"
#include "pixelvane/annot.h"
#include "platform/ui/dialog.h"
#include "viewing/core/viewmoduleinfo.h"
#include "widgetry/messageboxes.h"

#include <memory>

namespace {

constexpr unsigned int kImgExclamation = 0x30;
// Must contain "--", the mark by which ParseTexts knows a separator, or formatted groups would
// merge when read back.
const wchar_t* const kImgSeparator = L"-----------------------------------";

// Each prefix edit with the control paired with it.
constexpr int kImgPrefixControls[] = {119, 497, 118, 501, 120, 498, 121, 502, 114, 499, 116, 503, 117, 500, 122, 504};
// Includes kTickRate and kTickRateDefault by number, so a change to those constants has to be
// repeated here.
constexpr int kImgTickControls[] = {123, 506, 539};
// These are the controls of the creator, creation time, last modifier and modification time boxes,
// again repeated by number from the header.
constexpr int kImgUserInfoControls[] = {466, 473, 471, 480};

// The text with bare line feeds, as the edit box gives it back.
CString ImgLines(CString text) {
    text.Replace(L"\r\n", L"\n");
    return text;
}

// Passes true to Open, so a missing subkey is made as soon as the page is constructed.
CGKey ImgSubKey(const CGKey& parent, const wchar_t* name) {
    CGKey key;
    key.Open(parent, name, true);
    return key;
}

} // namespace

CPropVWImageAnnotation::CPropVWImageAnnotation() : CUIPropertyPage(false) {}

void CPropVWImageAnnotation::Construct(int level) {
    CUIPropertyPage::Construct(kTemplate, level);
    using L = CUIConfigItem::LEVEL;
    CGKey annotations;
    // Without annotation settings the key stays unopened, but the items are still made, so the
    // pointers kept below are set either way.
    if (CAnnotSettings* settings = CAnnotSettings::Get()) settings->GetKey(&annotations);
    auto addPrefix = std::make_unique<CUIConfigBOOL>(this, annotations, L"AddPrefix", kAddPrefix, 0, L::LEVEL_ANY, 0);
    m_addPrefixItem = addPrefix.get();
    Add(std::move(addPrefix));
    // The kinds share the value name LabelPrefix and differ by subkey. The control numbers are
    // those of the prefix edits in kImgPrefixControls.
    const struct {
        const wchar_t* key;
        int control;
    } prefixes[] = {{ANNOT_PROBE_KEY, 119}, {ANNOT_DISTANCE_KEY, 118}, {ANNOT_PROFILE_KEY, 120},
                    {ANNOT_ANGLE_KEY, 121}, {ANNOT_MARKER_KEY, 114},   {ANNOT_TEXT_KEY, 116},
                    {ANNOT_ROI_KEY, 117},   {ANNOT_COBB_KEY, 122}};
    for (const auto& p : prefixes)
        Add(std::make_unique<CUIConfigString>(this, ImgSubKey(annotations, p.key), L"LabelPrefix",
                                              static_cast<unsigned int>(p.control), kPrefixLabel, L::LEVEL_USER, L"", 0));
    Add(std::make_unique<CUIConfigBOOL>(this, annotations, ANNOT_IMG_SHOW_LABELS_TAG, kShowLabels, 0, L::LEVEL_ANY, 0));
    auto userInfo =
        std::make_unique<CUIConfigBOOL>(this, annotations, ANNOT_IMG_SHOW_USER_INFO_TAG, kShowUserInfo, 0, L::LEVEL_ANY, 0);
    m_showUserInfoItem = userInfo.get();
    Add(std::move(userInfo));
    Add(std::make_unique<CUIConfigBOOL>(this, annotations, L"ShowCreator", kShowCreator, 0, L::LEVEL_ANY, 0));
    Add(std::make_unique<CUIConfigBOOL>(this, annotations, L"ShowCreationDateTime", kShowCreationTime, 0, L::LEVEL_ANY, 0));
    Add(std::make_unique<CUIConfigBOOL>(this, annotations, L"ShowLastModifier", kShowLastModifier, 0, L::LEVEL_ANY, 0));
    Add(std::make_unique<CUIConfigBOOL>(this, annotations, L"ShowLastModificationDateTime", kShowModificationTime, 0,
                                        L::LEVEL_ANY, 0));
    auto ticks = std::make_unique<CUIConfigBOOL>(this, annotations, L"AddTickMarks", kAddTickMarks, 0, L::LEVEL_ANY, 0);
    m_addTickMarksItem = ticks.get();
    Add(std::move(ticks));
    // The default of 10 is repeated as text in OnTickRateDefault; the two must stay the same.
    Add(std::make_unique<CUIConfigDWORD>(this, annotations, L"TickRate", kTickRate, 537, L::LEVEL_USER, 10, 2, 1000,
                                         kTickRateSpin));
    // The texts lie under the viewer's user key, apart from the annotation settings used above.
    auto texts = std::make_unique<CUIConfigString>(
        this, ImgSubKey(CViewModuleInfo::Instance()->GetKeyUser(), L"PredefinedTextAnnotations"), L"Texts", kTexts, 0,
        L::LEVEL_ANY, L"", 0);
    m_textsItem = texts.get();
    Add(std::move(texts));
}

void CPropVWImageAnnotation::DoDataExchange(CDataExchange* dx) {
    CUIPropertyPage::DoDataExchange(dx);
    // The same boxes also belong to configuration items. The members filled here exist so that
    // EnableDependents can read the state on screen.
    DDX_Check(dx, kAddPrefix, m_addPrefix);
    DDX_Check(dx, kAddTickMarks, m_addTickMarks);
    DDX_Check(dx, kShowUserInfo, m_showUserInfo);
}

BOOL CPropVWImageAnnotation::OnInitDialog() {
    const BOOL result = CUIPropertyPage::OnInitDialog();
    // The members must be set from the items before UpdateData(FALSE), which would otherwise write
    // their initial zeros into the check boxes.
    m_addPrefix = m_addPrefixItem->GetValue() ? BST_CHECKED : BST_UNCHECKED;
    m_addTickMarks = m_addTickMarksItem->GetValue() ? BST_CHECKED : BST_UNCHECKED;
    m_showUserInfo = m_showUserInfoItem->GetValue() ? BST_CHECKED : BST_UNCHECKED;
    UpdateData(FALSE);
    EnableDependents();
    // Kept from before the replacement below, so a text replaced by the manager's counts as
    // changed in OnOK even if the user edits nothing.
    m_textsAtStart = m_textsItem->GetValue();
    if (CUIPredefTextAnnotsMgr* manager = CViewModuleInfo::Instance()->GetPredefTextAnnotsMgr()) {
        // The manager's groups win over a registry text that no longer matches them.
        const CString current = FormatTexts(*manager);
        if (current != m_textsAtStart) m_textsItem->SetValue(current);
    }
    return result;
}

BOOL CPropVWImageAnnotation::OnSetActive() {
    SetHelpAdmin(false);
    return CUIPropertyPage::OnSetActive();
}

void CPropVWImageAnnotation::OnOK() {
    CUIPredefTextAnnotsMgr* manager = CViewModuleInfo::Instance()->GetPredefTextAnnotsMgr();
    // Both sides are reduced to bare line feeds; otherwise a text that merely passed through the
    // edit box would look changed.
    if (manager && ImgLines(m_textsItem->GetValue()) != ImgLines(m_textsAtStart)) {
        CString report;
        // A report does not stop the page from closing: the manager already holds the cleaned
        // groups, and the user is told what was dropped.
        if (!ParseTexts(m_textsItem->GetValue(), manager, &report))
            NUIWndUtils::MessageBoxI18N(report, CString(L"Predefined Text Annotations"), kImgExclamation, this);
        // Shows the groups as they were understood, with blank lines gone and separators uniform,
        // before the base class handles OK.
        m_textsItem->SetValue(FormatTexts(*manager));
    }
    CUIPropertyPage::OnOK();
}

// Several items may share a control, and one above the user's level is enough to withhold it. A
// control without an item, such as the tick rate's default button, counts as offered.
bool CPropVWImageAnnotation::IsOffered(int id) const {
    for (int i = 0; i < GetSize(); ++i) {
        const CUIConfigItem* item = GetAt(i);
        if (static_cast<int>(item->GetControlId()) == id && item->GetLevel() > GetUserLevel()) return false;
    }
    return true;
}

void CPropVWImageAnnotation::EnableDependents() {
    // A check box never enables what the user's level does not offer.
    const auto enable = [this](int id, bool on) { EnableControl(static_cast<unsigned int>(id), on && IsOffered(id)); };
    for (int id : kImgPrefixControls) enable(id, m_addPrefix == BST_CHECKED);
    for (int id : kImgTickControls) enable(id, m_addTickMarks == BST_CHECKED);
    for (int id : kImgUserInfoControls) enable(id, m_showUserInfo == BST_CHECKED);
}

void CPropVWImageAnnotation::OnCheckClicked() {
    // Brings the clicked state into the members first; EnableDependents would otherwise act on the
    // state before the click.
    UpdateData(TRUE);
    EnableDependents();
}

void CPropVWImageAnnotation::OnTickRateDefault() {
    // Changes the text in the control and leaves the configuration item alone.
    if (CWnd* rate = GetDlgItem(kTickRate)) rate->SetWindowText(L"10");
}

// Groups of "a", "b" and of "c" become a, b, the dashed line and c, each on its own line. A group
// without texts is skipped along with its separator.
CString CPropVWImageAnnotation::FormatTexts(const CUIPredefTextAnnotsMgr& manager) {
    CString out;
    for (int g = 0; g < manager.GetGroupCount(); ++g) {
        RG<CString> group;
        if (!manager.GetGroup(&group, g) || group.GetSize() == 0) continue;
        // Tests the output instead of the index, so an empty first group leaves no separator at
        // the top.
        if (!out.IsEmpty()) out += CString(L"\r\n") + kImgSeparator + L"\r\n";
        for (int i = 0; i < group.GetSize(); ++i) {
            if (i > 0) out += L"\r\n";
            out += group[i];
        }
    }
    return out;
}

bool CPropVWImageAnnotation::ParseTexts(const CString& text, CUIPredefTextAnnotsMgr* manager, CString* report) {
    // The old groups go before the first line is read, so they are replaced even when the text has
    // problems.
    manager->Clear();
    report->Empty();
    bool problems = false;
    RG<CString> group;
    const std::wstring& s = text.Str();
    std::size_t start = 0;
    // The last line sets start to one past the size, which ends the loop; an empty text gets a
    // single pass that adds nothing.
    while (start <= s.size()) {
        // Lines end in "\r\n" as stored; the edit box hands back a bare "\n".
        std::size_t end = s.find(L'\n', start);
        if (end == std::wstring::npos) end = s.size();
        CString line(s.substr(start, end - start).c_str());
        start = end + 1;
        // Also removes the "\r" left over from a stored line ending.
        line.Trim();
        if (line.IsEmpty()) continue;
        // Two dashes in a row anywhere make the line a separator, so "a--b" is dropped and
        // reported, while "a - b" stays a text.
        if (line.Find(L"--") < 0) {
            group.Add(line);
            continue;
        }
        CString rest = line;
        // "--Liver--" leaves "Liver", which is reported; a line of nothing but dashes leaves an
        // empty rest.
        rest.Trim(L'-');
        if (!rest.IsEmpty()) {
            *report += CString(L"Removed unexpected text '") + rest + L"' from separator '" + line + L"'.\r\n";
            problems = true;
        }
        // The manager owns the groups it is given; an empty one is kept until it is shown again.
        manager->InsertGroup(new RG<CString>(group), -1);
        group.RemoveAll();
    }
    // The last group needs no separator after it, and a trailing separator does not add an empty
    // group.
    if (group.GetSize() > 0) manager->InsertGroup(new RG<CString>(group), -1);
    if (problems) *report += L"Use only '-'s to separate different predefined text annotation groups.";
    return !problems;
}

BEGIN_MESSAGE_MAP(CPropVWImageAnnotation, CUIPropertyPage)
ON_BN_CLICKED(CPropVWImageAnnotation::kAddPrefix, OnCheckClicked)
ON_BN_CLICKED(CPropVWImageAnnotation::kAddTickMarks, OnCheckClicked)
ON_BN_CLICKED(CPropVWImageAnnotation::kShowUserInfo, OnCheckClicked)
ON_BN_CLICKED(CPropVWImageAnnotation::kTickRateDefault, OnTickRateDefault)
END_MESSAGE_MAP()
