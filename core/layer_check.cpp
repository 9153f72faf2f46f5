// The program of the layer checks (core/CMakeLists.txt): it does nothing; the point is that
// a folder's library links on its own.
int main() { return 0; }
