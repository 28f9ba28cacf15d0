#include "platform/qt/Edit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>

namespace quorlane {

namespace {

class TEditAccessible final : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface {
public:
    explicit TEditAccessible(QLineEdit* AEdit)
        : QAccessibleWidget(AEdit, QAccessible::EditableText)
    {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    void* interface_cast(QAccessible::InterfaceType AType) override
    {
        if (AType == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        // A read-only box offers no editable text, as its state says: a screen reader that
        // tries to set its text then hears a failure, where Qt would answer every edit with
        // success whether it changed anything or not.
        if (AType == QAccessible::EditableTextInterface)
            return Edit()->isReadOnly() ? nullptr
                                        : static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(AType);
    }

    QString text(QAccessible::Text AText) const override
    {
        if (AText == QAccessible::Value)
            return Edit()->text();
        return QAccessibleWidget::text(AText);
    }

    void setText(QAccessible::Text AText, const QString& AValue) override
    {
        if (AText != QAccessible::Value)
            QAccessibleWidget::setText(AText, AValue);
        else if (Writable())
            Edit()->setText(AValue);
    }

    QAccessible::State state() const override
    {
        QAccessible::State State = QAccessibleWidget::state();
        if (Edit()->isReadOnly())
            State.readOnly = true;
        else
            State.editable = true;
        State.selectableText = true;
        return State;
    }

    // The text interface.
    void selection(int AIndex, int* AStart, int* AEnd) const override
    {
        *AStart = *AEnd = 0;
        if (AIndex != 0 || !Edit()->hasSelectedText())
            return;
        *AStart = Edit()->selectionStart();
        *AEnd = Edit()->selectionEnd();
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int AStart, int AEnd) override { setSelection(0, AStart, AEnd); }
    void removeSelection(int AIndex) override
    {
        if (AIndex == 0)
            Edit()->deselect();
    }
    void setSelection(int AIndex, int AStart, int AEnd) override
    {
        if (AIndex == 0)
            Edit()->setSelection(AStart, AEnd - AStart);
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int APosition) override { Edit()->setCursorPosition(APosition); }
    QString text(int AStart, int AEnd) const override
    {
        if (AStart > AEnd)
            return {};
        return Edit()->text().mid(AStart, AEnd - AStart);
    }
    QString textBeforeOffset(
        int AOffset, QAccessible::TextBoundaryType AType, int* AStart, int* AEnd) const override
    {
        return QAccessibleTextInterface::textBeforeOffset(Offset(AOffset), AType, AStart, AEnd);
    }
    QString textAfterOffset(
        int AOffset, QAccessible::TextBoundaryType AType, int* AStart, int* AEnd) const override
    {
        return QAccessibleTextInterface::textAfterOffset(Offset(AOffset), AType, AStart, AEnd);
    }
    QString textAtOffset(
        int AOffset, QAccessible::TextBoundaryType AType, int* AStart, int* AEnd) const override
    {
        return QAccessibleTextInterface::textAtOffset(Offset(AOffset), AType, AStart, AEnd);
    }
    int characterCount() const override { return static_cast<int>(Edit()->text().size()); }
    QRect characterRect(int AOffset) const override
    {
        const QRect Rect = CharacterRect(*Edit(), AOffset);
        if (Rect.isEmpty())
            return {};
        return { Edit()->mapToGlobal(Rect.topLeft()), Rect.size() };
    }
    int offsetAtPoint(const QPoint& APoint) const override
    {
        return Edit()->cursorPositionAt(Edit()->mapFromGlobal(APoint));
    }
    void scrollToSubstring(int AStart, int AEnd) override
    {
        Edit()->setCursorPosition(AEnd);
        Edit()->setCursorPosition(AStart);
    }
    // A box has no attributes of its own: one run, the whole text, so that a reader that joins
    // runs into lines gets the whole line.
    QString attributes(int AOffset, int* AStart, int* AEnd) const override
    {
        const int Count = characterCount();
        if (AOffset < 0 || AOffset > Count) {
            *AStart = *AEnd = -1;
            return {};
        }
        *AStart = 0;
        *AEnd = Count;
        return {};
    }

    // The editable text interface: refused where the user could not type (a read-only box, a
    // disabled one), since a screen reader reaches it past the keyboard.
    void deleteText(int AStart, int AEnd) override { replaceText(AStart, AEnd, QString()); }
    void insertText(int AOffset, const QString& AText) override
    {
        replaceText(AOffset, AOffset, AText);
    }
    void replaceText(int AStart, int AEnd, const QString& AText) override
    {
        if (!Writable())
            return;
        QString Text = Edit()->text();
        AStart = qBound(0, AStart, static_cast<int>(Text.size()));
        AEnd = qBound(AStart, AEnd, static_cast<int>(Text.size()));
        Text.replace(AStart, AEnd - AStart, AText);
        Edit()->setText(Text);
        Edit()->setCursorPosition(AStart + static_cast<int>(AText.size()));
    }

private:
    [[nodiscard]] QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
    [[nodiscard]] bool Writable() const { return Edit()->isEnabled() && !Edit()->isReadOnly(); }
    // -2 asks for the caret.
    [[nodiscard]] int Offset(int AOffset) const
    {
        return AOffset == -2 ? Edit()->cursorPosition() : AOffset;
    }
};

// The object inside a line edit that holds its text and selection and reports their changes, to
// the box and, through it, to assistive technology. It is Qt's private QWidgetLineControl, which
// no public call hands out, so it is found among the box's children by its class name. Where a
// Qt has none of that name, this finds nothing: a signal blocker of nothing blocks nothing, and
// the box tells its selection changes as any line edit does.
QObject* LineControl(QLineEdit& AEdit)
{
    for (QObject* Child : AEdit.children())
        if (qstrcmp(Child->metaObject()->className(), "QWidgetLineControl") == 0)
            return Child;
    return nullptr;
}

} // namespace

QAccessibleInterface* MakeEditAccessible(QLineEdit& AEdit)
{
    return new TEditAccessible(&AEdit);
}

TEdit::TEdit(QWidget* AParent)
    : QLineEdit(AParent)
{ }

QRect CharacterRect(const QLineEdit& AEdit, int AOffset)
{
    const QString Text = AEdit.text();
    if (AOffset < 0 || AOffset >= Text.size())
        return {};
    // What the line edit's own style option holds (initStyleOption is not public).
    QStyleOptionFrame Option;
    Option.initFrom(&AEdit);
    Option.rect = AEdit.contentsRect();
    Option.lineWidth = AEdit.hasFrame()
        ? AEdit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &Option, &AEdit)
        : 0;
    Option.midLineWidth = 0;
    Option.state |= QStyle::State_Sunken;
    if (AEdit.isReadOnly())
        Option.state |= QStyle::State_ReadOnly;
    Option.features = QStyleOptionFrame::None;
    const QRect Contents
        = AEdit.style()->subElementRect(QStyle::SE_LineEditContents, &Option, &AEdit)
        - AEdit.textMargins();
    const QFontMetrics Metrics(AEdit.font());
    const int Width = Metrics.horizontalAdvance(Text);
    int Left = Contents.left();
    if (AEdit.alignment() & Qt::AlignRight)
        Left = Contents.right() + 1 - Width;
    else if (AEdit.alignment() & Qt::AlignHCenter)
        Left = Contents.left() + (Contents.width() - Width) / 2;
    const int X = Left + Metrics.horizontalAdvance(Text.left(AOffset));
    const int Y = Contents.top() + (Contents.height() - Metrics.height()) / 2;
    return { X, Y, Metrics.horizontalAdvance(Text.mid(AOffset, 1)), Metrics.height() };
}

void TEdit::focusInEvent(QFocusEvent* AEvent)
{
    const bool Selects
        = (AEvent->reason() == Qt::TabFocusReason || AEvent->reason() == Qt::BacktabFocusReason
              || AEvent->reason() == Qt::ShortcutFocusReason)
        && inputMask().isEmpty() && !hasSelectedText();
    if (!Selects) {
        QLineEdit::focusInEvent(AEvent);
        return;
    }
    // Tab selects the text before the window tells of the new focus: told as a change, the
    // selection would have a screen reader speak the value, then the box with its value again.
    // The reader reads the selection with the box.
    const int Old = cursorPosition();
    {
        const QSignalBlocker Quiet(LineControl(*this));
        QLineEdit::focusInEvent(AEvent);
    }
    update();
    emit selectionChanged();
    if (cursorPosition() != Old)
        emit cursorPositionChanged(Old, cursorPosition());
}

void TEdit::focusOutEvent(QFocusEvent* AEvent)
{
    const bool Deselects = hasSelectedText() && AEvent->reason() != Qt::ActiveWindowFocusReason
        && AEvent->reason() != Qt::PopupFocusReason;
    if (!Deselects) {
        QLineEdit::focusOutEvent(AEvent);
        return;
    }
    // The selection goes with the focus; told as a change, a screen reader would say "Text
    // unselected." for the box the user has just left.
    {
        const QSignalBlocker Quiet(LineControl(*this));
        QLineEdit::focusOutEvent(AEvent);
    }
    update();
    emit selectionChanged();
}

} // namespace quorlane
