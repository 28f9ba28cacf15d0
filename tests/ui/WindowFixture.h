#pragma once

// What the window tests share: a fresh main window for every test, started as a run starts, and
// the few ways they work it and read it as a user does.
//
// Open() forgets the messages shown so far, routes every message the application would show in a
// box to MessageShown (which keeps it in FMessages), restarts the random sequence, makes the
// locale of the process's environment (LC_ALL, LANG, ...) the default again, and creates and
// shows a new TForm1; it returns whether the window was exposed. Close() destroys the window. The
// fixture owns the window; a control it hands out belongs to the window. Control() ends the run
// with qFatal when no control has the name, since every later check would fail for that one reason.

#include "platform/qt/Application.h"
#include "ui/Main.h"

#include <QString>
#include <QStringList>
#include <QTest>

#include <initializer_list>
#include <memory>
#include <set>
#include <utility>

namespace quorlane::testing {

// Pixels as (x, y) pairs.
using TPixelSet = std::set<std::pair<int, int>>;

// The two by two pixels of the dot drawn for a point at (AX, AY).
[[nodiscard]] TPixelSet DotAt(int AX, int AY);
[[nodiscard]] TPixelSet Union(std::initializer_list<TPixelSet> ASets);

class TWindowFixture {
public:
    TWindowFixture() = default;
    virtual ~TWindowFixture() = default;
    TWindowFixture(const TWindowFixture&) = delete;
    TWindowFixture& operator=(const TWindowFixture&) = delete;

protected:
    [[nodiscard]] bool Open();
    void Close();

    template <typename T = QWidget> [[nodiscard]] T* Control(const QString& AName) const
    {
        auto* Widget = FForm->findChild<T*>(AName);
        if (Widget == nullptr)
            qFatal("no control %s", qPrintable(AName));
        return Widget;
    }
    [[nodiscard]] QString Text(const QString& AName) const;
    // AText, a number written with a '.', with the decimal separator of the current locale.
    [[nodiscard]] static QString Decimal(const char* AText);
    // The points, the minimum height, the height and the average root distance, as shown.
    [[nodiscard]] QStringList Statistics() const;
    // Types ACount into the count box and clicks "Add Random".
    void AddRandom(const QString& ACount);
    void ClearAll();
    // The black pixels of the drawing area's inside, in paint box coordinates (logical pixels);
    // a pixel neither black nor white is reported as a warning, and a logical pixel that is not
    // one solid block of device pixels fails the test.
    [[nodiscard]] TPixelSet Dots() const;

    // Keeps AText in FMessages; a test that wants more of each message overrides it.
    virtual void MessageShown(const QString& AText);

    std::unique_ptr<TForm1> FForm;
    QStringList FMessages;
};

// What a window test binary run by hand needs to run as CTest runs it, set before the application
// object exists and only where the environment leaves it open: no window system (offscreen), and
// the build's own locale folder when the environment's locale is not installed on the system.
void SetRunDefaults();

// The main of a window test: runs the tests of TTest under the application object the window needs.
template <typename TTest> int RunWindowTests(int AArgc, char** AArgv)
{
    SetRunDefaults();
    TApplication Application(AArgc, AArgv);
    Application.SetTitle(QStringLiteral("Quorlane"));
    TTest Test;
    return QTest::qExec(&Test, AArgc, AArgv);
}

} // namespace quorlane::testing
