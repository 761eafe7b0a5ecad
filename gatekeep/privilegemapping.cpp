// The privilege mapping of the smart-card log-on: the signed settings file
// turns the privileges the national system grants a user into workstation
// roles, and the privileges and roles the user lacks into revoked
// permissions. A file that is not trusted or cannot be read in full grants
// nothing: the log-on gets no principal.
#include "archlink/settings/pacsregkey.h"
#include "basecraft/crashhandler_guard.h"
#include "basecraft/eventlog.h"
#include "basecraft/xmlutil.h"
#include "gatekeep/spineaccesscontroller.h"
#include "paneforge/framework/permissiondb.h"

#include <algorithm>
#include <cwchar>
#include <vector>

namespace {

bool Holds(const RG<CString>& list, const CString& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// The element children of the node (comments and text skipped).
std::vector<IXMLDOMNodePtr> Elements(IXMLDOMNode* node) {
    std::vector<IXMLDOMNodePtr> elements;
    IXMLDOMNodeListPtr children = node->get_childNodes();
    for (long i = 0; children && i < children->get_length(); ++i) {
        IXMLDOMNodePtr child = children->get_item(i);
        if (child && child->get_nodeType() == NODE_ELEMENT) elements.push_back(child);
    }
    return elements;
}

std::vector<IXMLDOMNodePtr> Select(IXMLDOMDocument* document, const wchar_t* path) {
    std::vector<IXMLDOMNodePtr> nodes;
    IXMLDOMNodeListPtr list = document->selectNodes(path);
    for (long i = 0; list && i < list->get_length(); ++i) nodes.push_back(list->get_item(i));
    return nodes;
}

// The attribute's text; a missing one is an error of the file.
CString AttributeX(IXMLDOMNode* node, const wchar_t* name) {
    IXMLDOMElementPtr element(node);
    CString value;
    if (!element || !element->getAttribute(name, &value))
        NPlat::ThrowComError(E_FAIL, CString(L"attribute \"") + name + L"\" missing at " + NGXml::GetNodePath(node));
    return value;
}

EModuleOrigin ModuleOrigin(const CString& module) {
    // The workstation's module libraries; those that are not part of this
    // system carry the names they are installed under.
    static const struct {
        const wchar_t* file;
        int origin;
    } kModules[] = {
        {L"Viewing.dll", 2}, {L"Reports.dll", 12},       {L"common.dll", 1},       {L"Print.dll", 11},
        {L"Acquire.dll", 4}, {L"QualityControl.dll", 5}, {L"Connect.dll", 8},      {L"Integration.dll", 10},
        {L"Mpr.dll", 6},     {L"HostExtension.dll", 14}, {L"DataSelector.dll", 3},
    };
    for (const auto& m : kModules)
        if (module.CompareNoCase(m.file) == 0) return static_cast<EModuleOrigin>(m.origin);
    return MODULE_ORIGIN_NONE;
}

void Revoke(IXMLDOMNode* permission) {
    const EModuleOrigin origin = ModuleOrigin(AttributeX(permission, L"module"));
    const CString number = AttributeX(permission, L"enum");
    wchar_t* end = nullptr;
    const long value = std::wcstol(number, &end, 10);
    if (number.IsEmpty() || *end != L'\0')
        NPlat::ThrowComError(E_FAIL, L"permission number \"" + number + L"\" at " + NGXml::GetNodePath(permission));
    CPermissionDatabase::Instance()->SetRevokedPermission(origin, static_cast<ENormalizedPermission>(value));
}

void MapX(IXMLDOMDocument* document, const RG<CString>& privileges, RG<CString>* roles) {
    for (const IXMLDOMNodePtr& privilege :
         Select(document, L"/settings/privilegesmapping/privileges2permissions/privilege")) {
        if (Holds(privileges, AttributeX(privilege, L"name"))) continue;
        for (const IXMLDOMNodePtr& permission : Elements(privilege)) Revoke(permission);
    }
    for (const IXMLDOMNodePtr& role : Select(document, L"/settings/privilegesmapping/privileges2roles/role")) {
        const CString name = AttributeX(role, L"name");
        if (Holds(*roles, name)) continue;
        bool granted = true;
        for (const IXMLDOMNodePtr& required : Elements(role))
            granted = Holds(privileges, AttributeX(required, L"name")) && granted;
        if (granted) roles->Add(name);
    }
    for (const IXMLDOMNodePtr& permission :
         Select(document, L"/settings/permissionmapping/permissions2role/permission")) {
        for (const IXMLDOMNodePtr& role : Elements(permission)) {
            const CString name = AttributeX(role, L"name");
            if (!name.IsEmpty() && !Holds(*roles, name)) {
                Revoke(permission);
                break;
            }
        }
    }
}

} // namespace

bool CSpineAccessController::MapPrivilegesToPermissionsAndRoles(const UserInfo* user, RG<CString>* roles) {
    CPermissionDatabase::Instance()->ResetRevokedPermissions();
    const CString path = CPacsRegKey().GetGateKeepSettingsFileName();
    const RG<CString> given = *roles;
    const RG<CString> none;
    const RG<CString>& privileges = user ? user->privileges : none;
    bool verified = false;
    const bool read = NGCrashHandler::RunGuarded([&] {
        IXMLDOMDocument2Ptr document = NGXml::CreateDocumentX(path, false, false, false);
        if (!NGXml::CheckHashCode(document, L"//signature")) {
            NGEventLog::LogIf(NGEventLog::Error, -1, [&] {
                return NGEventLog::CMessage(L"Could not verify the authenticity of '%1'") << path;
            });
            return;
        }
        verified = true;
        MapX(document, privileges, roles);
    });
    if (read && verified) return true;
    // Nothing is granted from a file that failed part of the way; what it
    // revoked stays revoked.
    *roles = given;
    return false;
}
