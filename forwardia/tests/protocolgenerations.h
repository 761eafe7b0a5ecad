// Test support of the kill tests of the auto-route protocols: protocol i as
// generation g of the set stores it, every value depending on both and the
// lists growing with g, so that a protocol written in part, or mixed from
// two saves, cannot pass for a whole one.
#pragma once

#include "forwardia/forwardiaprotocol.h"

#include <string>

namespace NTest {

inline CGUID ProtocolUid(int i) { return CGUID(FormatString(L"1.5.%d", i)); }

// Every value depends on i and g; the lists grow with g.
inline CForwardiaProtocol ProtocolGeneration(int i, int g) {
    CForwardiaProtocol p;
    p.SetUid(ProtocolUid(i));
    p.SetName(FormatString(L"protocol %d", i));
    p.SetDescription(FormatString(L"generation %d", g));
    p.SetTrigger(static_cast<EForwardiaTriggers>(1 + (i + g) % 9));
    CString script;
    for (int line = 0; line <= g % 4; ++line)
        script += FormatString(line ? L"\r\nline %d of %d" : L"line %d of %d", line, g);
    p.SetScript(script);
    p.SetSendImages((i + g) % 2 == 0);
    p.m_allOrigins = g % 3 == 0;
    for (int k = 0; k < 1 + g % 5; ++k) p.m_originUids.Add(FormatString(L"9.%d.%d", g, k));
    for (int k = 0; k < 1 + (i + g) % 3; ++k) p.m_destinationUids.Add(FormatString(L"8.%d.%d", i, k + g));
    p.m_triggerTimeLow = static_cast<DWORD>(g * 60 + i);
    p.m_delayTime = static_cast<DWORD>(g);
    p.m_compressionParameters = FormatString(L"q=%d,%d", g, i);
    p.m_folder = FormatString(L"/data/out/%d/%d", i, g);
    p.m_archive = g % 2 == 1;
    return p;
}

// Every value of a protocol, as one text.
inline std::string ProtocolFields(const CForwardiaProtocol& p) {
    std::string out = p.GetUid().ToString().ToUtf8() + "|" + p.GetName().ToUtf8() + "|" + p.GetDescription().ToUtf8() +
                      "|" + std::to_string(p.GetTrigger()) + "|" + p.GetScript().ToUtf8() + "|" +
                      std::to_string(p.GetSendImages()) + "|" + std::to_string(p.m_allOrigins) + "|";
    for (int k = 0; k < p.m_originUids.GetSize(); ++k) out += p.m_originUids[k].ToString().ToUtf8() + ",";
    out += "|";
    for (int k = 0; k < p.m_destinationUids.GetSize(); ++k) out += p.m_destinationUids[k].ToString().ToUtf8() + ",";
    return out + "|" + std::to_string(p.m_triggerTimeLow) + "|" + std::to_string(p.m_delayTime) + "|" +
           p.m_compressionParameters.ToUtf8() + "|" + p.m_folder.ToUtf8() + "|" + std::to_string(p.m_archive);
}

} // namespace NTest
