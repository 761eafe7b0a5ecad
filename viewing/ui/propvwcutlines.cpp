/*
 * Binds the cutline page's controls to values of the "Cutline" registry key, keeps a sample of the
 * chosen description up to date, and sets the drawing styles of CVAnnotCLS from such a key.
 * Construct makes one configuration item per value, and the base class exchanges them with the
 * controls. ApplySettings reads the same colour and style values without needing a page. The two
 * sides meet only in value names and defaults, so a change to either in Construct has to be
 * repeated in ApplySettings.
 */
#include "viewing/ui/propvwcutlines.h"

#include "basecraft/gkey.h"
#include "inkmarks/annotsettings.h"
#include "paneforge/framework/configcolor.h"
#include "paneforge/framework/configoption.h"
#include "paneforge/framework/configscalar.h"
#include "pixelvane/annot.h"
#include "pixelvane/annotcls.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "widgetry/digo.h"

#include <memory>

namespace {

// The table ends with a row whose key is null, which stops the loop; without that row it would run
// past the array.
RG<CString> CutChoices() {
    RG<CString> choices;
    for (const NLVCommonUtils::CSF* row = CPropVWCutlines::kDescriptions; row->m_key; ++row) choices.Add(row->m_key);
    return choices;
}

// Both locals start with their defaults, which remain in force if a read stores nothing. The style
// is kept as a name and turned into an index here, so "DOT" gives 2.
CVAnnotCLS::COLORSTYLE CutRead(const CGKey& key, const wchar_t* colorName, DWORD defaultColor, const wchar_t* styleName) {
    DWORD color = defaultColor;
    key.GetTagDWORD(&color, colorName);
    CString style = L"SOLID";
    key.GetTagCString(&style, styleName);
    return {static_cast<COLORREF>(color), CPropVWCutlines::LineStyleIndex(style)};
}

} // namespace

CPropVWCutlines::CPropVWCutlines() : CUIPropertyPage(false) {}

void CPropVWCutlines::Construct(int level) {
    CUIPropertyPage::Construct(kTemplate, level);
    using L = CUIConfigItem::LEVEL;
    CGKey annotations;
    // Without annotation settings the parent key stays unopened, and the items are still created,
    // so the page keeps its full set of controls.
    if (CAnnotSettings* settings = CAnnotSettings::Get()) settings->GetKey(&annotations);
    // The module information makes the key at start; the page does not.
    CGKey key;
    key.Open(annotations, L"Cutline", false);
    // The three line style items share this text as their last argument, while the show option
    // below passes its own.
    const CString style(L"LineStyle");
    Add(std::make_unique<CUIConfigLimitedColor>(this, key, L"ColorDefault", kColorDefault, 0, L::LEVEL_ANY,
                                                NCtlDigo::COLOR_WHITE));
    Add(std::make_unique<CUILocalizedConfigOption>(this, key, L"LineStyleDefault", kStyleDefault, 0, L::LEVEL_ANY,
                                                   L"SOLID", kLineStyles, style));
    Add(std::make_unique<CUIConfigLimitedColor>(this, key, L"ColorShown", kColorShown, 0, L::LEVEL_ANY,
                                                NCtlDigo::COLOR_YELLOW));
    Add(std::make_unique<CUILocalizedConfigOption>(this, key, L"LineStyleShown", kStyleShown, 0, L::LEVEL_ANY, L"SOLID",
                                                   kLineStyles, style));
    Add(std::make_unique<CUIConfigLimitedColor>(this, key, L"ColorActive", kColorActive, 0, L::LEVEL_ANY,
                                                NCtlDigo::COLOR_RED));
    Add(std::make_unique<CUILocalizedConfigOption>(this, key, L"LineStyleActive", kStyleActive, 0, L::LEVEL_ANY,
                                                   L"SOLID", kLineStyles, style));
    Add(std::make_unique<CUILocalizedConfigOption>(this, key, CUTLINES_SHOW_TAG, kShowCutlines, 0, L::LEVEL_ANY,
                                                   CUTLINES_SHOW_DEFAULT, CUTLINES_SHOW_FLAGS, CString(L"ShowCutlines")));
    Add(std::make_unique<CUIConfigBOOL>(this, key, CUTLINES_SHOW_FIRST_AND_LAST_TAG, kFirstAndLast, 0, L::LEVEL_ANY, 0));
    Add(std::make_unique<CUIConfigBOOL>(this, key, L"PinImage", kPinImage, 0, L::LEVEL_ANY, 0));
    // The choices are the first column of kDescriptions, and UpdateSample looks the sample up by
    // that same text, so the default must equal one of them exactly.
    Add(std::make_unique<CUIConfigOption>(this, key, L"SetDescription", kDescription, 0, L::LEVEL_ANY,
                                          kDefaultDescription, CutChoices()));
    Add(std::make_unique<CUIConfigBOOL>(this, key, L"SetDescrShowImgCount", kShowImageCount, 0, L::LEVEL_ANY, 1));
}

