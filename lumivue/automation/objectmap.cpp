/*
 * Holds the fixed table of creatable classes, which callers read through a span that stays valid
 * for the whole run.
 */
#include "lumivue/automation/objectmap.h"

#include "lumivue/automation/lumivuelib.h"

const GUID APPID_Workstation{0x2444E682, 0xDB73, 0x11D2, {0x96, 0x8D, 0x00, 0x10, 0x4B, 0xB6, 0x2C, 0xBF}};

namespace {

// The order of the rows is the order of registration. Each row must keep its CLSID constant, CLSID
// text and script id in step by hand; only Application names a threading model.
const SLVObjectMapEntry kObjectMap[] = {
    {&CLSID_Application, L"{BD430D62-DDDD-11D2-968F-00104BB62CBF}", 103, L"Lumivue.Application.1", L"Lumivue.Application", L"Application Class", L"Apartment"},
    {&CLSID_DataSelector, L"{BD430D64-DDDD-11D2-968F-00104BB62CBF}", 104, L"Lumivue.DataSelector.1", L"Lumivue.DataSelector", L"DataSelector Class", nullptr},
    {&CLSID_Viewing, L"{7EAC7FC4-E02B-11D2-9690-00104BB62CBF}", 105, L"Lumivue.Viewing.1", L"Lumivue.Viewing", L"Viewing Class", nullptr},
    // The script writes this CLSID with a small letter in its third group.
    {&CLSID_Integration, L"{C037C7A7-9DE4-489d-9BB2-158696668187}", 106, L"Lumivue.Integration.1", L"Lumivue.Integration", L"Integration Class", nullptr},
    {&CLSID_Verdo, L"{4FEBF46A-03D1-4556-9210-77342513B804}", 107, L"Lumivue.Verdo.1", L"Lumivue.Verdo", L"Verdo Class", nullptr},
};

} // namespace

std::span<const SLVObjectMapEntry> LVObjectMap() { return kObjectMap; }
