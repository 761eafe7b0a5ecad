/*
 * Turns script text into a Program in two passes: Lex cuts the whole text into tokens, then the
 * Parser walks them by recursive descent and builds statements and expressions. Words are
 * lower-cased in the first pass, so every later comparison of keywords and names ignores case. The
 * parser's methods share one cursor into the tokens, one depth counter and a pointer to the
 * program being built. Each method starts at the first token of its construct and leaves the
 * cursor on the first token it does not own, which the caller then checks. The first error throws
 * SyntaxError with a number and a position, and no partial program is returned.
 */
#include "platform/vbscript/ast.h"

#include "platform/scriptstack.h"

#include <cwctype>
#include <set>

namespace vbs {
namespace {

// NL and Colon both end a statement but stay apart, because a one-line If runs through colons and
// stops at the line end.
enum class TK { Ident, Num, Str, Op, Colon, NL, End };

struct Token {
    TK kind;
    std::wstring text; // Ident: lower case; Op: the operator
    // For Num and Str the literal itself; for Ident the word as it was spelled, which ParseProc
    // reads for the name to show.
    Value value;
    Pos pos;
};

// Maps character by character, so the length stays the same.
std::wstring Lower(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

// The order of the tests matters: longer or more special forms come before the single characters
// they begin with. Blanks and comments leave no token, so the parser does not see them.
std::vector<Token> Lex(const std::wstring& s) {
    std::vector<Token> out;
    std::size_t p = 0;
    int line = 0;
    std::size_t lineStart = 0;
    // Line and column both count from 0. The lambda captures line and lineStart by reference, so a
    // position must be taken before either moves on.
    auto pos = [&](std::size_t at) { return Pos{line, static_cast<int>(at - lineStart)}; };
    auto newline = [&](std::size_t at) { out.push_back({TK::NL, L"", Value(), pos(at)}); };
    while (p < s.size()) {
        const wchar_t c = s[p];
        if (c == L'\n') {
            newline(p);
            ++p;
            ++line;
            lineStart = p;
            continue;
        }
        // The carriage return counts as a blank, so a CR LF pair yields one NL token.
        if (c == L' ' || c == L'\t' || c == L'\r' || c == 0xA0 || c == L'\f' || c == L'\v') {
            ++p;
            continue;
        }
        // Stops in front of the line feed and does not consume it; the next round then emits the
        // NL that ends the statement before the comment.
        if (c == L'\'') {
            while (p < s.size() && s[p] != L'\n') ++p;
            continue;
        }
        const Pos at = pos(p);
        // An underscore inside a word never gets here, since the word branch takes it along: "a_"
        // is one name, while "a _" continues the line.
        if (c == L'_' && (p + 1 >= s.size() || !(std::iswalnum(s[p + 1]) || s[p + 1] == L'_'))) {
            // a line continuation: only blanks may follow before the line end
            std::size_t q = p + 1;
            while (q < s.size() && (s[q] == L' ' || s[q] == L'\t' || s[q] == L'\r')) ++q;
            if (q < s.size() && s[q] == L'\n') {
                // The line is counted but no NL token is emitted, so the statement runs on into
                // the next line and later positions stay right.
                p = q + 1;
                ++line;
                lineStart = p;
                continue;
            }
            throw SyntaxError{1032, at};
        }
        if (std::iswalpha(c)) {
            std::size_t q = p;
            while (q < s.size() && (std::iswalnum(s[q]) || s[q] == L'_')) ++q;
            std::wstring word = Lower(s.substr(p, q - p));
            // Only the whole word counts: "rem x" is a comment, while "remark" is an ordinary
            // name. The line feed is again left for the NL token.
            if (word == L"rem") {
                while (q < s.size() && s[q] != L'\n') ++q;
                p = q;
                continue;
            }
            out.push_back({TK::Ident, word, Value::Str(s.substr(p, q - p)), at});
            p = q;
            continue;
        }
        // A point starts a number only when a digit follows; otherwise it becomes the member
        // operator further down.
        if (std::iswdigit(c) || (c == L'.' && p + 1 < s.size() && std::iswdigit(s[p + 1]))) {
            std::size_t q = p;
            bool real = false;
            while (q < s.size() && std::iswdigit(s[q])) ++q;
            if (q < s.size() && s[q] == L'.') {
                real = true;
                ++q;
                while (q < s.size() && std::iswdigit(s[q])) ++q;
            }
            if (q < s.size() && (s[q] == L'e' || s[q] == L'E')) {
                std::size_t r = q + 1;
                if (r < s.size() && (s[r] == L'+' || s[r] == L'-')) ++r;
                // The exponent is taken only if a digit follows. "1e5" is one number, but "1e"
                // gives the number 1 and then the word "e", because q has not moved.
                if (r < s.size() && std::iswdigit(s[r])) {
                    real = true;
                    q = r;
                    while (q < s.size() && std::iswdigit(s[q])) ++q;
                }
            }
            const double d = std::wcstod(s.substr(p, q - p).c_str(), nullptr);
            // Whole numbers stay integers up to the 32-bit maximum: 2147483647 becomes a Num,
            // 2147483648 a Dbl. A point or an exponent makes a Dbl whatever the size, so "1.0" is
            // one too.
            Value v = (!real && d <= 2147483647.0) ? Value::Num(static_cast<long long>(d)) : Value::Dbl(d);
            out.push_back({TK::Num, L"", v, at});
            p = q;
            continue;
        }
        // Must come before the operators, or the & would be read as concatenation and the rest as
        // a name.
        if (c == L'&' && p + 1 < s.size() && (s[p + 1] == L'h' || s[p + 1] == L'H')) {
            std::size_t q = p + 2;
            unsigned long long v = 0;
            while (q < s.size() && std::iswxdigit(s[q])) {
                // Checked before the ninth digit is added, so v fits in 32 bits. Leading zeros
                // count as digits.
                if (q - p - 2 >= 8) throw SyntaxError{1002, at};
                v = v * 16 + static_cast<unsigned>(std::iswdigit(s[q]) ? s[q] - L'0' : std::towlower(s[q]) - L'a' + 10);
                ++q;
            }
            if (q == p + 2) throw SyntaxError{1002, at};
            if (q < s.size() && s[q] == L'&') ++q;
            long long n = static_cast<long long>(v);
            // Up to four characters after the prefix are read as a signed 16-bit value, longer
            // ones as a signed 32-bit value. &HFFFF gives -1; the closing & in &HFFFF& makes the
            // length 5, so that gives 65535. &HFFFFFFFF gives -1 again.
            if (q - p - 2 <= 4 && v <= 0xFFFF)
                n = static_cast<short>(v);
            else
                n = static_cast<int>(static_cast<unsigned>(v));
            out.push_back({TK::Num, L"", Value::Num(n), at});
            p = q;
            continue;
        }
        if (c == L'"') {
            std::wstring text;
            std::size_t q = p + 1;
            for (;;) {
                if (q >= s.size() || s[q] == L'\n') throw SyntaxError{1033, at};
                if (s[q] == L'"') {
                    // A doubled quote stands for one quote and does not end the text: "a""b" holds
                    // a"b.
                    if (q + 1 < s.size() && s[q + 1] == L'"') {
                        text += L'"';
                        q += 2;
                        continue;
                    }
                    ++q;
                    break;
                }
                text += s[q++];
            }
            out.push_back({TK::Str, L"", Value::Str(text), at});
            p = q;
            continue;
        }
        if (c == L':') {
            out.push_back({TK::Colon, L"", Value(), at});
            ++p;
            continue;
        }
        // Tried before the single characters, or "<=" would come out as two operators. The swapped
        // spellings =< and => are turned into <= and >=, so the parser knows just one form of
        // each.
        static const wchar_t* const two[] = {L"<=", L">=", L"<>", L"=<", L"=>"};
        bool done = false;
        for (const wchar_t* t : two) {
            if (s.compare(p, 2, t) == 0) {
                std::wstring op = t;
                if (op == L"=<") op = L"<=";
                if (op == L"=>") op = L">=";
                out.push_back({TK::Op, op, Value(), at});
                p += 2;
                done = true;
                break;
            }
        }
        if (done) continue;
        if (std::wstring(L"=<>+-*/\\^&(),.").find(c) != std::wstring::npos) {
            out.push_back({TK::Op, std::wstring(1, c), Value(), at});
            ++p;
            continue;
        }
        throw SyntaxError{1032, at};
    }
    // The closing NL ends a last line that has no line feed. End is always the last token, which
    // Peek and Next rely on to stay inside the list.
    out.push_back({TK::NL, L"", Value(), pos(p)});
    out.push_back({TK::End, L"", Value(), pos(p)});
    return out;
}

// Words that Identifier refuses as names and that cannot begin an operand other than the literals
// ParsePostfix handles first. They must be in lower case to match the tokens. After a point they
// are allowed as member names.
const std::set<std::wstring> kReserved = {
    L"and",    L"or",       L"not",   L"xor",    L"eqv",   L"imp",   L"mod",     L"is",    L"then",     L"else",
    L"elseif", L"end",      L"to",    L"step",   L"next",  L"loop",  L"wend",    L"case",  L"each",     L"in",
    L"until",  L"while",    L"dim",   L"redim",  L"if",    L"for",   L"do",      L"sub",   L"function", L"exit",
    L"call",   L"set",      L"const", L"select", L"on",    L"error", L"resume",  L"goto",  L"option",   L"class",
    L"with",   L"property", L"true",  L"false",  L"empty", L"null",  L"nothing", L"byval", L"byref",    L"preserve",
    L"public", L"private",  L"erase", L"new",    L"me"};

// Shared by nested blocks and expressions. One ParseExpr that reaches an operand uses 15 of it: 1
// for itself and 14 for Levels 0 to 13, so each pair of parentheses inside an expression costs
// another 15.
constexpr int kMaxDepth = 200;

// Serves one parse: the cursor only moves forward, and after a SyntaxError the depth counter is
// not restored, so the object cannot be used again.
class Parser {
public:
    explicit Parser(std::vector<Token> t) : m_t(std::move(t)) {}

    Program Run() {
        Program prog;
        // Points at a local, so it is valid only while Run is active; ParseProc and Option
        // Explicit write through it.
        m_prog = &prog;
        for (;;) {
            SkipNewlines();
            if (Peek().kind == TK::End) break;
            // Procedures are recognised only here, at the top level. The look one word ahead tells
            // "Public Function f" from "Public x", which declares a variable.
            if (IsWord(L"function") || IsWord(L"sub") ||
                ((IsWord(L"public") || IsWord(L"private")) && (IsWord(L"function", 1) || IsWord(L"sub", 1)))) {
                ParseProc();
                continue;
            }
            prog.body.push_back(ParseStatement());
            EndOfStatement();
        }
        return prog;
    }

private:
    // An index past the end is clamped to the End token, so looking ahead needs no bounds check by
    // the caller.
    const Token& Peek(std::size_t k = 0) const { return m_t[std::min(m_i + k, m_t.size() - 1)]; }
    // Returns a copy, and stays on End once it is reached, so repeated calls at the end of the
    // text do no harm.
    Token Next() { return m_t[m_i < m_t.size() - 1 ? m_i++ : m_i]; }
    bool IsWord(const wchar_t* w, std::size_t k = 0) const { return Peek(k).kind == TK::Ident && Peek(k).text == w; }
    bool IsOp(const wchar_t* o) const { return Peek().kind == TK::Op && Peek().text == o; }
    // The position is that of the current token, so call it before consuming the token that is at
    // fault.
    [[noreturn]] void Fail(long n) { throw SyntaxError{n, Peek().pos}; }
    void ExpectWord(const wchar_t* w, long n) {
        if (!IsWord(w)) Fail(n);
        Next();
    }
    void ExpectOp(const wchar_t* o, long n) {
        if (!IsOp(o)) Fail(n);
        Next();
    }
    bool AtStatementEnd() const {
        const TK k = Peek().kind;
        return k == TK::NL || k == TK::Colon || k == TK::End;
    }
    void SkipNewlines() {
        while (Peek().kind == TK::NL || Peek().kind == TK::Colon) Next();
    }
    // Consumes one terminator and leaves End in place. Anything else after a complete statement is
    // an error, so "x = 1 2" fails at the 2.
    void EndOfStatement() {
        if (Peek().kind == TK::End) return;
        if (!AtStatementEnd()) Fail(1025);
        Next();
    }
    std::wstring Identifier() {
        if (Peek().kind != TK::Ident || kReserved.count(Peek().text)) Fail(1010);
        return Next().text;
    }

    // Run has already seen that Function or Sub follows, so the word after an optional Public or
    // Private decides isFunction by itself.
    void ParseProc() {
        if (IsWord(L"public") || IsWord(L"private")) Next();
        auto proc = std::make_shared<Proc>();
        proc->isFunction = Next().text == L"function";
        // Read before Identifier moves the cursor, since name gets only the lower-case form.
        proc->shown = Peek().value.s;
        proc->name = Identifier();
        if (IsOp(L"(")) {
            Next();
            while (!IsOp(L")")) {
                bool byVal = false;
                if (IsWord(L"byval")) {
                    byVal = true;
                    Next();
                } else if (IsWord(L"byref")) {
                    Next();
                }
                std::wstring name = Identifier();
                // Empty parentheses after a parameter are accepted and leave no mark in the
                // parameter list.
                if (IsOp(L"(")) {
                    Next();
                    ExpectOp(L")", 1006);
                }
                proc->params.push_back({name, byVal});
                if (IsOp(L",")) {
                    Next();
                    continue;
                }
                if (!IsOp(L")")) Fail(1006);
            }
            Next();
        }
        EndOfStatement();
        proc->body = ParseBlock();
        ExpectWord(L"end", 1014);
        ExpectWord(proc->isFunction ? L"function" : L"sub", proc->isFunction ? 1015 : 1016);
        EndOfStatement();
        // Both names are in lower case, so "Foo" and "FOO" clash. Only procedures of this same
        // program are compared.
        for (const auto& p : m_prog->procs)
            if (p->name == proc->name) throw SyntaxError{1041, Peek().pos};
        m_prog->procs.push_back(proc);
    }

    // Statements up to a word that ends the block (End, Else, Next, ...).
    Block ParseBlock() {
        // Limits recursion by count and by the stack that is really left. Every normal way out
        // must lower m_depth again, or later blocks side by side would add up as if nested.
        if (++m_depth > kMaxDepth || NScriptEngine::IsStackLow()) Fail(28);
        Block b;
        for (;;) {
            SkipNewlines();
            if (Peek().kind == TK::End) break;
            // The stop word is not consumed and not judged here: the caller expects its own
            // closing word, so a Wend that ends a For body fails there. Reaching End also just
            // stops the block, and the caller reports what is absent.
            static const wchar_t* const stops[] = {L"end", L"else", L"elseif", L"next", L"loop", L"wend", L"case"};
            bool stop = false;
            for (const wchar_t* s : stops)
                if (IsWord(s)) stop = true;
            if (stop) break;
            if (IsWord(L"function") || IsWord(L"sub")) Fail(1024);
            b.push_back(ParseStatement());
            EndOfStatement();
        }
        --m_depth;
        return b;
    }

    std::unique_ptr<Stmt> Make(SK k, Pos p) {
        auto s = std::make_unique<Stmt>();
        s->kind = k;
        s->pos = p;
        return s;
    }

    // Chooses by the first word and leaves the terminator to the caller, because a block, the top
    // level and a one-line If each handle it differently.
    std::unique_ptr<Stmt> ParseStatement() {
        const Token& t = Peek();
        const Pos at = t.pos;
        if (t.kind != TK::Ident) Fail(1024);
        const std::wstring w = t.text;
        if (w == L"dim" || w == L"public" || w == L"private") {
            Next();
            auto s = Make(SK::Dim, at);
            ParseDims(s.get(), false);
            return s;
        }
        if (w == L"redim") {
            Next();
            auto s = Make(SK::ReDim, at);
            if (IsWord(L"preserve")) {
                Next();
                s->preserve = true;
            }
            ParseDims(s.get(), true);
            return s;
        }
        if (w == L"erase") {
            Next();
            auto s = Make(SK::Erase, at);
            s->dims.push_back({Identifier(), {}, false});
            return s;
        }
        if (w == L"const") {
            Next();
            auto s = Make(SK::Const, at);
            // Each constant becomes a branch: its name stands in the place of the condition, and
            // the block holds one Assign with only a value and no target. "Const A = 1, B = 2"
            // gives two branches. Code that runs a Const must expect this shape.
            for (;;) {
                auto target = std::make_unique<Expr>();
                target->kind = EK::Name;
                target->pos = Peek().pos;
                target->name = Identifier();
                ExpectOp(L"=", 1011);
                s->branches.emplace_back(std::move(target), Block());
                s->branches.back().second.push_back(Make(SK::Assign, at));
                s->branches.back().second.back()->value = ParseExpr();
                if (!IsOp(L",")) break;
                Next();
            }
            return s;
        }
        if (w == L"option") {
            Next();
            ExpectWord(L"explicit", 1002);
            // Set during parsing, so it holds for the whole program and not just from this
            // statement on.
            m_prog->optionExplicit = true;
            return Make(SK::OptionExplicit, at);
        }
        if (w == L"if") return ParseIf();
        if (w == L"select") return ParseSelect();
        if (w == L"for") return ParseFor();
        if (w == L"do") return ParseDo();
        if (w == L"while") {
            Next();
            auto s = Make(SK::While, at);
            s->value = ParseExpr();
            EndOfStatement();
            s->body = ParseBlock();
            ExpectWord(L"wend", 1018);
            return s;
        }
        if (w == L"exit") {
            Next();
            auto s = Make(SK::Exit, at);
            if (!(IsWord(L"for") || IsWord(L"do") || IsWord(L"sub") || IsWord(L"function"))) Fail(1002);
            s->what = Next().text;
            return s;
        }
        if (w == L"on") {
            Next();
            ExpectWord(L"error", 1002);
            if (IsWord(L"resume")) {
                Next();
                ExpectWord(L"next", 1002);
                return Make(SK::OnErrorResume, at);
            }
            ExpectWord(L"goto", 1002);
            if (Peek().kind != TK::Num || Peek().value.i != 0) Fail(1002);
            Next();
            return Make(SK::OnErrorGoto0, at);
        }
        if (w == L"set") {
            Next();
            auto s = Make(SK::Set, at);
            // ParsePostfix stops in front of the "=", whereas ParseExpr would take "a = b" as a
            // comparison and leave no assignment.
            s->target = ParsePostfix();
            ExpectOp(L"=", 1011);
            s->value = ParseExpr();
            return s;
        }
        if (w == L"call") {
            Next();
            auto s = Make(SK::CallStmt, at);
            s->target = ParsePostfix();
            return s;
        }
        // Comes after all the statement words above, so what is left here is a keyword that cannot
        // start a statement, such as a stray Loop.
        if (kReserved.count(w)) Fail(1024);
        auto target = ParsePostfix();
        if (IsOp(L"=")) {
            Next();
            auto s = Make(SK::Assign, at);
            s->target = std::move(target);
            s->value = ParseExpr();
            return s;
        }
        // A call without Call: "f (x)" passes x by value as an expression in
        // parentheses; "f a, b" lists the arguments without parentheses.
        auto s = Make(SK::CallStmt, at);
        // ParsePostfix has already read "f (x)" as a call with one argument. The paren mark
        // records that the parentheses belong to the argument. A callee that is itself a call, as
        // in "f(1)(2)", is left unmarked.
        if (target->kind == EK::Call && target->args.size() == 1 && target->a && target->a->kind != EK::Call) {
            target->args[0]->paren = true;
            if (IsOp(L",")) {
                // "f (a), b": the parentheses belonged to the first argument
                auto callee = std::move(target->a);
                auto first = std::move(target->args[0]);
                target->a = std::move(callee);
                target->args.clear();
                target->args.push_back(std::move(first));
                while (IsOp(L",")) {
                    Next();
                    target->args.push_back(ParseExpr());
                }
            }
        } else if (!AtStatementEnd() && !IsWord(L"else") && target->kind != EK::Call) {
            auto call = std::make_unique<Expr>();
            call->kind = EK::Call;
            call->pos = target->pos;
            call->a = std::move(target);
            for (;;) {
                call->args.push_back(ParseExpr());
                if (!IsOp(L",")) break;
                Next();
            }
            target = std::move(call);
        }
        s->target = std::move(target);
        return s;
    }

    // Used by Dim and ReDim. "Dim a()" is an array without bounds; with needBounds set, both "a"
    // and "a()" fail, since neither gives a size.
    void ParseDims(Stmt* s, bool needBounds) {
        for (;;) {
            DimItem d;
            d.name = Identifier();
            if (IsOp(L"(")) {
                Next();
                d.isArray = true;
                while (!IsOp(L")")) {
                    d.bounds.push_back(ParseExpr());
                    if (IsOp(L","))
                        Next();
                    else if (!IsOp(L")"))
                        Fail(1006);
                }
                Next();
            }
            if (needBounds && d.bounds.empty()) Fail(1005);
            s->dims.push_back(std::move(d));
            if (!IsOp(L",")) break;
            Next();
        }
    }

    std::unique_ptr<Stmt> ParseIf() {
        auto s = Make(SK::If, Next().pos);
        auto cond = ParseExpr();
        ExpectWord(L"then", 1017);
        // What follows Then picks the form. Comments leave no token, so "Then ' note" still opens
        // a block, while "Then: x = 1" is the one-line form, as a colon is not a line end.
        if (Peek().kind != TK::NL && Peek().kind != TK::End) {
            // one line: statements up to the line end, an Else part too
            Block then = ParseLineStatements();
            s->branches.emplace_back(std::move(cond), std::move(then));
            // An inner If returns only after taking its own Else, so in "If a Then If b Then c
            // Else d" the Else belongs to the test of b.
            if (IsWord(L"else")) {
                Next();
                // A null condition marks the Else branch, here and in the block form below.
                s->branches.emplace_back(nullptr, ParseLineStatements());
            }
            if (IsWord(L"end") && IsWord(L"if", 1)) {
                Next();
                Next();
            }
            return s;
        }
        s->branches.emplace_back(std::move(cond), ParseBlock());
        for (;;) {
            if (IsWord(L"elseif")) {
                Next();
                auto c = ParseExpr();
                ExpectWord(L"then", 1017);
                s->branches.emplace_back(std::move(c), ParseBlock());
            } else if (IsWord(L"else")) {
                Next();
                s->branches.emplace_back(nullptr, ParseBlock());
            } else {
                break;
            }
        }
        ExpectWord(L"end", 1014);
        ExpectWord(L"if", 1012);
        return s;
    }

    // Does not consume the line end: the EndOfStatement that follows the whole If needs it. Else
    // and End are left for ParseIf.
    Block ParseLineStatements() {
        Block b;
        for (;;) {
            if (Peek().kind == TK::Colon) {
                Next();
                continue;
            }
            if (Peek().kind == TK::NL || Peek().kind == TK::End || IsWord(L"else") || IsWord(L"end")) break;
            b.push_back(ParseStatement());
        }
        return b;
    }

    std::unique_ptr<Stmt> ParseSelect() {
        auto s = Make(SK::Select, Next().pos);
        ExpectWord(L"case", 1021);
        s->value = ParseExpr();
        EndOfStatement();
        SkipNewlines();
        while (IsWord(L"case")) {
            Next();
            CaseClause c;
            // Case Else is the clause whose values are empty; any other clause has at least one,
            // since ParseExpr returns an expression or throws.
            if (IsWord(L"else")) {
                Next();
            } else {
                for (;;) {
                    c.values.push_back(ParseExpr());
                    if (!IsOp(L",")) break;
                    Next();
                }
            }
            // A block stops at Case as well as at End, so the next clause closes this one.
            c.body = ParseBlock();
            s->cases.push_back(std::move(c));
        }
        ExpectWord(L"end", 1014);
        ExpectWord(L"select", 1022);
        return s;
    }

    std::unique_ptr<Stmt> ParseFor() {
        const Pos at = Next().pos;
        if (IsWord(L"each")) {
            Next();
            auto s = Make(SK::ForEach, at);
            s->target = NameExpr();
            ExpectWord(L"in", 1002);
            s->value = ParseExpr();
            EndOfStatement();
            s->body = ParseBlock();
            ExpectWord(L"next", 1020);
            return s;
        }
        auto s = Make(SK::For, at);
        s->target = NameExpr();
        ExpectOp(L"=", 1011);
        s->from = ParseExpr();
        ExpectWord(L"to", 1013);
        s->to = ParseExpr();
        // Without Step, s->step is not set, and the code that runs the loop has to supply the
        // increment.
        if (IsWord(L"step")) {
            Next();
            s->step = ParseExpr();
        }
        EndOfStatement();
        s->body = ParseBlock();
        ExpectWord(L"next", 1020);
        // A name after Next is optional and is dropped without being compared to the loop
        // variable.
        if (Peek().kind == TK::Ident && !kReserved.count(Peek().text)) Next();
        return s;
    }

    ExprP NameExpr() {
        auto e = std::make_unique<Expr>();
        e->kind = EK::Name;
        e->pos = Peek().pos;
        e->name = Identifier();
        return e;
    }

    std::unique_ptr<Stmt> ParseDo() {
        auto s = Make(SK::Do, Next().pos);
        if (IsWord(L"while") || IsWord(L"until")) {
            // loopKind tells where the test stands and its sense: 1 While and 2 Until before the
            // body, 3 While and 4 Until after it. A plain Do ... Loop sets neither loopKind nor
            // value.
            s->loopKind = Next().text == L"while" ? 1 : 2;
            s->value = ParseExpr();
        }
        EndOfStatement();
        s->body = ParseBlock();
        ExpectWord(L"loop", 1019);
        if (IsWord(L"while") || IsWord(L"until")) {
            // Only one end of the loop may carry a condition, as there is a single value to hold
            // it.
            if (s->loopKind) Fail(1025);
            s->loopKind = Next().text == L"while" ? 3 : 4;
            s->value = ParseExpr();
        }
        return s;
    }

    // Expressions, lowest precedence first.
    ExprP Binary(const wchar_t* op, ExprP a, ExprP b, Pos p) {
        auto e = std::make_unique<Expr>();
        e->kind = EK::Binary;
        e->name = op;
        e->pos = p;
        e->a = std::move(a);
        e->b = std::move(b);
        return e;
    }

    // Entry point for a full expression. Depth is given back on return, so the arguments of one
    // call do not add up.
    ExprP ParseExpr() {
        if (++m_depth > kMaxDepth || NScriptEngine::IsStackLow()) Fail(28);
        auto e = Level(0);
        --m_depth;
        return e;
    }

    // 0 Imp, 1 Eqv, 2 Xor, 3 Or, 4 And, 5 Not, 6 compare, 7 &, 8 + -, 9 Mod, 10 \, 11 * /, 12 unary -, 13 ^
    ExprP Level(int l) {
        // Indexed by level, 0 to 11. The empty row keeps the place of Not, which has its own
        // branch, as have 12 and 13. A new row shifts the level numbers used in the code below.
        static const std::vector<std::vector<const wchar_t*>> ops = {
            {L"imp"}, {L"eqv"},     {L"xor"}, {L"or"}, {L"and"},    {}, {L"=", L"<>", L"<", L">", L"<=", L">=", L"is"},
            {L"&"},   {L"+", L"-"}, {L"mod"}, {L"\\"}, {L"*", L"/"}};
        if (++m_depth > kMaxDepth || NScriptEngine::IsStackLow()) Fail(28);
        ExprP out;
        if (l == 5) {
            if (IsWord(L"not")) {
                const Pos p = Next().pos;
                auto e = std::make_unique<Expr>();
                e->kind = EK::Unary;
                e->name = L"not";
                e->pos = p;
                // Calls its own level, so "Not Not a" works, and "Not a = b" means Not (a = b),
                // because comparison binds tighter.
                e->a = Level(5);
                out = std::move(e);
            } else {
                out = Level(6);
            }
        } else if (l == 12) {
            if (IsOp(L"-") || IsOp(L"+")) {
                const Token t = Next();
                auto e = std::make_unique<Expr>();
                e->kind = EK::Unary;
                e->name = t.text;
                e->pos = t.pos;
                // The power is read below the sign, so -2 ^ 2 is -(2 ^ 2), which is -4.
                e->a = Level(12);
                out = std::move(e);
            } else {
                out = Level(13);
            }
        } else if (l == 13) {
            out = ParsePostfix();
            // The loop groups from the left: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2, which is 64. A sign right
            // after the ^ needs level 12, since ParsePostfix does not accept one.
            while (IsOp(L"^")) {
                const Pos p = Next().pos;
                ExprP rhs;
                if (IsOp(L"-") || IsOp(L"+")) {
                    rhs = Level(12);
                } else {
                    rhs = ParsePostfix();
                }
                out = Binary(L"^", std::move(out), std::move(rhs), p);
            }
        } else {
            out = Level(l + 1);
            // Repeats on the same level and makes the tree so far the left operand, so 10 - 4 - 3
            // is (10 - 4) - 3, which is 3.
            for (;;) {
                const wchar_t* found = nullptr;
                for (const wchar_t* o : ops[static_cast<std::size_t>(l)]) {
                    const Token& t = Peek();
                    if ((t.kind == TK::Op || t.kind == TK::Ident) && t.text == o) found = o;
                }
                if (!found) break;
                const Pos p = Next().pos;
                out = Binary(found, std::move(out), Level(l + 1), p);
            }
        }
        --m_depth;
        return out;
    }

    // Reads one operand. Literals and expressions in parentheses return at once; only a name goes
    // on to the loop that adds calls and members.
    ExprP ParsePostfix() {
        const Token t = Peek();
        auto e = std::make_unique<Expr>();
        e->pos = t.pos;
        if (t.kind == TK::Num || t.kind == TK::Str) {
            Next();
            e->kind = EK::Literal;
            e->lit = t.value;
            return e;
        }
        if (t.kind == TK::Op && t.text == L"(") {
            Next();
            e = ParseExpr();
            // The tree keeps no node for parentheses, so this mark is the only trace of them.
            e->paren = true;
            ExpectOp(L")", 1006);
            return e;
        }
        if (t.kind != TK::Ident) Fail(1023);
        if (t.text == L"true" || t.text == L"false") {
            Next();
            e->kind = EK::Literal;
            e->lit = Value::Bool(t.text == L"true");
            return e;
        }
        if (t.text == L"empty" || t.text == L"null") {
            Next();
            e->kind = EK::Literal;
            // Empty needs no assignment, as the literal keeps its default Value.
            if (t.text == L"null") e->lit = Value::Null();
            return e;
        }
        if (t.text == L"nothing") {
            Next();
            e->kind = EK::Nothing;
            return e;
        }
        if (kReserved.count(t.text)) Fail(1023);
        Next();
        e->kind = EK::Name;
        e->name = t.text;
        // Each round wraps what has been read so far: "a.b(1).c" becomes member c of a call with 1
        // of member b of a.
        for (;;) {
            if (IsOp(L"(")) {
                const Pos p = Next().pos;
                auto call = std::make_unique<Expr>();
                call->kind = EK::Call;
                call->pos = p;
                // Set only for parentheses written after the callee, so "f()" differs from the
                // bare name "f"; the call that ParseStatement builds for "f a, b" does not set it.
                call->called = true;
                while (!IsOp(L")")) {
                    call->args.push_back(ParseExpr());
                    if (IsOp(L","))
                        Next();
                    else if (!IsOp(L")"))
                        Fail(1006);
                }
                Next();
                call->a = std::move(e);
                e = std::move(call);
            } else if (IsOp(L".")) {
                Next();
                auto m = std::make_unique<Expr>();
                m->kind = EK::Member;
                m->pos = Peek().pos;
                // Checks the kind of token and not kReserved, so a member may be called "end" or
                // "next".
                if (Peek().kind != TK::Ident) Fail(1010);
                m->name = Next().text;
                m->a = std::move(e);
                e = std::move(m);
            } else {
                break;
            }
        }
        return e;
    }

    std::vector<Token> m_t;
    std::size_t m_i = 0;
    int m_depth = 0;
    Program* m_prog = nullptr;
};

} // namespace

// All the text is cut into tokens before parsing starts, so a bad character on the last line is
// reported ahead of a grammar error on the first.
Program Parse(const std::wstring& text) { return Parser(Lex(text)).Run(); }

} // namespace vbs