BOOL CPropVWCutlines::OnSetActive() {
    SetHelpAdmin(false);
    return CUIPropertyPage::OnSetActive();
}

void CPropVWCutlines::OnInitPropertyPage() { CUIPropertyPage::OnInitPropertyPage(); }

void CPropVWCutlines::DoDataExchange(CDataExchange* dx) {
    CUIPropertyPage::DoDataExchange(dx);
    // Runs after the base class exchange, so that on loading the sample is made from controls that
    // are already filled.
    UpdateSample();
}

// The result is the position in kLineStyles, up to the closing null: "DASH DOT" gives 3, while
// "dash" differs in case and gives 0.
int CPropVWCutlines::LineStyleIndex(const CString& style) {
    for (int i = 0; kLineStyles[i]; ++i)
        if (style == kLineStyles[i]) return i;
    return 0;
}

// The added text is a fixed example whose numbers agree, as images 3 to 17 are 15 images. A choice
// with the sample "BONE TUMOR" then reads "BONE TUMOR (15 images: 3 - 17)".
CString CPropVWCutlines::DescriptionSample(const CString& choice, bool showImageCount) {
    CString sample = NLVCommonUtils::GetSampleText(choice, kDescriptions);
    if (showImageCount) sample += L" (15 images: 3 - 17)";
    return sample;
}

void CPropVWCutlines::UpdateSample() {
    CWnd* description = GetDlgItem(kDescription);
    auto* count = static_cast<CButton*>(GetDlgItem(kShowImageCount));
    // Both controls are needed to build the text, so the sample is left as it is if either does
    // not exist.
    if (!description || !count) return;
    CString choice;
    // Reads the controls and not the stored values, so the sample can follow a choice that has not
    // been saved.
    description->GetWindowText(choice);
    if (CWnd* sample = GetDlgItem(kSample)) sample->SetWindowText(DescriptionSample(choice, count->GetCheck() == BST_CHECKED));
}

void CPropVWCutlines::OnDescriptionChanged() { UpdateSample(); }

void CPropVWCutlines::ApplySettings(const CGKey& cutline) {
    // Read once and used for two types: first and last cutlines have no colour or style value of
    // their own and look like normal ones.
    const CVAnnotCLS::COLORSTYLE normal = CutRead(cutline, L"ColorDefault", NCtlDigo::COLOR_WHITE, L"LineStyleDefault");
    CVAnnotCLS::SetColorStyle(CVAnnotCLS::CUTLINE_NORMAL, normal);
    CVAnnotCLS::SetColorStyle(CVAnnotCLS::CUTLINE_FIRST_LAST, normal);
    CVAnnotCLS::SetColorStyle(CVAnnotCLS::CUTLINE_DISPLAYED,
                              CutRead(cutline, L"ColorShown", NCtlDigo::COLOR_YELLOW, L"LineStyleShown"));
    CVAnnotCLS::SetColorStyle(CVAnnotCLS::CUTLINE_ACTIVE,
                              CutRead(cutline, L"ColorActive", NCtlDigo::COLOR_RED, L"LineStyleActive"));
}

void CPropVWCutlines::ApplyShowLabels(const CGKey& cutline) {
    bool show = true;
    cutline.GetTagBool(&show, CUTLINES_SHOW_LABELS_TAG);
    CVAnnotCLS::SetShowCutlineLabels(show);
}

// Description and image count both shape the sample, so both lead to the same handler.
BEGIN_MESSAGE_MAP(CPropVWCutlines, CUIPropertyPage)
ON_CBN_SELCHANGE(CPropVWCutlines::kDescription, OnDescriptionChanged)
ON_BN_CLICKED(CPropVWCutlines::kShowImageCount, OnDescriptionChanged)
END_MESSAGE_MAP()
