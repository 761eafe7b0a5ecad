#include "svcbridge/database/localserver.h"

#include "basecraft/eventlog.h"
#include "platform/lasterror.h"
#include "svcbridge/coremessages.h"
#include "svcbridge/generated/dbmessages.h"
#include "tagstream/set.h"

#include <cstring>
#include <exception>

namespace {

constexpr DWORD kLocalInvalidFunction = 1;

template <class M>
bool IsLocalRequest(const OSTREL_ID* block) {
    return std::memcmp(block->code, M::kCode, 4) == 0 && block->GetVersion() == M::kVersion;
}

// A request shorter than its fixed part, or one its class refuses, is
// not served: its operation would see fields the client never sent.
template <class M>
bool ReadLocalRequest(M* message, const OSTREL_ID* request) {
    unsigned long length = request->GetLength();
    if (length < M::kFixedSize) return false;
    return message->Read(request, &length, nullptr) != 0;
}

RG<CGUID> ToUids(const CD_OSTREL_VM<CD_OSTREL_UI>& list) {
    RG<CGUID> uids;
    for (int i = 0; i < list.GetSize(); ++i) uids.Add(CGUID(list[i]->GetText()));
    return uids;
}

CGUID ToUid(const CD_OSTREL_UI& field) { return CGUID(field.GetText()); }

void PutNames(const RG<CString>& names, const CString& name, CDMOD_RetCompressQuery_01* reply) {
    for (const CString& n : names) reply->m_names.Add(std::make_unique<CD_OSTREL_CHAR<16>>(n));
    reply->m_name = name;
}

} // namespace

CSDB_Local_Server::CSDB_Local_Server(ISColumnStrategy* strategy) : CSDB_QR_Server(strategy) {
    SetProtocolName(L"OSTREL-DBS-LOCAL");
    SetProtocolDescription(L"Database Service Protocol: Local");
    SetProtocolVersionSelf(4);
}

CSDB_Local_Server::~CSDB_Local_Server() = default;

bool CSDB_Local_Server::OnMsg(OSTREL_ID* request, OSTREL_ID** reply) {
    bool result = false;
    NPlat::SetLastError(kLocalInvalidFunction);
    *reply = nullptr;
    unsigned long code = 0;
    try {
        bool replyFailed = false;
        const int served = Dispatch(request, reply, &result, &replyFailed);
        if (served == 0) return CSDB_QR_Server::OnMsg(request, reply);
        if (served < 0) {
            if (NGEventLog::IsBeingLogged(NGEventLog::Error))
                NGEventLog::Log(NGEventLog::Error, 11184,
                                NGEventLog::CMessage(L"Local: request cut short or unreadable: %1")
                                    << CString::FromUtf8(std::string(request->code, 4)));
            code = kRefusedRequest;
        } else if (!*reply) {
            // Also a typed reply that could not be written: the client must
            // not take that for success.
            const unsigned int error = GetLastDatabaseError();
            code = result && !replyFailed ? 0 : (error != 0 ? error : kFallbackError);
        }
    } catch (const std::exception& e) {
        OstrelFreeBlock(*reply);
        *reply = nullptr;
        result = false;
        code = kFallbackError;
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 11185,
                            NGEventLog::CMessage(L"Local: the operation failed: %1") << CString::FromUtf8(e.what()));
    } catch (...) {
        OstrelFreeBlock(*reply);
        *reply = nullptr;
        result = false;
        code = kFallbackError;
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 11185,
                            NGEventLog::CMessage(L"Local: the operation failed: %1") << L"unknown exception");
    }
    if (*reply) return result;
    CDMOD_Return_01 ret;
    ret.m_value = static_cast<unsigned int>(code);
    WriteReply(ret, reply);
    return result;
}

