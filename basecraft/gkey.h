// CGKey: the configuration key every deliverable reads and writes its
// settings through. A key opened in the per-user layer reads a value from
// the user's copy and falls back to the machine-wide copy at the same path;
// it writes only to the user's copy, which it creates on the first write.
// Keys opened in the machine layer read and write the machine key directly.
// The typed values of a key are called tags; string tags may hold %NAME%
// macros that are expanded on reading.
#pragma once

#include "basecraft/registry.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/registry.h"
#include "platform/types.h"

class CGKey {
public:
    CGKey() = default;
    CGKey(const CGKey&) = default;
    CGKey& operator=(const CGKey&) = default;
    virtual ~CGKey();

    // ---- key names ----------------------------------------------------------
    static void SetAppBaseKeyName(const CString& base, const CString& version, const CString& libraryVersion);
    static CString GetKeyAppBase();
    static CString GetKeyAppVersion();
    static CString GetKeyPrefix();
    static CString GetKeyVestralPrefix();
    static CString StrKeyConcat(const CString& a, const CString& b);
    static void SetUseRegistry(bool use);

    // ---- opening ------------------------------------------------------------
    // Below a parent the key takes the parent's kind (layered or machine).
    bool Open(const CGKey& parent, const CString& path, bool create = false);
    bool OpenIfExists(const CGKey& parent, const CString& path);
    bool Create(const CGKey& parent, const CString& path);
    bool OpenRemote(HKEY root, const CString& path, bool create = false);
    // Machine keys.
    bool OpenTBR(const CString& path);
    bool OpenApp(const CString& path = CString(), bool create = false, bool report = true);
    // report false: a missing key is not logged.
    bool OpenVestral(const CString& path = CString(), bool create = false, bool report = true);
    bool OpenOstrelTBR(const CString& application, bool create = false);
    bool OpenModuleKey(const CString& application, const CString& version, const CString& subPath, bool create = false,
                       bool report = true);
    // Layered keys below the application key.
    bool OpenUser(const CString& path = CString(), bool report = true);
    bool OpenUser(const CGKey& key, const CString& path, bool report = true);

    // ---- state --------------------------------------------------------------
    bool Close();
    CString GetName(bool leafOnly = false) const;
    bool IsReadable() const;
    bool IsWriteable() const;
    bool ExistsUserKey() const;
    // A right is granted unless a tag of its name exists in either layer.
    bool HasPermission(const wchar_t* name) const;

    // ---- enumeration and deletion -------------------------------------------
    virtual bool EnumSubKeys(RG<CString>* names, bool machineLayer = false) const;
    bool EnumTags(RG<CString>* names) const;
    bool GetType(const wchar_t* name, DWORD* type) const;
    bool ExistsTag(const wchar_t* name) const;
    // Only the user's value goes; the machine value shows through again.
    bool DeleteTag(const wchar_t* name);
    bool DeleteSubKey(const CString& subKey, bool recursive = false);
    bool CopyTo(CGKey* target, bool recursive) const;

    // ---- tags: silent reads, true when found ----------------------------------
    bool GetTagInt(int* value, const wchar_t* name) const;
    bool GetTagDWORD(DWORD* value, const wchar_t* name) const;
    bool GetTagBool(bool* value, const wchar_t* name) const;
    bool GetTagCString(CString* value, const wchar_t* name, bool expand = false) const;
    bool GetTagDouble(double* value, const wchar_t* name) const;
    // Found: the list without empty entries, the marker turned into empty
    // entries, expanded when asked. Not found: the list is left alone.
    bool GetTagRGCString(RG<CString>* values, const wchar_t* name, bool expand = false,
                         const CString& emptyMarker = CString()) const;

    // ---- tags: reads with a default -------------------------------------------
    // A found value is limited (unless min and max are both 0): raised to
    // min, then lowered to max. A missing tag gives the default, which store
    // writes (creating the user copy of a layered key).
    int GetTagInt(const wchar_t* name, int defaultValue, bool store = false);
    int GetTagInt(const wchar_t* name, int defaultValue, int min, int max, bool store = false);
    DWORD GetTagDWORD(const wchar_t* name, DWORD defaultValue, bool store = false);
    DWORD GetTagDWORD(const wchar_t* name, DWORD defaultValue, DWORD min, DWORD max, bool store = false);
    bool GetTagBool(const wchar_t* name, bool defaultValue, bool store = false);
    // Expansion applies to the result, found or default; a stored default is unexpanded.
    CString GetTagCString(const wchar_t* name, const CString& defaultValue, bool expand = false, bool store = false);
    double GetTagDouble(const wchar_t* name, double defaultValue, bool store = false);
    double GetTagDouble(const wchar_t* name, double defaultValue, double min, double max, bool store = false);
    // A missing list is the default text split at "\n".
    void GetTagRGCString(RG<CString>* values, const wchar_t* name, const wchar_t* defaultText, bool expand = false,
                         const CString& emptyMarker = CString(), bool store = false);

