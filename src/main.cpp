#include "lib.hpp"

int main() { kelvaro::run(); }
