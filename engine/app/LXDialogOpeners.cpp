/*
 * Holds the one shared set of openers, created at first use.
 */
#include "engine/app/LXDialogOpeners.h"

LXDialogOpeners& LXOpeners()
{
    static LXDialogOpeners openers;
    return openers;
}
