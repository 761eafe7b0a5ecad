// CRRisDll: one RIS implementation plug-in: its registry key, its library
// (loaded by the file name the machine layer of the key gives, a bare name
// from the program's folder, and never unloaded once loaded) and the
// implementation object its factory made, which it owns.
#pragma once

#include "basecraft/gkey.h"
#include "orderlink/orderlinkapi.h"
#include "platform/cstring.h"
#include "platform/types.h"

#include <memory>

class IRisEventSink;
class IRisImplementation;

class LV_ORDERLINK_API CRRisDll {
public:
    CRRisDll();
    CRRisDll(const CRRisDll&) = delete;
    CRRisDll& operator=(const CRRisDll&) = delete;
    virtual ~CRRisDll();

    // Opens the own key as the given one and keeps the sink; false (logged)
    // when the key cannot be read.
    virtual bool Init(const CGKey& key, IRisEventSink* sink);
    // Loads the library and lets its factory make the implementation.
    virtual bool Open();
    // Drops the implementation; the library stays loaded. Always true.
    virtual bool Close();
    virtual bool Install(const CGKey& key, IRisEventSink* sink);
    // Closes and deletes the own key below the parent.
    virtual bool Remove(const CGKey& parent);
    // Deletes the own key below the parent but keeps the implementation,
    // for calls that still run in it.
    bool RemoveKey(const CGKey& parent);

    // Empty when there is no implementation or it throws.
    CString GetShortName() const;
    CString GetDescription() const;
    // The file the last Open loaded, as it was resolved.
    CString GetFileName() const { return m_fileName; }
    IRisImplementation* Implementation() { return m_implementation.get(); }
    const IRisImplementation* Implementation() const { return m_implementation.get(); }

    // Loads a library only to read its implementation's names, then unloads
    // it; a null out-argument is not filled.
    static bool GetDescriptionEx(CString fileName, CString* description, CString* shortName);

    // A bare file name lies in the program's folder; a path stays as given.
    static CString ResolveFileName(const CString& fileName);

private:
    CGKey m_key;
    IRisEventSink* m_sink = nullptr;
    HINSTANCE m_module = nullptr;
    CString m_fileName;
    std::unique_ptr<IRisImplementation> m_implementation;
};
