// CDDicomIOD: the object's own Part 10 file: saved whole in a transfer
// syntax, moved or copied to a new name, the loader following the file.
#include "modelcore/dicomiod.h"

#include "basecraft/fileutils.h"
#include "basecraft/gkey.h"
#include "basecraft/logperfcounter.h"
#include "basecraft/sysutil.h"
#include "modelcore/fileutil.h"
#include "modelcore/loadiod.h"
#include "modelcore/modellog.h"
#include "platform/fileops.h"
#include "tagstream/charsetinfo.h"
#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/set.h"
#include "tagstream/strm.h"
#include "tagstream/validator.h"

#include <cerrno>

namespace {

using NGEventLog::CMessage;
using NModelLog::Log;

} // namespace

CString CDDicomIOD::GetSharedFileGroup() {
    static CLogReleaseCumuPerfCounter total(L"ReadSharedFileGroup");
    CLogReleasePerfCounter counter(L"ReadSharedFileGroup", &total);
    CString group;
    CGKey key;
    if (key.OpenVestral(L"DICOM", false, false)) key.GetTagCString(&group, L"FileGroup");
    return group;
}

bool CDDicomIOD::Save(const CString& path, const CGUID& transferSyntax) {
    if (!Load()) {
        Log(NGEventLog::Error, 10162,
            [&] { return CMessage(L"%1: cannot load file for saving") << GetInstanceUID().ToString(); });
        return false;
    }
    ApplyParentOverrides(m_set.get());
    // The character set the object has, where it holds every text; else
    // UTF-8. ISO 2022 sets added for what the first cannot write make a
    // file that readers decode each their own way.
    NDcm::CCharsetInfo charsets;
    if (!NDcmValidator::FitCharsetInfo(&charsets, *m_set, m_set->GetCharsetInfo())) {
        Log(NGEventLog::Error, 13341, [&] {
            return CMessage(L"%1: unable to find an applicable character set for IOD") << GetInstanceUID().ToString();
        });
        return false;
    }
    m_set->SetCharsetInfo(charsets);
    NDcm::PART10INFO info;
    info.m_sopClassUID = GetClassUID();
    info.m_sopInstanceUID = GetInstanceUID();
    info.m_transferSyntaxUID = transferSyntax;
    if (!NDFileUtil::SaveFile(path, *m_set, info)) return false;
    m_previousURL = GetURL();
    m_loader = std::make_unique<CDLoadIODFromFile>(path, nullptr);
    return true;
}

bool CDDicomIOD::MoveOrCopyFile(const CString& target, ETransfer how, const CString& group) {
    const CString current = GetURL();
    if (current == target) return true;
    const std::string from = NGFileUtils::GetLongPath(current).ToUtf8();
    const std::string to = NGFileUtils::GetLongPath(target).ToUtf8();
    const bool move = how == transferMove;
    const auto transfer = [&] {
        return how == transferLink ? NPlat::LinkOrCopyNoReplace(from, to) : NPlat::MoveOrCopyNoReplace(from, to, move);
    };
    bool done = !current.IsEmpty() && transfer();
    if (!done && RemoveFileRefValues()) done = transfer();
    if (!done) {
        const CString reason = NGUtil::FormatLastError();
        Log(NGEventLog::Error, 10163, [&] {
            return CMessage(L"%1: failed to %2 to %3") << current << CString(move ? L"move" : L"copy") << target;
        });
        Log(NGEventLog::Error, 10164, [&] { return CMessage(L"reason: %1") << reason; });
        return false;
    }
    auto moved = std::make_unique<CDLoadIODFromFile>(target, nullptr);
    if (const auto* file = dynamic_cast<const CDLoadIODFromFile*>(m_loader.get())) moved->KeepHeaderOf(*file);
    m_loader = std::move(moved);
    // The file is in place and the object reads from it: a permission step
    // that fails is worth a line, not a failed move.
    if (!NPlat::SetOwnerAndGroupAccess(to, group.ToUtf8())) {
        const CString reason = NGUtil::FormatLastError();
        Log(NGEventLog::Error, 10165,
            [&] { return CMessage(L"%1: failed to set file security: %2") << target << reason; });
    }
    return true;
}

bool CDDicomIOD::RemoveFileRefValues() {
    if (m_loadState == loadNone || !m_loader) return false;
    for (const NDcm::CElement& element : *m_set)
        if (element.HasFileReference() && IsValueOverridden(element.GetTag())) return false;
    const NDcm::CDicomDirRecordType* type = NDcm::CDicomDirRecordType::FindInstanceFromUID(GetClassUID());
    // Without a record type the keys that must survive cannot be listed;
    // the object stays bound to its file.
    if (!type) return false;
    const RG<NDcm::CTag>& tags = type->GetRecordTags();
    for (int i = 0; i < tags.GetSize(); ++i) {
        if (tags[i] == NDcm::tagSpecificCharacterSet) continue;
        if (!FindValue(tags[i])) RemoveValue(tags[i]);
    }
    if (!m_set->RemoveFileRefValues()) return false;
    m_loadState = loadNone;
    return true;
}
