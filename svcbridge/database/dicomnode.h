// CSDicomNode: the DICOM query/retrieve node that a database client in
// DICOM mode queries, and the source its data importers retrieve from.
#pragma once

#include "platform/cstring.h"

#include <cstdint>

class CSDicomNode {
public:
    CSDicomNode() = default;
    CSDicomNode(const CString& calledAETitle, const CString& host, std::uint32_t port, const CString& callingAETitle)
        : m_host(host), m_port(port), m_calledAETitle(calledAETitle), m_callingAETitle(callingAETitle) {}

    const CString& GetHost() const { return m_host; }
    std::uint32_t GetPort() const { return m_port; }
    // The node's own AE title: called AE title of every association and
    // the Retrieve AE Title its results default to.
    const CString& GetCalledAETitle() const { return m_calledAETitle; }
    // The workstation's AE title towards the node.
    const CString& GetCallingAETitle() const { return m_callingAETitle; }

    // "CALLED@host:port (from CALLING)", as log lines name the node.
    CString GetDescription() const;

private:
    CString m_host;
    std::uint32_t m_port = 0;
    CString m_calledAETitle;
    CString m_callingAETitle;
};
