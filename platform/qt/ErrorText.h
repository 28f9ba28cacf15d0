#pragma once

// The text of an error as the user reads it: pure functions from an error to the message, from
// the message to the text of the message box, and from that text to what the box shows.

#include <QString>

#include <exception>

namespace quorlane {

// The message a user reads for AError: its own text, or "Out of memory" for a failed allocation.
[[nodiscard]] QString MessageOf(std::exception_ptr AError);

// The text of the message box for AMessage: the message, with a full stop appended when its last
// character sorts after ".".
[[nodiscard]] QString BoxText(const QString& AMessage);

// ABoxText as the box shows it:
// - C0 controls as their visible symbols (a NUL as U+2400, DEL as U+2421), and a C1 control as
//   the two characters it stands for, ESC as its symbol U+241B (U+009B, CSI, as U+241B "[");
// - the bidi controls (embeddings, overrides, isolates and the marks LRM, RLM and ALM) as
//   U+FFFD: a text the user typed or a file name would otherwise reorder the message around it;
//   letters of right-to-left scripts stay as they are;
// - beyond MaxShownLength characters only the first and last MaxShownLength / 2, an ellipsis
//   between, never cutting a character outside the basic plane in two;
// - a place where the line may break (a zero-width space, U+200B) after every MaxShownLine
//   characters without a space.
inline constexpr qsizetype MaxShownLength = 200;
inline constexpr qsizetype MaxShownLine = 60;
[[nodiscard]] QString ShownText(const QString& ABoxText);

// AText as a terminal is to show it: the controls and bidi controls shown as ShownText shows them,
// so that no text of the user's (an argument, a file name) can move the cursor, set the title or
// the colours, clear the screen or turn the line around; nothing is shortened or broken.
[[nodiscard]] QString TerminalText(const QString& AText);

} // namespace quorlane
