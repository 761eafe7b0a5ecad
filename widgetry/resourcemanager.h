// CUIResourceManager: loads, for every deliverable that registers, the
// language bundle of the user's language from beside the deliverable's
// file, checks that it belongs to the deliverable's version and puts it in
// the resource chain; falls back to "en-us" when the language is not
// complete. One per process; further objects serve tests only.
#pragma once

#include "basecraft/messages.h"
#include "basecraft/resourcenotfound.h"
#include "platform/cstring.h"
#include "platform/types.h"

#include <memory>
#include <vector>

class CGUserInfo;

// A language bundle that could not be used: "<path>: resource not found".
class CUIBundleNotFoundException : public CGResourceNotFoundException {
public:
    explicit CUIBundleNotFoundException(const CString& path) : CGResourceNotFoundException(path) {}
    CGException* CreateCopy() const override { return new CUIBundleNotFoundException(*this); }

protected:
    CString ToStringImpl() const override { return GetResource() + L": " + GetMessage(); }
};

class CUIResourceManager final : public TIObserver<CGUserInfo> {
public:
    static CUIResourceManager* Instance();
    // Follows the given user information (tests give their own).
    explicit CUIResourceManager(CGUserInfo* userInfo);
    ~CUIResourceManager();
    CUIResourceManager(const CUIResourceManager&) = delete;
    CUIResourceManager& operator=(const CUIResourceManager&) = delete;

    // Records the module and, when the language is known, loads its bundle
    // (throws CUIBundleNotFoundException when it cannot).
    void Register(HINSTANCE module);
    // Frees the module's bundle; an unknown module is ignored.
    void Unregister(HINSTANCE module);

    // The form of language code a path may be built from: "de", "de-de",
    // "gsw-latn". Anything else counts as a language without bundles.
    static bool IsLanguageCode(const CString& language);
    // The bundle of a module file for a language: its folder, the file's
    // name without "lib" and extension, "_", the language, ".lvlang".
    static CString BundlePath(const CString& moduleFile, const CString& language);

    // Where a module's file lies; replaceable for tests.
    using ModuleFileQuery = CString (*)(HINSTANCE);
    static ModuleFileQuery SetModuleFileQuery(ModuleFileQuery query);

private:
    struct CRecord;

    void OnNotify(const CGUserInfo& info) override;
    int FindHModule(HINSTANCE module) const;
    void LoadBundle(CRecord& record, const CString& language);

    CGUserInfo* m_userInfo;
    std::vector<std::unique_ptr<CRecord>> m_registrations; // the most recent first
};

// A deliverable's language bundles for as long as it is loaded: one global
// object of this class in the deliverable registers the module that holds
// it. A bundle missing at load time has been logged; the next change of
// language tries again.
class CUIModuleBundles {
public:
    CUIModuleBundles();
    ~CUIModuleBundles();
    CUIModuleBundles(const CUIModuleBundles&) = delete;
    CUIModuleBundles& operator=(const CUIModuleBundles&) = delete;

private:
    HINSTANCE m_module;
};
