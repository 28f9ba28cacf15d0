#include "platform/qt/SaveDialog.h"

#include "platform/qt/Application.h"
#include "platform/qt/ErrorText.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace quorlane {

namespace {

// The folder proposed for the next save: the last one used in this run.
QString& LastFolder()
{
    static QString Folder;
    return Folder;
}

// Points QSettings of the user's scope, for the whole process and for good, at a place that can
// hold no file (a path inside a device file): every write then fails quietly and every read finds
// nothing. Qt's file dialog reads and writes its history and view through such settings, and the
// program keeps none between runs. The whole process, because the dialog makes its settings
// objects itself and a path of QSettings is set only for all of them; the program has no settings
// of its own that this could hide.
void KeepNoSettings()
{
    const QString Nowhere = QStringLiteral("/dev/null/settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, Nowhere);
}

// What a screen reader tells of the dialog as it opens and as the folder changes: the folder the
// name is saved in, which the dialog itself shows only as one of many controls.
void DescribeFolder(QFileDialog& ADialog, const QString& AFolder)
{
    ADialog.setAccessibleDescription(
        QStringLiteral("Folder %1").arg(QDir::toNativeSeparators(AFolder)));
}

// The file dialog that asks before a file of the chosen name is replaced, in the program's own
// question box (Qt's box for it puts the question on a second line, which Orca does not read). The
// dialog stays open under the box, so that No leaves the user in it, at the same name.
class TSaveFileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList Files = selectedFiles();
        if (Files.size() == 1) {
            const QFileInfo Chosen(Files.constFirst());
            // A folder's name opens the folder, as ever.
            if (Chosen.exists() && !Chosen.isDir()
                && !Application().Ask(
                    QStringLiteral("'%1' already exists. Do you want to replace it?")
                        .arg(ShownText(Chosen.fileName())),
                    this))
                return;
        }
        QFileDialog::accept();
    }
};

} // namespace

QString AskSaveFileName(QWidget* AParent, const QString& ATitle, const QString& AProposedName,
    const QList<TFileKind>& AKinds)
{
    // For the whole process, not only this dialog (KeepNoSettings).
    KeepNoSettings();
    QString Folder = LastFolder();
    if (Folder.isEmpty() || !QDir(Folder).exists())
        Folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (Folder.isEmpty() || !QDir(Folder).exists())
        Folder = QDir::homePath();
    TSaveFileDialog Dialog(AParent, ATitle, Folder);
    QStringList Filters;
    for (const TFileKind& Kind : AKinds)
        Filters << Kind.Filter;
    Dialog.setNameFilters(Filters);
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The question is the program's own (TSaveFileDialog).
    Dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!AKinds.isEmpty())
        Dialog.setDefaultSuffix(AKinds.front().Suffix);
    // The suffix a name without one gets follows the chosen format.
    QObject::connect(
        &Dialog, &QFileDialog::filterSelected, &Dialog, [&Dialog, &AKinds](const QString& AFilter) {
            for (const TFileKind& Kind : AKinds)
                if (AFilter == Kind.Filter)
                    Dialog.setDefaultSuffix(Kind.Suffix);
        });
    DescribeFolder(Dialog, Folder);
    QObject::connect(&Dialog, &QFileDialog::directoryEntered, &Dialog,
        [&Dialog](const QString& AFolder) { DescribeFolder(Dialog, AFolder); });
    Dialog.selectFile(QDir(Folder).filePath(AProposedName));
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return {};
    return Dialog.selectedFiles().constFirst();
}

void KeepPictureFolder(const QString& AFileName)
{
    LastFolder() = QFileInfo(AFileName).absolutePath();
}

} // namespace quorlane
