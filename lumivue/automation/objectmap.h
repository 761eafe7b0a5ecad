// The object map of the automation server: the creatable classes in the
// order they are registered and revoked, with their registry names.
#pragma once

#include "platform/comauto.h"

#include <span>

// Creates an object of a class, counted for the caller, answering iid.
using PFN_LVCreateObject = HRESULT (*)(REFIID iid, void** object);

struct SLVObjectMapEntry {
    const CLSID* clsid;
    // The CLSID as the class's registry script writes it.
    const wchar_t* clsidText;
    UINT script; // the id of the class's registry script
    const wchar_t* progId;
    const wchar_t* versionIndependentProgId;
    const wchar_t* description;
    // Written as the ThreadingModel of the class's local server, or null.
    const wchar_t* threadingModel;
};

// The five entries: Application, DataSelector, Viewing, Integration, Verdo.
std::span<const SLVObjectMapEntry> LVObjectMap();

// The application id that the server and its classes are registered under.
extern const GUID APPID_Workstation;
// The server's name on the session bus and the prefix of its interfaces there.
inline constexpr wchar_t kLVBusName[] = L"org.lumivue.Workstation";
inline constexpr wchar_t kLVBusInterfacePrefix[] = L"org.lumivue.LUMIVUELib";
