// Lists of configurable items kept as numbered sub-keys of one parent key:
// items shipped in the machine-wide layer ("system" items) and items the
// user creates in the user's layer. CGKeyEnumParent hands out the numbers
// (UIDs) of new user items, remembers the system items the user deleted and
// lists both layers merged; CGKeyEnum is one opened item.
//
// Item keys are named enum_0x<uid in hex>_user_<text> (user items) or
// enum_0x<uid>_<text> (system items); the text is a free, readable hint.
#pragma once

#include "basecraft/gkey.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"

class CGKeyEnumParent {
public:
    CGKeyEnumParent() = default;

    // Binds to the key itself (empty sub-key) or to a sub-key of it, created
    // when missing, and restores the UID counter and the deleted list.
    bool SetKey(const CGKey& key, const CString& subKey);
    const CGKey& GetKey() const { return m_key; }

    // withMachineLayer adds the machine-wide items the user has no copy of;
    // enumNamesOnly drops (and lower-cases) names that are not item names.
    // Items the user deleted are left out.
    bool EnumSubKeys(RG<CString>* names, bool withMachineLayer, bool enumNamesOnly) const;
    bool EnumDeletedSystemKeys(RG<CString>* names) const;
    // A deleted system item is remembered, so that the machine copy stays hidden.
    bool DeleteSubKey(const CString& name, bool isEnumName);

    // Each out-pointer may be null. A name that does not parse is logged.
    static bool ParseKeyName(const CString& name, bool* isUser, unsigned long* uid, CString* optionalText);

private:
    friend class CGKeyEnum;

    // Hands out the next free UID only when the advanced counter is saved.
    bool BindUID(unsigned long* uid);
    bool UIDIsValid(unsigned long uid) const { return m_lowestUID <= uid && uid <= m_highestUID; }
    bool IsExhausted(unsigned long uid) const { return uid == m_highestUID + 1; }
    bool SaveFreeUIDToRegistry();
    bool RestoreFreeUIDFromRegistry();
    bool SaveToRegistry();
    bool RestoreFromRegistry();

    CGKey m_key;
    RG<CString> m_rgstrDeletedSystemSubKeys;
    unsigned long m_nextFreeUID = 0x10000000;
    unsigned long m_lowestUID = 0x10000000;
    unsigned long m_highestUID = 0x1FFFFFFF;
};

class CGKeyEnum {
public:
    CGKeyEnum() = default;
    CGKeyEnum(const CGKeyEnum&) = default;
    CGKeyEnum& operator=(const CGKeyEnum&) = default;

    // With create, a missing item gets a new user UID and the name as its text.
    bool Open(CGKeyEnumParent* parent, const CString& name, bool create);
    CGKey& GetKey() { return m_key; }
    const CGKey& GetKey() const { return m_key; }
    const CString& GetEnumName() const { return m_strEnumName; }

    bool IsEnabled(bool* enabled) const;
    bool Enable(bool enable);
    bool GetIndex(int* index) const;
    bool SetIndex(int index);
    bool IsUserKey() const;
    // Changes the text of the name held here; the stored key keeps its name.
    bool UpdateOptionalText(const CString& text);

    static CString GetKeyName(bool isUser, unsigned long uid, const CString& optionalText);

private:
    CGKey m_key;
    CString m_strEnumName;
};
