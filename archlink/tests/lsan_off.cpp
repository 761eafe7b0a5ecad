// The Java VM's threads guard their stacks in ways that LeakSanitizer's exit
// scan cannot walk, and its runtime library allocates for good when it
// loads: this test program, which starts the VM, runs without the leak check.
extern "C" __attribute__((no_sanitize("address", "undefined"))) const char* __lsan_default_options() {
    return "detect_leaks=0";
}
