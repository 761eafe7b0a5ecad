#include "widgetry/helplevel.h"

namespace {
bool g_helpLevelAdmin = false;
} // namespace

bool NHelpLevel::IsHelpLevelAdmin() { return g_helpLevelAdmin; }

CUIAutoHelpAdmin::CUIAutoHelpAdmin(bool admin) : m_bPrevious(g_helpLevelAdmin) { g_helpLevelAdmin = admin; }

CUIAutoHelpAdmin::~CUIAutoHelpAdmin() { g_helpLevelAdmin = m_bPrevious; }

void CUIAutoHelpAdmin::SetHelpAdmin(bool admin) { g_helpLevelAdmin = admin; }
