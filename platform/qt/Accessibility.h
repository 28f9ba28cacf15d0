#pragma once

// What assistive technology (a screen reader, through AT-SPI) may do with the program's controls,
// beside what Qt's own accessibility interfaces give them:
// - a slider takes a value only while it is enabled, as it takes keys and the mouse;
// - a top-level window that is a plain widget has the window role, by which a screen reader
//   announces a window.
// Installed once, by the application object. An edit box (TEdit) has an interface of its own
// (Edit.h), which takes text only while a user could type into it.

namespace quorlane {

void InstallAccessibility();

} // namespace quorlane
