// The VBScript language as scripts see it: each case runs a program and
// reads back the global variable r as the text CStr would give.
#include "platform/vbscript/interp.h"

#include <gtest/gtest.h>

namespace {

// What one program left behind, in plain fields, so that a test compares a success, a runtime
// error and a syntax error in the same way.
struct Outcome {
    // A syntax error is written as "syntax N" instead, so the prefix tells which kind of exception
    // ended the run.
    std::wstring value; // TypeName(r) & ":" & r, or "error N"
    // Empty after a success, otherwise the message, which may name the variable or procedure
    // concerned.
    std::wstring text;
    // Both count from 0; -1 means that no error was caught.
    int line = -1, col = -1;
};

// Runs the code in a new interpreter, then two small programs in the same one to read r back,
// which works because globals outlive a single Run. Only the two script exceptions are turned into
// an Outcome; anything else escapes into the test.
Outcome RunScript(const std::wstring& code) {
    // Declared before the interpreter that receives its address, so it is destroyed after it.
    // Nothing here sets it, so each program has to end by itself.
    std::atomic<bool> stop{false};
    vbs::Interp in(&stop);
    Outcome o;
    try {
        in.Run(vbs::Parse(code), 0);
        // With r = 3 this leaves the text "Integer:3" in r. The same handlers cover this step, so
        // an error raised here is reported like one from the script under test.
        in.Run(vbs::Parse(L"r = TypeName(r) & \":\" & r"), 1);
        std::vector<vbs::Value> none;
        in.Run(vbs::Parse(L"Function Get_R : Get_R = r : End Function"), 2);
        // Call hands back a function's result, which is why r is wrapped in one. The lower-case
        // name finds Get_R.
        o.value = vbs::ToStr(in.Call(L"get_r", none));
    } catch (const vbs::RunError& e) {
        o.value = L"error " + std::to_wstring(e.number);
        // A runtime error brings its own text because it can add a name, as in "Variable is
        // undefined: 'b'".
        o.text = e.text;
        o.line = e.pos.line;
        o.col = e.pos.col;
    } catch (const vbs::SyntaxError& e) {
        o.value = L"syntax " + std::to_wstring(e.number);
        // For a syntax error the text is looked up from the number alone.
        o.text = vbs::ErrorText(e.number);
        o.line = e.pos.line;
        o.col = e.pos.col;
    }
    return o;
}

// Cuts each wide character down to one char so that failures print readably. This is lossless for
// ASCII only, so keep programs and expected texts within ASCII.
std::string U8(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// Each case gets its own interpreter, so no variable carries over and a name not yet assigned
// starts out Empty. Several programs count on that, such as the loops that add to i or s without
// setting them first.
TEST(VbLanguage, ValuesCoercionsAndStatements) {
    const struct {
        // DateAdd keeps to the end of a shorter month, so 31 January plus one month is 29 February
        // in 2024. DateDiff counts boundaries crossed, not time elapsed: 31 December to 1 January
        // is already one "yyyy".
        const wchar_t* code;
        // Many programs join several results without a separator, so read the text piece by piece:
        // "24-221" is 2, 4, -2, 2 and 1, and "14710/13" is 1, 4, 7, 10 and then the loop variable
        // one step past its limit.
        const wchar_t* expected;
    } cases[] = {
        // ByRef by default, ByVal copies; parentheses around one argument pass a copy
        {L"Sub Inc(x) : x = x + 1 : End Sub\nSub IncV(ByVal x) : x = x + 1 : End Sub\n"
         L"a = 1 : Inc a : IncV a : Call Inc(a) : Inc (a) : r = a",
         L"Integer:3"},
        // a ByRef argument writes through to the caller's array element
        {L"Sub Put(x) : x = \"set\" : End Sub\nDim a(2) : Put a(1) : r = a(1)", L"String:set"},
        {L"Dim a(1) : a(0) = 5 : ReDim Preserve a(3) : a(3) = 7 : r = a(0) + a(3) & \"/\" & UBound(a)", L"String:12/3"},
        {L"Dim a(1) : a(0) = 5 : ReDim a(3) : r = IsEmpty(a(0))", L"Boolean:True"},
        {L"Dim m(1, 2, 3) : r = UBound(m, 1) & UBound(m, 2) & UBound(m, 3) & LBound(m, 3)", L"String:1230"},
        // Empty is "" and 0; Null propagates
        {L"r = (x = \"\") And (x = 0) And Len(x) = 0", L"Boolean:True"},
        {L"r = IsNull(Null + 1) And IsNull(Null = Null) And (\"a\" & Null) = \"a\"", L"Boolean:True"},
        {L"r = False And Null", L"Boolean:False"},
        // a text against a number: a literal converts, two variables do not
        {L"s = \"10\" : r = (s = 10)", L"Boolean:True"},
        {L"s = \"10\" : n = 10 : r = (s = n) & \" \" & (n < s)", L"String:False True"},
        {L"r = \"1\" + 2", L"Double:3"},
        {L"r = \"1\" & 2", L"String:12"},
        {L"r = \"a\" + \"b\"", L"String:ab"},
        {L"r = 7 \\ 2 & \" \" & -7 \\ 2 & \" \" & 7.6 \\ 2", L"String:3 -3 4"},
        {L"r = 7 Mod 3 & \" \" & -7 Mod 3 & \" \" & 7.5 Mod 3", L"String:1 -1 2"},
        {L"r = CInt(2.5) & CInt(3.5) & CInt(-2.5) & Round(2.5) & Round(1.005, 2)", L"String:24-221"},
        {L"r = 2 ^ 10", L"Double:1024"},
        {L"r = -2 ^ 2", L"Double:-4"},
        {L"r = 10 / 4", L"Double:2.5"},
        {L"r = 32767 + 1", L"Long:32768"},
        {L"r = &HFF + &H00100020 & \" \" & &HFFFF", L"String:1048863 -1"},
        {L"r = 0.1 + 0.2", L"Double:0.3"},
        {L"r = (Not True) & \" \" & (Not 0) & \" \" & (5 And 3) & \" \" & (True Xor False)", L"String:False -1 1 True"},
        {L"r = 1 < 2 And 2 <= 2 And 3 <> 4", L"Boolean:True"},
        // Mid and InStr bounds
        {L"r = Mid(\"abc\", 2) & \"|\" & Mid(\"abc\", 5) & \"|\" & Mid(\"abc\", 2, 10) & \"|\" & Mid(\"abc\", 1, 0)",
         L"String:bc||bc|"},
        {L"r = InStr(\"abcabc\", \"c\") & InStr(4, \"abcabc\", \"c\") & InStr(\"abc\", \"\") & InStr(9, \"abc\", "
         L"\"a\") & "
         L"InStr(1, \"ABC\", \"b\", 1) & InStrRev(\"abcabc\", \"b\")",
         L"String:361025"},
        {L"r = Mid(\"abc\", 0)", L"error 5"},
        {L"r = Left(\"abc\", 2) & Right(\"abc\", 5) & UCase(\"x\") & LCase(\"Y\") & \"[\" & Trim(\"  t \") & \"]\"",
         L"String:ababcXy[t]"},
        {L"r = Replace(\"a-b-c\", \"-\", \"+\") & Join(Split(\"1,2,3\", \",\"), \";\") & UBound(Split(\"\"))",
         L"String:a+b+c1;2;3-1"},
        {L"r = StrComp(\"a\", \"B\") & StrComp(\"a\", \"A\", 1) & Len(Space(3)) & String(2, \"z\") & Chr(65) & "
         L"Asc(\"a\")",
         L"String:103zzA97"},
        {L"r = IsNumeric(\"1e3\") & IsNumeric(\"x\") & IsArray(Array()) & TypeName(Nothing) & VarType(\"\")",
         L"String:TrueFalseTrueNothing8"},
        {L"r = Abs(-3) & Int(-2.5) & Fix(-2.5) & Sgn(-4) & Sqr(16)", L"String:3-3-2-14"},
        // dates
        {L"r = DateAdd(\"m\", 1, DateSerial(2024, 1, 31))", L"Date:2/29/2024"},
        {L"r = DateAdd(\"d\", -1, DateSerial(2024, 3, 1)) & \" \" & DateAdd(\"yyyy\", 1, DateSerial(2024, 2, 29))",
         L"String:2/29/2024 2/28/2025"},
        {L"r = DateDiff(\"d\", DateSerial(2024, 1, 1), DateSerial(2025, 1, 1)) & \" \" & "
         L"DateDiff(\"m\", DateSerial(2024, 1, 31), DateSerial(2024, 2, 1)) & \" \" & "
         L"DateDiff(\"yyyy\", DateSerial(2024, 12, 31), DateSerial(2025, 1, 1))",
         L"String:366 1 1"},
        {L"d = DateSerial(2026, 12, 14) : r = Year(d) & Month(d) & Day(d) & Weekday(d) & Hour(d)",
         L"String:2026121420"},
        // statements
        {L"For i = 1 To 10 Step 3 : s = s & i : Next : r = s & \"/\" & i", L"String:14710/13"},
        {L"For i = 3 To 1 Step -1 : s = s & i : Next : r = s", L"String:321"},
        {L"For Each x In Array(1, 2, 3) : s = s + x : Next : r = s", L"Integer:6"},
        {L"Do While i < 5 : i = i + 1 : Loop : Do : i = i + 1 : Loop Until i >= 8 : r = i", L"Integer:8"},
        {L"While i < 3 : i = i + 1 : Wend : r = i", L"Integer:3"},
        {L"Do : i = i + 1 : If i = 4 Then Exit Do\nLoop : r = i", L"Integer:4"},
        {L"x = 2\nIf x = 1 Then\n r = \"one\"\nElseIf x = 2 Then\n r = \"two\"\nElse\n r = \"many\"\nEnd If",
         L"String:two"},
        {L"If 1 > 2 Then r = 1 Else r = 2", L"Integer:2"},
        {L"Select Case 3\nCase 1, 2\n r = \"low\"\nCase 3, 4\n r = \"mid\"\nCase Else\n r = \"high\"\nEnd Select",
         L"String:mid"},
        {L"Const K = 5 : Dim A : A = K * 2 : r = a", L"Integer:10"},
        {L"Function F(n) : If n <= 1 Then\nF = 1\nExit Function\nEnd If\nF = n * F(n - 1) : End Function\nr = F(10)",
         L"Long:3628800"},
        {L"r = 1 + _\n 2 ' continued", L"Integer:3"},
        // errors caught by On Error Resume Next
        {L"On Error Resume Next : x = 1 / 0 : r = Err.Number & \" \" & Err.Description", L"String:11 Division by zero"},
        {L"On Error Resume Next : Err.Raise 1000, \"me\", \"mine\" : n = Err.Number : Err.Clear : r = n & Err.Number",
         L"String:10000"},
        {L"On Error Resume Next : x = CInt(\"z\") : On Error GoTo 0 : r = Err.Number", L"Integer:0"},
        {L"Set o = CreateObject(\"Scripting.FileSystemObject\")", L"error 429"},
        {L"On Error Resume Next : Set o = GetObject(\"x\") : r = Err.Number", L"Integer:429"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the streamed
    // program identifies the failing one.
    for (const auto& c : cases) EXPECT_EQ(U8(RunScript(c.code).value), U8(c.expected)) << U8(c.code);
}

// A runtime error is placed at the start of the statement that failed, even when the bad value
// sits deeper: in the Left case column 11 is where y begins. A syntax error is placed where
// parsing stopped, or at the opening quote of an unterminated string.
TEST(VbLanguage, ErrorsCarryNumberTextAndPosition) {
    // The recursion case with On Error Resume Next still expects error 28: running out of stack
    // must end the script, not be skipped like an ordinary error.
    const struct {
        const wchar_t* code;
        const wchar_t* value;
        const wchar_t* text;
        int line, col;
    } cases[] = {
        {L"x = 1\n  y = \"a\" * 2", L"error 13", L"Type mismatch", 1, 2},
        {L"Dim a(2)\na(3) = 1", L"error 9", L"Subscript out of range", 1, 0},
        {L"x = 5 \\ 0", L"error 11", L"Division by zero", 0, 0},
        {L"Option Explicit\nDim a\nb = 1", L"error 500", L"Variable is undefined: 'b'", 2, 0},
        {L"x = CInt(40000)", L"error 6", L"Overflow", 0, 0},
        {L"x = Nope(1)", L"error 13", L"Type mismatch: 'nope'", 0, 0},
        {L"Sub S(a) : End Sub\nS 1, 2", L"error 450", L"Wrong number of arguments or invalid property assignment: 'S'",
         1, 0},
        {L"x = Null : y = Left(x, -1)", L"error 5", L"Invalid procedure call or argument", 0, 11},
        {L"x.Member = 1", L"error 424", L"Object required: 'x'", 0, 0},
        {L"Function R(n) : R = R(n + 1) : End Function\nx = R(1)", L"error 28", L"Out of stack space", 0, 16},
        {L"On Error Resume Next\nFunction R(n) : R = R(n + 1) : End Function\nx = R(1)", L"error 28",
         L"Out of stack space", 1, 16},
        {L"If x Then\nx = 1", L"syntax 1014", L"Expected 'End'", 1, 5},
        {L"x = (1 + 2", L"syntax 1006", L"Expected ')'", 0, 10},
        {L"x = \"abc", L"syntax 1033", L"Unterminated string constant", 0, 4},
        {L"x = 1 2", L"syntax 1025", L"Expected end of statement", 0, 6},
        {L"For i = 1\nNext", L"syntax 1013", L"Expected 'To'", 0, 9},
        {L"x = 1 ? 2", L"syntax 1032", L"Invalid character", 0, 6},
        {L"Sub A : End Sub\nSub a : End Sub", L"syntax 1041", L"Name redefined", 1, 15},
    };
    for (const auto& c : cases) {
        // Run once per case, so the four checks below describe the same failure.
        const Outcome o = RunScript(c.code);
        EXPECT_EQ(U8(o.value), U8(c.value)) << U8(c.code);
        EXPECT_EQ(U8(o.text), U8(c.text)) << U8(c.code);
        EXPECT_EQ(o.line, c.line) << U8(c.code);
        EXPECT_EQ(o.col, c.col) << U8(c.code);
    }
}

// Nesting that would exhaust the machine's stack ends in an error instead.
TEST(VbLanguage, DeepNestingEndsInAnError) {
    // The parentheses are never closed. The depth limit must therefore stop the parser before it
    // reaches the end of the text, where it would report a missing ')' as 1006 instead of 28.
    std::wstring deep = L"x = ";
    for (int i = 0; i < 5000; ++i) deep += L"(";
    EXPECT_EQ(U8(RunScript(deep).value), "syntax 28");
    // A single request of 100000001 elements is beyond the limit of 4194304 on its own.
    EXPECT_EQ(U8(RunScript(L"Dim a(100000000)").value), "error 7");
    // arrays together are bounded too, and their elements are given back
    EXPECT_EQ(U8(RunScript(L"Dim a(1000000), b(1000000), c(1000000), d(1000000), e(1000000)").value), "error 7");
    // Four arrays of 1000001 elements fit in the program above and the fifth does not. Had those
    // four stayed counted, even the first array here would be refused.
    EXPECT_EQ(U8(RunScript(L"Dim a(1000000), b(1000000) : r = UBound(b)").value), "Long:1000000");
    // The text doubles on each pass and the loop has no exit, so only running out of memory can
    // end it.
    EXPECT_EQ(U8(RunScript(L"s = \"x\" : Do : s = s & s : Loop").value), "error 7");
}

} // namespace