int CSDB_Local_Server::Dispatch(const OSTREL_ID* request, OSTREL_ID** reply, bool* result, bool* replyFailed) {
    // Serves one request class: reads it (or refuses it) and runs serve.
    auto serve = [&]<class M>(M* message, auto&& run) -> int {
        if (!ReadLocalRequest(message, request)) return -1;
        *result = run(*message);
        return 1;
    };
    // A typed reply that cannot be written leaves the slot empty.
    auto answer = [&](const CDModule& message) {
        if (!WriteReply(message, reply)) {
            *replyFailed = true;
            *reply = nullptr;
        }
    };

    if (IsLocalRequest<CDMOD_LockStudy_01>(request)) {
        CDMOD_LockStudy_01 m;
        return serve(&m, [&](auto& r) { return LockStudy(ToUid(r.m_studyInstanceUid), r.m_lock.GetValue() == 1); });
    }
    if (IsLocalRequest<CDMOD_AddData_01>(request)) {
        CDMOD_AddData_01 m;
        return serve(&m, [&](auto& r) {
            CGUID study;
            const bool ok =
                AddData(r.m_path.GetText(), ToUids(r.m_uids), r.m_folder.GetText(), r.m_flag.GetValue() == 1, &study);
            if (ok) {
                CDMOD_RetAddData_01 ret;
                ret.m_studyInstanceUid = study.ToString();
                answer(ret);
            }
            return ok;
        });
    }
    if (IsLocalRequest<CDMOD_ReplaceData_01>(request)) {
        CDMOD_ReplaceData_01 m;
        return serve(&m, [&](auto& r) {
            return ReplaceData(r.m_text1.GetText(), ToUids(r.m_uids), r.m_text2.GetText(), r.m_text3.GetText());
        });
    }
    if (IsLocalRequest<CDMOD_SetStudyData_01>(request) || IsLocalRequest<CDMOD_SetStudyProperties_01>(request)) {
        const bool properties = IsLocalRequest<CDMOD_SetStudyProperties_01>(request);
        CDMOD_SetStudyData_01 data;
        CDMOD_SetStudyProperties_01 props;
        auto run = [&](auto& r) {
            NDcm::CSet set;
            if (!FillDcmSetFromOB(&set, r.m_data)) return false;
            return properties ? SetStudyProperties(ToUid(r.m_studyInstanceUid), set)
                              : SetStudyData(ToUid(r.m_studyInstanceUid), set);
        };
        return properties ? serve(&props, run) : serve(&data, run);
    }
    if (IsLocalRequest<CDMOD_SetStatus_01>(request)) {
        CDMOD_SetStatus_01 m;
        return serve(&m, [&](auto& r) { return SetStatus(ToUid(r.m_studyInstanceUid), r.m_status.GetText()); });
    }
    if (IsLocalRequest<CDMOD_DeleteHistory_01>(request)) {
        CDMOD_DeleteHistory_01 m;
        return serve(&m, [&](auto& r) { return DeleteHistory(ToUids(r.m_uids)); });
    }
    if (IsLocalRequest<CDMOD_AddHistoryEntry_01>(request)) {
        CDMOD_AddHistoryEntry_01 m;
        return serve(&m, [&](auto& r) {
            return AddHistoryEntry(ToUid(r.m_uid1), r.m_text1.GetText(), ToUid(r.m_uid2), r.m_text2.GetText(),
                                   r.m_personName.GetText(), r.m_text3.GetText(), r.m_date.GetText(),
                                   r.m_time.GetText(), r.m_text4.GetText(), r.m_text5.GetText());
        });
    }
    if (IsLocalRequest<CDMOD_GetHistory_01>(request)) {
        CDMOD_GetHistory_01 m;
        return serve(&m, [&](auto& r) {
            RG<CString> first, second;
            for (int i = 0; i < r.m_entries.GetSize(); ++i) {
                first.Add(r.m_entries[i]->m_value2.GetText());
                second.Add(r.m_entries[i]->m_value6.GetText());
            }
            RGQ<CSDBHistoryEntry> entries;
            const bool ok = QueryHistory(first, second, &entries);
            if (ok) {
                CDMOD_GetHistory_01 ret;
                for (int i = 0; i < entries.GetSize(); ++i) {
                    const CSDBHistoryEntry& e = *entries[i];
                    auto item = std::make_unique<CDSEQ_ResultHistory_01>();
                    item->m_value1 = e.m_value1;
                    item->m_value2 = e.m_value2;
                    item->m_value3 = e.m_value3;
                    item->m_value4 = e.m_value4;
                    item->m_value5 = e.m_value5;
                    item->m_value6 = e.m_value6;
                    item->m_value7 = e.m_value7;
                    item->m_value8 = e.m_value8;
                    item->m_value9 = e.m_value9;
                    item->m_value10 = e.m_value10;
                    ret.m_entries.Add(std::move(item));
                }
                answer(ret);
            }
            return ok;
        });
    }
    if (IsLocalRequest<CDMOD_DeleteData_02>(request)) {
        CDMOD_DeleteData_02 m;
        return serve(&m, [&](auto& r) {
            const RG<CGUID> parts = r.IsPresent(CDMOD_DeleteData_02::bitUids) ? ToUids(r.m_uids) : RG<CGUID>();
            return DeleteData(ToUid(r.m_studyInstanceUid), parts);
        });
    }
    if (IsLocalRequest<CDMOD_MoveData_02>(request)) {
        CDMOD_MoveData_02 m;
        return serve(&m, [&](auto& r) { return MoveData(ToUid(r.m_studyInstanceUid), r.m_destination.GetText()); });
    }
    if (IsLocalRequest<CDMOD_UpdateData_02>(request)) {
        CDMOD_UpdateData_02 m;
        return serve(&m, [&](auto& r) { return UpdateData(ToUid(r.m_studyInstanceUid), r.m_fileName.GetText()); });
    }
    if (IsLocalRequest<CDMOD_GetFilename_01>(request)) {
        CDMOD_GetFilename_01 m;
        return serve(&m, [&](auto& r) {
            CString fileName;
            const bool ok = GetFilename(ToUid(r.m_studyInstanceUid), &fileName);
            CDMOD_RetFilename_01 ret;
            ret.m_fileName = fileName;
            answer(ret);
            return ok;
        });
    }
    if (IsLocalRequest<CDMOD_GetFilenames_01>(request)) {
        CDMOD_GetFilenames_01 m;
        return serve(&m, [&](auto& r) {
            RG<CString> fileNames;
            const bool ok = GetFilenames(ToUids(r.m_studyInstanceUids), &fileNames);
            if (ok) {
                CDMOD_RetFilenames_01 ret;
                for (const CString& name : fileNames) ret.m_fileNames.Add(std::make_unique<CD_OSTREL_CHAR<256>>(name));
                answer(ret);
            }
            return ok;
        });
    }
    if (IsLocalRequest<CDMOD_GetWriteLock_03>(request)) {
        CDMOD_GetWriteLock_03 m;
        return serve(&m, [&](auto& r) {
            EDB_LockResult lockResult{};
            bool granted = false;
            EDBError error = kDBErrorNone;
            CString user, computer, time, message;
            // The holder is who the connection's credentials say, not what
            // the request claims.
            const bool ok = GetWriteLock(ToUid(r.m_studyInstanceUid), r.m_requester.GetText(), GetUsername(),
                                         GetClient(), static_cast<EDB_LockType>(r.m_lockType.GetValue()), &lockResult,
                                         &granted, &error, &user, &computer, &time, &message);
            auto fill = [&](auto* ret) {
                ret->m_success = granted ? 1u : 0u;
                ret->m_userName = user;
                ret->m_computerName = computer;
                ret->m_dateTime = time;
                ret->m_result = static_cast<std::uint32_t>(lockResult);
            };
            if (GetProtocolVersionCommon() < 4) {
                CDMOD_RetWriteLock_03 ret;
                fill(&ret);
                ret.m_message = message;
                answer(ret);
            } else {
                CDMOD_RetWriteLock_04 ret;
                fill(&ret);
                ret.m_error = static_cast<std::uint16_t>(error & 0xFFFF);
                answer(ret);
            }
            return ok;
        });
    }
    if (IsLocalRequest<CDMOD_ReleaseWriteLock_01>(request)) {
        CDMOD_ReleaseWriteLock_01 m;
        return serve(&m, [&](auto& r) { return ReleaseWriteLock(ToUid(r.m_studyInstanceUid)); });
    }
    if (IsLocalRequest<CDMOD_SetOriginLock_01>(request)) {
        CDMOD_SetOriginLock_01 m;
        return serve(&m, [&](auto& r) {
            bool granted = false;
            EDBError error = kDBErrorNone;
            CString user, computer, time;
            const bool ok = SetOriginLock(r.m_aeTitle.GetText(), r.m_hostName.GetText(), r.m_lock.GetValue() != 0,
                                          r.m_requester.GetText(), GetUsername(), GetClient(), &granted, &error, &user,
                                          &computer, &time);
            CDMOD_RetOriginLock_02 ret;
            ret.m_success = granted ? 1u : 0u;
            ret.m_error = static_cast<std::uint16_t>(error & 0xFFFF);
            ret.m_userName = user;
            ret.m_computerName = computer;
            ret.m_dateTime = time;
            answer(ret);
            return ok;
        });
    }
    if (IsLocalRequest<CDMOD_AddFolder_01>(request)) {
        CDMOD_AddFolder_01 m;
        return serve(&m, [&](auto& r) { return AddFolder(r.m_folder.GetText(), r.m_text.GetText()); });
    }
    if (IsLocalRequest<CDMOD_RenameFolder_01>(request)) {
        CDMOD_RenameFolder_01 m;
        return serve(&m, [&](auto& r) { return RenameFolder(r.m_folder.GetText(), r.m_newName.GetText()); });
    }
    if (IsLocalRequest<CDMOD_DeleteFolder_01>(request)) {
        CDMOD_DeleteFolder_01 m;
        return serve(&m, [&](auto& r) { return DeleteFolder(r.m_folder.GetText()); });
    }
    if (IsLocalRequest<CDMOD_StartMaintenance_01>(request)) {
        *result = StartMaintenance();
        return 1;
    }
    if (IsLocalRequest<CDMOD_CompressQuery_01>(request)) {
        CDMOD_CompressQuery_01 m;
        return serve(&m, [&](auto& r) {
            RG<CString> names;
            CString name;
            const bool ok = CompressQuery(r.m_text1.GetText(), r.m_text2.GetText(), &names, &name);
            CDMOD_RetCompressQuery_01 ret;
            PutNames(names, name, &ret);
            answer(ret);
            return ok;
        });
    }
    if (IsLocalRequest<CDMOD_CompressSet_01>(request)) {
        CDMOD_CompressSet_01 m;
        return serve(
            &m, [&](auto& r) { return CompressSet(r.m_text.GetText(), r.m_name.GetText(), r.m_flag.GetValue() == 1); });
    }
    if (IsLocalRequest<CDMOD_CompressQueryStudy_01>(request)) {
        CDMOD_CompressQueryStudy_01 m;
        return serve(&m, [&](auto& r) {
            RG<CString> names;
            CString name;
            const bool ok = CompressQueryStudy(ToUid(r.m_studyInstanceUid), &names, &name);
            CDMOD_RetCompressQuery_01 ret;
            PutNames(names, name, &ret);
            answer(ret);
            return ok;
        });
    }
    if (IsLocalRequest<CDMOD_CompressStudy_01>(request)) {
        CDMOD_CompressStudy_01 m;
        return serve(&m, [&](auto& r) { return CompressStudy(ToUid(r.m_studyInstanceUid), r.m_name.GetText()); });
    }
    if (IsLocalRequest<CDMOD_SetFlags_01>(request)) {
        CDMOD_SetFlags_01 m;
        return serve(&m, [&](auto& r) { return SetFlags(ToUid(r.m_studyInstanceUid), r.m_flags.GetValue()); });
    }
    if (IsLocalRequest<CDMOD_Trigger_01>(request)) {
        CDMOD_Trigger_01 m;
        return serve(&m, [&](auto& r) {
            return Trigger(ToUid(r.m_studyInstanceUid), ToUids(r.m_uids), r.m_kind.GetValue(), ToUid(r.m_originUid),
                           r.m_flag.GetValue() == 1);
        });
    }
    return 0;
}

bool CSDB_Local_Server::GetFilenames(const RG<CGUID>& studies, RG<CString>* fileNames) {
    fileNames->RemoveAll();
    for (const CGUID& study : studies) {
        CString name;
        if (!study.IsValid() || !GetFilename(study, &name)) name.Empty();
        fileNames->Add(name);
    }
    return true;
}
