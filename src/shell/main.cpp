// Temporary entry until the options land.
#include "shell/shell.h"

int main() { return 0; }