    // ---- tags: writes; skipEqual leaves an equal value alone ------------------
    bool SetTagInt(const wchar_t* name, int value, bool skipEqual = false);
    bool SetTagDWORD(const wchar_t* name, DWORD value, bool skipEqual = false);
    bool SetTagBool(const wchar_t* name, bool value, bool skipEqual = false);
    bool SetTagCString(const wchar_t* name, const CString& value, bool skipEqual = false);
    // The shortest text that reads back to the same number.
    bool SetTagDouble(const wchar_t* name, double value, bool skipEqual = false);
    // Empty entries are stored as the marker when one is given.
    bool SetTagRGCString(const wchar_t* name, const RG<CString>& values, bool skipEqual = false,
                         const CString& emptyMarker = CString());

    // ---- convenience reads ------------------------------------------------------
    bool GetValue(const wchar_t* name, bool defaultValue);
    int GetValue(const wchar_t* name, int defaultValue, int min, int max);
    long GetValue(const wchar_t* name, long defaultValue, long min, long max);
    unsigned int GetValue(const wchar_t* name, unsigned int defaultValue, unsigned int min, unsigned int max);
    double GetValue(const wchar_t* name, double defaultValue, double min, double max);
    // Expanded.
    CString GetValue(const wchar_t* name, const CString& defaultValue);
    CString GetValue(const wchar_t* name, const wchar_t* defaultValue);

    // ---- older operations: 1 found or written, 0 not; failed reads are logged --
    int GetString(const wchar_t* name, CString* value, const wchar_t* defaultValue = nullptr, int expand = 1);
    int GetDWORD(const wchar_t* name, DWORD* value, DWORD defaultValue = 0, DWORD min = 0, DWORD max = 0);
    int GetBOOL(const wchar_t* name, int* value, int defaultValue = 0);
    int GetDouble(const wchar_t* name, double* value, double defaultValue = 0, double min = 0, double max = 0);
    int GetMultiString(const wchar_t* name, RG<CString>* values, const wchar_t* defaultText = nullptr, int expand = 1,
                       const CString& emptyMarker = CString());
    int SetString(const wchar_t* name, const CString& value, int skipEqual = 0);
    int SetDWORD(const wchar_t* name, DWORD value, int skipEqual = 0);
    int SetBOOL(const wchar_t* name, int value, int skipEqual = 0);
    int SetDouble(const wchar_t* name, double value, int skipEqual = 0);
    int SetMultiString(const wchar_t* name, const RG<CString>& values, int skipEqual = 0,
                       const CString& emptyMarker = CString());
    int SetOption(const wchar_t* name, const CString& value, int skipEqual = 0);
    // The tag compared case-insensitively with a null-terminated list; the
    // matching entry as written in the list, else 0 and the default.
    int GetOption(const wchar_t* name, CString* value, const wchar_t* defaultValue, const wchar_t* const* options);

    // ---- %NAME% macros ----------------------------------------------------------
    // Registers %NAME% for the value; a name registered again keeps its place
    // in the order and takes the new value.
    static bool AddExpand(const CString& name, const CString& value);
    static bool ExpandString(CString* text);
    static bool ExpandMultiString(RG<CString>* texts);
    static bool CollapseString(CString* text);
    static bool CollapseMultiString(RG<CString>* texts);
    // Registers ROOT (the data root), PROGRAMDIR (the program's folder) and
    // DATADIR (the data root), in this order, from the system's folders.
    static void AddFolderExpands();

protected:
    static void LogKeyError(const CGKey& key, const CString& text, const CString& detail);

private:
    // Holds the layer the key writes to.
    friend class CGKeyTransaction;

    // A root: the predefined key, and for the user's root the machine root beside it.
    explicit CGKey(HKEY root);

    bool OpenInternal(const CGKey& parent, CString path, bool create, bool reportMissing);
    bool CheckReadKey() const;
    bool CheckWriteKey();
    const CGRegKey* GetRealReadKey() const;
    void LogTagReadError(const wchar_t* name, const wchar_t* typeText) const;

    // A value from the user's copy, else from the machine copy.
    template <class T>
    bool ReadLayered(T* value, const wchar_t* name) const;
    template <class T>
    bool WriteTag(const wchar_t* name, const T& value);
    static void PostProcessList(RG<CString>* values, bool expand, const CString& emptyMarker);

    CString m_strName;
    CGRegKey m_keyRead;
    CGRegKey m_keyMachine;
    CGRegKey m_keyWrite;
};
