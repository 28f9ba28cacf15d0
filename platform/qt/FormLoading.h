#pragma once

// Loading a form that was laid out in pixels for the classic window font, whose text is 13 pixels
// high. LoadForm builds the form AUi (a class generated from a Designer form) on AForm, with the
// window font, and then prepares it the way the form's layout expects:
//
// - Positions and sizes of every child, and the form's own size, grow or shrink with the height
//   of the text, so the layout keeps its proportions with whatever font the system has; a child
//   whose width the form fixes keeps its new width fixed.
// - A label is as wide as its caption; a right-justified one keeps its right edge.
// - A control's hint is also its accessible description, which screen readers read.
// - A label of a box with an accessible name tells assistive technology that name, so that the
//   label relation and the box's name say the same.
//
// The window font is "MS Sans Serif" at 11 pixels, or the closest the system has: a condensed
// sans serif keeps the captions within the boxes laid out for it.

#include <QFont>
#include <QWidget>

namespace quorlane {

[[nodiscard]] QFont WindowFont();

// The preparation of a form that has been built with the window font.
void PrepareLoadedForm(QWidget& AForm);

template <typename TUi> void LoadForm(QWidget& AForm, TUi& AUi)
{
    AForm.setFont(WindowFont());
    AUi.setupUi(&AForm);
    PrepareLoadedForm(AForm);
}

} // namespace quorlane
