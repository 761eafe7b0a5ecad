#!/usr/bin/env python3
"""Writes the automation server's type library from its table (lumivuelib.txt).

Usage: gen_typelib.py TABLE OUTPUT-FOLDER

Writes OUTPUT-FOLDER/lumivuelib.h and lumivuelib.cpp: the library's GUIDs,
its enumerations, the C++ form of every dual interface that the server's
objects implement, the library as a TYPELIB_TABLE and, for each of those
interfaces, the dispatch that calls its members by dispatch id with the
arguments converted to their declared types. The table is checked first
(the format is described at its head); parse() is what the tests read it with.
"""
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

DIRECTIONS = ("in", "out", "retval")


@dataclass
class Param:
    name: str
    type: str  # as declared: "BSTR", "EWindowState*", "IDispatch**"
    directions: list

    @property
    def is_out(self):
        return "out" in self.directions

    @property
    def is_retval(self):
        return "retval" in self.directions


@dataclass
class Member:
    id: int
    kind: str  # get, put, method
    name: str
    params: list
    returns_hresult: bool = True
    help: str = ""
    reports_back: bool = False


@dataclass
class Interface:
    name: str
    iid: str
    dispatch: bool  # a dispinterface; else dual
    base: str = ""  # "" for IDispatch or a dispinterface
    members: list = field(default_factory=list)
    source: bool = False  # some coclass has it as a source


@dataclass
class Enum:
    alias: str
    tag: str
    help: str
    values: list = field(default_factory=list)  # (name, value)


@dataclass
class Coclass:
    name: str
    clsid: str
    creatable: bool
    impls: list = field(default_factory=list)  # (interface, [flags])


@dataclass
class Library:
    name: str = ""
    libid: str = ""
    major: int = 0
    minor: int = 0
    lcid: int = 0
    help: str = ""
    enums: list = field(default_factory=list)
    interfaces: list = field(default_factory=list)
    coclasses: list = field(default_factory=list)

    def interface(self, name):
        return next((i for i in self.interfaces if i.name == name), None)

    def chain(self, iface):
        """The interface and its bases, the first base first."""
        out = []
        while iface:
            out.insert(0, iface)
            iface = self.interface(iface.base) if iface.base else None
        return out


class TableError(Exception):
    pass


GUID_RE = re.compile(r"^\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\}$")


def guid(text, where):
    if not GUID_RE.match(text):
        raise TableError(f"{where}: {text} is no GUID")
    return text.upper()


def parse_param(text, where):
    words = text.split()
    directions = []
    while words and words[0] in DIRECTIONS:
        directions.append(words.pop(0))
    if len(words) != 2:
        raise TableError(f"{where}: parameter '{text}' is not '[in] [out] [retval] <type> <name>'")
    return Param(words[1], words[0], directions)


def parse_member(line, where):
    help_text = ""
    m = re.search(r'\s+help\s+"([^"]*)"\s*$', line)
    if m:
        help_text = m.group(1)
        line = line[: m.start()]
    returns_hresult = None
    if line.endswith(" hresult"):
        returns_hresult = True
        line = line[: -len(" hresult")]
    words = line.split(None, 3)
    if len(words) < 3 or words[1] not in ("get", "put", "method"):
        raise TableError(f"{where}: member line '{line}' is not '<id> <get|put|method> <name> ...'")
    params = [parse_param(p.strip(), where) for p in words[3].split(";")] if len(words) > 3 else []
    member = Member(int(words[0], 0), words[1], words[2], params, help=help_text)
    member.returns_hresult = returns_hresult
    return member


