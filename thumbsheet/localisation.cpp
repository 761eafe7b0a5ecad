/*
 * Forwards text and menu requests to the shared CLocaleDb and ties its loaded data to the number
 * of living controls. Setup runs once per process; the count is guarded by a lock.
 */
#include "thumbsheet/localisation.h"

#include "basecraft/translation.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"

#include <mutex>

extern const unsigned char kThumbSheetBundle[];
extern const std::size_t kThumbSheetBundleSize;

namespace {

std::mutex g_lock;
int g_controls = 0;

void InstallOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        CLocaleDb::Instance()->SetDefaultPrefix(L"ThumbSheet");
        CString error;
        NUi::AddBuiltInResourceBundle(
            NUi::CResourceBundle::FromBytes(kThumbSheetBundle, kThumbSheetBundleSize, &error));
    });
}

} // namespace

namespace NPILocale {

void AttachControl() {
    InstallOnce();
    std::lock_guard guard(g_lock);
    ++g_controls;
}

void DetachControl() {
    std::lock_guard guard(g_lock);
    // Going from 2 controls to 1 leaves the database alone, and going from 1 to 0 terminates it.
    // The test for a positive count keeps an extra detach from driving it below zero.
    if (g_controls > 0 && --g_controls == 0) CLocaleDb::Instance()->Terminate();
}

void SetLocaleId(const CString& locale) { CLocaleDb::Instance()->SetLocale(locale); }

bool LoadLocaleDb(const CString& url) { return CLocaleDb::Instance()->LoadXMLDb(url, true); }

CString Translate(const CString& id) {
    CString text;
    CLocaleDb::Instance()->FindString(id, text);
    return text;
}

bool LoadMenu(UINT id, CMenu* menu) {
    const wchar_t* name = id == IDR_PI_SERIESMENU ? L"SeriesMenu" : id == IDR_PI_IMAGEMENU ? L"ImageMenu" : nullptr;
    if (!name) return false;
    // A menu may be asked for before a control has attached, and the bundle has to be registered
    // before the load below.
    InstallOnce();
    if (!menu->LoadMenu(id)) return false;
    CLocaleDb::Instance()->TranslateMenu(name, menu);
    return true;
}

} // namespace NPILocale
