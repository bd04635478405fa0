// The vextor4 program. The windows are not built yet: for now it only reports
// where it keeps its files and which parts of the system are present.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::puts("Vextor 4: the windows of the program are not built yet.");
    std::puts("The numeric core and its tests are present; run scripts/test to check them.");
    return 0;
}