def parse(path):
    lib = Library()
    current = None
    reports_back = []
    for number, raw in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        where = f"{path}:{number}"
        line = raw.split("#", 1)[0].rstrip() if not raw.lstrip().startswith("#") else ""
        if not line.strip():
            continue
        indented = line[0].isspace()
        line = line.strip()
        word = line.split()[0]
        if not indented:
            current = None
            if word == "library":
                m = re.match(r'library (\S+) (\S+) (\d+)\.(\d+) (\S+) "([^"]*)"$', line)
                if not m:
                    raise TableError(f"{where}: bad library line")
                lib.name, lib.libid = m.group(1), guid(m.group(2), where)
                lib.major, lib.minor, lib.lcid, lib.help = int(m.group(3)), int(m.group(4)), int(m.group(5), 0), m.group(6)
            elif word == "enum":
                m = re.match(r'enum (\S+) (\S+) "([^"]*)"$', line)
                if not m:
                    raise TableError(f"{where}: bad enum line")
                current = Enum(m.group(1), m.group(2), m.group(3))
                lib.enums.append(current)
            elif word in ("interface", "dispinterface"):
                words = line.split()
                if (word == "interface" and len(words) != 4) or (word == "dispinterface" and len(words) != 3):
                    raise TableError(f"{where}: bad {word} line")
                base = words[3] if word == "interface" and words[3] != "IDispatch" else ""
                current = Interface(words[1], guid(words[2], where), word == "dispinterface", base)
                lib.interfaces.append(current)
            elif word == "coclass":
                words = line.split()
                if len(words) not in (3, 4) or (len(words) == 4 and words[3] != "creatable"):
                    raise TableError(f"{where}: bad coclass line")
                current = Coclass(words[1], guid(words[2], where), len(words) == 4)
                lib.coclasses.append(current)
            elif word == "reportsback":
                reports_back += line.split()[1:]
            else:
                raise TableError(f"{where}: unknown line '{line}'")
            continue
        if isinstance(current, Enum):
            words = line.split()
            if len(words) != 2:
                raise TableError(f"{where}: an enumeration value is '<NAME> <value>'")
            current.values.append((words[0], int(words[1], 0)))
        elif isinstance(current, Interface):
            current.members.append(parse_member(line, where))
        elif isinstance(current, Coclass):
            words = line.split()
            flags = words[1:]
            if any(f not in ("default", "source", "defaultvtable") for f in flags):
                raise TableError(f"{where}: unknown flag of {words[0]}")
            current.impls.append((words[0], flags))
        else:
            raise TableError(f"{where}: an indented line outside a block")
    check(lib, reports_back)
    return lib


def check(lib, reports_back):
    if not lib.name:
        raise TableError("no library line")
    names = [e.alias for e in lib.enums] + [i.name for i in lib.interfaces] + [c.name for c in lib.coclasses]
    if len(set(names)) != len(names):
        raise TableError("a name is given twice")
    guids = [lib.libid] + [i.iid for i in lib.interfaces] + [c.clsid for c in lib.coclasses]
    if len(set(guids)) != len(guids):
        raise TableError("a GUID is given twice")
    enums = {e.alias for e in lib.enums}
    for c in lib.coclasses:
        for name, flags in c.impls:
            iface = lib.interface(name)
            if not iface:
                raise TableError(f"coclass {c.name}: no interface {name}")
            if "source" in flags:
                iface.source = True
    for iface in lib.interfaces:
        if iface.base and not lib.interface(iface.base):
            raise TableError(f"{iface.name}: no base {iface.base}")
        depth = len(lib.chain(iface))
        for index, m in enumerate(iface.members):
            where = f"{iface.name}.{m.name}"
            if m.returns_hresult is None:
                m.returns_hresult = not iface.dispatch
            elif not iface.dispatch:
                raise TableError(f"{where}: every dual member returns HRESULT")
            if not m.help:
                m.help = default_help(iface, m)
            m.reports_back = m.name in reports_back
            # The ids the type-library compiler gives to dual event members
            # declared without one: 0x60020000 upward, a level more for each base.
            if not iface.dispatch and iface.source and m.id != 0x60010000 + depth * 0x10000 + index:
                raise TableError(f"{where}: id 0x{m.id:08X} is not the one the compiler gives")
            retvals = [p for p in m.params if p.is_retval]
            if len(retvals) > 1 or (retvals and m.params[-1] is not retvals[0]):
                raise TableError(f"{where}: one retval, the last parameter")
            for p in m.params:
                base = p.type.rstrip("*")
                if base not in CXX_TYPES and base not in enums:
                    raise TableError(f"{where}: unknown type {p.type}")
                if p.is_out != p.type.endswith("*"):
                    raise TableError(f"{where}: an output is a pointer, an input none ({p.name})")
            if m.kind == "put" and (len(m.params) != 1 or m.params[0].is_out):
                raise TableError(f"{where}: a setter takes one input")
    for name in reports_back:
        if not any(m.name == name for i in lib.interfaces if i.source for m in i.members):
            raise TableError(f"reportsback: no event {name}")


