#pragma once

// The standard file dialog as the program asks for the name of a file to save, with its own
// question before a file is replaced, the folder of the last save in this run, and no settings
// kept.

#include <QList>
#include <QString>

class QWidget;

namespace quorlane {

// A kind of file that the dialog offers.
struct TFileKind {
    QString Filter; // as the file dialog shows it: "GIF animations (*.gif)"
    QString Suffix; // what a name typed without one gets
};

// Asks for the name of a file to save in the standard file dialog, offering AKinds (the first
// chosen unless the user picks another; a name typed without a suffix gets the chosen kind's) and
// proposing AProposedName in the folder of the last file saved in this run (KeepPictureFolder), or
// at first in the user's pictures folder (the home folder when there is none). The dialog's
// accessible description names its folder, which a screen reader tells as it opens and as the
// folder changes. A file of the chosen name that exists is replaced only when the user answers Yes
// to the program's own question box, asked over the dialog; No leaves the user in it. Returns the
// chosen name, or an empty text when the user cancels.
//
// For the whole process, from the first call on: QSettings of the user's scope (native and INI
// formats) point at a place that can hold no file, so that their writes fail quietly and their
// reads find nothing. Qt's file dialog would otherwise keep its history and view in a settings
// file between runs, and the program keeps no settings of its own; any QSettings of that scope the
// process makes later is redirected too.
[[nodiscard]] QString AskSaveFileName(QWidget* AParent, const QString& ATitle,
    const QString& AProposedName, const QList<TFileKind>& AKinds);

// Notes the folder of AFileName, a file just saved, as the one AskSaveFileName proposes next. Only
// after a save that succeeded, so that one that failed does not move the next dialog to where it
// failed.
void KeepPictureFolder(const QString& AFileName);

} // namespace quorlane
