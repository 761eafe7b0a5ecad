/*
 * Runs parsed VBScript by walking its syntax tree. Run registers a program's procedures and
 * executes its body in the global frame, while Call starts one procedure for the host; both turn
 * the internal Error into a RunError carrying the current position. Exec carries out statements
 * and returns a Flow, by which Exit statements unwind through the enclosing blocks, and Eval
 * computes expressions, passing calls on to CallProc, builtins or a COM object. Names are looked
 * up in the innermost frame and then among the globals. An Error climbs until an ExecBlock whose
 * frame has resumeNext set records it in m_err and goes on, unless it is fatal.
 */
#include "platform/vbscript/interp.h"

#include "platform/scriptstack.h"

#include <cmath>
#include <cwctype>

namespace vbs {
namespace {

constexpr int kMaxNesting = 2000; // statements, expressions and calls in progress
// Bounds the whole array, not one dimension: a(1023, 1023) has 1024 * 1024 = 1048576 elements and
// is just allowed.
constexpr std::size_t kMaxElements = 1u << 20;
constexpr WORD kPropertyPut = 4;
constexpr DISPID kDispidPropertyPut = -3;

// Empty belongs here so that it acts as an integer 0: Empty + 1 stays an Int and does not become a
// Double.
bool IsInt(T t) { return t == T::Empty || t == T::Bool || t == T::Int || t == T::Long; }

// Picks the smallest type that holds r, but never one narrower than a Long operand. Int 32767 + 1
// gives Long 32768, Long 5 - 4 stays a Long, and 2147483647 + 1 becomes a Double instead of
// wrapping.
Value IntResult(long long r, const Value& a, const Value& b) {
    const bool wide = a.t == T::Long || b.t == T::Long;
    if (!wide && r >= -32768 && r <= 32767) {
        Value v;
        v.t = T::Int;
        v.i = r;
        return v;
    }
    if (r >= -2147483648LL && r <= 2147483647LL) {
        Value v;
        v.t = T::Long;
        v.i = r;
        return v;
    }
    return Value::Dbl(static_cast<double>(r));
}

// Strings in arithmetic become numbers; Empty is 0.
Value Numeric(const Value& v) {
    if (v.t == T::String) return Value::Dbl(ToDouble(v));
    if (v.t == T::Object || v.t == T::Array) Raise(13);
    return v;
}

long long Integral(const Value& v) {
    const long long n = ToLong(v);
    return n;
}

} // namespace

// Returns -1, 0 or 1, or 2 when either side is Null. Callers must handle 2 themselves: Binary
// turns it into Null, and Select Case, which tests for 0, takes it as no match. With text set,
// case is ignored.
int Compare(const Value& a, const Value& b, bool text) {
    if (a.t == T::Null || b.t == T::Null) return 2;
    if (a.t == T::Object || b.t == T::Object || a.t == T::Array || b.t == T::Array) Raise(13);
    const bool as = a.t == T::String, bs = b.t == T::String;
    // Empty beside a string counts as "", so an unassigned variable equals an empty string.
    if ((as && bs) || (as && b.t == T::Empty) || (bs && a.t == T::Empty)) {
        Text x = as ? a.s : Text(), y = bs ? b.s : Text();
        if (text) {
            for (auto& c : x) c = static_cast<wchar_t>(std::towlower(c));
            for (auto& c : y) c = static_cast<wchar_t>(std::towlower(c));
        }
        const int c = x.compare(y);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (as) return 1; // a number is less than any text
    if (bs) return -1;
    const double x = ToDouble(a), y = ToDouble(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

Interp::~Interp() = default;

void Interp::SetGlobal(const std::wstring& name, Value v) { *CreateGlobal(name) = std::move(v); }

// Each global has its own allocation, so the pointer returned stays valid while m_globals grows;
// frames and Refs hold such pointers. An existing variable is returned with its value untouched.
Value* Interp::CreateGlobal(const std::wstring& name) {
    auto& slot = m_globals[name];
    if (!slot) slot = std::make_unique<Value>();
    return slot.get();
}

// The error is marked fatal so that ExecBlock rethrows it whatever the frame's resumeNext says. A
// null flag pointer means that the run can't be interrupted.
void Interp::Check() {
    if (m_interrupt && m_interrupt->load(std::memory_order_relaxed)) throw Error{0, L"Script interrupted", true};
}

void Interp::Enter() {
    if (++m_nest > kMaxNesting || NScriptEngine::IsStackLow()) {
        // Callers set up their Leave only after Enter has returned, so a refused entry has to take
        // back its own count.
        --m_nest;
        throw Error{28, ErrorText(28), true};
    }
}

bool Interp::HasProc(const std::wstring& name) const { return m_procs.count(name) != 0; }

void Interp::Run(Program program, int source) {
    HeapScope heap(m_heap.get());
    m_source = source;
    m_programs.push_back(std::move(program));
    Program& p = m_programs.back();
    // All procedures are registered before the body runs, so a script may call one that is defined
    // further down. A later program's procedure replaces an earlier one of the same name.
    for (const auto& proc : p.procs) {
        proc->source = source;
        m_procs[proc->name] = proc;
    }
    // Only ever switched on here, so Option Explicit in one program also binds the programs run
    // after it.
    if (p.optionExplicit) m_explicit = true;
    m_frames.assign(1, &m_global);
    // An On Error Resume Next left on by an earlier program's global code must not swallow this
    // one's errors.
    m_global.resumeNext = false;
    m_nest = 0;
    try {
        ExecBlock(p.body);
    } catch (Error& e) {
        m_frames.assign(1, &m_global);
        // m_pos and m_source still point at the failing statement, even one deep in a procedure,
        // because CallProc restores them only on a normal return.
        throw RunError{e.number, e.text, m_pos, m_source};
    }
}

// ByRef parameters are bound to the elements of args, so the caller reads the procedure's changes
// there afterwards. The name must be spelled as in m_procs.
Value Interp::Call(const std::wstring& name, std::vector<Value>& args) {
    auto it = m_procs.find(name);
    if (it == m_procs.end()) throw RunError{35, ErrorText(35), {-1, -1}, -1};
    HeapScope heap(m_heap.get());
    m_frames.assign(1, &m_global);
    m_nest = 0;
    try {
        return CallProc(*it->second, nullptr, &args);
    } catch (Error& e) {
        m_frames.assign(1, &m_global);
        throw RunError{e.number, e.text, m_pos, m_source};
    }
}

// Execution resumes with the next statement of the innermost block whose frame has resumeNext set.
// An error in a procedure without it leaves that procedure altogether, and a caller that has it
// goes on after the calling statement.
Interp::Flow Interp::ExecBlock(const Block& b) {
    for (const auto& s : b) {
        Frame& f = *m_frames.back();
        Flow flow;
        try {
            flow = Exec(*s);
        } catch (Error& e) {
            if (e.fatal || !f.resumeNext) throw;
            m_err.number = e.number;
            m_err.description = e.text;
            m_err.source = L"Microsoft VBScript runtime error";
            continue;
        }
        // Anything but Normal abandons the rest of the block and goes up to the loop or procedure
        // it is meant for.
        if (flow != Flow::Normal) return flow;
    }
    return Flow::Normal;
}

// The entries live in one of three forms: the inline m_few, then m_list, then m_list with m_index
// over it. A non-empty m_index is taken to be complete, so a miss there is final.
Value* Interp::Vars::Find(std::wstring_view name) const {
    if (!m_index.empty()) {
        const auto it = m_index.find(name);
        return it == m_index.end() ? nullptr : m_list[it->second].second;
    }
    const Entry* const begin = m_list.empty() ? m_few : m_list.data();
    const Entry* const end = m_list.empty() ? m_few + m_fewCount : m_list.data() + m_list.size();
    for (const Entry* e = begin; e != end; ++e)
        if (e->first == name) return e->second;
    return nullptr;
}

void Interp::Vars::Set(std::wstring_view name, Value* v) {
    if (m_list.empty()) {
        for (std::size_t k = 0; k < m_fewCount; ++k)
            if (m_few[k].first == name) {
                m_few[k].second = v;
                return;
            }
        if (m_fewCount < kFew) {
            m_few[m_fewCount++] = Entry(name, v);
            return;
        }
        // Once m_list has entries it alone counts, and m_few is no longer read or updated, so all
        // inline entries must move over together.
        m_list.assign(m_few, m_few + kFew);
        m_list.emplace_back(name, v);
        return;
    }
    if (!m_index.empty()) {
        // The size before the append is the new entry's position, so the index and the list must
        // grow in the same step.
        const auto [it, added] = m_index.emplace(name, m_list.size());
        if (added)
            m_list.emplace_back(name, v);
        else
            m_list[it->second].second = v;
        return;
    }
    for (auto& [n, old] : m_list)
        if (n == name) {
            old = v;
            return;
        }
    m_list.emplace_back(name, v);
    // Built in one go when the list reaches kIndexFrom, covering every entry so far; from then on
    // each Set keeps it up to date.
    if (m_list.size() >= kIndexFrom)
        for (std::size_t k = 0; k < m_list.size(); ++k) m_index.emplace(m_list[k].first, k);
}

Value* Interp::FindVar(const std::wstring& name) {
    Frame& f = *m_frames.back();
    if (Value* v = f.vars.Find(name)) return v;
    auto g = m_globals.find(name);
    return g == m_globals.end() ? nullptr : g->second.get();
}

// f.vars keeps pointers to the elements of f.own, so that container must not move its elements
// when it grows.
Value* Interp::CreateVar(const std::wstring& name) {
    Frame& f = *m_frames.back();
    if (&f == &m_global) return CreateGlobal(name);
    f.own.emplace_back();
    f.vars.Set(name, &f.own.back());
    return &f.own.back();
}

// Finds the storage behind an expression, or a null pointer if it has none. Parentheses rule a
// variable out, so passing (x) to a ByRef parameter hands over a copy. With create set, a missing
// plain name becomes a new variable, unless Option Explicit forbids it or it names a procedure, a
// builtin or err.
Interp::Ref Interp::Resolve(const Expr& e, bool create) {
    if (e.kind == EK::Name && !e.paren) {
        Value* v = FindVar(e.name);
        if (!v && create) {
            if (m_explicit) RaiseText(500, ErrorText(500) + L": '" + e.name + L"'");
            if (m_procs.count(e.name) || FindBuiltin(e.name) || e.name == L"err") Raise(501);
            v = CreateVar(e.name);
        }
        return {v, nullptr};
    }
    if (e.kind == EK::Call && !e.paren && e.a->kind == EK::Name && !e.args.empty()) {
        Value* v = FindVar(e.a->name);
        if (!v || v->t != T::Array) return {};
        std::vector<long> at;
        for (const auto& x : e.args) at.push_back(static_cast<long>(ToLong(Eval(*x))));
        const std::size_t i = v->a->Index(at);
        // The Ref also holds the array, so the element pointer survives a ReDim that gives the
        // variable a new one.
        return {&v->a->data[i], v->a};
    }
    return {};
}

void Interp::Assign(const Expr& target, Value v, bool isSet) {
    if (isSet && v.t != T::Object) Raise(424);
    // Assignment without Set stores the object's default value, read by an Invoke with no name,
    // and not the object itself.
    if (!isSet && v.t == T::Object) {
        if (!v.o) Raise(91);
        std::vector<Value> none;
        v = Invoke(v.o, L"", none); // the default value
    }
    // Arrays are values: after b = a, changing b(0) must not change a(0).
    if (v.t == T::Array) v.a = CloneArray(v.a);
    if (target.kind == EK::Member) {
        Value obj = Eval(*target.a);
        if (obj.t != T::Object)
            RaiseText(424, ErrorText(424) + L": '" + (target.a->kind == EK::Name ? target.a->name : L"") + L"'");
        if (!obj.o) Raise(91);
        std::vector<Value> args{std::move(v)};
        Invoke(obj.o, target.name, args, true);
        return;
    }
    // Tested before Resolve, which returns the same null for each of these cases, so that the
    // script gets a fitting number: 500 for an undeclared name under Option Explicit, 9 for an
    // unknown one without it, 13 for a variable that is no array.
    if (target.kind == EK::Call && target.a->kind == EK::Name) {
        Value* base = FindVar(target.a->name);
        if (!base && m_explicit) RaiseText(500, ErrorText(500) + L": '" + target.a->name + L"'");
        if (!base || base->t != T::Array) Raise(base ? 13 : 9);
    }
    Ref r = Resolve(target, true);
    if (!r.p) Raise(501);
    *r.p = std::move(v);
}

Value Interp::Invoke(IDispatch* d, const std::wstring& name, std::vector<Value>& args, bool put) {
    if (!d) Raise(91);
    // An empty name leaves the DISPID at 0, which is the object's default member.
    DISPID id = 0;
    if (!name.empty()) {
        // The object only reads the name.
        wchar_t* names = const_cast<wchar_t*>(name.c_str());
        if (FAILED(d->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id)))
            RaiseText(438, ErrorText(438) + L": '" + name + L"'");
    }
    // The arguments of most calls fit beside the call without an allocation.
    constexpr std::size_t kFew = 4;
    VARIANT few[kFew];
    std::vector<VARIANT> many(args.size() > kFew ? args.size() : 0);
    VARIANT* const vars = args.size() > kFew ? many.data() : few;
    // Arguments go in last to first, as IDispatch expects. Only the first args.size() VARIANTs are
    // filled, and the same number is cleared after the call; the rest of few stays uninitialised.
    for (std::size_t k = 0; k < args.size(); ++k) ToVariant(args[k], &vars[args.size() - 1 - k]);
    // A property put has to label the new value as a named argument with this DISPID.
    DISPID named = kDispidPropertyPut;
    DISPPARAMS params{vars, put ? &named : nullptr, static_cast<UINT>(args.size()), put ? 1u : 0u};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO ex{};
    const HRESULT hr = d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT,
                                 put ? kPropertyPut : static_cast<WORD>(DISPATCH_METHOD | DISPATCH_PROPERTYGET),
                                 &params, &result, &ex, nullptr);
    // Arguments and the EXCEPINFO strings are released before hr is examined, because nearly every
    // failure path below leaves by throwing.
    for (std::size_t k = 0; k < args.size(); ++k) VariantClear(&vars[k]);
    std::wstring description = ex.bstrDescription ? std::wstring(ex.bstrDescription) : std::wstring();
    SysFreeString(ex.bstrDescription);
    SysFreeString(ex.bstrSource);
    SysFreeString(ex.bstrHelpFile);
    if (FAILED(hr)) {
        VariantClear(&result);
        if (hr == DISP_E_MEMBERNOTFOUND || hr == DISP_E_UNKNOWNNAME)
            RaiseText(438, ErrorText(438) + L": '" + name + L"'");
        if (hr == DISP_E_TYPEMISMATCH) Raise(13);
        if (hr == DISP_E_BADPARAMCOUNT) Raise(450);
        if (hr == DISP_E_OVERFLOW) Raise(6);
        if (hr == DISP_E_BADINDEX) Raise(9);
        // The object's own error code is cut to its low 16 bits, so 0x800A01B6 reaches the script
        // as 438. Its description wins over the standard text when there is one.
        if (hr == DISP_E_EXCEPTION && ex.scode) {
            const long n = HRESULT_CODE(ex.scode);
            throw Error{n, description.empty() ? ErrorText(n) : description};
        }
        if ((static_cast<unsigned>(hr) & 0xFFFF0000u) == 0x800A0000u)
            throw Error{HRESULT_CODE(hr), description.empty() ? ErrorText(HRESULT_CODE(hr)) : description};
        wchar_t buf[64];
        std::swprintf(buf, 64, L"Automation error 0x%08x", static_cast<unsigned>(hr));
        // An HRESULT with no VBScript counterpart is kept whole as the error number, which makes
        // it negative.
        throw Error{static_cast<long>(hr), description.empty() ? std::wstring(buf) : description};
    }
    Value out = FromVariant(result);
    VariantClear(&result);
    return out;
}

// Exactly one of exprs and values is given: exprs for calls from script code, values for calls
// from the host. The new frame is pushed only after all arguments are bound, so the expressions
// are evaluated with the caller's variables. The argument count must match exactly.
Value Interp::CallProc(const Proc& p, const std::vector<ExprP>* exprs, std::vector<Value>* values) {
    const std::size_t given = exprs ? exprs->size() : values->size();
    if (given != p.params.size()) RaiseText(450, ErrorText(450) + L": '" + p.shown + L"'");
    Frame f;
    f.proc = &p;
    for (std::size_t k = 0; k < given; ++k) {
        const auto& [name, byVal] = p.params[k];
        if (values) {
            if (byVal) {
                f.own.push_back((*values)[k]);
                if (f.own.back().t == T::Array) f.own.back().a = CloneArray(f.own.back().a);
                f.vars.Set(name, &f.own.back());
            } else {
                f.vars.Set(name, &(*values)[k]);
            }
            continue;
        }
        const Expr& x = *(*exprs)[k];
        Ref r;
        // With create false, an unknown name passed ByRef isn't created in the caller; it goes
        // through Eval below, which gives Empty or, under Option Explicit, error 500.
        if (!byVal) r = Resolve(x, false);
        if (r.p) {
            // Keeps the array alive for the whole call when the parameter refers to one of its
            // elements.
            if (r.keep) f.keep.push_back(r.keep);
            f.vars.Set(name, r.p);
        } else {
            Value v = Eval(x);
            if (v.t == T::Array) v.a = CloneArray(v.a);
            f.own.push_back(std::move(v));
            f.vars.Set(name, &f.own.back());
        }
    }
    Value* result = nullptr;
    if (p.isFunction) {
        result = &f.result;
        // The function's own name is a local variable that stands for the result, so F = 3 inside
        // F sets what the call returns.
        f.vars.Set(p.name, result);
    }
    // Comes before the push, so a refused entry throws with m_frames still unchanged.
    Enter();
    m_frames.push_back(&f);
    const Pos saved = m_pos;
    const int savedSource = m_source;
    m_source = p.source;
    try {
        ExecBlock(p.body);
    } catch (...) {
        m_frames.pop_back();
        Leave();
        throw; // the position stays where the error happened
    }
    m_frames.pop_back();
    Leave();
    m_pos = saved;
    m_source = savedSource;
    return result ? std::move(*result) : Value();
}

Interp::Flow Interp::Exec(const Stmt& s) {
    Check();
    m_pos = s.pos;
    Enter();
    // Gives back the nesting count on every way out, whether by break, return or exception.
    struct Guard {
        Interp* in;
        ~Guard() { in->Leave(); }
    } guard{this};
    switch (s.kind) {
    case SK::Assign: Assign(*s.target, Eval(*s.value), false); break;
    case SK::Set: {
        Value v = s.value->kind == EK::Nothing ? Value() : Eval(*s.value);
        if (s.value->kind == EK::Nothing) v.t = T::Object;
        Assign(*s.target, std::move(v), true);
        break;
    }
    case SK::Const:
        // Const borrows the branches field: each pair holds a target and a block whose first
        // statement carries the value.
        for (const auto& [target, body] : s.branches) Assign(*target, Eval(*body.front()->value), false);
        break;
    case SK::CallStmt: {
        const Expr& t = *s.target;
        if (t.kind == EK::Call) {
            EvalCall(t);
        } else if (t.kind == EK::Member) {
            std::vector<Value> none;
            EvalMember(t, &none);
        } else if (t.kind == EK::Name) {
            // Procedures are tried before variables here, the other way round from Eval. Inside F,
            // the bare statement F is therefore a call, although F is also the result variable
            // there.
            auto proc = m_procs.find(t.name);
            if (proc != m_procs.end()) {
                std::vector<ExprP> none;
                CallProc(*proc->second, &none, nullptr);
            } else {
                Eval(t);
            }
        } else {
            Raise(13);
        }
        break;
    }
    case SK::Dim:
    case SK::ReDim:
        for (const auto& d : s.dims) {
            Frame& f = *m_frames.back();
            Value* v = nullptr;
            // Dim in a procedure makes a local even when a global has that name, while ReDim takes
            // the global if there is no such local. A Dim without bounds leaves an existing
            // variable's value alone.
            if (&f == &m_global) {
                v = CreateGlobal(d.name);
            } else {
                v = f.vars.Find(d.name);
                if (!v && s.kind == SK::ReDim) v = FindVar(d.name);
                if (!v) v = CreateVar(d.name);
            }
            if (!d.isArray) continue;
            auto a = std::make_shared<Array>();
            std::size_t total = 1;
            for (const auto& b : d.bounds) {
                const long long u = ToLong(Eval(*b));
                // An upper bound of -1 is allowed and makes a dimension with no elements.
                if (u < -1 || u > static_cast<long long>(kMaxElements)) Raise(u < -1 ? 9 : 7);
                a->lower.push_back(0);
                a->upper.push_back(static_cast<long>(u));
                total *= static_cast<std::size_t>(u + 1);
                if (total > kMaxElements) Raise(7);
            }
            if (d.bounds.empty()) {
                a->lower.push_back(0);
                a->upper.push_back(-1);
                total = 0;
            }
            a->data.resize(total);
            if (s.preserve && v->t == T::Array && v->a) {
                const Array& old = *v->a;
                // Preserve can change only the last dimension; a different number of dimensions or
                // another bound raises error 9.
                if (old.lower.size() != a->lower.size()) Raise(9);
                for (std::size_t k = 0; k + 1 < a->lower.size(); ++k)
                    if (old.upper[k] != a->upper[k]) Raise(9);
                for (std::size_t n = 0; n < old.data.size(); ++n) {
                    // the same indices in the new shape
                    std::vector<long> at;
                    std::size_t rest = n;
                    // Turns the flat position back into indices, the first dimension varying
                    // fastest. In an old a(1, 2) the lengths are 2 and 3, so n = 3 gives 3 % 2 =
                    // 1, then 1 % 3 = 1: element (1, 1). Elements past a reduced last bound are
                    // dropped.
                    for (std::size_t k = 0; k < old.lower.size(); ++k) {
                        const std::size_t len = static_cast<std::size_t>(old.upper[k] - old.lower[k] + 1);
                        at.push_back(old.lower[k] + static_cast<long>(rest % len));
                        rest /= len;
                    }
                    if (at.back() <= a->upper.back()) a->data[a->Index(at)] = old.data[n];
                }
            }
            v->t = T::Array;
            // The variable gets a new array and the old one is not altered, so a For Each or a Ref
            // still holding the old one is undisturbed.
            v->a = a;
        }
        break;
    case SK::Erase: {
        Value* v = FindVar(s.dims[0].name);
        if (!v || v->t != T::Array) Raise(13);
        for (auto& e : v->a->data) e = Value();
        break;
    }
    case SK::OptionExplicit: m_explicit = true; break;
    case SK::If:
        for (const auto& [cond, body] : s.branches) {
            if (cond) {
                const Value c = Eval(*cond);
                // A Null condition counts as false and moves on to the next branch; a branch
                // without a condition is the Else.
                if (c.t == T::Null || !ToBool(c)) continue;
            }
            return ExecBlock(body);
        }
        break;
    case SK::Select: {
        const Value v = Eval(*s.value);
        for (const auto& c : s.cases) {
            // A case without values is Case Else and matches at once, so cases after it are never
            // reached. Values after the first match aren't evaluated, and strings are compared
            // with regard to case.
            bool hit = c.values.empty();
            for (const auto& x : c.values)
                if (!hit && Compare(v, Eval(*x), false) == 0) hit = true;
            if (hit) return ExecBlock(c.body);
        }
        break;
    }
    case SK::For: {
        const double from = ToDouble(Eval(*s.from)), to = ToDouble(Eval(*s.to));
        const Value stepValue = s.step ? Eval(*s.step) : Value::Num(1);
        const double step = ToDouble(stepValue);
        Value start = Eval(*s.from);
        if (start.t == T::String || start.t == T::Empty) start = Value::Dbl(from);
        Ref r = Resolve(*s.target, true);
        *r.p = start;
        // Decides whether the counter is stepped as an integer or as a Double: For i = 1 To 3
        // stays integral, while a step of 0.5 or a limit of 2.5 does not.
        const bool integral = IsInt(start.t) && IsInt(stepValue.t) && std::floor(to) == to;
        for (;;) {
            Check();
            // The counter is looked up and read again on each turn, so a value the body assigns to
            // it counts. The limit and step were fixed before the loop. After For i = 1 To 3 the
            // counter is left at 4.
            r = Resolve(*s.target, true);
            const double at = ToDouble(*r.p);
            // A step of 0 is treated as upward, so such a loop ends only if the body moves the
            // counter, leaves the loop or is stopped.
            if (step >= 0 ? at > to : at < to) break;
            const Flow f = ExecBlock(s.body);
            if (f == Flow::ExitFor) break;
            if (f == Flow::ExitProc || f == Flow::ExitDo) return f;
            r = Resolve(*s.target, true);
            const double next = ToDouble(*r.p) + step;
            *r.p = integral && std::fabs(next) < 2147483647.0 ? Value::Num(static_cast<long long>(next))
                                                              : Value::Dbl(next);
        }
        break;
    }
    case SK::ForEach: {
        const Value coll = Eval(*s.value);
        if (coll.t != T::Array) Raise(coll.t == T::Object ? 438 : 13);
        // The loop walks the array as it was at the start: a ReDim in the body gives the variable
        // another array, while this one stays alive with its length.
        const auto keep = coll.a;
        for (std::size_t n = 0; n < keep->data.size(); ++n) {
            Check();
            Ref r = Resolve(*s.target, true);
            *r.p = keep->data[n];
            const Flow f = ExecBlock(s.body);
            if (f == Flow::ExitFor) break;
            if (f == Flow::ExitProc || f == Flow::ExitDo) return f;
        }
        break;
    }
    case SK::Do:
    case SK::While:
        for (;;) {
            Check();
            // 1 and 2 test before the body, for While and Until, and 3 and 4 test after it; any
            // other value loops until something exits. While...Wend is the same as 1. Null counts
            // as false, so it ends a While but lets an Until go on.
            const int k = s.kind == SK::While ? 1 : s.loopKind;
            auto test = [&] {
                const Value c = Eval(*s.value);
                return c.t != T::Null && ToBool(c);
            };
            if (k == 1 && !test()) break;
            if (k == 2 && test()) break;
            const Flow f = ExecBlock(s.body);
            // While...Wend does not consume Exit Do; the Flow passes on to an enclosing Do loop.
            if (f == Flow::ExitDo && s.kind == SK::Do) break;
            if (f != Flow::Normal) return f;
            if (k == 3 && !test()) break;
            if (k == 4 && test()) break;
        }
        break;
    case SK::Exit: {
        const Proc* p = m_frames.back()->proc;
        if (s.what == L"for") return Flow::ExitFor;
        if (s.what == L"do") return Flow::ExitDo;
        // Exit Function is valid only in a function and the other form only in a Sub; either one
        // in global code raises error 5.
        if (!p || p->isFunction != (s.what == L"function")) Raise(5);
        return Flow::ExitProc;
    }
    // The flag belongs to the current frame, so it ends with the procedure and does not reach into
    // those it calls.
    case SK::OnErrorResume: m_frames.back()->resumeNext = true; break;
    case SK::OnErrorGoto0:
        m_frames.back()->resumeNext = false;
        m_err = ErrState();
        break;
    }
    return Flow::Normal;
}

Value Interp::EvalMember(const Expr& e, std::vector<Value>* args) {
    // A script variable named err hides the built-in object.
    if (e.a->kind == EK::Name && e.a->name == L"err" && !FindVar(L"err")) {
        if (e.name == L"number") return Value::Num(m_err.number);
        if (e.name == L"description") return Value::Str(m_err.description);
        if (e.name == L"source") return Value::Str(m_err.source);
        if (e.name == L"clear") {
            m_err = ErrState();
            return Value();
        }
        if (e.name == L"raise") {
            if (!args || args->empty()) Raise(450);
            const long n = static_cast<long>(ToLong((*args)[0]));
            if (n <= 0 || n > 65535) Raise(5);
            // The arguments are number, source and description in that order; without a
            // description the standard text for the number is used.
            std::wstring text = args->size() > 2 ? std::wstring(ToStr((*args)[2])) : ErrorText(n);
            if (args->size() > 1) m_err.source = ToStr((*args)[1]);
            // Thrown like any runtime error and not fatal, so On Error Resume Next catches it and
            // fills Err.
            throw Error{n, text};
        }
        RaiseText(438, ErrorText(438) + L": 'Err." + e.name + L"'");
    }
    Value obj = Eval(*e.a);
    if (obj.t != T::Object) RaiseText(424, ErrorText(424) + L": '" + (e.a->kind == EK::Name ? e.a->name : L"") + L"'");
    if (!obj.o) Raise(91);
    std::vector<Value> none;
    return Invoke(obj.o, e.name, args ? *args : none);
}

// The form x(...) may be an array element, an object's default member, a procedure call or a
// builtin, and is tried in that order. A callee that isn't a plain name or member, as in a(0)(1),
// is evaluated first and must give an array.
Value Interp::EvalCall(const Expr& e) {
    const Expr& callee = *e.a;
    if (callee.kind == EK::Member) {
        std::vector<Value> args;
        for (const auto& x : e.args) args.push_back(Eval(*x));
        return EvalMember(callee, &args);
    }
    if (callee.kind != EK::Name) {
        Value v = Eval(callee);
        if (v.t != T::Array) Raise(13);
        std::vector<long> at;
        for (const auto& x : e.args) at.push_back(static_cast<long>(ToLong(Eval(*x))));
        return v.a->data[v.a->Index(at)];
    }
    Value* var = FindVar(callee.name);
    const Frame& f = *m_frames.back();
    const bool isResult = f.proc && f.proc->isFunction && f.proc->name == callee.name;
    if (var && !(isResult && m_procs.count(callee.name))) { // F(...) inside F calls it again
        if (var->t == T::Array) {
            if (e.args.empty()) return *var;
            std::vector<long> at;
            for (const auto& x : e.args) at.push_back(static_cast<long>(ToLong(Eval(*x))));
            return var->a->data[var->a->Index(at)];
        }
        if (var->t == T::Object) {
            std::vector<Value> args;
            for (const auto& x : e.args) args.push_back(Eval(*x));
            // The copy holds the object during the call, in case the call itself assigns something
            // else to the variable.
            const Value o = *var;
            return Invoke(o.o, L"", args);
        }
        if (e.args.empty()) return *var;
        RaiseText(13, ErrorText(13) + L": '" + callee.name + L"'");
    }
    auto proc = m_procs.find(callee.name);
    if (proc != m_procs.end()) {
        // Holds the procedure while it runs, since a program run meanwhile may replace its entry
        // in m_procs.
        const auto keep = proc->second;
        return CallProc(*keep, &e.args, nullptr);
    }
    if (const Builtin* b = FindBuiltin(callee.name)) {
        std::vector<Value> args;
        for (const auto& x : e.args) args.push_back(Eval(*x));
        return CallBuiltin(b, *this, args);
    }
    if (callee.name == L"err" && e.args.empty()) return Value::Num(m_err.number);
    RaiseText(13, ErrorText(13) + L": '" + callee.name + L"'");
}

Value Interp::Eval(const Expr& e) {
    Enter();
    struct Guard {
        Interp* in;
        ~Guard() { in->Leave(); }
    } guard{this};
    switch (e.kind) {
    case EK::Literal: return e.lit;
    case EK::Nothing: {
        Value v;
        v.t = T::Object;
        return v;
    }
    case EK::Me: Raise(424);
    case EK::Name: {
        // Variables come first, so inside F the bare name F reads the result so far, while F()
        // calls it again.
        if (Value* v = FindVar(e.name)) return *v;
        auto proc = m_procs.find(e.name);
        if (proc != m_procs.end()) {
            const auto keep = proc->second;
            std::vector<ExprP> none;
            return CallProc(*keep, &none, nullptr);
        }
        if (const Builtin* b = FindBuiltin(e.name)) {
            std::vector<Value> none;
            return CallBuiltin(b, *this, none);
        }
        if (e.name == L"err") return Value::Num(m_err.number);
        if (m_explicit) RaiseText(500, ErrorText(500) + L": '" + e.name + L"'");
        return Value();
    }
    case EK::Member: return EvalMember(e, nullptr);
    case EK::Call: return EvalCall(e);
    case EK::Unary: {
        const Value v = Eval(*e.a);
        if (v.t == T::Null) return v;
        if (e.name == L"not") {
            if (v.t == T::Bool) return Value::Bool(!v.i);
            // Not on a number flips its bits: Not 5 is -6. Only a Bool gives a Bool.
            return IntResult(~Integral(Numeric(v)), v, v);
        }
        const Value n = Numeric(v);
        if (e.name == L"+") return n;
        if (IsInt(n.t)) return IntResult(-n.i, n.t == T::Bool ? Value::Num(0) : n, n.t == T::Bool ? Value::Num(0) : n);
        if (n.t == T::Date) return Value::Date(-n.d);
        return Value::Dbl(-n.d);
    }
    case EK::Binary: return Binary(e);
    }
    Raise(13);
}

Value Interp::Binary(const Expr& e) {
    const std::wstring& op = e.name;
    // Both sides are evaluated whatever the operator, so And and Or do not short-circuit: in a And
    // b, an error in b is raised even when a is False.
    const Value a = Eval(*e.a);
    const Value b = Eval(*e.b);
    if (op == L"is") {
        if (a.t != T::Object || b.t != T::Object) Raise(424);
        return Value::Bool(a.o.get() == b.o.get());
    }
    if (op == L"&") {
        // Only Null & Null is Null; beside anything else a Null is joined as empty text.
        if (a.t == T::Null && b.t == T::Null) return a;
        auto text = [](const Value& v) { return v.t == T::Null ? Text() : ToStr(v); };
        Text s = text(a);
        const Text t = text(b);
        if (s.size() + t.size() > (1u << 24)) Raise(7);
        return Value::Str(s + t);
    }
    if (op == L"=" || op == L"<>" || op == L"<" || op == L">" || op == L"<=" || op == L">=") {
        // Conversion happens only when one side is a literal. With s = "10", s = 10 compares as
        // numbers and is True; with n = 9, n < "10" compares "9" with "10" as text and is False.
        // Two variables are left as they are, and then Compare puts any number below any text.
        Value x = a, y = b;
        // A literal beside a variable takes the variable's kind.
        if (e.a->kind == EK::Literal && x.IsNumeric() && y.t == T::String)
            y = Value::Dbl(ToDouble(y));
        else if (e.b->kind == EK::Literal && y.IsNumeric() && x.t == T::String)
            x = Value::Dbl(ToDouble(x));
        else if (e.a->kind == EK::Literal && x.t == T::String && y.IsNumeric())
            y = Value::Str(ToStr(y));
        else if (e.b->kind == EK::Literal && y.t == T::String && x.IsNumeric())
            x = Value::Str(ToStr(x));
        const int c = Compare(x, y, false);
        if (c == 2) return Value::Null();
        if (op == L"=") return Value::Bool(c == 0);
        if (op == L"<>") return Value::Bool(c != 0);
        if (op == L"<") return Value::Bool(c < 0);
        if (op == L">") return Value::Bool(c > 0);
        if (op == L"<=") return Value::Bool(c <= 0);
        return Value::Bool(c >= 0);
    }
    if (op == L"and" || op == L"or" || op == L"xor" || op == L"eqv" || op == L"imp") {
        // Null means unknown, so a result is given only where the other side settles it: False And
        // Null is False, True Or Null is True. A number on the other side of Or does not settle
        // it, so 5 Or Null is Null.
        if (a.t == T::Null || b.t == T::Null) {
            const Value& other = a.t == T::Null ? b : a;
            if (other.t != T::Null) {
                if (op == L"and" && !ToBool(other)) return Value::Bool(false);
                if (op == L"or" && ToBool(other) && other.t == T::Bool) return Value::Bool(true);
            }
            return Value::Null();
        }
        // These operators work on bits, so 6 And 3 is 2; only two Bools give a Bool back.
        const long long x = Integral(Numeric(a)), y = Integral(Numeric(b));
        long long r = 0;
        if (op == L"and")
            r = x & y;
        else if (op == L"or")
            r = x | y;
        else if (op == L"xor")
            r = x ^ y;
        else if (op == L"eqv")
            r = ~(x ^ y);
        else
            r = ~x | y;
        if (a.t == T::Bool && b.t == T::Bool) return Value::Bool(r != 0);
        return IntResult(r, a, b);
    }
    if (a.t == T::Null || b.t == T::Null) return Value::Null();
    // Plus joins only when both sides are text, or one is text and the other Empty. "1" + 2 goes
    // on to Numeric and gives 3.
    if (op == L"+" &&
        ((a.t == T::String && (b.t == T::String || b.t == T::Empty)) || (b.t == T::String && a.t == T::Empty))) {
        if (a.s.size() + b.s.size() > (1u << 24)) Raise(7);
        return Value::Str(a.s + b.s);
    }
    const Value x = Numeric(a), y = Numeric(b);
    const bool ints = IsInt(x.t) && IsInt(y.t);
    if (op == L"+" || op == L"-" || op == L"*") {
        if (ints) {
            const long long r = op == L"+" ? x.i + y.i : op == L"-" ? x.i - y.i : x.i * y.i;
            return IntResult(r, x, y);
        }
        const double p = ToDouble(x), q = ToDouble(y);
        const double r = op == L"+" ? p + q : op == L"-" ? p - q : p * q;
        // A date plus or minus a number stays a date, while the difference of two dates is a plain
        // number of days.
        if ((x.t == T::Date || y.t == T::Date) && op != L"*" && !(op == L"-" && x.t == T::Date && y.t == T::Date))
            return Value::Date(r);
        if (std::isinf(r)) Raise(6);
        return Value::Dbl(r);
    }
    if (op == L"/") {
        const double q = ToDouble(y);
        // 0 / 0 raises overflow (6) and any other division by zero raises 11. The result is a
        // Double even for two integers.
        if (q == 0) Raise(ToDouble(x) == 0 ? 6 : 11);
        return Value::Dbl(ToDouble(x) / q);
    }
    if (op == L"\\" || op == L"mod") {
        const long long p = Integral(x), q = Integral(y);
        if (q == 0) Raise(11);
        Value kind = x;
        if (!IsInt(x.t) || !IsInt(y.t)) kind.t = T::Long; // a Long from a non-integral operand
        return IntResult(op == L"mod" ? p % q : p / q, kind, y);
    }
    if (op == L"^") {
        const double r = std::pow(ToDouble(x), ToDouble(y));
        // A negative base with a fractional exponent has no real result and raises error 5; a
        // result too large for a Double raises 6.
        if (std::isnan(r)) Raise(5);
        if (std::isinf(r)) Raise(6);
        return Value::Dbl(r);
    }
    Raise(13);
}

} // namespace vbs
