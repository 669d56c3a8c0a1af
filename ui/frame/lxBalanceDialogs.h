#pragma once
// The balance options and the white-balance dialogs, opened by the balance sample of a
// monochrome picture. Each ends with 5100 when the user confirms it; Init is false when the
// dialog cannot be built, and the dialog is then not shown.

#include "ui/dialogs/lxBalanceDialog.h"
#include "ui/dialogs/lxWhiteDialog.h"

constexpr int kLXBalanceConfirmed = 5100;
