// A double of the local database service: a session that records every
// operation it is asked for with its arguments and answers from a state the
// test sets, and the listener that serves it (or a subclass) on a pipe.
#pragma once

#include "fieldkit/module.h"
#include "svcbridge/clientmgrbase.h"
#include "svcbridge/database/dbimport.h"
#include "svcbridge/database/localclient.h"
#include "svcbridge/database/localserver.h"
#include "svcbridge/database/querykeys.h"
#include "tagstream/set.h"

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace NLocalServerTest {

// Operations such as LockStudy and AddFolder turn their arguments into short text and pass it to
// Rec, which appends one line to the shared SServerState and returns its ok flag as the outcome.
// Results handed back through pointers are constants or built from the arguments, and are written
// before Rec runs. CListener creates the sessions through a factory. Its state constructor
// captures the shared_ptr, so the sessions made that way write to the one state that the test
// holds, and the state lives as long as any of them.
struct SServerState {
    std::mutex lock;
    // Guarded by lock. A test that reads the list while a session may still be at work has to hold
    // the lock too. The order is that in which calls got through Rec, over all sessions sharing
    // the state.
    std::vector<std::string> calls;
    std::atomic<bool> ok{true};
    std::atomic<unsigned> lastError{0};
    // Rec looks at this before it stores anything, so a call that throws leaves no entry in calls.
    std::atomic<bool> throwing{false};
    std::atomic<bool> failTypedReplies{false};
};

// Bars go between the parts, not after them: {"1.2", "T"} gives "1.2|T", and an empty list gives
// "". An empty part still keeps its place, so {"a", ""} gives "a|". Bars inside a part are not
// escaped.
inline std::string Join(std::initializer_list<CString> parts) {
    std::string s;
    bool first = true;
    for (const CString& p : parts) {
        s += (first ? "" : "|") + p.ToUtf8();
        first = false;
    }
    return s;
}

inline CString Uids(const RG<CGUID>& uids) { return CGUID::Join(uids, L","); }
// The comma keeps a whole list within one field of Join: {"x", "y"} is recorded as "x,y", and an
// empty list as an empty field.
inline CString Texts(const RG<CString>& texts) {
    CString s;
    for (int i = 0; i < texts.GetSize(); ++i) s += (i ? L"," : L"") + texts[i];
    return s;
}
inline CString B(bool b) { return b ? L"T" : L"F"; }
inline CString N(unsigned long n) { return CString::FromUtf8(std::to_string(n)); }

// Records each call as "Name:arg|arg|...", answers from the state.
class CRecordingServer : public CSDB_Local_Server {
public:
    explicit CRecordingServer(std::shared_ptr<SServerState> state)
        : CSDB_Local_Server(nullptr), m_s(std::move(state)) {}

protected:
    // These answers are fixed and bypass Rec, so neither ok nor throwing affects them and they
    // leave nothing in calls. OnEcho is the exception in this group: it is recorded, as "Echo:".
    bool OnQuery(const NDcm::CSet&, RGQ<NDcm::CSet>*) override { return true; }
    bool OnImport(const CSDBImport&) override { return true; }
    bool OnGetDiskSpace(unsigned long*, unsigned long*, unsigned long*, unsigned long*, CString) override {
        return false;
    }
    bool OnGetFolders(RG<CString>*) override { return true; }
    bool OnEcho() override { return Rec("Echo", {}); }
    bool OnOpenLocal() override { return true; }

    bool LockStudy(CGUID s, bool l) override { return Rec("LockStudy", {s.ToString(), B(l)}); }
    // The caller's study is set first, so it holds 9.9 even when ok is false.
    bool AddData(CString p, const RG<CGUID>& u, CString f, bool fl, CGUID* study) override {
        *study = CGUID(L"9.9");
        return Rec("AddData", {p, Uids(u), f, B(fl)});
    }
    bool ReplaceData(CString a, const RG<CGUID>& u, CString b, CString c) override {
        return Rec("ReplaceData", {a, Uids(u), b, c});
    }
    // Of the whole data set only the patient's name (0010,0010) gets into the record. A test that
    // wants to see that a set arrived must fill that element.
    bool SetStudyData(CGUID s, const NDcm::CSet& set) override {
        return Rec("SetStudyData", {s.ToString(), NSvcBridge::NQueryKeys::GetText(set, NDcm::CTag(0x0010, 0x0010))});
    }
    bool SetStudyProperties(CGUID s, const NDcm::CSet& set) override {
        return Rec("SetStudyProperties",
                   {s.ToString(), NSvcBridge::NQueryKeys::GetText(set, NDcm::CTag(0x0010, 0x0010))});
    }
    bool SetStatus(CGUID s, CString st) override { return Rec("SetStatus", {s.ToString(), st}); }
    bool DeleteHistory(const RG<CGUID>& u) override { return Rec("DeleteHistory", {Uids(u)}); }
    bool AddHistoryEntry(CGUID u1, CString t1, CGUID u2, CString t2, CString pn, CString t3, CString d, CString t,
                         CString t4, CString t5) override {
        return Rec("AddHistoryEntry", {u1.ToString(), t1, u2.ToString(), t2, pn, t3, d, t, t4, t5});
    }
    // Gives one entry for each element of first, with second[i] beside it, so second must be at
    // least as long as first. The other fields get differing constants, which makes a mix-up of
    // fields on the way to the client visible.
    bool QueryHistory(const RG<CString>& first, const RG<CString>& second, RGQ<CSDBHistoryEntry>* entries) override {
        for (int i = 0; i < first.GetSize(); ++i) {
            auto e = std::make_unique<CSDBHistoryEntry>();
            e->m_value1 = L"1.1";
            e->m_value2 = first[i];
            e->m_value3 = L"1.3";
            e->m_value4 = L"four";
            e->m_value5 = L"1.5";
            e->m_value6 = second[i];
            e->m_value7 = L"101500";
            e->m_value8 = L"20240102";
            e->m_value9 = L"1.9";
            e->m_value10 = L"ten";
            entries->Add(std::move(e));
        }
        return Rec("QueryHistory", {Texts(first), Texts(second)});
    }
    bool DeleteData(CGUID s, const RG<CGUID>& parts) override { return Rec("DeleteData", {s.ToString(), Uids(parts)}); }
    bool MoveData(CGUID s, CString d) override { return Rec("MoveData", {s.ToString(), d}); }
    bool UpdateData(CGUID s, CString f) override { return Rec("UpdateData", {s.ToString(), f}); }
    bool GetFilename(CGUID s, CString* f) override {
        *f = L"/studies/" + s.ToString();
        return Rec("GetFilename", {s.ToString()});
    }
    // Plays a lock held by someone else: granted is false and the holder's data are filled in, yet
    // the return value is still ok. A refused lock and a failed call thus stay two separate
    // outcomes. The last string is not written.
    bool GetWriteLock(CGUID s, CString req, CString user, CString computer, EDB_LockType type, EDB_LockResult* result,
                      bool* granted, EDBError* error, CString* hu, CString* hc, CString* time, CString*) override {
        *result = EDB_LockResult{0};
        *granted = false;
        *error = EDBError{3};
        *hu = L"holder";
        *hc = L"ws-9";
        *time = L"20240102030405";
        return Rec("GetWriteLock", {s.ToString(), req, user, computer, N(type)});
    }
    bool ReleaseWriteLock(CGUID s) override { return Rec("ReleaseWriteLock", {s.ToString()}); }
    // The counterpart of GetWriteLock: the lock is granted, and the error and the three holder
    // strings keep what the caller put there.
    bool SetOriginLock(CString ae, CString host, bool take, CString req, CString user, CString computer, bool* granted,
                       EDBError*, CString*, CString*, CString*) override {
        *granted = true;
        return Rec("SetOriginLock", {ae, host, B(take), req, user, computer});
    }
    bool AddFolder(CString n, CString t) override { return Rec("AddFolder", {n, t}); }
    bool RenameFolder(CString n, CString nn) override { return Rec("RenameFolder", {n, nn}); }
    bool DeleteFolder(CString n) override { return Rec("DeleteFolder", {n}); }
    bool StartMaintenance() override { return Rec("StartMaintenance", {}); }
    bool CompressQuery(CString a, CString b, RG<CString>* names, CString* name) override {
        *names = RG<CString>{L"JPEG", L"J2K"};
        *name = L"J2K";
        return Rec("CompressQuery", {a, b});
    }
    bool CompressSet(CString a, CString b, bool f) override { return Rec("CompressSet", {a, b, B(f)}); }
    bool CompressQueryStudy(CGUID s, RG<CString>* names, CString* name) override {
        *names = RG<CString>{L"RLE"};
        *name = L"RLE";
        return Rec("CompressQueryStudy", {s.ToString()});
    }
    bool CompressStudy(CGUID s, CString n) override { return Rec("CompressStudy", {s.ToString(), n}); }
    bool SetFlags(CGUID s, unsigned long f) override { return Rec("SetFlags", {s.ToString(), N(f)}); }
    bool Trigger(CGUID s, const RG<CGUID>& u, unsigned int k, CGUID o, bool f) override {
        return Rec("Trigger", {s.ToString(), Uids(u), N(k), o.ToString(), B(f)});
    }
    // Rec does not touch lastError, so the number stays what the test set, whether calls succeed
    // or fail.
    unsigned int GetLastDatabaseError() override {
        std::lock_guard guard(m_s->lock);
        return m_s->lastError;
    }
    // With failTypedReplies set, replies other than "Retu" fail with a null reply, while "Retu"
    // still goes out through the base class. The operation itself has already run and been
    // recorded by the time its reply fails.
    bool WriteReply(const CDModule& message, OSTREL_ID** reply) override {
        if (!message.HasID("Retu") && m_s->failTypedReplies) {
            *reply = nullptr;
            return false;
        }
        return CSDB_QR_Server::WriteReply(message, reply);
    }

private:
    // The lock covers the check, the append and the result. An exception releases it through the
    // guard, so the state stays usable afterwards. With ok false the call is still recorded.
    bool Rec(const char* name, std::initializer_list<CString> args) {
        std::lock_guard guard(m_s->lock);
        if (m_s->throwing) throw std::runtime_error("database gone");
        m_s->calls.push_back(std::string(name) + ":" + Join(args));
        return m_s->ok;
    }
    std::shared_ptr<SServerState> m_s;
};

// Serves the local protocol with the sessions that make gives, by default
// recording ones over state.
class CListener : public CSClientMgrBase {
public:
    // The factory is moved into m_make first, so the body must use m_make: make is empty or
    // unspecified by then.
    CListener(const CString& pipe, CSClientMgrBase::Factory make) : CSClientMgrBase(pipe), m_make(std::move(make)) {
        AddProtocol(L"OSTREL-DBS-LOCAL", m_make);
    }
    CListener(const CString& pipe, std::shared_ptr<SServerState> state)
        : CListener(pipe, [state] { return new CRecordingServer(state); }) {}

protected:
    // Uses the same factory as the named protocol, so both ways of getting a session give the same
    // kind.
    CSProtocol* CreateProtocol() override { return m_make(); }

private:
    CSClientMgrBase::Factory m_make;
};

} // namespace NLocalServerTest
