#include "gatekeep/urp.h"

void CUrp::DeepCopy(const CUrp& other) {
    if (this == &other) return;
    m_applicable = other.m_applicable;
    m_default = other.m_default;
    m_forced = other.m_forced;
    m_id = other.m_id;
    m_organization = other.m_organization;
    m_roleCode = other.m_roleCode;
    m_role = other.m_role;
    m_aowCodes = other.m_aowCodes;
    m_aows = other.m_aows;
    m_activityCodes = other.m_activityCodes;
    m_activities = other.m_activities;
    m_workgroupCodes = other.m_workgroupCodes;
    m_workgroups = other.m_workgroups;
}
