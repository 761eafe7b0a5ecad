// CConfiguration: what stands behind a configuration key handle (CGRegKey):
// the registry, or a loaded XML configuration document in its place.
// IConfigDocumentSource is how the XML configuration source offers its
// document to the keys.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "platform/registry.h"
#include "platform/types.h"

#include <memory>

class CGRegKey;

// What a transaction over a key keeps where the store holds no transaction
// of its own (a configuration document): the key as it was when the
// transaction began, put back by Restore. While it lives, no other thread
// reads or writes the store.
class CConfigurationUndo {
public:
    virtual ~CConfigurationUndo() = default;
    virtual void Restore() = 0;
};

class CConfiguration {
public:
    virtual ~CConfiguration() = default;

    // The undo of a transaction over this key; null where the store keeps
    // transactions itself (the registry) or the key is not open.
    virtual std::unique_ptr<CConfigurationUndo> KeepForUndo() const { return nullptr; }

    virtual bool IsOpen() const = 0;
    virtual bool Attach(HKEY key) = 0;
    virtual HKEY Detach() = 0;
    virtual HKEY GetHandle() const = 0;
    virtual HKEY GetHandleRoot() const = 0;
    // A new backend on the same key; the caller owns it.
    virtual CConfiguration* Clone() const = 0;
    virtual CString GetName(bool leafOnly) const = 0;
    virtual bool Copy(const CGRegKey& source, bool recursive) = 0;
    virtual bool Open(const CGRegKey& parent, CString path, DWORD access, bool create) = 0;
    virtual bool Open(HKEY root, CString path, DWORD access, bool create) = 0;
    virtual bool Open(CString fullPath, DWORD access, bool create) = 0;
    virtual bool Close() = 0;
    virtual bool DeleteKey(CString subKey, bool recursive) = 0;
    virtual bool DeleteValue(const wchar_t* name) = 0;
    virtual bool EnumKeys(RG<CString>* names) const = 0;
    virtual bool EnumValues(RG<CString>* names) const = 0;
    virtual bool GetType(DWORD* type, const wchar_t* name) const = 0;
    virtual void GetValue(RG<CString>* values, const wchar_t* name, const wchar_t* defaultText, bool store) = 0;
    virtual bool GetValue(RG<CString>* values, const wchar_t* name) const = 0;
    virtual bool GetValue(CString* value, const wchar_t* name) const = 0;
    virtual bool GetValue(DWORD* value, const wchar_t* name) const = 0;
    virtual bool GetValue(RG<BYTE>* data, DWORD* type, const wchar_t* name) const = 0;
    virtual bool SetValue(const wchar_t* name, const RG<CString>& values) = 0;
    virtual bool SetValue(const wchar_t* name, const CString& value) = 0;
    virtual bool SetValue(const wchar_t* name, DWORD value) = 0;
    virtual bool SetValue(const wchar_t* name, const RG<BYTE>& data, DWORD type) = 0;

protected:
    // The copy of a key tree that every backend's Copy makes: the values of
    // source into this key and, when recursive, each of its sub-keys into
    // the key that CreateSubKey makes below this one.
    bool CopyTree(const CGRegKey& source, bool recursive);
    // A backend of this kind on the named sub-key of this key, made when
    // missing; nullptr when it cannot be opened or made.
    virtual std::unique_ptr<CConfiguration> CreateSubKey(const CString& name) = 0;
};

// Registered by the XML configuration source; while it holds a loaded
// document, new keys are served from it instead of the registry.
class IConfigDocumentSource {
public:
    virtual ~IConfigDocumentSource() = default;
    virtual bool IsLoaded() const = 0;
    // A backend on the given handle, name and root, or a closed one when
    // withHandle is false; the caller owns it.
    virtual CConfiguration* CreateConfiguration(bool withHandle, HKEY key, const CString& name, HKEY root) = 0;
    virtual bool Load(const CString& path) = 0;
    virtual bool Save(const CString& path) = 0;
};
