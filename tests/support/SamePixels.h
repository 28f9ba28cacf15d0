#pragma once

// Whether two images show the same picture: the same size and the same colour at every pixel,
// whatever formats they are held in. The first difference is reported as a warning, so that a
// failing comparison says where.

#include <QImage>
#include <QtGlobal>

namespace quorlane::testing {

[[nodiscard]] inline bool SamePixels(const QImage& AActual, const QImage& AExpected)
{
    if (AActual.size() != AExpected.size()) {
        qWarning("%dx%d instead of %dx%d", AActual.width(), AActual.height(), AExpected.width(),
            AExpected.height());
        return false;
    }
    const QImage Actual = AActual.convertToFormat(QImage::Format_ARGB32);
    const QImage Expected = AExpected.convertToFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < Actual.height(); ++Y)
        for (int X = 0; X < Actual.width(); ++X)
            if (Actual.pixel(X, Y) != Expected.pixel(X, Y)) {
                qWarning("pixel (%d, %d) is %08x instead of %08x", X, Y, Actual.pixel(X, Y),
                    Expected.pixel(X, Y));
                return false;
            }
    return true;
}

} // namespace quorlane::testing
