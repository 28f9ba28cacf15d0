#pragma once

// The top-level windows of one kind (progress dialogs, message boxes, ...) that are shown now.

#include <QApplication>
#include <QList>
#include <QWidget>

namespace quorlane::testing {

template <typename T> [[nodiscard]] QList<T*> VisibleWindows()
{
    QList<T*> Result;
    for (QWidget* Widget : QApplication::topLevelWidgets())
        if (auto* Window = qobject_cast<T*>(Widget); Window && Window->isVisible())
            Result << Window;
    return Result;
}

} // namespace quorlane::testing
