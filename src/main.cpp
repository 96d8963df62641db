/*
 * Process entry point: hands control to the application library's run().
 */
#include "app_lib/run.hpp"

int main() { morvel::app_lib::run(); }
