// Inside the services module: the pieces of the automation server over
// sd-bus that the server (sdbusautomation.cpp) puts together: the type
// library as bus interfaces and their introspection, and values between
// VARIANTs and D-Bus messages.
#pragma once

#include "platform/comauto.h"
#include "platform/typelib.h"

#include <systemd/sd-bus.h>

#include <string>
#include <vector>

namespace NPlat::NBusAuto {

inline constexpr char kObjectInterface[] = "org.lumivue.Automation.Object";
inline constexpr char kClassObjectsInterface[] = "org.lumivue.Automation.ClassObjects";
inline constexpr char kErrorPrefix[] = "org.lumivue.Automation.Error.HRESULT_";
inline constexpr char kAnnotationPrefix[] = "org.lumivue.Automation.";

// The D-Bus signature of a type-library type (VT_BYREF aside); empty for
// one that cannot travel.
std::string SignatureOf(VARTYPE vt);

struct SBusArg {
    std::string name;
    std::string signature;
};

// A member as a bus method: a function, a getter with parameters of its
// own, or an event.
struct SBusMethod {
    std::string name;
    const TYPELIB_MEMBER* member = nullptr;
    std::vector<SBusArg> ins;
    std::vector<SBusArg> outs; // the retval among them, in declaration order
};

// A getter without parameters of its own, with its setter where there is one.
struct SBusProperty {
    std::string name;
    std::string signature;
    const TYPELIB_MEMBER* getter = nullptr;
    const TYPELIB_MEMBER* setter = nullptr;
};

struct SBusInterface {
    std::string name; // "<prefix>.<type name>"
    const TYPELIB_TYPE* type = nullptr;
    bool events = false; // a source interface of some coclass: clients implement it
    std::vector<SBusMethod> methods;
    std::vector<SBusProperty> properties;
};

// The dual and dispatch interfaces of a library as bus interfaces.
class CBusTypeLib {
public:
    CBusTypeLib(const TYPELIB_TABLE& table, const std::string& prefix);

    const TYPELIB_TABLE& Table() const { return m_table; }
    const std::vector<SBusInterface>& All() const { return m_interfaces; }
    const SBusInterface* Find(const std::string& name) const;
    const SBusInterface* Find(const GUID& iid) const;
    // Null when the interface has no member of that name.
    static const SBusMethod* FindMethod(const SBusInterface& iface, const std::string& name);
    static const SBusProperty* FindProperty(const SBusInterface& iface, const std::string& name);

private:
    const TYPELIB_TABLE& m_table;
    std::vector<SBusInterface> m_interfaces;
};

// Introspection data: the interface with every member, parameter and
// dispatch id.
void AppendInterfaceXml(std::string& xml, const SBusInterface& iface);
// The interfaces every object path answers besides its own.
void AppendStandardInterfacesXml(std::string& xml);
std::string XmlEscaped(const std::string& text);

// Objects as they travel: the path of an object handed to the caller of the
// call being answered ("/" for none), the object of a path the caller holds.
class IObjectPaths {
public:
    virtual HRESULT PathOf(IUnknown* object, std::string* path) = 0;
    virtual HRESULT ObjectOf(const std::string& path, IDispatch** object) = 0;

protected:
    ~IObjectPaths() = default;
};

// One value of a complete type of the message into a VARIANT:
// DISP_E_TYPEMISMATCH where the message holds something else or something
// a VARIANT cannot hold.
HRESULT ReadValue(sd_bus_message* m, const std::string& signature, VARIANT* value, IObjectPaths& paths);
// One value as the signature: DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW where
// the value does not convert, DISP_E_BADVARTYPE for a type that cannot travel.
HRESULT AppendValue(sd_bus_message* m, const std::string& signature, const VARIANT& value, IObjectPaths& paths);
// The signature a VARIANT travels as inside "v"; empty when it cannot.
std::string SignatureOfVariant(const VARIANT& value);

} // namespace NPlat::NBusAuto
