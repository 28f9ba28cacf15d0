#pragma once

// An edit box that also reports double-clicks, for the read-outs that reset on a double-click.
// A read-only box also reports Delete and Escape, which do nothing else there, so that the same
// reset has a key.

#include <QKeyEvent>
#include <QLineEdit>

namespace quorlane {

class TEdit : public QLineEdit {
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

    // Where the cursor stands, for the accessibility interface's character positions.
    [[nodiscard]] QRect CursorRect() const { return cursorRect(); }

signals:
    void DblClick();
    void ResetKeyPress();

protected:
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override
    {
        QLineEdit::mouseDoubleClickEvent(AEvent);
        emit DblClick();
    }

    void keyPressEvent(QKeyEvent* AEvent) override
    {
        const bool Plain = (AEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (isReadOnly() && Plain
            && (AEvent->key() == Qt::Key_Delete || AEvent->key() == Qt::Key_Escape)) {
            AEvent->accept();
            emit ResetKeyPress();
            return;
        }
        QLineEdit::keyPressEvent(AEvent);
    }
};

} // namespace quorlane
