// What LeakSanitizer leaves unreported in every test program: leaks of the
// C library itself. glibc's setlocale() builds the composite locale name
// with argz and can lose it when a test changes one category and sets it
// back (seen once several such tests share a process). Nothing of ours
// allocates through argz.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }
