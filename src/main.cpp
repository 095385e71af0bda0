// Placeholder entry point until the launcher lands.
int main() { return 0; }
