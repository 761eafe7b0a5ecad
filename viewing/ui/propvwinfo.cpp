/*
 * Sets up three configuration pages that differ mainly in the registry key they work on. Each
 * Construct opens its key and passes it on, to the page's own items or to the modality base class,
 * and each OnSetActive sets the help flag before calling its base.
 */
#include "viewing/ui/propvwinfo.h"

#include "common/services/commonmoduleinfo.h"
#include "paneforge/framework/configscalar.h"
#include "paneforge/framework/configstring.h"
#include "pixelvane/annotviewport.h"
#include "viewing/core/viewmoduleinfo.h"

#include <memory>

void CPropVWPatientInfo::Construct(int level) {
    CUIPropertyPage::Construct(kTemplate, level);
    using L = CUIConfigItem::LEVEL;
    // Read by the tool tabs' information display; the page makes no key of its own.
    CGKey key;
    key.Open(CViewModuleInfo::Instance()->GetKeyUser(), L"Tooltabs", false);
    Add(std::make_unique<CUIConfigBOOL>(this, key, L"InfoActive", kActive, 0, L::LEVEL_ANY, 1));
    Add(std::make_unique<CUIConfigDWORD>(this, key, L"InfoSize", kSize, 0, L::LEVEL_ANY, 80, 50, 300, kSizeSpin));
    Add(std::make_unique<CUIConfigMultiString>(this, key, L"InfoFormat", kFormat, 0, L::LEVEL_ANY, L"", CString()));
}

BOOL CPropVWPatientInfo::OnSetActive() {
    SetHelpAdmin(false);
    return CUIPropertyPage::OnSetActive();
}

void CPropVWModalityMisc::Construct(int level) {
    CGKey key;
    CCommonModuleInfo* common = CCommonModuleInfo::Instance();
    // Without the common module the key stays unopened and is passed on like that.
    if (common) key.Open(common->GetKeyUser(), L"Modalities", true);
    CPropModality::Construct(kTemplate, level, key);
}

BOOL CPropVWModalityMisc::OnSetActive() {
    SetHelpAdmin(false);
    return CPropModalityMisc::OnSetActive();
}

void CPropVWViewportAnnotation::Construct(int level) {
    CGKey key;
    CVAnnotViewport::GetViewportAnnotSettings(&key);
    // This class declares no template of its own and uses the one of its base.
    CPropModality::Construct(CPropModalityAnnot::kTemplate, level, key);
}

BOOL CPropVWViewportAnnotation::OnSetActive() {
    // Passes true here, unlike the other two pages.
    SetHelpAdmin(true);
    return CPropModalityAnnot::OnSetActive();
}
