#include "widgetry/messageboxes.h"

#include "widgetry/messagebox.h"
#include "widgetry/msgstr.h"

#include "basecraft/eventlog.h"
#include "platform/ui/resources.h"

#include <string>

namespace {

// The string of the id; a placeholder naming the id (and a log line) when
// no bundle holds it, so that the question is still asked.
CString Load(unsigned int id) {
    CString text;
    if (NUi::LoadStringW(id, &text)) return text;
    if (NGEventLog::IsBeingLogged(NGEventLog::Error))
        NGEventLog::Log(NGEventLog::Error, 10025,
                        NGEventLog::CMessage(L"Message box: could not create a localized string for ID %1") << id);
    return CString((L"Message box string (ID=" + std::to_wstring(id) + L") was not available").c_str());
}

int Show(const CString& text, const CString& caption, unsigned int type, CWnd* parent, bool beep) {
    CUIMessageBox box(parent, text, caption, type, beep);
    return static_cast<int>(box.DoModal());
}

int ShowShift(const CGKey* key, const CString& name, const CString& text, const CString& caption, unsigned int type,
              CWnd* parent, bool beep) {
    CUIMessageBoxShift box(parent, text, caption, type, beep, key, name);
    return static_cast<int>(box.DoModal());
}

} // namespace

namespace NUIWndUtils {

int MessageBoxI18N(const CString& text, const CString& caption, unsigned int type, CWnd* parent, bool beep) {
    return Show(text, caption, type, parent, beep);
}
int MessageBoxI18N(const CString& text, unsigned int captionId, unsigned int type, CWnd* parent, bool beep) {
    return Show(text, Load(captionId), type, parent, beep);
}
int MessageBoxW(unsigned int textId, unsigned int captionId, unsigned int type, CWnd* parent, bool beep) {
    const CString text = Load(textId);
    return Show(text, Load(captionId), type, parent, beep);
}
int MessageBoxW(const CUIMsgStr& text, unsigned int captionId, unsigned int type, CWnd* parent, bool beep) {
    return Show(text.ToString(), Load(captionId), type, parent, beep);
}
int MessageBoxW(const CString& text, unsigned int captionId, unsigned int type, CWnd* parent, bool beep) {
    return Show(text, Load(captionId), type, parent, beep);
}
int MessageBoxW(const CString& text, const CString& caption, unsigned int type, CWnd* parent, bool beep) {
    return Show(text, caption, type, parent, beep);
}

int MessageBoxShiftI18N(const CGKey* key, const CString& name, const CString& text, const CString& caption,
                        unsigned int type, CWnd* parent, bool beep) {
    return ShowShift(key, name, text, caption, type, parent, beep);
}
int MessageBoxShiftI18N(const CGKey* key, const CString& name, unsigned int textId, const CString& caption,
                        unsigned int type, CWnd* parent, bool beep) {
    return ShowShift(key, name, Load(textId), caption, type, parent, beep);
}
int MessageBoxShiftI18N(const CGKey* key, const CString& name, const CString& text, unsigned int captionId,
                        unsigned int type, CWnd* parent, bool beep) {
    return ShowShift(key, name, text, Load(captionId), type, parent, beep);
}
int MessageBoxShift(const CGKey* key, const CString& name, unsigned int textId, unsigned int captionId,
                    unsigned int type, CWnd* parent, bool beep) {
    const CString text = Load(textId);
    return ShowShift(key, name, text, Load(captionId), type, parent, beep);
}
int MessageBoxShift(const CGKey* key, const CString& name, const CUIMsgStr& text, unsigned int captionId,
                    unsigned int type, CWnd* parent, bool beep) {
    return ShowShift(key, name, text.ToString(), Load(captionId), type, parent, beep);
}

} // namespace NUIWndUtils
