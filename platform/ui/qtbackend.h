// The window layer over Qt 6 Widgets: each window gets a widget, input
// comes back as window messages, painting goes through CDC onto the
// window's pixels, and the application's loop runs on Qt's event
// processing. Sizes are pixels at ratio 1 whatever the screen's
// resolution: Qt's scaling is switched off and fonts are sized in pixels.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/gdi.h"
#include "platform/ui/uitypes.h"

class CWinApp;

namespace NUi {

// Starts Qt (a QApplication, on the platform QT_QPA_PLATFORM names) and
// installs the backend; with an application object, its loop is given the
// Qt pump. False when Qt could not start. Call once, before the first window.
bool InstallQtBackend(CWinApp* app);
// Reads fontconfig's configuration and fills Qt's font database on a thread
// of its own while the program goes on; the backend's first use waits for
// it. For a program whose environment no longer changes (the thread reads
// it): call once, after InstallQtBackend.
void StartFontCaches();
// Removes the backend once the last window is gone, and ends Qt.
void RemoveQtBackend();
// The family that a font of the record is drawn in. Faces resolve through
// fontconfig with the program's own file beside this library
// ("lumivue-fonts.conf", unless FONTCONFIG_FILE names another), which maps
// the faces of stored settings to installed families.
CString ResolvedFontFamily(const LOGFONTW& font);
// The program's fontconfig file.
CString FontConfigFile();
// Whether text falls back to other installed families for the characters
// its face lacks (on by default); off, they show as the face's boxes for
// missing glyphs. Takes effect for text drawn or measured afterwards.
void SetFontMerging(bool on);
bool IsFontMerging();

// For tests of what Qt shows: the Qt class of the widget that shows a
// window ("QMainWindow" for a kit frame), and whether a window's widget is
// a direct child of another's outer widget (a kit bar of its frame's).
CString WidgetClassOf(HWND hwnd);
bool IsDirectChildWidget(HWND child, HWND parent);

} // namespace NUi
