/*
 * Answers a save request with false, whatever the argument, changing nothing.
 */
#include "mainwin.h"

bool mainWin::save(bool) { return false; }