def default_help(iface, m):
    if iface.dispatch:
        return f"method {m.name}"
    if iface.source:
        return f"event {m.name}"
    return f"{'method' if m.kind == 'method' else 'property'} {m.name}"


# ---- C++ ---------------------------------------------------------------

CXX_TYPES = {"BSTR": "BSTR", "long": "LONG", "short": "short", "VARIANT": "VARIANT", "IDispatch": "IDispatch"}
VARTYPES = {"BSTR": "VT_BSTR", "long": "VT_I4", "short": "VT_I2", "VARIANT": "VT_VARIANT", "IDispatch": "VT_DISPATCH"}


def cxx_type(declared):
    base = declared.rstrip("*")
    return CXX_TYPES.get(base, base) + declared[len(base):]


def vartype(p, enums):
    base = p.type.rstrip("*")
    vt = "VT_I4" if base in enums else VARTYPES[base]
    # An object travels as IDispatch*: one pointer level is the value itself.
    pointers = len(p.type) - len(base) - (1 if base == "IDispatch" else 0)
    return f"VT_BYREF | {vt}" if pointers else vt


def guid_init(text):
    h = text.strip("{}").split("-")
    d4 = h[3] + h[4]
    bytes_ = ", ".join(f"0x{d4[i:i + 2]}" for i in range(0, 16, 2))
    return f"{{0x{h[0]}, 0x{h[1]}, 0x{h[2]}, {{{bytes_}}}}}"


def wide(text):
    return 'L"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def cxx_name(iface, m):
    return {"get": "get_", "put": "put_"}.get(m.kind, "") + m.name


def served(lib):
    """The dual interfaces the server's objects implement."""
    return [i for i in lib.interfaces if not i.dispatch and not i.source]


def write_header(lib, out):
    enums = {e.alias for e in lib.enums}
    w = [
        "// Generated by lumivue/automation/data/gen_typelib.py from lumivuelib.txt: do not edit.",
        f"// The type library {lib.name}: its GUIDs and enumerations, the dual interfaces",
        "// that the automation objects implement, the library as a table, and the",
        "// dispatch of each of those interfaces (DispatchInvoke).",
        "#pragma once",
        "",
        '#include "platform/typelib.h"',
        "",
        f"extern const GUID LIBID_{lib.name};",
        f"constexpr WORD k{lib.name}Major = {lib.major};",
        f"constexpr WORD k{lib.name}Minor = {lib.minor};",
    ]
    w += [f"extern const IID IID_{i.name};" for i in lib.interfaces]
    w += [f"extern const CLSID CLSID_{c.name};" for c in lib.coclasses]
    for e in lib.enums:
        w += ["", f"// {e.help}", f"enum {e.tag} : LONG {{"]
        w += [f"    {n} = {v}," for n, v in e.values]
        w += ["};", f"using {e.alias} = {e.tag};"]
    for iface in served(lib):
        base = iface.base or "IDispatch"
        w += ["", f"class {iface.name} : public {base} {{", "public:"]
        for m in iface.members:
            params = ", ".join(f"{cxx_type(p.type)} {p.name}" for p in m.params)
            w.append(f"    virtual HRESULT {cxx_name(iface, m)}({params}) = 0;")
        w += ["};"]
    w += ["", f"// {lib.help}, as the server carries it.", f"const TYPELIB_TABLE& {lib.name}Table();", ""]
    w += [
        "// The member of the dispatch id and kind (DISPATCH_PROPERTYPUT for a setter,",
        "// any other for a getter or a method) with the arguments converted to the",
        "// types it declares: DISP_E_MEMBERNOTFOUND, DISP_E_BADPARAMCOUNT or",
        "// DISP_E_TYPEMISMATCH where the call does not fit; else the member's result,",
        "// its retval in result (when given).",
    ]
    for iface in served(lib):
        w.append(f"HRESULT DispatchInvoke({iface.name}* object, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);")
    (out / "lumivuelib.h").write_text("\n".join(w) + "\n", encoding="utf-8")


