/*
 * Answers each save-as request with false and ignores its argument.
 */
#include "mainwin.h"

bool mainWin::saveAs(bool) { return false; }
