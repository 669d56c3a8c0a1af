#pragma once
// The digit and tilde keys of the picture commands (Shift+1..3 rotate, Ctrl+1..4 and Ctrl+~ pick
// a colour separation) as the keys themselves. A key-down event may carry the character the
// key gives with Shift held ('!' for Shift+1 on a US keyboard, '~' for the key left of 1), or
// the key's own character ('1', '`'), depending on the toolkit's keyboard map; both mean the
// same key here.

// '1' to '4' for the four digit keys with or without Shift, '`' for the tilde key; any other
// key code unchanged.
int LXPictureCommandKey(int keyCode);
