#include "tasklane/config/dlgconfig.h"

CDlgConfig::CDlgConfig(UINT templateId, CWnd* parent, bool adminHelp) : CUIDialogEx(templateId, parent, adminHelp) {}
