/*
 * A do-nothing editLongValue: the row index is ignored and no editor opens.
 */
#include "attrwin.h"

void attrWin::editLongValue(int)
{
}
