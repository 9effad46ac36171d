// Running a dialog that the user opened by typing, so that no key typed on is lost.
#pragma once

class QDialog;

// Shows the dialog and runs it as a modal dialog runs (the rest of the program takes no mouse
// or key input until it closes), but without the toolkit's own blocking: that blocking drops
// the keys that still arrive at the window the user was typing in until the dialog has the
// keyboard. Here those keys go on into the dialog's focused control, in the order typed.
// The dialog may be shown already. Returns the dialog's result.
int ExecKeepingTypeAhead(QDialog& dialog);
