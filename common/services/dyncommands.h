// Commands that come into being while the program runs (show a control bar
// on one monitor, load one viewing context): each desktop frame window's
// manager gives every such command a free id from 9000 upward and routes
// the command and command-UI messages of those ids to the command object.
#pragma once

#include "basecraft/rgq.h"
#include "platform/cstring.h"
#include "platform/ui/cmdtarget.h"

#include <memory>

class CLVDynCommandMgr;

class CLVDynCommand {
public:
    explicit CLVDynCommand(const CString& name);
    virtual ~CLVDynCommand();
    CLVDynCommand(const CLVDynCommand&) = delete;
    CLVDynCommand& operator=(const CLVDynCommand&) = delete;

    virtual void Execute() = 0;
    virtual void UpdateUI(CCmdUI* ui) = 0;
    // Whether the two stand for the same command; the base compares their ids.
    virtual bool IsEqual(const CLVDynCommand& other) const;

    unsigned int GetId() const { return m_nId; }
    unsigned int GetIdHelp() const { return m_nIdHelp; }
    void SetIdHelp(unsigned int id) { m_nIdHelp = id; }
    CString GetName() const { return m_strName; }

private:
    friend class CLVDynCommandMgr;
    void SetId(unsigned int id) { m_nId = id; }

    unsigned int m_nId = 0;
    unsigned int m_nIdHelp = 0;
    CString m_strName;
};

class CLVDynCommandMgr : public CCmdTarget {
public:
    static constexpr unsigned int kFirstId = 9000;
    // The framework's default help command and the base of command help ids.
    static constexpr unsigned int kDefaultHelpId = 0xE147;
    static constexpr unsigned int kHelpIdBase = 0x10000;

    CLVDynCommandMgr();
    ~CLVDynCommandMgr() override;
    CLVDynCommandMgr(const CLVDynCommandMgr&) = delete;
    CLVDynCommandMgr& operator=(const CLVDynCommandMgr&) = delete;

    // The id of the command: the lowest free one from 9000, the manager
    // taking the object; or, when an equal command is listed already, that
    // command's id, the object staying with the caller. 0 for no command.
    unsigned int AddCommand(std::unique_ptr<CLVDynCommand>* command);
    // Hands the command back with its id unchanged; empty when no command has the id.
    std::unique_ptr<CLVDynCommand> RemoveCommand(unsigned int id);
    // In ascending order of id.
    const RGQ<CLVDynCommand>& GetCommands() const { return m_commands; }
    // 0 for an unknown id; the default help command when the command has no help of its own.
    unsigned int GetIdHelp(unsigned int id) const;

    // Only messages of listed ids are taken; a mere question whether a handler exists is not answered.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

private:
    int FindCommand(unsigned int id) const;

    RGQ<CLVDynCommand> m_commands;
};
