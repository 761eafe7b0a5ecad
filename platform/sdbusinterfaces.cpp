// A type library as bus interfaces: every dual and dispatch interface with
// its bases' members first, as its vtable has them. Functions and getters
// with parameters of their own are methods; a getter without them is a
// property, writable where a setter of one value goes with it. Each member
// carries its dispatch id and its declared parameters as annotations.
#include "platform/sdbusautomation.h"

namespace NPlat::NBusAuto {
namespace {

// A null string, such as a type or member without help text, becomes an empty one, so callers can
// concatenate the result without a check.
std::string Utf8(const wchar_t* text) { return text ? CString(text).ToUtf8() : std::string(); }

// Only the out flag counts: a parameter flagged both in and out is treated as out, and a retval is
// an out only if it carries that flag too.
bool IsOut(const TYPELIB_PARAM& p) { return (p.flags & PARAMFLAG_FOUT) != 0; }

// The parameters as declared: "out retval EWindowState* pWindowState".
std::string Declaration(const TYPELIB_MEMBER& member) {
    // An empty text marks the first parameter, since each parameter adds at least the space
    // between its type and its name. No parameters give an empty string.
    std::string text;
    for (UINT i = 0; i < member.paramCount; ++i) {
        const TYPELIB_PARAM& p = member.params[i];
        if (!text.empty()) text += ", ";
        if (p.flags & PARAMFLAG_FIN) text += "in ";
        if (p.flags & PARAMFLAG_FOUT) text += "out ";
        if (p.flags & PARAMFLAG_FRETVAL) text += "retval ";
        text += Utf8(p.typeName) + " " + Utf8(p.name);
    }
    return text;
}

// Only the value is escaped here; the name goes in as it is, so callers pass fixed annotation
// names.
void Annotate(std::string& xml, const std::string& indent, const std::string& name, const std::string& value) {
    xml += indent + "<annotation name=\"" + name + "\" value=\"" + XmlEscaped(value) + "\"/>\n";
}

// Sorts one member into a property or a method. The pointers kept are addresses inside the type
// library table, so the member must be passed by reference from there and never as a temporary
// copy.
void AddMember(SBusInterface& iface, const TYPELIB_MEMBER& member) {
    const std::string name = Utf8(member.name);
    bool ownParams = false;
    // A parameter that is not the retval is the getter's own. A getter with just a retval becomes
    // a property; one with an in index and a retval becomes a method with one in and, if the
    // retval is flagged out, one out.
    for (UINT i = 0; i < member.paramCount; ++i) ownParams = ownParams || !(member.params[i].flags & PARAMFLAG_FRETVAL);
    // On an events interface this test and the next one fail, so getters and setters there become
    // methods as well. A getter with no parameters at all has no value to take a type from and
    // also ends up as a method.
    if (!iface.events && member.kind == INVOKE_PROPERTYGET && !ownParams && member.paramCount == 1) {
        SBusProperty* property = nullptr;
        for (SBusProperty& p : iface.properties)
            if (p.name == name) property = &p;
        if (!property) property = &iface.properties.emplace_back();
        // The entry may already exist, from a setter declared earlier or from a base. The getter's
        // type then replaces the signature, so the getter decides it whichever of the two comes
        // first.
        property->name = name;
        property->signature = SignatureOf(member.params[0].vt);
        property->getter = &member;
        return;
    }
    if (!iface.events && member.kind == INVOKE_PROPERTYPUT && member.paramCount == 1) {
        SBusProperty* property = nullptr;
        for (SBusProperty& p : iface.properties)
            if (p.name == name) property = &p;
        // The signature comes from the setter's value only when no getter has been seen yet; an
        // existing entry keeps its own.
        if (!property) {
            property = &iface.properties.emplace_back();
            property->name = name;
            property->signature = SignatureOf(member.params[0].vt);
        }
        property->setter = &member;
        return;
    }
    // The rest are methods: functions, getters with own parameters, setters with more than one
    // parameter, and other invoke kinds.
    SBusMethod& method = iface.methods.emplace_back();
    method.name = name;
    method.member = &member;
    for (UINT i = 0; i < member.paramCount; ++i) {
        const TYPELIB_PARAM& p = member.params[i];
        (IsOut(p) ? method.outs : method.ins).push_back({Utf8(p.name), SignatureOf(p.vt)});
    }
}

// One coclass listing the interface as a source is enough, even if another implements it as an
// ordinary interface. The whole table is searched, so the coclass may stand after the interface.
bool IsSource(const TYPELIB_TABLE& table, const GUID& iid) {
    for (UINT t = 0; t < table.typeCount; ++t) {
        const TYPELIB_TYPE& type = table.types[t];
        // The kind is part of the loop condition, so a type that is not a coclass is passed over
        // without reading its impls.
        for (UINT i = 0; type.kind == TKIND_COCLASS && i < type.implCount; ++i)
            if (*type.impls[i].iid == iid && (type.impls[i].flags & IMPLTYPEFLAG_FSOURCE)) return true;
    }
    return false;
}

// The members of the type and its bases, bases first.
void AddMembers(SBusInterface& iface, const TYPELIB_TABLE& table, const TYPELIB_TYPE& type) {
    // A base that is not found in the table adds nothing, and the recursion ends there or at a
    // type without a base. Going first lets a derived getter of the same name replace the base's
    // in AddMember.
    if (type.base)
        if (const TYPELIB_TYPE* base = FindTypeLibType(table, *type.base)) AddMembers(iface, table, *base);
    for (UINT i = 0; i < type.memberCount; ++i) AddMember(iface, type.members[i]);
}

void AppendArgXml(std::string& xml, const SBusArg& arg, const char* direction) {
    xml += "      <arg name=\"" + XmlEscaped(arg.name) + "\" type=\"" + arg.signature + "\" direction=\"" + direction +
           "\"/>\n";
}

} // namespace

// The table is held by reference and the entries point into it, so it must outlive this object.
// The list is filled only here, which keeps the pointers returned by Find valid for the object's
// lifetime.
CBusTypeLib::CBusTypeLib(const TYPELIB_TABLE& table, const std::string& prefix) : m_table(table) {
    for (UINT t = 0; t < table.typeCount; ++t) {
        const TYPELIB_TYPE& type = table.types[t];
        if (type.kind != TKIND_DISPATCH && type.kind != TKIND_INTERFACE) continue;
        // This reference holds only until the next emplace_back, so the entry is completed within
        // the same pass.
        SBusInterface& iface = m_interfaces.emplace_back();
        iface.name = prefix + "." + Utf8(type.name);
        iface.type = &type;
        iface.events = IsSource(table, type.guid);
        AddMembers(iface, table, type);
    }
}

// Compares the full bus name, prefix included: a type IFoo under the prefix a.b is found as
// a.b.IFoo, not as IFoo.
const SBusInterface* CBusTypeLib::Find(const std::string& name) const {
    for (const SBusInterface& iface : m_interfaces)
        if (iface.name == name) return &iface;
    return nullptr;
}

const SBusInterface* CBusTypeLib::Find(const GUID& iid) const {
    for (const SBusInterface& iface : m_interfaces)
        if (iface.type->guid == iid) return &iface;
    return nullptr;
}

// A getter that became a property is not found here but through FindProperty.
const SBusMethod* CBusTypeLib::FindMethod(const SBusInterface& iface, const std::string& name) {
    for (const SBusMethod& m : iface.methods)
        if (m.name == name) return &m;
    return nullptr;
}

// AddMember merges getter and setter by name, so a name has at most one entry.
const SBusProperty* CBusTypeLib::FindProperty(const SBusInterface& iface, const std::string& name) {
    for (const SBusProperty& p : iface.properties)
        if (p.name == name) return &p;
    return nullptr;
}

// Each character is replaced once, so an inserted ampersand is not escaped again: a<b gives
// a&lt;b. Apostrophes may stay because the attributes here use double quotes, and the bytes of
// multibyte UTF-8 characters never equal one of the four.
std::string XmlEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Appends the interface element alone; the enclosing document is up to the caller. The type and
// each method's member must be set, as the constructor and AddMember do.
void AppendInterfaceXml(std::string& xml, const SBusInterface& iface) {
    const std::string a = kAnnotationPrefix;
    const TYPELIB_TYPE& type = *iface.type;
    xml += "  <interface name=\"" + XmlEscaped(iface.name) + "\">\n";
    Annotate(xml, "    ", a + "IID", GuidToString(type.guid).ToUtf8());
    Annotate(xml, "    ", a + "Kind", type.kind == TKIND_DISPATCH ? "dispinterface" : "dual");
    Annotate(xml, "    ", a + "Help", Utf8(type.help));
    for (const SBusMethod& method : iface.methods) {
        const TYPELIB_MEMBER& m = *method.member;
        xml += "    <method name=\"" + XmlEscaped(method.name) + "\">\n";
        // Ins are written before outs, so a mixed declaration order is lost in the arguments; the
        // Parameters annotation below keeps it.
        for (const SBusArg& arg : method.ins) AppendArgXml(xml, arg, "in");
        for (const SBusArg& arg : method.outs) AppendArgXml(xml, arg, "out");
        Annotate(xml, "      ", a + "DispId", std::to_string(m.id));
        Annotate(xml, "      ", a + "Parameters", Declaration(m));
        // Tells a getter published as a method from a plain function, which looks the same on the
        // bus.
        if (m.kind == INVOKE_PROPERTYGET) Annotate(xml, "      ", a + "PropertyGet", "true");
        if (!m.returnsHResult) Annotate(xml, "      ", a + "ReturnsNothing", "true");
        Annotate(xml, "      ", a + "Help", Utf8(m.help));
        // A standard D-Bus annotation, hence without the library's own prefix; it tells callers to
        // expect no reply.
        if (m.flags & MEMBERFLAG_NOREPLY) Annotate(xml, "      ", "org.freedesktop.DBus.Method.NoReply", "true");
        xml += "    </method>\n";
    }
    for (const SBusProperty& property : iface.properties) {
        // AddMember creates an entry only together with a getter or a setter, so "write" means
        // that the setter is there, and the reference below always has a member to bind to.
        const char* access = property.getter && property.setter ? "readwrite" : property.getter ? "read" : "write";
        xml += "    <property name=\"" + XmlEscaped(property.name) + "\" type=\"" + property.signature + "\" access=\"" +
               access + "\">\n";
        const TYPELIB_MEMBER& any = property.getter ? *property.getter : *property.setter;
        Annotate(xml, "      ", a + "DispId", std::to_string(any.id));
        if (property.getter) Annotate(xml, "      ", a + "Get", Declaration(*property.getter));
        if (property.setter) Annotate(xml, "      ", a + "Put", Declaration(*property.setter));
        Annotate(xml, "      ", a + "Help", Utf8(any.help));
        // D-Bus assumes change signals when this annotation is absent, so clients are told
        // explicitly not to rely on PropertiesChanged for a cached value.
        Annotate(xml, "      ", "org.freedesktop.DBus.Property.EmitsChangedSignal", "false");
        xml += "    </property>\n";
    }
    xml += "  </interface>\n";
}

void AppendStandardInterfacesXml(std::string& xml) {
    // Fixed text, indented like the output of AppendInterfaceXml so that both can go into the same
    // node in any order.
    xml += "  <interface name=\"org.freedesktop.DBus.Peer\">\n"
           "    <method name=\"Ping\"/>\n"
           "    <method name=\"GetMachineId\">\n"
           "      <arg type=\"s\" name=\"machine_uuid\" direction=\"out\"/>\n"
           "    </method>\n"
           "  </interface>\n"
           "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
           "    <method name=\"Introspect\">\n"
           "      <arg name=\"data\" type=\"s\" direction=\"out\"/>\n"
           "    </method>\n"
           "  </interface>\n"
           "  <interface name=\"org.freedesktop.DBus.Properties\">\n"
           "    <method name=\"Get\">\n"
           "      <arg name=\"interface_name\" direction=\"in\" type=\"s\"/>\n"
           "      <arg name=\"property_name\" direction=\"in\" type=\"s\"/>\n"
           "      <arg name=\"value\" direction=\"out\" type=\"v\"/>\n"
           "    </method>\n"
           "    <method name=\"GetAll\">\n"
           "      <arg name=\"interface_name\" direction=\"in\" type=\"s\"/>\n"
           "      <arg name=\"props\" direction=\"out\" type=\"a{sv}\"/>\n"
           "    </method>\n"
           "    <method name=\"Set\">\n"
           "      <arg name=\"interface_name\" direction=\"in\" type=\"s\"/>\n"
           "      <arg name=\"property_name\" direction=\"in\" type=\"s\"/>\n"
           "      <arg name=\"value\" direction=\"in\" type=\"v\"/>\n"
           "    </method>\n"
           "    <signal name=\"PropertiesChanged\">\n"
           "      <arg type=\"s\" name=\"interface_name\"/>\n"
           "      <arg type=\"a{sv}\" name=\"changed_properties\"/>\n"
           "      <arg type=\"as\" name=\"invalidated_properties\"/>\n"
           "    </signal>\n"
           "  </interface>\n";
}

} // namespace NPlat::NBusAuto
