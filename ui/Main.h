#pragma once

// The main window: a drawing area on the left that shows the point set twice (the original layer
// and, over it, the layer turned about the area's centre and shifted), and a column of commands,
// sliders and tree statistics on the right. The layout is the form Main.ui, loaded and scaled to
// the font by the platform's form loading; this class wires the controls to their handlers and
// holds the window's behaviour. The drawing area has a menu of its own (right click, the Menu key
// or Shift+F10 there, F10 anywhere in the window) that copies its picture, saves it as PNG, JPEG
// or BMP (the name's suffix chooses), or saves an animation of the angle's sweep (Sweep.h);
// Ctrl+Shift+C copies and Ctrl+S saves from anywhere in the window.
//
// The module-level state below is shared with the two visit actions, which take the point alone.
//
// For a screen reader, the result of a command is announced where the focus is (the new number
// of points after "Add Random" and "Clear All", a read-out's value after its reset, "Picture
// copied.", "Saved <name>."), and the window's description names F10, the picture's key, until
// the user's first key.
//
// One command at a time: while a long "Add Random" shows its progress, the controls are disabled
// and every other command is refused by the application's guard; the drawing is not asked to
// repaint until the add is over (a repaint the window system asks for meanwhile shows the points
// so far). Closing the window then ends the add with the points added so far, and the window
// closes once the add is over.

#include "model/PointSets.h"
#include "ui/LayerPaint.h"
#include "ui/Sweep.h"

#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QImage;
class QLineEdit;
class QMenu;
class QSlider;

// The form generated from Main.ui; only this window's source sees its members.
namespace Ui {
class TForm1;
}

namespace quorlane {

class TAnnouncer;
class TForm1;

// The main window and its one point set; both live until the process ends. The set is never null:
// the program starts with an empty one, which FormCreate replaces, so that a window whose
// FormCreate failed early still has a set to work on.
extern TForm1* Form1;
extern std::unique_ptr<TPointSet> PointSet;
// The transformation of the transformed layer, taken at each of its paints.
extern std::int32_t CenterX;
extern std::int32_t CenterY;
extern std::int32_t XShift;
extern std::int32_t YShift;
extern std::int32_t Angle;

// The visit actions of the two layers: each draws its point as TVector::Draw would, where its
// layer's paint (LayerPaint.h) has prepared it to, and is applied by that paint alone. A dot
// that lies inside the area, at a position whose rounding is plainly clear of a half, is written
// straight into the picture or the pixels (the pen moved there as well); every other one goes the
// way of TVector::Draw. Defined where they are applied, so that the walks take each dot without a
// call.
[[gnu::always_inline]] inline void DrawOriginal(const TVector& AVector);
[[gnu::always_inline]] inline void DrawTransformed(const TVector& AVector);

class TForm1 final : public QWidget {
    Q_OBJECT

public:
    // Builds the window from its form, then runs FormCreate (its errors are shown, and start-up
    // goes on). The window becomes Form1.
    explicit TForm1(QWidget* AParent = nullptr);
    ~TForm1() override;

    // How long "Add Random" or a save runs before it shows its progress (half a second unless
    // changed).
    void SetProgressDelay(std::chrono::milliseconds ADelay) noexcept { FProgressDelay = ADelay; }

    // Asks where "Save Picture…" saves; an empty name cancels the save. The file dialog unless
    // changed, so that a test can name the file without a dialog.
    using TFileNameQuery = std::function<QString()>;
    void SetFileNameQuery(TFileNameQuery AQuery) { FFileNameQuery = std::move(AQuery); }

    // Asks what "Save Animation…" sweeps, from the current angle, and where it saves; nothing
    // cancels. The sweep's dialog and then the file dialog unless changed, so that a test can
    // answer without dialogs.
    struct TAnimationRequest {
        TSweep Sweep;
        QString FileName;
    };
    using TAnimationQuery
        = std::function<std::optional<TAnimationRequest>(std::int32_t ACurrentAngle)>;
    void SetAnimationQuery(TAnimationQuery AQuery) { FAnimationQuery = std::move(AQuery); }

private:
    void CreatePictureMenu();
    void ConnectHandlers();

    // A slot that runs AHandler inside the application's guard.
    template <typename TForm, typename... TArgs> auto Guarded(void (TForm::*AHandler)(TArgs...));
    // The same for a handler that follows the state of AControl: one that arrives during another
    // command runs once that is over, once however often the control changed meanwhile.
    template <typename TForm> auto Following(const QObject* AControl, void (TForm::*AHandler)());

    void FormCreate();
    void AddButtonClick();
    // Returns whether the set holds ATarget: false when Cancel or a close ended the add.
    bool AddShowingProgress(std::int32_t ATarget, int AWidth, int AHeight);
    void ClearButtonClick();
    void TrackBarAngleChange();
    void TrackBarXChange();
    void TrackBarYChange();
    void EditAngleDblClick();
    void EditXDblClick();
    void EditYDblClick();
    // Sets ASlider to 0; its change handler runs as part of this command, not as another one. The
    // new value of AReadOut is announced.
    void ResetSlider(QSlider& ASlider, const QLineEdit& AReadOut, void (TForm1::*AChange)());
    void CheckBox1Click();
    void CheckBox2Click();
    void PaintBox1Paint();
    void PaintBox2Paint();
    void UpdateStatistics();
    // Tells a screen reader the number of points after APrefix, wherever the focus is.
    void AnnouncePoints(const QString& APrefix);
    // Asks the drawing area for its menu, as a key does.
    void RequestPictureMenu();
    void Panel2ContextPopup(const QPoint& APosition);
    void CopyPictureClick();
    void SavePictureClick();
    void SaveAnimationClick();
    // The drawing area as it is shown, inside its bevel.
    [[nodiscard]] QImage Picture();

    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;

    std::unique_ptr<Ui::TForm1> FUi;
    std::chrono::milliseconds FProgressDelay { 500 };
    // An add is running; a close that comes now ends it first.
    bool FAdding = false;
    bool FCloseRequested = false;
    TAnnouncer* FAnnouncer = nullptr;
    QMenu* FPictureMenu = nullptr;
    QAction* FCopyPicture = nullptr;
    QAction* FSavePicture = nullptr;
    QAction* FSaveAnimation = nullptr;
    QAction* FCopyPictureInArea = nullptr;
    QAction* FPictureMenuKey = nullptr;
    QAction* FPictureMenuWindowKey = nullptr;
    // The menu is being asked for by a key.
    bool FMenuByKey = false;
    // The menu opened by a key waits for its activation to choose its first item.
    bool FFirstItemPending = false;
    TFileNameQuery FFileNameQuery;
    TAnimationQuery FAnimationQuery;
    // The original layer as the drawing area last showed it, while it is shown; and the memory of
    // the transformed layer's picture, while it is shown.
    TLayerPicture FOriginalPicture;
    TLayerPicture FTransformedPicture;
};

} // namespace quorlane
