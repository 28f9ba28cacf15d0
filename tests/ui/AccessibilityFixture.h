#pragma once

// What the tests of the window as assistive technology and the keyboard meet it share: a fresh
// window for every test that shows no message, and the keys and reads they work it with.
// Start() opens the window (a test's init calls it; a failed check in it fails that test);
// Finish() checks that no message was shown and closes it.

#include "tests/ui/WindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

namespace quorlane::testing {

class TAccessibilityFixture : public TWindowFixture {
protected:
    void Start() { QVERIFY(Open()); }
    void Finish()
    {
        QVERIFY(FMessages.isEmpty());
        Close();
    }

    static QString Read(QWidget* AWidget, QAccessible::Text AText)
    {
        return QAccessible::queryAccessibleInterface(AWidget)->text(AText);
    }
    static QString Focused() { return QApplication::focusWidget()->objectName(); }
    static void Press(int AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(AKey), AModifiers);
    }
    // Presses Tab until AName has the focus, going round the window at most once.
    [[nodiscard]] static bool TabTo(const QString& AName)
    {
        for (int I = 0; I < 16 && Focused() != AName; ++I)
            Press(Qt::Key_Tab);
        return Focused() == AName;
    }
};

} // namespace quorlane::testing
