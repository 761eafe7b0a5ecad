// COstrelScript: the host of one script engine. It runs a script text with
// the host's named items (always "log"), stops it when a guarded engine call
// outlives the time-out, and reports what went wrong as a COstrelScriptError.
// Used by one thread; only Interrupt comes from the time-out processor.
#pragma once

#include "basecraft/ostreltick.h"
#include "basecraft/timeoutprocessor.h"
#include "macrohost/scripterror.h"
#include "macrohost/scriptobject.h"

#include <mutex>

class COstrelScriptSite;
class CScrTimeoutWatch;
class IActiveScript;

class COstrelScript : public IInterruptable {
public:
    enum EScriptLang : int { VBSCRIPT = 0, JSCRIPT = 1 };

    COstrelScript();
    COstrelScript(const COstrelScript&) = delete;
    COstrelScript& operator=(const COstrelScript&) = delete;

    // Time-out 0 means 10,000 ms, 0xFFFFFFFF infinite.
    bool Init(EScriptLang lang, unsigned long timeout);
    bool ParseAndRun(const CString& script, ref_ptr<COstrelScriptError>* error);
    // Closes the engine and runs the stored text in a new one.
    void Reconnect();
    // The site owns the item from now on; always true.
    bool Add(COstrelScriptObject* item);
    bool ReleaseError(ref_ptr<COstrelScriptError>* error);
    bool Interrupt() override;
    EScriptLang GetScriptLang() const { return m_lang; }
    COstrelTick GetTimeout() const { return m_timeout; }

protected:
    ~COstrelScript() override;
    bool HasPendingError() const;

private:
    friend class CScrTimeoutGuard;
    bool StartEngine();
    bool Parse();
    bool Run();
    void StopEngine(bool withoutTimeout);
    // Drops the engine without closing it.
    void DropEngine();

    // Guards the engine pointer against Interrupt on the processor's thread.
    mutable std::mutex m_engineLock;
    IActiveScript* m_engine = nullptr;
    COstrelScriptSite* m_site = nullptr;
    EScriptLang m_lang = VBSCRIPT;
    COstrelTick m_timeout;
    CString m_script;
    ref_ptr<CScrTimeoutWatch> m_watch;
};
