// Filled in with the panel benchmark.
int main() { return 0; }
