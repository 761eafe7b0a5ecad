// The XML configuration source: a signed XML document that stands in for
// the whole registry. CXmlDocMgr holds the document that CGRegKey::
// SetConfigFile loaded and verified; every key created while it is held is
// a CXmlConfig, which reads and writes elements of that document. Key names
// are stored upper-case and value names lower-case below the document
// element "registry", one "key" element per root ("HKLM", "HKCU", ...).
// Readers and writers of all keys share one lock, so that worker threads
// may open keys too.
#pragma once

#include "basecraft/registrybackend.h"
#include "basecraft/terminatemgr.h"
#include "platform/xmldom.h"

#include <mutex>

class CXmlDocMgr : public CGTerminateable {
public:
    static CXmlDocMgr* Instance();
    // The document held, without making the manager; empty when none.
    static IXMLDOMDocument2Ptr PeekDocument();
    // The lock that every read and write of a configuration document holds.
    static std::recursive_mutex& DocumentLock();

    CXmlDocMgr(const CXmlDocMgr&) = delete;
    CXmlDocMgr& operator=(const CXmlDocMgr&) = delete;
    ~CXmlDocMgr() override;

    // Replaces the document (empty: keys use the registry again).
    void SetDocument(IXMLDOMDocument2Ptr document);
    IXMLDOMDocument2Ptr GetDocument();
    // Destroys the manager.
    void Terminate() override;

private:
    CXmlDocMgr();
    IXMLDOMDocument2Ptr m_pDocument;
};

class CXmlConfig : public CConfiguration {
public:
    // Not bound to any element.
    explicit CXmlConfig(IXMLDOMDocument2Ptr document);
    // Bound to the key's element when it exists.
    CXmlConfig(IXMLDOMDocument2Ptr document, HKEY root, const CString& path);
    CXmlConfig(const CXmlConfig&) = delete;
    CXmlConfig& operator=(const CXmlConfig&) = delete;
    ~CXmlConfig() override;

    // Holds the document's lock and a copy of the key's element until the
    // transaction ends: Restore puts the copy's content back.
    std::unique_ptr<CConfigurationUndo> KeepForUndo() const override;
    bool IsOpen() const override;
    bool Attach(HKEY key) override;
    HKEY Detach() override { return nullptr; }
    HKEY GetHandle() const override { return nullptr; }
    HKEY GetHandleRoot() const override { return m_hRoot; }
    CConfiguration* Clone() const override;
    CString GetName(bool leafOnly) const override;
    bool Copy(const CGRegKey& source, bool recursive) override;
    bool Open(const CGRegKey& parent, CString path, DWORD access, bool create) override;
    bool Open(HKEY root, CString path, DWORD access, bool create) override;
    bool Open(CString fullPath, DWORD access, bool create) override;
    bool Close() override;
    bool DeleteKey(CString subKey, bool recursive) override;
    bool DeleteValue(const wchar_t* name) override;
    bool EnumKeys(RG<CString>* names) const override;
    bool EnumValues(RG<CString>* names) const override;
    bool GetType(DWORD* type, const wchar_t* name) const override;
    void GetValue(RG<CString>* values, const wchar_t* name, const wchar_t* defaultText, bool store) override;
    bool GetValue(RG<CString>* values, const wchar_t* name) const override;
    bool GetValue(CString* value, const wchar_t* name) const override;
    bool GetValue(DWORD* value, const wchar_t* name) const override;
    // Numbers and multi-strings travel in the registry's byte forms (four
    // bytes low first; UTF-16LE strings each ended by a NUL and the list by
    // one more), so that copies between the registry and a document keep them.
    bool GetValue(RG<BYTE>* data, DWORD* type, const wchar_t* name) const override;
    bool SetValue(const wchar_t* name, const RG<CString>& values) override;
    bool SetValue(const wchar_t* name, const CString& value) override;
    bool SetValue(const wchar_t* name, DWORD value) override;
    bool SetValue(const wchar_t* name, const RG<BYTE>& data, DWORD type) override;

    // The expression of a key path and an optional value name relative to
    // a key element (key[@name="A"]/tag[@name="v"]), and the absolute one
    // of a key below its root (/registry/key[@name="HKLM"]/...).
    static CString MakeRelativePath(CString keyPath, const wchar_t* valueName);
    static CString MakeKeyPath(HKEY root, const CString& path);

protected:
    std::unique_ptr<CConfiguration> CreateSubKey(const CString& name) override;

private:
    bool OpenPath(HKEY root, const CString& path, bool create);
    bool CreatePath(const CString& fullPath);
    IXMLDOMElementPtr FindTag(const wchar_t* name) const;
    // The type of a value's "tag" element, or -1 without one.
    int TagType(const IXMLDOMElementPtr& tag) const;
    bool RemoveTag(const CString& lowerName);
    template <class F>
    bool WriteTag(const wchar_t* name, DWORD type, F&& fill);

    IXMLDOMDocument2Ptr m_pDocument;
    HKEY m_hRoot = nullptr;
    CString m_strPath;
    IXMLDOMNodePtr m_pNode;
};
