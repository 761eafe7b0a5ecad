// The workstation program: the application object over the automation
// server, on the Qt window layer of the display it is started on.
#include "lumivue/app/lvwinapp.h"
#include "lumivue/automation/atlmfcmodule.h"

#include "basecraft/guserinfo.h"
#include "basecraft/schemacache.h"
#include "codec/codecfactory.h"
#include "platform/folders.h"
#include "platform/nls.h"
#include "platform/platformmodule.h"
#include "platform/ui/qtbackend.h"
#include "platform/ui/resources.h"
#include "tagstream/startdefinitions.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The program's bundle lies beside it.
std::shared_ptr<const NUi::CResourceBundle> LoadLumivueBundle() {
    CString error;
    auto bundle = NUi::CResourceBundle::Load(NPlat::ProgramDir() + L"/Lumivue_en-us.lvlang", &error);
    if (bundle) NUi::AddResourceBundle(bundle);
    return bundle;
}

} // namespace

int main(int argc, char** argv) {
    CString raw = CString::FromUtf8(argv[0]);
    CString parameters;
    for (int i = 1; i < argc; ++i) {
        parameters += (i > 1 ? L" " : L"") + CString::FromUtf8(argv[i]);
        raw += L" " + CString::FromUtf8(argv[i]);
    }
    const auto bundle = LoadLumivueBundle();
    CLVAtlMfcModule automation;
    int code;
    {
        CLV_WinApp app(raw, &automation);
        app.m_lpCmdLine = parameters;
        if (!NUi::InstallQtBackend(&app)) {
            std::fprintf(stderr, "lumivue: no display to show the workstation on\n");
            return 2;
        }
        // The worklist and the viewer show dates from their first windows:
        // ICU reads the locale's formats meanwhile.
        NPlat::StartLocaleFormats();
        // Its first windows measure text: fontconfig reads its files meanwhile.
        NUi::StartFontCaches();
        // Its settings and its first study read their modules, the
        // toolkit's tables, the XML schemas and the codecs meanwhile.
        // (Started before the window layer, they would slow its start down
        // more than they gain.)
        NPlat::StartFirstModules();
        NDcm::StartDefinitionTables();
        CGXMLSchemaCache::StartLoading();
        CCodecFactory::StartLoading();
        code = app.InitInstance() ? app.Run() : (app.ExitInstance(), 1);
        NUi::RemoveQtBackend();
    }
    if (bundle) NUi::RemoveResourceBundle(bundle.get());
    return code;
}
