/*
 * Ties workstation-wide settings to the controls of a configuration page. Construct builds one
 * item per setting, each with its key, value name and control id, and hands it to the base page.
 * The viewport font takes its own path: Construct restores it into m_font, OnFont lets the user
 * edit a copy, TakeFont accepts a real change and OnOK stores it. The choices for the retrieve AE
 * title come from the connection service, which is asked during Construct.
 */
#include "viewing/ui/propadmin.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "inkmarks/annotsettings.h"
#include "paneforge/framework/configoption.h"
#include "paneforge/framework/configscalar.h"
#include "pixelvane/annotviewport.h"
#include "platform/ui/controls.h"
#include "svcbridge/connection/cnclient.h"
#include "viewing/core/viewmoduleinfo.h"

#include <memory>

namespace {

constexpr unsigned long kAdmFontDialogFlags = 256;
constexpr unsigned long kAdmWhite = 0xFFFFFF;
constexpr int kAdmConnectTimeoutMs = 10000;
constexpr const wchar_t* const kAdmSaveModes[] = {L"ALLCOMBINED", L"MOSTRECENTONLY", L"NONE", L"SEQUENTIAL", nullptr};

CGKey AdmSubKey(const CGKey& base, const wchar_t* name) {
    CGKey key;
    key.Open(base, name, true);
    return key;
}

} // namespace

CPropertyPageAdmin::CPropertyPageAdmin() : CUIPropertyPage(false) {}

void CPropertyPageAdmin::Construct(int level) {
    CUIPropertyPage::Construct(kTemplate, level);
    using L = CUIConfigItem::LEVEL;
    CGKey annotations;
    if (CAnnotSettings* settings = CAnnotSettings::Get()) settings->GetKey(&annotations);
    const CGKey module = CViewModuleInfo::Instance()->GetKeyModu();
    const CGKey directView = AdmSubKey(module, L"DirectView");
    Add(std::make_unique<CUIConfigBOOL>(this, AdmSubKey(annotations, L"Cutline"), L"RequireFrameOfReference",
                                        kRequireFrameOfReference, 0, L::LEVEL_ANY, 1));
    Add(std::make_unique<CUIConfigBOOL>(this, directView, L"Enabled", kDirectView, 0, L::LEVEL_ANY, 0));
    RG<CString> origins;
    // This call can hold up Construct for as long as the connection timeout of 10000 ms. If the
    // connection fails, origins stays empty and lacks even the blank choice.
    GetConnectOrigins(&origins, true);
    Add(std::make_unique<CUIConfigOption>(this, directView, L"RetrieveAETitle", kRetrieveAETitle, 0, L::LEVEL_USER,
                                          L"", origins));
    Add(std::make_unique<CUIConfigOption>(this, module, L"MultiStudySaveMode", kMultiStudySaveMode, 0, L::LEVEL_ANY,
                                          L"ALLCOMBINED", kAdmSaveModes));
    Add(std::make_unique<CUIConfigDWORD>(this, module, L"CinesMaximumActive", kCinesMaximum, 0, L::LEVEL_ANY, 4, 1, 16,
                                         kCinesSpin));
    CGKey fontKey;
    if (CVAnnotViewport::GetViewportAnnotSettings(&fontKey))
        m_font.RestoreFromRegistry(fontKey, CString(), CCtlFontInfo(m_font).ToString());
}

void CPropertyPageAdmin::OnInitPropertyPage() {
    CUIPropertyPage::OnInitPropertyPage();
    if (CWnd* sample = GetDlgItem(kFontSample)) sample->SetFont(m_font.GetFont());
}

BOOL CPropertyPageAdmin::OnSetActive() {
    SetHelpAdmin(true);
    return CUIPropertyPage::OnSetActive();
}

// The font is not among the items added in Construct, so it is written here, and only after
// TakeFont has set m_fontChanged.
void CPropertyPageAdmin::OnOK() {
    CUIPropertyPage::OnOK();
    if (!m_fontChanged) return;
    CGKey fontKey;
    if (CVAnnotViewport::GetViewportAnnotSettings(&fontKey)) m_font.SaveToRegistry(&fontKey, CString());
    m_fontChanged = false;
}

bool CPropertyPageAdmin::TakeFont(const CCtlFontInfo& font) {
    CCtlFontInfo chosen(font);
    // Viewports draw black texts white, and the dialog opens with that white:
    // a font confirmed as the dialog showed it is no change.
    CCtlFontInfo drawn(m_font);
    // With a stored colour of 0 the dialog starts at 0xFFFFFF. Confirming it untouched gives a
    // font equal to drawn, so the stored black is kept and nothing is marked for saving.
    if (drawn.GetColor() == 0) drawn.SetColor(kAdmWhite);
    if (chosen.IsEqual(m_font) || chosen.IsEqual(drawn)) return false;
    m_font = chosen;
    m_fontChanged = true;
    // A control does not copy the font it is given, so the sample must be handed the font again
    // whenever m_font changes.
    if (CWnd* sample = GetDlgItem(kFontSample)) sample->SetFont(m_font.GetFont());
    return true;
}

void CPropertyPageAdmin::OnFont() {
    CCtlFontInfo edited(m_font);
    // Texts over images are drawn on black: black text would not show.
    if (edited.GetColor() == 0) edited.SetColor(kAdmWhite);
    if (CCtlFontInfo::DoModalDialog(&edited, this, kAdmFontDialogFlags)) TakeFont(edited);
}

void CPropertyPageAdmin::GetConnectOrigins(RG<CString>* list, bool addEmpty) {
    ref_ptr<CSCN_CIClient> client(new CSCN_CIClient);
    if (client->Open(CSProtocol::typeNamedPipe, CSCN_CIClient::ReadPipeName().GetString(), kAdmConnectTimeoutMs) != 1) {
        NGEventLog::LogIf(NGEventLog::Error, 32214, NGEventLog::CMessage(L"Could not connect to Connection Service"));
        return;
    }
    RG<CGUID> uids;
    RG<CString> texts1, texts2, texts3, titles;
    // When the titles cannot be read, the caller's entries stay in the list, and the steps below
    // still apply to them.
    if (client->GetOriginList(&uids, &texts1, &texts2, &texts3, &titles))
        *list = titles;
    else
        NGEventLog::LogIf(NGEventLog::Error, 32215,
                          NGEventLog::CMessage(L"Could not retrieve valid connection parameters"));
    if (addEmpty) list->InsertAt(0, CString());
    // Keeps the first spelling of each title. The inner loop runs backwards so that RemoveAt does
    // not shift entries still to be compared: "", "PACS1", "pacs1", "ARCH" becomes "", "PACS1",
    // "ARCH". An empty title from the service merges with the blank one added above.
    for (int i = 0; i < list->GetSize(); ++i)
        for (int j = list->GetSize() - 1; j > i; --j)
            if ((*list)[j].CompareNoCase((*list)[i]) == 0) list->RemoveAt(j);
    client->Close();
}

BEGIN_MESSAGE_MAP(CPropertyPageAdmin, CUIPropertyPage)
ON_BN_CLICKED(CPropertyPageAdmin::kFontButton, OnFont)
END_MESSAGE_MAP()
