// CCmdTarget: an object that receives commands through its message map, a
// static table per class chained to its base class's table. Each entry
// holds a small function that calls the member it names with the
// message's arguments unpacked, so no member pointer is ever cast.
// CCmdUI carries one command's update pass (enable, check, text).
#pragma once

#include "platform/cstring.h"
#include "platform/ui/uitypes.h"

class CCmdTarget;
class CCmdUI;
class CMenu;
class CWnd;

// One message as a map entry's function sees it.
struct AFX_MSGCALL {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    UINT nID = 0; // commands: the command id
    int nCode = 0; // commands: the notification code
    void* pExtra = nullptr; // commands: the CCmdUI of an update
};

using AFX_PMSGCALL = LRESULT (*)(CCmdTarget* target, const AFX_MSGCALL& call);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage; // WM_COMMAND for commands and control notifications
    UINT nCode; // commands: the notification code (CN_COMMAND, CN_UPDATE_COMMAND_UI, BN_CLICKED ...)
    UINT nID; // commands: the first id of the range
    UINT nLastID; // commands: the last id of the range
    AFX_PMSGCALL pfn; // null ends the table
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)(); // null for the root
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Where a command would go, without going there (CCmdUI's question whether a handler exists).
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget = nullptr;
};

constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

class CCmdTarget {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = default;
    CCmdTarget& operator=(const CCmdTarget&) = default;
    virtual ~CCmdTarget() = default;

    // Routes a command to this object's map: true when an entry took it.
    // With pHandlerInfo only tells (filling it) whether one would.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    virtual const AFX_MSGMAP* GetMessageMap() const;
    static const AFX_MSGMAP* GetThisMessageMap();

    // The first entry of the map chain for a window message (not a
    // command), most derived class first; null when there is none.
    static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* map, UINT message);
};

// The update of one command's user interface: a menu item (m_pMenu,
// m_nIndex) or a control (m_pOther). Routed like the command itself; an
// item no handler takes is disabled when m_bAutoMenuEnable says so.
class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(const wchar_t* text);

    // Routes the update through target: true when a handler took it. An
    // item without any handler is disabled unless disableIfNoHandler is false.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;
    CWnd* m_pOther = nullptr;
    UINT m_nIndexMax = 0;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
};

#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    static const AFX_MSGMAP* GetThisMessageMap();                                                                      \
    const AFX_MSGMAP* GetMessageMap() const override;                                                                  \
                                                                                                                       \
private:

// The functions that make the table are members of theClass, so the entry
// functions reach its protected and private handlers.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }                                  \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                                                  \
        using ThisClass [[maybe_unused]] = theClass;                                                                   \
        using TheBaseClass = baseClass;                                                                                \
        static const AFX_MSGMAP_ENTRY s_entries[] = {
#define BEGIN_TEMPLATE_MESSAGE_MAP(theClass, typeName, baseClass)                                                      \
    template <typename typeName>                                                                                       \
    const AFX_MSGMAP* theClass<typeName>::GetMessageMap() const {                                                      \
        return GetThisMessageMap();                                                                                    \
    }                                                                                                                  \
    template <typename typeName>                                                                                       \
    const AFX_MSGMAP* theClass<typeName>::GetThisMessageMap() {                                                        \
        using ThisClass [[maybe_unused]] = theClass<typeName>;                                                         \
        using TheBaseClass = baseClass;                                                                                \
        static const AFX_MSGMAP_ENTRY s_entries[] = {
#define END_MESSAGE_MAP()                                                                                              \
    { 0, 0, 0, 0, nullptr }                                                                                            \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const AFX_MSGMAP s_map = {&TheBaseClass::GetThisMessageMap, &s_entries[0]};                                 \
    return &s_map;                                                                                                     \
    }

// Commands and their updates.
#define ON_COMMAND(id, memberFxn)                                                                                      \
    {WM_COMMAND, static_cast<UINT>(CN_COMMAND), static_cast<UINT>(id), static_cast<UINT>(id),                          \
     [](CCmdTarget* t, const AFX_MSGCALL&) -> LRESULT {                                                                \
         static_cast<ThisClass*>(t)->memberFxn();                                                                      \
         return 1;                                                                                                     \
     }},
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                                        \
    {WM_COMMAND, static_cast<UINT>(CN_COMMAND), static_cast<UINT>(id), static_cast<UINT>(idLast),                      \
     [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                                              \
         static_cast<ThisClass*>(t)->memberFxn(c.nID);                                                                 \
         return 1;                                                                                                     \
     }},
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                                            \
    {WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), static_cast<UINT>(id), static_cast<UINT>(id),                \
     [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                                              \
         static_cast<ThisClass*>(t)->memberFxn(static_cast<CCmdUI*>(c.pExtra));                                        \
         return 1;                                                                                                     \
     }},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                                              \
    {WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), static_cast<UINT>(id), static_cast<UINT>(idLast),            \
     [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                                                              \
         static_cast<ThisClass*>(t)->memberFxn(static_cast<CCmdUI*>(c.pExtra));                                        \
         return 1;                                                                                                     \
     }},
// A control's notification (WM_COMMAND with its code) from control id.
#define ON_CONTROL(code, id, memberFxn)                                                                                \
    {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),                                \
     [](CCmdTarget* t, const AFX_MSGCALL&) -> LRESULT {                                                                \
         static_cast<ThisClass*>(t)->memberFxn();                                                                      \
         return 1;                                                                                                     \
     }},
// Any window message to LRESULT memberFxn(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn)                                                                                 \
    {static_cast<UINT>(message), 0, 0, 0, [](CCmdTarget* t, const AFX_MSGCALL& c) -> LRESULT {                         \
         return static_cast<ThisClass*>(t)->memberFxn(c.wParam, c.lParam);                                             \
     }},
