// The program that carries the tests' precompiled header; it runs nothing.
int main() { return 0; }
