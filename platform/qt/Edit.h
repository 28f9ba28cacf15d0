#pragma once

// An edit box that also reports double-clicks, for the read-outs that reset on a double-click.
// A read-only box also reports Delete and Escape, which do nothing else there, so that the same
// reset has a key.
//
// What a screen reader hears of a box is its own accessible interface (MakeEditAccessible, which
// the program's accessibility factory gives every line edit, a file dialog's name box too): the
// text, the caret and selection, and one run of text attributes that covers the whole text. The
// stock interface of a line edit reports every run as empty, and Orca, which builds the line it
// speaks from those runs, then speaks the value without its last character ("10" for 100, nothing
// for 0). The selection that Tab makes on the way in, and its end on the way out, are not told as
// changes, so that a screen reader hears the value once, with the box, and no "unselected" for a
// box already left; the selection itself is the line edit's as ever.

#include <QKeyEvent>
#include <QLineEdit>

class QAccessibleInterface;

namespace quorlane {

// The accessible interface of AEdit described above.
[[nodiscard]] QAccessibleInterface* MakeEditAccessible(QLineEdit& AEdit);

// AEdit's rectangle of the character at AOffset, in the box's coordinates; empty past the text.
[[nodiscard]] QRect CharacterRect(const QLineEdit& AEdit, int AOffset);

class TEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TEdit(QWidget* AParent = nullptr);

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

    void focusInEvent(QFocusEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;
};

} // namespace quorlane
