// The entry points every user interface shows its questions, warnings and
// errors through: each shows a CUIMessageBox modally and returns the code
// of the pressed button (IDOK ... IDNO; Escape and the close box give
// IDCANCEL). Texts and captions come as strings already in the user's
// language, as string ids of the language resources, or as message texts.
// The Shift variants remember the answer under key\name and can stop asking.
#pragma once

#include "platform/cstring.h"

class CGKey;
class CUIMsgStr;
class CWnd;

namespace NUIWndUtils {

int MessageBoxI18N(const CString& text, const CString& caption, unsigned int type = 0, CWnd* parent = nullptr,
                   bool beep = true);
int MessageBoxI18N(const CString& text, unsigned int captionId, unsigned int type = 0, CWnd* parent = nullptr,
                   bool beep = true);
int MessageBoxW(unsigned int textId, unsigned int captionId, unsigned int type = 0, CWnd* parent = nullptr,
                bool beep = true);
int MessageBoxW(const CUIMsgStr& text, unsigned int captionId, unsigned int type = 0, CWnd* parent = nullptr,
                bool beep = true);
int MessageBoxW(const CString& text, unsigned int captionId, unsigned int type = 0, CWnd* parent = nullptr,
                bool beep = true);
int MessageBoxW(const CString& text, const CString& caption, unsigned int type = 0, CWnd* parent = nullptr,
                bool beep = true);

int MessageBoxShiftI18N(const CGKey* key, const CString& name, const CString& text, const CString& caption,
                        unsigned int type = 0, CWnd* parent = nullptr, bool beep = true);
int MessageBoxShiftI18N(const CGKey* key, const CString& name, unsigned int textId, const CString& caption,
                        unsigned int type = 0, CWnd* parent = nullptr, bool beep = true);
int MessageBoxShiftI18N(const CGKey* key, const CString& name, const CString& text, unsigned int captionId,
                        unsigned int type = 0, CWnd* parent = nullptr, bool beep = true);
int MessageBoxShift(const CGKey* key, const CString& name, unsigned int textId, unsigned int captionId,
                    unsigned int type = 0, CWnd* parent = nullptr, bool beep = true);
int MessageBoxShift(const CGKey* key, const CString& name, const CUIMsgStr& text, unsigned int captionId,
                    unsigned int type = 0, CWnd* parent = nullptr, bool beep = true);

} // namespace NUIWndUtils
