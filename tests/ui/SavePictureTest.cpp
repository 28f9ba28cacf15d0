// "Save Picture…" to a name: the file is the picture as shown, in the format its suffix names;
// a target that cannot be written is reported and leaves the folder as it was.

#include "tests/ui/PictureFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QScopeGuard>
#include <QTest>
#include <QtMath>

#include <cerrno>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace quorlane {

namespace {

using testing::Contents;

// While this lives, no file of the process can grow beyond ABytes: a write past that fails as it
// fails on a full disk, after the file has been opened and partly written. (A full disk itself
// cannot be had here without mounting a file system.)
class TFileSizeLimit final {
public:
    explicit TFileSizeLimit(rlim_t ABytes)
    {
        // Without this the kernel ends the process at the first write past the limit.
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit Limit = FOld;
        Limit.rlim_cur = ABytes;
        FSet = setrlimit(RLIMIT_FSIZE, &Limit) == 0;
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

    [[nodiscard]] bool IsSet() const noexcept { return FSet; }

private:
    rlimit FOld {};
    void (*FOldHandler)(int) = nullptr;
    bool FSet = false;
};

int CountOf(const QImage& AImage, QRgb AColour)
{
    int Count = 0;
    for (int Y = 0; Y < AImage.height(); ++Y)
        for (int X = 0; X < AImage.width(); ++X)
            Count += AImage.pixel(X, Y) == AColour ? 1 : 0;
    return Count;
}

// What stands in the way of a save, besides the files in the folder.
enum class TObstacle { None, ReadOnlyFolder, SizeLimit };

} // namespace

} // namespace quorlane

Q_DECLARE_METATYPE(quorlane::TObstacle)

namespace quorlane {

class TSavePictureTest : public QObject, private testing::TPictureFixture {
    Q_OBJECT

private slots:
    void init() { Start(); }
    void cleanup() { Finish(); }

