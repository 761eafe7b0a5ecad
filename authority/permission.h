// Role permissions that modules demand before a protected action, and the
// standard refusal shown to the user.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"

class IPermission : public CRefObject {
public:
    virtual ref_ptr<IPermission> Copy() = 0;
    virtual ref_ptr<IPermission> Intersect(const IPermission& other) = 0;
    virtual ref_ptr<IPermission> Union(const IPermission& other) = 0;
    virtual bool IsSubsetOf(const IPermission& other) = 0;
    // Whether the current principal holds the permission.
    virtual bool Demand() = 0;
};

class CPrincipalPermission : public IPermission {
public:
    // Role names separated by "|"; empty pieces are skipped.
    explicit CPrincipalPermission(CString roles);

    const RG<CString>& GetRoles() const { return m_roles; }
    // There is no permission algebra: empty references and false.
    ref_ptr<IPermission> Copy() override { return {}; }
    ref_ptr<IPermission> Intersect(const IPermission&) override { return {}; }
    ref_ptr<IPermission> Union(const IPermission&) override { return {}; }
    bool IsSubsetOf(const IPermission&) override { return false; }
    bool Demand() override;

    static CPrincipalPermission& StudyCreator();
    static CPrincipalPermission& StudyViewer();
    static CPrincipalPermission& StudyModifier();
    static CPrincipalPermission& StudyExporter();

private:
    RG<CString> m_roles;
};

namespace NPrincipalPermissionUtils {

void DisplayNotAuthorizedMessage();
// The refusal of a right the user lacks: the box above, and an audit record
// of type 1 ("Access denied: " and the right) under the current user.
void RefuseAccess(const CString& right);

} // namespace NPrincipalPermissionUtils
