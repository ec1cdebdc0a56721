// Child program of the error-box tests: shows ErrorBox with the text given as its argument and
// exits 0 once the box has been closed.
#include "framework/runtime/ErrorBox.h"

int main(int argc, char** argv) {
    ErrorBox(argc > 1 ? argv[1] : "");
    return 0;
}
