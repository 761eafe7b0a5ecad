// Reads the annotation settings below "Modules\Common" as a program does at
// start and prints what a new annotation of each kind named on the command
// line (type and role numbers) would be made with.
#include "basecraft/gkey.h"
#include "basecraft/terminatemgr.h"
#include "inkmarks/annotsettings.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    CGKey::SetUseRegistry(true);
    CGKey::SetAppBaseKeyName(L"Lumivue", L"8.0", L"8.0");
    CGKey common;
    if (!common.OpenApp(L"Modules\\Common", false, false)) return 2;
    CAnnotSettings::InitFromKey(common);
    for (int i = 1; i + 1 < argc; i += 2) {
        const auto s = CAnnotSettings::Get()->CreateSettings(static_cast<NVAnnot::EType>(std::atoi(argv[i])),
                                                             static_cast<NVAnnot::EROIType>(std::atoi(argv[i + 1])));
        std::printf("%s %lu %06lx %d '%s' %d\n", s->fontInfo.GetFaceName().ToUtf8().c_str(), s->fontInfo.GetSize(),
                    s->fontInfo.GetColor(), s->lineStyle, s->labelPrefix.ToUtf8().c_str(), s->displayFlags);
    }
    // As a program ends: the singletons go while the configuration is still there.
    CGTerminateMgr::Terminate();
    return 0;
}
