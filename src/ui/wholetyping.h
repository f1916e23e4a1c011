#pragma once
// A whole date or time typed over a date or time edit. Qt's edits take typed
// digits section by section; a user who selects the field and types
// "01.05.2026" or "00:00:00" expects that value. Once the whole text is selected
// (or the cursor stands at its start), the typed digits fill the field from the
// left, the separators put in as the format has them (typing them is allowed),
// and the value is taken when the last digit is in. Backspace takes a digit back;
// Escape, or leaving the field half-typed, restores the value it had.
class QDateTimeEdit;

void allowWholeTyping(QDateTimeEdit *edit);
