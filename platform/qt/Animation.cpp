#include "platform/qt/Animation.h"

#include "platform/Errors.h"
#include "platform/qt/SaveDialog.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <cstdint>
#include <gif_lib.h>
#include <limits>
#include <memory>
#include <vector>

namespace quorlane {

namespace {

// GIF keeps a width and a height in 16 bits.
constexpr int MaxSide = 65535;

// The palette: the two colours, and an index that marks a pixel as the frame before left it.
constexpr GifPixelType WhiteIndex = 0;
constexpr GifPixelType BlackIndex = 1;
constexpr GifPixelType UnchangedIndex = 2;
constexpr int PaletteSize = 4;
constexpr std::uint32_t White = 0xFFFFFF;

// The shortest runs of unchanged pixels that FillArea makes transparent, one way of writing a
// frame for each; the first makes none so, and writes the colours of the changed area.
constexpr int TransparentRuns[] = { std::numeric_limits<int>::max(), 24 };

// giflib hands its output on in blocks of at most 255 bytes; they reach the device in larger
// pieces, and once per frame at least, where a save asks whether it is to go on.
constexpr qsizetype FlushSize = 64 * 1024;

struct TSink {
    QIODevice& Device;
    QByteArray Pending;
    bool Failed = false;

    bool Flush()
    {
        if (!Failed && !Pending.isEmpty() && Device.write(Pending) != Pending.size())
            Failed = true;
        Pending.clear();
        return !Failed;
    }
};

int WriteToSink(GifFileType* AGif, const GifByteType* AData, int ASize)
{
    TSink& Sink = *static_cast<TSink*>(AGif->UserData);
    if (Sink.Failed)
        return 0;
    Sink.Pending.append(reinterpret_cast<const char*>(AData), ASize);
    if (Sink.Pending.size() >= FlushSize && !Sink.Flush())
        return 0;
    return ASize;
}

struct TCloseGif {
    void operator()(GifFileType* AGif) const noexcept
    {
        int Ignored = 0;
        EGifCloseFile(AGif, &Ignored);
    }
};
using TGif = std::unique_ptr<GifFileType, TCloseGif>;

struct TFrameArea {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

// AFrame's pixels as palette indices, row by row, into AIndices; false for a pixel of another
// colour.
bool ToIndices(const QImage& AFrame, std::vector<GifPixelType>& AIndices)
{
    const QImage Frame = AFrame.format() == QImage::Format_RGB32
            || AFrame.format() == QImage::Format_ARGB32
            || AFrame.format() == QImage::Format_ARGB32_Premultiplied
        ? AFrame
        : AFrame.convertToFormat(QImage::Format_RGB32);
    const int Width = Frame.width();
    AIndices.resize(static_cast<std::size_t>(Width) * static_cast<std::size_t>(Frame.height()));
    GifPixelType* Out = AIndices.data();
    for (int Y = 0; Y < Frame.height(); ++Y) {
        const auto* Row = reinterpret_cast<const std::uint32_t*>(Frame.constScanLine(Y));
        std::uint32_t Others = 0;
        for (int X = 0; X < Width; ++X) {
            const std::uint32_t Colour = Row[X] & White;
            Others |= Colour != 0 && Colour != White;
            Out[X] = Colour == 0 ? BlackIndex : WhiteIndex;
        }
        if (Others != 0)
            return false;
        Out += Width;
    }
    return true;
}

// The smallest rectangle that holds every pixel in which ACurrent differs from APrevious; 1 x 1
// at the corner when none does, since a frame needs a picture to carry its delay.
TFrameArea ChangedArea(const std::vector<GifPixelType>& APrevious,
    const std::vector<GifPixelType>& ACurrent, int AWidth)
{
    const int Height = static_cast<int>(ACurrent.size() / static_cast<std::size_t>(AWidth));
    int Top = Height;
    int Bottom = -1;
    int Left = AWidth;
    int Right = -1;
    for (int Y = 0; Y < Height; ++Y) {
        const GifPixelType* Was = APrevious.data() + static_cast<std::size_t>(Y) * AWidth;
        const GifPixelType* Is = ACurrent.data() + static_cast<std::size_t>(Y) * AWidth;
        int First = 0;
        while (First < AWidth && Was[First] == Is[First])
            ++First;
        if (First == AWidth)
            continue;
        int Last = AWidth - 1;
        while (Was[Last] == Is[Last])
            --Last;
        Top = std::min(Top, Y);
        Bottom = Y;
        Left = std::min(Left, First);
        Right = std::max(Right, Last);
    }
    if (Bottom < 0)
        return { 0, 0, 1, 1 };
    return { Left, Top, Right - Left + 1, Bottom - Top + 1 };
}

bool PutLoopForever(GifFileType* AGif)
{
    static const GifByteType Netscape[] = "NETSCAPE2.0";
    // Sub-block 1: the number of repetitions, 0 for ever.
    static const GifByteType Repeat[] = { 1, 0, 0 };
    return EGifPutExtensionLeader(AGif, APPLICATION_EXT_FUNC_CODE) == GIF_OK
        && EGifPutExtensionBlock(AGif, 11, Netscape) == GIF_OK
        && EGifPutExtensionBlock(AGif, sizeof Repeat, Repeat) == GIF_OK
        && EGifPutExtensionTrailer(AGif) == GIF_OK;
}

bool PutScreen(GifFileType* AGif, int AWidth, int AHeight)
{
    // The fourth entry is never used: a palette's size is a power of two.
    const GifColorType Colours[PaletteSize]
        = { { 255, 255, 255 }, { 0, 0, 0 }, { 255, 255, 255 }, { 255, 255, 255 } };
    ColorMapObject* Map = GifMakeMapObject(PaletteSize, Colours);
    if (!Map)
        RaiseOutOfMemory();
    const int Put = EGifPutScreenDesc(AGif, AWidth, AHeight, 8, WhiteIndex, Map);
    GifFreeMapObject(Map);
    return Put == GIF_OK;
}

// Writes AArea of a frame into AOut, row by row: where the frame is as the one before for a run of
// at least AMinRun pixels of a row, the run is transparent; its other pixels have their colours. A
// long run costs a few codes when transparent; short ones would break up the runs of colours that
// the encoder's dictionary has learnt, and cost more.
void FillArea(const std::vector<GifPixelType>& APrevious, const std::vector<GifPixelType>& ACurrent,
    int AWidth, const TFrameArea& AArea, int AMinRun, std::vector<GifPixelType>& AOut)
{
    AOut.resize(static_cast<std::size_t>(AArea.Width) * static_cast<std::size_t>(AArea.Height));
    GifPixelType* Out = AOut.data();
    for (int Y = AArea.Top; Y < AArea.Top + AArea.Height; ++Y, Out += AArea.Width) {
        const std::size_t Start = static_cast<std::size_t>(Y) * AWidth + AArea.Left;
        const GifPixelType* Is = ACurrent.data() + Start;
        const GifPixelType* Was = APrevious.data() + Start;
        for (int X = 0; X < AArea.Width;) {
            int End = X;
            while (End < AArea.Width && Is[End] == Was[End])
                ++End;
            if (End - X >= AMinRun) {
                std::fill(Out + X, Out + End, UnchangedIndex);
                X = End;
            }
            // The run too short to be transparent, and the changed pixel after it.
            for (const int Stop = std::min(End + 1, AArea.Width); X < Stop; ++X)
                Out[X] = Is[X];
        }
    }
}

// APixels, the rows of AArea, encoded by giflib as the one image of a GIF of its own on a screen of
// AScreen: its image descriptor and data, the part of a frame that follows its control block.
bool EncodeImage(const std::vector<GifPixelType>& APixels, const TFrameArea& AArea,
    const QSize& AScreen, QByteArray& AOut, QString& AError)
{
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    TSink Sink { Buffer, {} };
    int Error = 0;
    TGif Gif(EGifOpen(&Sink, WriteToSink, &Error));
    if (!Gif) {
        AError = QString::fromLatin1(GifErrorString(Error));
        return false;
    }
    bool Put = PutScreen(Gif.get(), AScreen.width(), AScreen.height())
        && EGifPutImageDesc(
               Gif.get(), AArea.Left, AArea.Top, AArea.Width, AArea.Height, false, nullptr)
            == GIF_OK;
    for (int Y = 0; Put && Y < AArea.Height; ++Y)
        Put = EGifPutLine(Gif.get(),
                  const_cast<GifPixelType*>(APixels.data())
                      + static_cast<std::size_t>(Y) * AArea.Width,
                  AArea.Width)
            == GIF_OK;
    if (!Put) {
        AError = QString::fromLatin1(GifErrorString(Gif->Error));
        return false;
    }
    if (EGifCloseFile(Gif.release(), &Error) != GIF_OK) {
        AError = QString::fromLatin1(GifErrorString(Error));
        return false;
    }
    Sink.Flush();
    // Before the image: the version, the screen and its palette; after it, the trailer.
    constexpr qsizetype Before = 6 + 7 + 3 * PaletteSize;
    AOut = Bytes.sliced(Before, Bytes.size() - Before - 1);
    return true;
}

} // namespace

bool WriteAnimation(
    QIODevice& ADevice, int AFrameCount, int ADelay, const TFrameSource& AFrame, QString& AError)
{
    if (AFrameCount < 1) {
        AError = QStringLiteral("an animation needs one frame or more");
        return false;
    }
    TSink Sink { ADevice, {} };
    int OpenError = 0;
    TGif Gif(EGifOpen(&Sink, WriteToSink, &OpenError));
    if (!Gif) {
        AError = QString::fromLatin1(GifErrorString(OpenError));
        return false;
    }
    const auto GifFailed = [&] {
        AError
            = Sink.Failed ? ADevice.errorString() : QString::fromLatin1(GifErrorString(Gif->Error));
        return false;
    };
    EGifSetGifVersion(Gif.get(), true);
    std::vector<GifPixelType> Previous;
    std::vector<GifPixelType> Current;
    std::vector<GifPixelType> Pixels;
    QByteArray Image;
    QByteArray Best;
    QSize Size;
    for (int I = 0; I < AFrameCount; ++I) {
        const QImage Frame = AFrame(I);
        if (I == 0) {
            Size = Frame.size();
            if (Size.isEmpty() || Size.width() > MaxSide || Size.height() > MaxSide) {
                AError = QStringLiteral("a GIF animation is 1 to %1 pixels wide and high, not "
                                        "%2 x %3")
                             .arg(MaxSide)
                             .arg(Size.width())
                             .arg(Size.height());
                return false;
            }
            if (!PutScreen(Gif.get(), Size.width(), Size.height()) || !PutLoopForever(Gif.get()))
                return GifFailed();
        } else if (Frame.size() != Size) {
            AError = QStringLiteral("frame %1 has another size than the first").arg(I + 1);
            return false;
        }
        if (!ToIndices(Frame, Current)) {
            AError = QStringLiteral("frame %1 has colours other than black and white").arg(I + 1);
            return false;
        }
        GraphicsControlBlock Control {};
        // Each frame stays as the ground of the next, which draws its changes over it.
        Control.DisposalMode = DISPOSE_DO_NOT;
        Control.DelayTime = ADelay;
        Control.TransparentColor = I == 0 ? NO_TRANSPARENT_COLOR : UnchangedIndex;
        GifByteType Extension[4];
        EGifGCBToExtension(&Control, Extension);
        if (EGifPutExtension(Gif.get(), GRAPHICS_EXT_FUNC_CODE, sizeof Extension, Extension)
            != GIF_OK)
            return GifFailed();
        if (I == 0) {
            if (!EncodeImage(Current, { 0, 0, Size.width(), Size.height() }, Size, Best, AError))
                return false;
        } else {
            // Each way of writing the changes, and the shortest kept: which one is shortest
            // depends on how much changed, and how.
            const TFrameArea Area = ChangedArea(Previous, Current, Size.width());
            Best.clear();
            for (const int MinRun : TransparentRuns) {
                FillArea(Previous, Current, Size.width(), Area, MinRun, Pixels);
                if (!EncodeImage(Pixels, Area, Size, Image, AError))
                    return false;
                if (Best.isEmpty() || Image.size() < Best.size())
                    std::swap(Best, Image);
            }
        }
        Sink.Pending.append(Best);
        if (!Sink.Flush())
            return GifFailed();
        std::swap(Previous, Current);
    }
    int CloseError = 0;
    const int Closed = EGifCloseFile(Gif.release(), &CloseError);
    if (Closed != GIF_OK || !Sink.Flush()) {
        AError
            = Sink.Failed ? ADevice.errorString() : QString::fromLatin1(GifErrorString(CloseError));
        return false;
    }
    return true;
}

void CheckAnimationName(const QString& AFileName)
{
    const QString Suffix = QFileInfo(AFileName).suffix().toLower();
    if (Suffix.isEmpty() || Suffix == u"gif")
        return;
    throw TError(QStringLiteral("Cannot save the animation to '%1': a name ending in \".%2\" "
                                "names no animation format this program writes; use .gif")
                     .arg(QDir::toNativeSeparators(AFileName), Suffix)
                     .toStdString());
}

bool SaveAnimation(const QString& AFileName, int AFrameCount, int ADelay,
    const TFrameSource& AFrame, const TSaveProgress& AProgress,
    const std::function<void()>& ABeforeCommit)
{
    CheckAnimationName(AFileName);
    return SaveFile(
        AFileName, QStringLiteral("animation"),
        [&](QIODevice& ADevice, QString& AError) {
            return WriteAnimation(ADevice, AFrameCount, ADelay, AFrame, AError);
        },
        AProgress, ABeforeCommit);
}

QString AskAnimationFileName(QWidget* AParent, const QString& ATitle, const QString& AProposedName)
{
    return AskSaveFileName(AParent, ATitle, AProposedName,
        { { QStringLiteral("GIF animations (*.gif)"), QStringLiteral("gif") } });
}

} // namespace quorlane