def member_call(iface, m, enums):
    """The body that converts the arguments, calls the member and hands back its retval."""
    lines = []
    count = sum(1 for p in m.params if not p.is_retval)
    lines.append(f"if (!args.Expect({count}, {'true' if m.kind == 'put' else 'false'})) return args.Error();")
    call = []
    index = 0
    retval = None
    for n, p in enumerate(m.params):
        var = f"a{n}"
        base = p.type.rstrip("*")
        value_type = cxx_type(base)
        if p.is_retval:
            retval = (var, base)
            init = "nullptr" if base in ("BSTR", "IDispatch") else "{}"
            if base == "VARIANT":
                lines.append(f"VARIANT {var};")
                lines.append(f"VariantInit(&{var});")
            else:
                lines.append(f"{cxx_type(p.type[:-1])} {var}{{{'' if init == '{}' else init}}};")
            call.append(f"&{var}")
            continue
        if p.is_out:
            lines.append(f"{cxx_type(p.type)} {var} = nullptr;")
            lines.append(f"if (!args.Out({index}, &{var})) return args.Error();")
        else:
            lines.append(f"{value_type} {var}{{}};")
            lines.append(f"if (!args.In({index}, &{var})) return args.Error();")
        call.append(var)
        index += 1
    lines.append(f"const HRESULT hr = object->{cxx_name(iface, m)}({', '.join(call)});")
    if retval:
        var, base = retval
        lines.append(f"args.Result(hr, {'static_cast<LONG>(' + var + ')' if base in enums else var});")
    lines.append("return hr;")
    return lines


