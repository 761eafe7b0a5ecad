// CSource: the descriptor of one place studies come from (the local study
// database, a shared or query/retrieve database server, a DICOM node, a
// DICOM medium, the enterprise archive or a PACS worklist), with its
// one-line stored form. NSource (sourceutils.h) works on lists of them.
#pragma once

#include "platform/cstring.h"

class CSource {
public:
    // Type "Local" on the configured database pipe, port 104.
    CSource();
    // Read from its stored form; port 104 unless the text names one.
    explicit CSource(const CString& text);
    // Type "PACS": one worklist of the PACS.
    CSource(const CString& pacsWorklistId, const CString& pacsWorklistName);
    // Type "DICOM": a query/retrieve node.
    CSource(const CString& aeTitle, const CString& host, unsigned int port);

    CString GetType() const { return m_type; }
    void SetType(const CString& type) { m_type = type; }
    // For "Local" the host of the configured database service.
    CString GetHostname() const;
    void SetHostname(const CString& host) { m_host = host; }
    CString GetAETitle() const { return m_aeTitle; }
    void SetAETitle(const CString& aeTitle) { m_aeTitle = aeTitle; }
    unsigned int GetPortNumber() const { return m_port; }
    void SetPortNumber(unsigned int port) { m_port = port; }
    CString GetPipename() const { return m_pipe; }
    void SetPipename(const CString& pipe) { m_pipe = pipe; }
    CString GetID() const { return m_id; }
    void SetID(const CString& id) { m_id = id; }
    CString GetPacsWlID() const { return m_pacsWlId; }
    CString GetPacsName() const { return m_pacsName; }
    void SetPacsWl(const CString& id, const CString& name) {
        m_pacsWlId = id;
        m_pacsName = name;
    }
    CString GetDevice() const { return m_device; }
    void SetDevice(const CString& device) { m_device = device; }

    // The stored one-line form: the type word, then the type's fields
    // separated by blanks; empty for an unknown type.
    CString GetString() const;
    // Reads a stored form; fields the type does not use keep their values,
    // an unknown type word leaves the source typeless.
    void SetString(const CString& text);
    // What the user sees of the source.
    CString GetDisplayString() const;
    // Whether the fields that the type needs are present.
    bool IsValid() const;

private:
    CString m_type;
    CString m_host;
    CString m_aeTitle;
    CString m_pipe;
    CString m_id;
    CString m_pacsWlId;
    CString m_pacsName;
    CString m_device;
    unsigned int m_port = 104;
};
