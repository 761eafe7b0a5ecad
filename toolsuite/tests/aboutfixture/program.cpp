// The about box tests' stand-in for the program: only its version record counts.
int main() { return 0; }
