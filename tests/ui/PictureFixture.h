#pragma once

// What the tests of the drawing area's picture share: a window with a pattern to copy and save, a
// fresh folder to save it in, and what the screen shows of the area to compare it with. Each of
// them runs as it is and with QT_SCALE_FACTOR at 1.25, 1.5 and 2: the picture has the screen's
// device pixels at every scale, compared with what the window's backing store holds.
//
// Start() opens the window (a test's init calls it; a failed check in it fails that test) and
// checks that it has the scale the run was started with; Finish() closes the menus left open, the
// window and the folder.

#include "platform/qt/Panel.h"
#include "tests/ui/WindowFixture.h"

#include <QImage>
#include <QMenu>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace quorlane::testing {

// The files and folders under AFolder, hidden ones too, each with its size.
[[nodiscard]] QStringList Contents(const QString& AFolder);

class TPictureFixture : public TWindowFixture {
protected:
    void Start();
    void Finish();

    [[nodiscard]] TPanel* Area() const { return Control<TPanel>(QStringLiteral("Panel2")); }
    // What the screen shows of the drawing area inside its one-pixel bevel: the device pixels of
    // the window's backing store that the inside paints.
    [[nodiscard]] QImage Shown() const;
    // The drawing area's inside in the window's device pixels.
    [[nodiscard]] QRect InsideOnScreen() const;
    // Whether AFile holds, in AFormat, the picture as it is shown; the first difference is
    // reported as a warning.
    [[nodiscard]] bool SavedAsShown(const QString& AFile, const char* AFormat = "PNG") const;
    // Points over the whole area, and the transformed layer turned and shifted off the original.
    void MakeAPattern();
    // "Save Picture…" saves to AFileName from now on, without a dialog.
    void AnswerWith(const QString& AFileName);
    void PressOnArea(Qt::MouseButton AButton);
    [[nodiscard]] static QMenu* OpenMenu();
    void SaveWithCtrlS() const;

    std::unique_ptr<QTemporaryDir> FFolder;
    int FAsked = 0;
};

} // namespace quorlane::testing