def write_source(lib, out):
    enums = {e.alias for e in lib.enums}
    w = [
        "// Generated by lumivue/automation/data/gen_typelib.py from lumivuelib.txt: do not edit.",
        '#include "lumivue/automation/lumivuelib.h"',
        "",
        '#include "lumivue/automation/dispatchargs.h"',
        "",
        f"const GUID LIBID_{lib.name}{guid_init(lib.libid)};",
    ]
    w += [f"const IID IID_{i.name}{guid_init(i.iid)};" for i in lib.interfaces]
    w += [f"const CLSID CLSID_{c.name}{guid_init(c.clsid)};" for c in lib.coclasses]
    w += ["", "namespace {", ""]
    types = []
    for e in lib.enums:
        w.append(f"const TYPELIB_MEMBER kValues_{e.alias}[] = {{")
        w += [f"    {{{v}, {wide(n)}, L\"\"}}," for n, v in e.values]
        w.append("};")
        types.append(f"{{{wide(e.alias)}, TKIND_ENUM, GUID{{}}, {wide(e.help)}, kValues_{e.alias}, {len(e.values)}, nullptr, nullptr, nullptr}}")
    for iface in lib.interfaces:
        for n, m in enumerate(iface.members):
            if m.params:
                w.append(f"const TYPELIB_PARAM kParams_{iface.name}_{n}[] = {{")
                for p in m.params:
                    flags = " | ".join({"in": "PARAMFLAG_FIN", "out": "PARAMFLAG_FOUT", "retval": "PARAMFLAG_FRETVAL"}[d]
                                       for d in p.directions) or "PARAMFLAG_NONE"
                    w.append(f"    {{{wide(p.name)}, {vartype(p, enums)}, {wide(p.type)}, {flags}}},")
                w.append("};")
        w.append(f"const TYPELIB_MEMBER kMembers_{iface.name}[] = {{")
        for n, m in enumerate(iface.members):
            kind = {"get": "INVOKE_PROPERTYGET", "put": "INVOKE_PROPERTYPUT", "method": "INVOKE_FUNC"}[m.kind]
            params = f"kParams_{iface.name}_{n}, {len(m.params)}" if m.params else "nullptr, 0"
            noreply = "MEMBERFLAG_NOREPLY" if iface.source and not m.reports_back else "0"
            w.append(f"    {{{m.id}, {wide(m.name)}, {wide(m.help)}, {kind}, {params}, {'true' if m.returns_hresult else 'false'}, {noreply}}},")
        w.append("};")
        flags = "TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE" + ("" if iface.dispatch else " | TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION")
        base = f"&IID_{iface.base}" if iface.base else "nullptr"
        kind = "TKIND_DISPATCH" if iface.dispatch else "TKIND_INTERFACE"
        types.append(f"{{{wide(iface.name)}, {kind}, {guid_init(iface.iid)}, {wide(iface.name + ' interface')}, kMembers_{iface.name}, "
                     f"{len(iface.members)}, {base}, nullptr, nullptr, {flags}}}")
    for c in lib.coclasses:
        w.append(f"const TYPELIB_IMPLTYPE kImpls_{c.name}[] = {{")
        for name, flags in c.impls:
            f = " | ".join({"default": "IMPLTYPEFLAG_FDEFAULT", "source": "IMPLTYPEFLAG_FSOURCE",
                            "defaultvtable": "IMPLTYPEFLAG_FDEFAULTVTABLE"}[x] for x in flags) or "0"
            w.append(f"    {{&IID_{name}, {f}}},")
        w.append("};")
        default = next(n for n, f in c.impls if "default" in f and "source" not in f)
        source = next((n for n, f in c.impls if "default" in f and "source" in f), None)
        types.append(f"{{{wide(c.name)}, TKIND_COCLASS, {guid_init(c.clsid)}, {wide(c.name + ' Class')}, nullptr, 0, nullptr, "
                     f"&IID_{default}, {'&IID_' + source if source else 'nullptr'}, {'TYPEFLAG_FCANCREATE' if c.creatable else '0'}, "
                     f"kImpls_{c.name}, {len(c.impls)}}}")
    w.append("const TYPELIB_TYPE kTypes[] = {")
    w += [f"    {t}," for t in types]
    w.append("};")
    w += ["", "} // namespace", ""]
    w += [f"const TYPELIB_TABLE& {lib.name}Table() {{",
          f"    static const TYPELIB_TABLE s_table{{{wide(lib.name)}, {guid_init(lib.libid)}, {lib.major}, {lib.minor}, "
          f"0x{lib.lcid:X}, {wide(lib.help)}, kTypes, {len(types)}}};",
          "    return s_table;", "}"]
    for iface in served(lib):
        w += ["", f"HRESULT DispatchInvoke({iface.name}* object, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result) {{",
              "    NLVDispatch::CArgs args(params, result);", "    switch (id) {"]
        ids = []
        members = [m for i in lib.chain(iface) for m in i.members]
        for m in members:
            if m.id not in ids:
                ids.append(m.id)
        for mid in ids:
            w.append(f"    case {mid}:")
            setter = next((m for m in members if m.id == mid and m.kind == "put"), None)
            other = next((m for m in members if m.id == mid and m.kind != "put"), None)
            if setter:
                w.append("        if (flags & DISPATCH_PROPERTYPUT) {")
                w += [f"            {line}" for line in member_call(iface, setter, enums)]
                w.append("        }")
            if other:
                w.append("        if (!(flags & DISPATCH_PROPERTYPUT)) {")
                w += [f"            {line}" for line in member_call(iface, other, enums)]
                w.append("        }")
            w.append("        break;")
        w += ["    default: break;", "    }", "    return DISP_E_MEMBERNOTFOUND;", "}"]
    (out / "lumivuelib.cpp").write_text("\n".join(w) + "\n", encoding="utf-8")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    try:
        lib = parse(sys.argv[1])
    except TableError as e:
        sys.exit(f"gen_typelib.py: {e}")
    out = Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    write_header(lib, out)
    write_source(lib, out)


if __name__ == "__main__":
    main()
