// Wardel, the guard: keeps the table of the local programs that join it,
// answers their port questions, starts the web-page client when the service
// joins and restarts guarded programs that fall silent.
#include "guard/GuardMain.h"

int main(int argc, char** argv) { return GuardMain(argc, argv); }
