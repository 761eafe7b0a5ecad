// CUIViewMacroCmd: one user action spread over many images — the clones of
// a command, executed in order, rolled back when one fails, and undone as
// one step with the highest undo mode of what it holds.
#pragma once

#include "paneforge/viewing/viewcmd.h"

#include <memory>
#include <vector>

class CUIViewMacroCmd : public CUIViewCmdBase {
public:
    CUIViewMacroCmd(bool multiDestination, unsigned int captionId);
    ~CUIViewMacroCmd() override;
    CUIViewMacroCmd(const CUIViewMacroCmd&) = delete;
    CUIViewMacroCmd& operator=(const CUIViewMacroCmd&) = delete;

    // Runs the commands in order; when one fails, those before it are undone
    // and the result is false. An empty macro succeeds.
    bool Execute() override;
    // Undoes every command, last first; false for an empty macro or one that
    // may not be undone.
    bool Undo() override;
    bool IsValidAfterDelete(const CVImageContext* deleted) override;

    // Takes the command and raises the macro's undo mode to its mode; false for none.
    bool AddCommand(CUIViewCmdBase* command);
    bool AddCommand(std::unique_ptr<CUIViewCmdBase> command) { return AddCommand(command.release()); }
    bool IsEmpty() const { return m_commands.empty(); }
    int GetCount() const { return static_cast<int>(m_commands.size()); }
    bool IsMultiDestination() const { return m_multiDestination; }
    unsigned int GetCaptionIDS() const { return m_captionId; }
    bool GetShowMessageBox() const { return m_showMessageBox; }
    void SetShowMessageBox(bool show) { m_showMessageBox = show; }

protected:
    // Undoes the first count commands, last first; stops with false at the
    // first that cannot be undone, and for a count above the number held.
    bool RollBack(int count);
    CUIViewCmdBase* GetCommand(int index) const { return m_commands[static_cast<std::size_t>(index)].get(); }

private:
    bool m_multiDestination;
    unsigned int m_captionId;
    bool m_showMessageBox = true;
    std::vector<std::unique_ptr<CUIViewCmdBase>> m_commands;
};
