/*
 * Hands the arguments to gameMain and returns its result as the exit code.
 */
#include "app/Game.h"

int main(int argc, char** argv) { return gameMain(argc, argv); }
