// CUrp: a user role profile that the national smart-card system grants a
// user: its organisation and role, the areas of work, activities and
// workgroups, and whether it is usable with the PACS, the user's default or
// imposed by a session elsewhere.
#pragma once

#include "basecraft/rg.h"
#include "platform/cstring.h"

#include <utility>

class CUrp {
public:
    CUrp() = default;
    CUrp(const CUrp& other) { DeepCopy(other); }
    CUrp& operator=(const CUrp& other) {
        if (this != &other) DeepCopy(other);
        return *this;
    }

    void SetId(CString id) { m_id = std::move(id); }
    CString GetId() const { return m_id; }
    void SetOrganization(CString organization) { m_organization = std::move(organization); }
    CString GetOrganization() const { return m_organization; }
    void SetRoleCode(CString roleCode) { m_roleCode = std::move(roleCode); }
    CString GetRoleCode() const { return m_roleCode; }
    // The readable description of the role.
    void SetRole(CString role) { m_role = std::move(role); }
    CString GetRole() const { return m_role; }

    // May be used with the PACS.
    void SetApplicability(bool applicable) { m_applicable = applicable; }
    bool IsApplicable() const { return m_applicable; }
    void SetDefault(bool isDefault) { m_default = isDefault; }
    bool IsDefault() const { return m_default; }
    // Imposed: the user is logged on with it elsewhere.
    void SetForced(bool forced) { m_forced = forced; }
    bool IsForced() const { return m_forced; }

    void AddAowCode(const CString& code) { m_aowCodes.Add(code); }
    void AddAow(const CString& areaOfWork) { m_aows.Add(areaOfWork); }
    void AddActivityCode(const CString& code) { m_activityCodes.Add(code); }
    void AddActivity(const CString& activity) { m_activities.Add(activity); }
    void AddWorkgroupCode(const CString& code) { m_workgroupCodes.Add(code); }
    void AddWorkgroup(const CString& workgroup) { m_workgroups.Add(workgroup); }
    const RG<CString>& GetAowCodes() const { return m_aowCodes; }
    const RG<CString>& GetAows() const { return m_aows; }
    const RG<CString>& GetActivityCodes() const { return m_activityCodes; }
    const RG<CString>& GetActivities() const { return m_activities; }
    const RG<CString>& GetWorkgroupCodes() const { return m_workgroupCodes; }
    const RG<CString>& GetWorkgroups() const { return m_workgroups; }

    void DeepCopy(const CUrp& other);

private:
    bool m_applicable = false;
    bool m_default = false;
    bool m_forced = false;
    CString m_id;
    CString m_organization;
    CString m_roleCode;
    CString m_role;
    RG<CString> m_aowCodes;
    RG<CString> m_aows;
    RG<CString> m_activityCodes;
    RG<CString> m_activities;
    RG<CString> m_workgroupCodes;
    RG<CString> m_workgroups;
};
