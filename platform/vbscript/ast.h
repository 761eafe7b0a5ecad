// The syntax tree of a VBScript program and its parser. Names are kept in
// lower case, since the language ignores case; positions are 0-based.
#pragma once

#include "platform/vbscript/value.h"

#include <memory>
#include <string>
#include <vector>

namespace vbs {

struct Pos {
    int line = 0, col = 0;
};

enum class EK { Literal, Name, Member, Call, Unary, Binary, Nothing, Me };

struct Expr {
    EK kind;
    Pos pos;
    Value lit;
    std::wstring name; // Name, Member (lower case), Unary/Binary operator
    std::unique_ptr<Expr> a, b; // Member object, operands
    std::vector<std::unique_ptr<Expr>> args;
    bool called = false; // written with an argument list
    bool paren = false; // the whole expression stands in parentheses
};
using ExprP = std::unique_ptr<Expr>;

enum class SK {
    Assign,
    Set,
    CallStmt,
    Dim,
    ReDim,
    Const,
    If,
    Select,
    For,
    ForEach,
    Do,
    While,
    Exit,
    OnErrorResume,
    OnErrorGoto0,
    Erase,
    OptionExplicit
};

struct Stmt;
using Block = std::vector<std::unique_ptr<Stmt>>;

struct DimItem {
    std::wstring name;
    std::vector<ExprP> bounds;
    bool isArray = false;
};

struct CaseClause {
    std::vector<ExprP> values; // empty: Case Else
    Block body;
};

struct Stmt {
    SK kind;
    Pos pos;
    ExprP target, value, from, to, step; // For uses target as its variable
    std::vector<DimItem> dims; // Dim, ReDim, Erase
    bool preserve = false;
    std::vector<std::pair<ExprP, Block>> branches; // If: condition and body; a null condition is Else
    std::vector<CaseClause> cases;
    Block body;
    int loopKind = 0; // Do: 0 none, 1 While before, 2 Until before, 3 While after, 4 Until after
    std::wstring what; // Exit: "for", "do", "sub", "function"
};

struct Proc {
    std::wstring name; // lower case
    std::wstring shown;
    int source = 0; // which of the host's texts defines it
    bool isFunction = false;
    std::vector<std::pair<std::wstring, bool>> params; // name and ByVal
    Block body;
};

struct Program {
    Block body;
    std::vector<std::shared_ptr<Proc>> procs;
    bool optionExplicit = false;
};

struct SyntaxError {
    long number;
    Pos pos;
};

// Throws SyntaxError.
Program Parse(const std::wstring& text);

} // namespace vbs
