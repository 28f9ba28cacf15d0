#pragma once

// What assistive technology (a screen reader, through AT-SPI) may do with the program's controls,
// beside what Qt's own accessibility interfaces give them. One factory gives them all:
// - an edit box, the program's own (TEdit) and any other line edit such as a file dialog's name
//   box, has the interface of Edit.h, which reports its text as one run and takes text only while
//   a user could type into it;
// - the announcer (Announcer.h) has the notification role, which a screen reader speaks as it
//   appears;
// - a slider takes a value only while it is enabled, as it takes keys and the mouse;
// - a top-level window that is a plain widget has the window role, by which a screen reader
//   announces a window.
// Installed once, by the application object, before any window exists.

namespace quorlane {

void InstallAccessibility();

} // namespace quorlane
