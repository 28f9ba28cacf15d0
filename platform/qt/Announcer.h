#pragma once

// Tells assistive technology a short message, such as the result of a command, without moving
// the keyboard focus: a screen reader speaks it where a sighted user would see a number change.
//
// The announcer is an invisible child of a window, of the notification role (given by the
// program's accessibility factory, Accessibility.h). Each message
// becomes its accessible name, and the announcer is shown anew: Orca speaks a notification when
// it appears, whatever has the focus. (Newer Qt has an announcement event for this; on Qt 6.4 a
// change of a focused control's name or description reaches Orca without its text, which Orca
// then cannot speak.) Nothing of it is drawn, and it takes neither the focus nor the mouse.
//
// A message for a window that is not active (a dialog of its own still shows, or is just going)
// waits until the window is active again: the reader speaks the window and its focus when it
// comes back, and would cut the message short.

#include <QString>
#include <QWidget>

namespace quorlane {

class TAnnouncer final : public QWidget {
    Q_OBJECT

public:
    explicit TAnnouncer(QWidget* AParent);

    void Announce(const QString& AMessage);
    // Tells AMessage at once, also while the window is not active: for news of a dialog that
    // shows over it (a long command's progress), which a screen reader would otherwise present
    // with the whole dialog again.
    void AnnounceNow(const QString& AMessage);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void Show(const QString& AMessage);

    // The message waiting for the window, or empty.
    QString FPending;
};

} // namespace quorlane
