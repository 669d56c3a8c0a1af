/*
 * Folds shifted characters by a fixed table: '#' and '3' both give '3'.
 */
#include "ui/viewer/LXViewKeys.h"

int LXPictureCommandKey(int keyCode)
{
    switch (keyCode) {
    case '!': return '1';
    case '@': return '2';
    case '#': return '3';
    case '$': return '4';
    case '~': return '`';
    default: return keyCode;
    }
}