    void theSavedFileIsThePictureAsShown_data();
    void theSavedFileIsThePictureAsShown();
    void theSuffixChoosesTheFormat_data();
    void theSuffixChoosesTheFormat();
    void aTargetThatCannotBeWrittenIsReportedAndLeavesNothing_data();
    void aTargetThatCannotBeWrittenIsReportedAndLeavesNothing();
    void anAreaWithoutSizeHasNoPicture();
};

void TSavePictureTest::theSavedFileIsThePictureAsShown_data()
{
    QTest::addColumn<bool>("Original");
    QTest::addColumn<bool>("Transformed");
    QTest::addColumn<QSize>("Window"); // empty: as it opens
    QTest::newRow("both layers") << true << true << QSize();
    QTest::newRow("the original layer") << true << false << QSize();
    QTest::newRow("the transformed layer") << false << true << QSize();
    QTest::newRow("neither layer") << false << false << QSize();
    QTest::newRow("both layers in a window larger than the screen")
        << true << true << QSize(1900, 1300);
}

void TSavePictureTest::theSavedFileIsThePictureAsShown()
{
    QFETCH(bool, Original);
    QFETCH(bool, Transformed);
    QFETCH(QSize, Window);
    if (!Window.isEmpty()) {
        FForm->resize(Window);
        QTRY_COMPARE(Area()->Inside().size(), Window - QSize(169 + 2, 2));
    }
    MakeAPattern();
    Control<QCheckBox>(QStringLiteral("CheckBox1"))->setChecked(Original);
    Control<QCheckBox>(QStringLiteral("CheckBox2"))->setChecked(Transformed);
    const QString File = FFolder->filePath(QStringLiteral("quorlane.png"));
    AnswerWith(File);
    SaveWithCtrlS();
    QCOMPARE(FAsked, 1);
    QVERIFY(FMessages.isEmpty());

    QVERIFY(SavedAsShown(File));
    QImage Saved;
    QVERIFY(Saved.load(File, "PNG"));
    const qreal Ratio = FForm->devicePixelRatioF();
    QCOMPARE(Saved.size(), InsideOnScreen().size());
    // The bevel is not in the picture: its pixels are the points' coordinates, so the seed point
    // (250, 250) of the original layer is the dot at (249, 249) to (250, 250).
    const int Middle = qFloor(250 * Ratio);
    const int Corner = qFloor(249.5 * Ratio);
    QCOMPARE(Saved.pixel(Middle, Middle) == qRgb(0, 0, 0), Original);
    if (qFloor(Ratio) == Ratio)
        QCOMPARE(Saved.pixel(Corner, Corner) == qRgb(0, 0, 0), Original);
    // Every pixel is black or white; white where no layer draws.
    const int BlackCount = CountOf(Saved, qRgb(0, 0, 0));
    QCOMPARE(BlackCount + CountOf(Saved, qRgb(255, 255, 255)), Saved.width() * Saved.height());
    QCOMPARE(BlackCount > 0, Original || Transformed);
    // A document places the picture at the size it has on the screen.
    QCOMPARE(Saved.dotsPerMeterX(), qRound(96 / 0.0254 * Ratio));
    // Nothing but the picture is left in the folder.
    QCOMPARE(Contents(FFolder->path()),
        QStringList { "quorlane.png " + QString::number(QFileInfo(File).size()) });
}

void TSavePictureTest::theSuffixChoosesTheFormat_data()
{
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QByteArray>("Format"); // as the file's content shows it; empty: refused
    QTest::newRow("picture.png") << "picture.png" << QByteArray("png");
    QTest::newRow("PICTURE.PNG") << "PICTURE.PNG" << QByteArray("png");
    QTest::newRow("picture (no suffix)") << "picture" << QByteArray("png");
    QTest::newRow("picture.jpg") << "picture.jpg" << QByteArray("jpeg");
    QTest::newRow("picture.Jpeg") << "picture.Jpeg" << QByteArray("jpeg");
    QTest::newRow("picture.bmp") << "picture.bmp" << QByteArray("bmp");
    QTest::newRow("picture.BMP") << "picture.BMP" << QByteArray("bmp");
    QTest::newRow("picture.gif") << "picture.gif" << QByteArray();
    QTest::newRow("picture.png.txt") << "picture.png.txt" << QByteArray();
}

void TSavePictureTest::theSuffixChoosesTheFormat()
{
    QFETCH(QString, Name);
    QFETCH(QByteArray, Format);
    MakeAPattern();
    const QString File = FFolder->filePath(Name);
    AnswerWith(File);
    SaveWithCtrlS();
    QCOMPARE(FAsked, 1);
    if (Format.isEmpty()) {
        QCOMPARE(FMessages,
            QStringList { QStringLiteral("Cannot save the picture to '%1': a name ending in "
                                         "\".%2\" names no picture format this program writes; "
                                         "use .png, .jpg, .jpeg or .bmp.")
                              .arg(QDir::toNativeSeparators(File), QFileInfo(Name).suffix()) });
        QVERIFY(Contents(FFolder->path()).isEmpty());
        return;
    }
    QVERIFY(FMessages.isEmpty());
    // By its content, not by its name.
    QFile Content(File);
    QVERIFY(Content.open(QIODevice::ReadOnly));
    QCOMPARE(QImageReader::imageFormat(&Content), Format);
    Content.close();
    const QImage Saved(File, Format.constData());
    const qreal Ratio = FForm->devicePixelRatioF();
    QCOMPARE(Saved.size(), InsideOnScreen().size());
    if (Format == "jpeg") {
        // Lossy, but the seed point's dot is still dark.
        const int Middle = qFloor(250 * Ratio);
        QVERIFY(qGray(Saved.pixel(Middle, Middle)) < 128);
    } else {
        QVERIFY(SavedAsShown(File, Format.constData()));
    }
    QCOMPARE(Contents(FFolder->path()),
        QStringList { Name + ' ' + QString::number(QFileInfo(File).size()) });
}

void TSavePictureTest::aTargetThatCannotBeWrittenIsReportedAndLeavesNothing_data()
{
    QTest::addColumn<QString>("Target"); // in the test's folder
    QTest::addColumn<QString>("Reason");
    QTest::addColumn<TObstacle>("Obstacle");
    // The system's own words, in the language of the user's locale.
    QTest::newRow("a folder that does not exist")
        << "missing/quorlane.png" << qt_error_string(ENOENT) << TObstacle::None;
    QTest::newRow("a folder that is a file")
        << "notes.txt/quorlane.png" << qt_error_string(ENOTDIR) << TObstacle::None;
    QTest::newRow("a folder in the file's place")
        << "folder.png" << qt_error_string(EISDIR) << TObstacle::None;
    QTest::newRow("a folder without write permission")
        << "locked/quorlane.png" << qt_error_string(EACCES) << TObstacle::ReadOnlyFolder;
    QTest::newRow("no room for a new file")
        << "quorlane.png" << qt_error_string(EFBIG) << TObstacle::SizeLimit;
    QTest::newRow("no room to replace an older picture")
        << "older.png" << qt_error_string(EFBIG) << TObstacle::SizeLimit;
}

void TSavePictureTest::aTargetThatCannotBeWrittenIsReportedAndLeavesNothing()
{
    QFETCH(QString, Target);
    QFETCH(QString, Reason);
    QFETCH(TObstacle, Obstacle);
    MakeAPattern();
    const QDir Folder(FFolder->path());
    QFile Notes(Folder.filePath(QStringLiteral("notes.txt")));
    QVERIFY(Notes.open(QIODevice::WriteOnly) && Notes.write("notes") == 5);
    Notes.close();
    QVERIFY(Folder.mkpath(QStringLiteral("folder.png/inside")));
    QFile Older(Folder.filePath(QStringLiteral("older.png")));
    QVERIFY(Older.open(QIODevice::WriteOnly) && Older.write("older") == 5);
    Older.close();
    QVERIFY(Folder.mkdir(QStringLiteral("locked")));
    QVERIFY(QFile::setPermissions(
        Folder.filePath(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const auto Unlock = qScopeGuard([&] {
        QFile::setPermissions(Folder.filePath(QStringLiteral("locked")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    if (Obstacle == TObstacle::ReadOnlyFolder && geteuid() == 0)
        QSKIP("permissions do not stop the superuser");
    const QStringList Before = Contents(Folder.path());

    const QString File = Folder.filePath(Target);
    AnswerWith(File);
    {
        // Small enough that the picture is cut short while it is written.
        const auto Limit
            = Obstacle == TObstacle::SizeLimit ? std::make_unique<TFileSizeLimit>(256) : nullptr;
        QVERIFY(!Limit || Limit->IsSet());
        SaveWithCtrlS();
    }
    QCOMPARE(FAsked, 1);
    QCOMPARE(FMessages,
        QStringList { QStringLiteral("Cannot save the picture to '%1': %2.")
                          .arg(QDir::toNativeSeparators(File), Reason) });
    QCOMPARE(Contents(Folder.path()), Before);
    QFile Kept(Folder.filePath(QStringLiteral("older.png")));
    QVERIFY(Kept.open(QIODevice::ReadOnly));
    QCOMPARE(Kept.readAll(), QByteArray("older"));

    // The program goes on: the next save works.
    AnswerWith(Folder.filePath(QStringLiteral("next.png")));
    SaveWithCtrlS();
    QVERIFY(SavedAsShown(Folder.filePath(QStringLiteral("next.png"))));
    QCOMPARE(FMessages.size(), 1);
}

void TSavePictureTest::anAreaWithoutSizeHasNoPicture()
{
    // The smallest window leaves the drawing area no inside: the column keeps its width.
    FForm->resize(1, 1);
    QTRY_VERIFY(Area()->Inside().isEmpty());
    AnswerWith(FFolder->filePath(QStringLiteral("quorlane.png")));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    SaveWithCtrlS();
    FForm->findChild<QAction*>(QStringLiteral("CopyPicture"))->trigger();
    const QString Message = QStringLiteral("The drawing area has no size, so it has no picture.");
    QCOMPARE(FMessages, QStringList({ Message, Message }));
    // Refused before a name was asked for, and the clipboard keeps what it had.
    QCOMPARE(FAsked, 0);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QVERIFY(Contents(FFolder->path()).isEmpty());
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    return quorlane::testing::RunWindowTests<quorlane::TSavePictureTest>(AArgc, AArgv);
}

#include "SavePictureTest.moc"
