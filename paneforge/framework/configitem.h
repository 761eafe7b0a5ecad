// CUIConfigItem: binds one configuration value (a tag under a key) to one
// control of a property page. It reads and writes the value, moves it
// between member and control in data exchange, and decides from the
// user's level and the key's write access whether its control is enabled
// and whether a companion control (its label) is shown.
#pragma once

#include "basecraft/gkey.h"
#include "platform/cstring.h"

class CDataExchange;
class CUIPropertyPage;

class CUIConfigItem {
public:
    // The user levels: a user whose level is at least the item's may edit it.
    enum LEVEL : int {
        LEVEL_ANY = 0,
        LEVEL_USER = 1,
        LEVEL_EXPERT = 2,
        LEVEL_SERVICE = 3,
        LEVEL_ADMIN = 4,
    };

    // The placeholder a path value holds in place of its sheet's root folder.
    static const CString s_strRoot;

    CUIConfigItem(CUIPropertyPage* page, const CGKey& key, CString tag, unsigned int controlId,
                  unsigned int companionId, LEVEL level);
    CUIConfigItem(const CUIConfigItem&) = default;
    CUIConfigItem& operator=(const CUIConfigItem&) = default;
    virtual ~CUIConfigItem() = default;

    // Prepares the control and applies the level rule.
    virtual void InitDisplay(LEVEL userLevel);
    // Moves the value between member and control; the base moves nothing.
    virtual void DoDataExchange(CDataExchange* dx);
    virtual void BasicFromRegistry() = 0;
    // Throws CUIConfigExcWriteFailed when the value cannot be written.
    virtual void BasicToRegistry() = 0;

    // Reads the value; not modified afterwards.
    void FromRegistry();
    // Writes the value when modified, shows a write failure; not modified afterwards.
    void ToRegistry();
    void SetModified(bool modified);
    bool IsModified() const { return m_bModified; }

    LEVEL GetLevel() const { return m_level; }
    unsigned int GetControlId() const { return m_nControlId; }
    const CString& GetTag() const { return m_strTag; }
    CUIPropertyPage* GetPage() const { return m_pPage; }

    // The root folder of the page's sheet.
    CString GetRoot() const;
    void SetRoot(const CString& root);

protected:
    // Disables the control below the item's level or on a read-only key;
    // hides the companion from users below a level of 2 or more.
    void CheckAvailability(LEVEL userLevel, unsigned int controlId, unsigned int companionId);
    CGKey& Key() { return m_key; }
    // Throws the write failure of this item's value.
    [[noreturn]] void ThrowWriteFailed() const;

private:
    bool m_bModified = false;
    LEVEL m_level;
    unsigned int m_nControlId;
    unsigned int m_nCompanionId;
    CGKey m_key;
    CString m_strTag;
    CUIPropertyPage* m_pPage;
};
