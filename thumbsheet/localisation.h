// NPILocale: the texts and menus a thumbnail index shows by itself,
// translated from a TMX file through the process's one translation lookup
// (ids under "ThumbSheet."); without a translation the id is shown.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/uitypes.h"

class CMenu;

// The menus of the display modes: of a series' images and of a
// multi-frame image's frames.
constexpr UINT IDR_PI_SERIESMENU = 203;
constexpr UINT IDR_PI_IMAGEMENU = 204;

namespace NPILocale {

// A control comes and goes: the first one ever sets the prefix and makes
// the menus available; when the last one goes the loaded file is let go
// (the language and the prefix stay).
void AttachControl();
void DetachControl();

void SetLocaleId(const CString& locale);
// False, and no file, when it cannot be loaded.
bool LoadLocaleDb(const CString& url);
// The translation, or the id itself.
CString Translate(const CString& id);
// Loads one of the two menus with its items translated (under
// "SeriesMenu" or "ImageMenu"); false for another id.
bool LoadMenu(UINT id, CMenu* menu);

} // namespace NPILocale
