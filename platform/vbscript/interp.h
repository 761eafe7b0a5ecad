// The VBScript interpreter: runs parsed programs, keeps their procedures
// and global variables, and calls procedures for the host. Runaway scripts
// end through the interrupt flag; nesting and sizes are bounded, so that a
// hostile script ends in an error and never exhausts the process.
#pragma once

#include "platform/vbscript/ast.h"

#include <atomic>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <string_view>
#include <unordered_map>

namespace vbs {

// An error that ends a run, with where it happened.
struct RunError {
    long number;
    std::wstring text;
    Pos pos;
    int source;
};

class Interp {
public:
    // heapLimit bounds the bytes its texts and arrays hold (0: no bound).
    explicit Interp(const std::atomic<bool>* interrupt, std::size_t heapLimit = 0)
        : m_heap(NewHeap(heapLimit)), m_interrupt(interrupt) {}
    ~Interp();

    void SetGlobal(const std::wstring& name, Value v);
    // Adds the program's procedures and runs its statements; throws RunError.
    void Run(Program program, int source);
    bool HasProc(const std::wstring& name) const;
    // Calls a procedure; args are written back where its parameters are ByRef.
    Value Call(const std::wstring& name, std::vector<Value>& args);

    // Used by the built-ins.
    struct ErrState {
        long number = 0;
        std::wstring description, source;
    };
    ErrState& Err() { return m_err; }

    struct Builtin;

private:
    // The variables of a frame by name. The names are the programs' own,
    // which outlive every call. A call has few, kept beside it and looked
    // up in order; more go to a list, and a long list gets an index.
    class Vars {
    public:
        Value* Find(std::wstring_view name) const;
        void Set(std::wstring_view name, Value* v);

    private:
        using Entry = std::pair<std::wstring_view, Value*>;
        static constexpr std::size_t kFew = 4;
        static constexpr std::size_t kIndexFrom = 16;
        Entry m_few[kFew];
        std::size_t m_fewCount = 0;
        std::vector<Entry> m_list; // all of them, once there are more than a few
        std::unordered_map<std::wstring_view, std::size_t> m_index; // of m_list, once it is long
    };
    struct Frame {
        Vars vars;
        Value result; // of a function, moved out when it returns
        std::list<Value> own; // a rule's call has few: none is made before the first
        std::vector<std::shared_ptr<Array>> keep; // arrays whose elements are passed by reference
        const Proc* proc = nullptr;
        bool resumeNext = false;
    };
    struct Ref {
        Value* p = nullptr;
        std::shared_ptr<Array> keep;
    };
    enum class Flow { Normal, ExitFor, ExitDo, ExitProc };

    Flow ExecBlock(const Block& b);
    Flow Exec(const Stmt& s);
    Value Eval(const Expr& e);
    Value EvalCall(const Expr& e);
    Value EvalMember(const Expr& e, std::vector<Value>* args);
    Value CallProc(const Proc& p, const std::vector<ExprP>* exprs, std::vector<Value>* values);
    Value Invoke(IDispatch* d, const std::wstring& name, std::vector<Value>& args, bool put = false);
    Ref Resolve(const Expr& e, bool create);
    Value* FindVar(const std::wstring& name);
    Value* CreateVar(const std::wstring& name);
    Value* CreateGlobal(const std::wstring& name);
    void Assign(const Expr& target, Value v, bool isSet);
    Value Binary(const Expr& e);
    void Check();
    void Enter();
    void Leave() { --m_nest; }

    struct HeapRelease {
        void operator()(Heap* h) const noexcept { ReleaseHeap(h); }
    };
    // First, so that it goes last: every value below gives its bytes back to it.
    std::unique_ptr<Heap, HeapRelease> m_heap;
    const std::atomic<bool>* m_interrupt;
    std::unordered_map<std::wstring, std::unique_ptr<Value>> m_globals;
    std::map<std::wstring, std::shared_ptr<Proc>> m_procs;
    std::deque<Program> m_programs;
    std::vector<Frame*> m_frames; // the innermost last; the global frame first
    Frame m_global;
    bool m_explicit = false;
    ErrState m_err;
    Pos m_pos;
    int m_source = 0;
    int m_nest = 0;
};

// The built-in functions: null when name is none.
const Interp::Builtin* FindBuiltin(const std::wstring& name);
Value CallBuiltin(const Interp::Builtin* b, Interp& in, std::vector<Value>& args);

// Comparison as the operators do: -1, 0, 1; 2 for Null.
int Compare(const Value& a, const Value& b, bool text);

} // namespace vbs
