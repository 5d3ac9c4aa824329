/*
 * Passes the process arguments to kelvaro::run, which does not return.
 */
#include "lib.hpp"

int main(int argc, char** argv) { kelvaro::run(argc, argv); }
