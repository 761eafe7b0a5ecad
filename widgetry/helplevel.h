// The process-wide administrator help level, and a scope guard that sets
// it for an object's lifetime. User-interface thread only.
#pragma once

namespace NHelpLevel {
bool IsHelpLevelAdmin();
} // namespace NHelpLevel

class CUIAutoHelpAdmin {
public:
    // Saves the level and sets it to admin.
    explicit CUIAutoHelpAdmin(bool admin = false);
    // Restores the saved level.
    ~CUIAutoHelpAdmin();
    CUIAutoHelpAdmin(const CUIAutoHelpAdmin&) = delete;
    CUIAutoHelpAdmin& operator=(const CUIAutoHelpAdmin&) = delete;

    // Sets the level now (the saved one stays).
    void SetHelpAdmin(bool admin);

private:
    bool m_bPrevious;
};
