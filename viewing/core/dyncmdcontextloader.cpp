#include "viewing/core/dyncmdcontextloader.h"

#include "common/desktop/lvaccessors.h"
#include "common/imagesettings/lvviewcmds.h"
#include "paneforge/viewing/viewport.h"
#include "platform/ui/cmdtarget.h"

#include <memory>

CDynCommandContextLoader::CDynCommandContextLoader(IVContextLoader* loader)
    : CLVDynCommand(loader ? loader->GetLabel() : CString()), m_loader(loader) {}

CDynCommandContextLoader::~CDynCommandContextLoader() = default;

bool CDynCommandContextLoader::Apply() {
    CUIViewport* viewport = NLVAccessors::GetActiveViewport();
    if (!viewport || !m_loader) return false;
    return viewport->ProcessScopedCommand(std::make_unique<CLVViewCmdContextLoader>(m_loader.get()));
}

void CDynCommandContextLoader::UpdateUI(CCmdUI* ui) {
    ui->Enable(TRUE);
    const ref_ptr<IVContextLoader> current = NLVAccessors::GetCurrentContextLoader();
    ui->SetRadio(m_loader && current.get() == m_loader.get());
}

bool CDynCommandContextLoader::IsEqual(const CLVDynCommand& other) const {
    if (CLVDynCommand::IsEqual(other)) return true;
    const auto* same = dynamic_cast<const CDynCommandContextLoader*>(&other);
    return same && same->m_loader.get() == m_loader.get();
}
