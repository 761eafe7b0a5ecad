// Runs one hostile script with a 3 s time-out and prints how it ended and
// how long it took, so that the process's peak memory can be read with
// /usr/bin/time -v: scripthost_limits_probe <case>, cases 0 to 7.
#include "macrohost/script.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

// Picks one script from a table by the index in argv[1], starts a script host in that entry's
// language and runs the script once. The exit status is 2 for an index outside the table, 1 when
// the host does not start and 0 after a run, even a failed one, so the outcome must be read from
// the printed line.
int main(int argc, char** argv) {
    const struct {
        COstrelScript::EScriptLang lang;
        const wchar_t* script;
    } cases[] = {
        {COstrelScript::JSCRIPT, L"var s = 'x'; for (;;) s += s;"},
        {COstrelScript::JSCRIPT, L"var a = []; for (var i = 0; i < 200000; i++) a.push('abcdefgh');\n"
                                 L"for (;;) a.join(',');"},
        {COstrelScript::JSCRIPT, L"for (;;) new Uint8Array(64 * 1024 * 1024);"},
        {COstrelScript::JSCRIPT, L"var a = new ArrayBuffer(1 << 30), b = new ArrayBuffer(1 << 30);"},
        {COstrelScript::VBSCRIPT, L"Function F(n)\nF = F(n + 1)\nEnd Function\nF 1"},
        {COstrelScript::JSCRIPT, L"var s = 'x'; for (;;) { try { s += s; } catch (e) {} }"},
        {COstrelScript::VBSCRIPT, L"Dim a(100)\ns = String(16000000, \"x\")\nFor i = 0 To 100\na(i) = s & \"\"\nNext"},
        {COstrelScript::VBSCRIPT, L"On Error Resume Next\nDim a(100)\nFor i = 0 To 100\na(i) = Space(16000000)\nNext\nDo\nLoop"},
    };
    // A missing argument becomes -1, since 0 is a valid case, and so ends in the usage text.
    const int n = argc > 1 ? std::atoi(argv[1]) : -1;
    if (n < 0 || n >= static_cast<int>(std::size(cases))) {
        std::fprintf(stderr, "usage: %s <case 0-%zu>\n", argv[0], std::size(cases) - 1);
        return 2;
    }
    auto* host = new COstrelScript;
    host->AddRef();
    if (!host->Init(cases[n].lang, 3000)) return 1;
    ref_ptr<COstrelScriptError> error;
    // Started after Init, so the time leaves out the host's start-up.
    const auto start = std::chrono::steady_clock::now();
    const bool ran = host->ParseAndRun(cases[n].script, &error);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The temporary UTF-8 string lives until the whole printf call ends, so its c_str() stays
    // valid.
    std::printf("case %d: %s after %.2f s: %s\n", n, ran ? "ran" : "failed", took,
                error ? error->GetText().ToUtf8().c_str() : "");
    host->Release();
    return 0;
}
