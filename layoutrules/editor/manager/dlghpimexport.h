// The dialogs that name the XML file of a hanging-protocol import or
// export: CUIDlgHPImExport holds the file name, offers a file browser and
// runs the transfer at OK, staying open (the user told why) when it fails;
// CUIDlgHPImport reads the file, CUIDlgHPExport writes it.
#pragma once

#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "platform/cstring.h"
#include "platform/ui/controls.h"
#include "widgetry/dialogex.h"

#include <array>

class CCtlMonitorConfig;
class CVHangingProtocol;

class CUIDlgHPImExport : public CUIDialogEx {
public:
    static constexpr UINT kTemplate = 19612;

    CUIDlgHPImExport(CWnd* parent, bool import, CString fileName);

    CString GetFileName() const { return m_fileName; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    // Reads or writes the file; false after telling the user why.
    virtual bool Transfer() = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnBrowse();

    CString m_fileName;

    DECLARE_MESSAGE_MAP()

private:
    std::array<CUIControl<CStatic>, 2> m_statics; // 19601, 19606
    CUIControl<CButton> m_browse;
    CUIControl<CEdit> m_fileEdit;
    std::array<CUIControl<CButton>, 3> m_buttons; // OK, Cancel, Help
    bool m_import;
};

class CUIDlgHPImport : public CUIDlgHPImExport {
public:
    CUIDlgHPImport(CWnd* parent, CString fileName) : CUIDlgHPImExport(parent, true, std::move(fileName)) {}

    // After IDOK: the protocols read, in file order (the caller moves them
    // out), and the module the file names for each.
    RGQ<CVHangingProtocol>& GetProtocols() { return m_protocols; }
    const RG<CString>& GetModules() const { return m_modules; }

    bool Transfer() override;

private:
    RGQ<CVHangingProtocol> m_protocols;
    RG<CString> m_modules;
};

class CUIDlgHPExport : public CUIDlgHPImExport {
public:
    // The protocols and the configuration stay the caller's and must outlive the dialog.
    CUIDlgHPExport(CWnd* parent, const CString& fileName, CString module, const CCtlMonitorConfig* monitorConfig,
                   const RG<CVHangingProtocol*>* protocols)
        : CUIDlgHPImExport(parent, false, fileName), m_protocols(protocols), m_module(std::move(module)),
          m_monitorConfig(monitorConfig) {}

    bool Transfer() override;

private:
    const RG<CVHangingProtocol*>* m_protocols;
    CString m_module;
    const CCtlMonitorConfig* m_monitorConfig;
};
