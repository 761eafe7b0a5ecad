/*
 * Checks the right to write, decides whether the status may go along, and runs the sending visitor
 * until an attempt succeeds or the attempts are used up. The client supplies the lock type and the
 * source, and its list hears of the study only after success.
 */
#include "tasklane/sources/archive/studysaverarcheon.h"

#include "authority/permission.h"
#include "basecraft/gkey.h"
#include "basecraft/lockswait.h"
#include "modelcore/study.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tasklane/sources/archive/clientarcheon.h"
#include "tasklane/sources/archive/sendarcheonvisitor.h"
#include "tasklane/sources/connectionquery.h"

namespace {

// The lock types under which the workstation may change the study's status.
constexpr int kWriteLock = 2;
constexpr int kExclusiveLock = 3;

} // namespace

CStudySaverArcheon::CStudySaverArcheon(CClientArcheon* client) : m_client(client) {
    CGKey app;
    CGKey archeon;
    // If either key is missing, the defaults of the members stay in force.
    if (!app.OpenApp(CString(), false, false) || !archeon.OpenIfExists(app, L"Archeon")) return;
    archeon.GetDWORD(L"MaxRetries", &m_maxAttempts, m_maxAttempts);
    archeon.GetDWORD(L"SndTimeout", &m_pauseMs, m_pauseMs);
}

bool CStudySaverArcheon::Save(const CDStudy& study, CBitMaskT<NDDicomIOD::EType> kinds) {
    if (!CPrincipalPermission(CClientArcheon::kWriteRoles).Demand()) {
        NPrincipalPermissionUtils::DisplayNotAuthorizedMessage();
        return false;
    }
    CBitMaskT<NDDicomIOD::EType> mask = kinds;
    int lockType = 0;
    const bool locked = m_client->RetrieveLockType(study.GetUID(NDcm::tagStudyInstanceUID), &lockType);
    // The study level survives only if it was asked for, the lock type was retrieved and that type
    // is 2 or 3. With type 1, say, the level is cleared while the object kinds in the mask are
    // still sent.
    mask.Set(CSendArcheonVisitor::kStudyLevel, kinds.IsSet(CSendArcheonVisitor::kStudyLevel) && locked &&
                                                   (lockType == kWriteLock || lockType == kExclusiveLock));
    // The walk writes the user into the states and notes it sends.
    if (!SendWithRetries(const_cast<CDStudy*>(&study), mask)) return false;
    NotifyListSaved(study);
    return true;
}

// Each attempt uses a new visitor and so a new association, and walks the study from its start.
// With the default of 2, a second failure gives false; a configured 0 gives false without any
// attempt.
bool CStudySaverArcheon::SendWithRetries(CDStudy* study, CBitMaskT<NDDicomIOD::EType> mask) const {
    for (DWORD attempt = 0; attempt < m_maxAttempts; ++attempt) {
        CSendArcheonVisitor visitor(mask, &m_client->GetSource());
        if (visitor.VisitStudy(study)) return true;
        // The end of the program ends the pause.
        VestralSleep(COstrelTick(static_cast<std::uint32_t>(m_pauseMs)));
    }
    return false;
}

void CStudySaverArcheon::NotifyListSaved(const CDStudy& study) const {
    NDcm::CSet event;
    NConnectionQuery::PutStudyChange(study, &event);
    m_client->NotifyListChanged(&event);
}
