#include "controls/CategoryPicture.h"

#include "controls/IconLibrary.h"
#include "model/Category.h"

#include <QBuffer>
#include <QImageReader>

namespace
{
constexpr int PictureSize = 16;
}

QPixmap CategoryPicture::FromFileBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // An icon file may hold several sizes: the smallest one not below the picture's size scales best;
    // failing that, the largest.
    QImage best;
    const auto better = [](const QImage& image, const QImage& than) {
        if (than.isNull())
            return true;
        const bool fits = image.width() >= PictureSize, thanFits = than.width() >= PictureSize;
        if (fits != thanFits)
            return fits;
        return fits ? image.width() < than.width() : image.width() > than.width();
    };
    for (int i = 0; i < std::max(1, reader.imageCount()); ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        if (!image.isNull() && better(image, best))
            best = image;
    }
    if (best.isNull())
        return {};
    if (best.size() != QSize(PictureSize, PictureSize))
        best = best.scaled(PictureSize, PictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(best);
}

QPixmap CategoryPicture::Of(const Category& category)
{
    switch (category.CType()) {
    case Category::People:
        return IconLibrary::Pixmap(QStringLiteral("Person"), PictureSize);
    case Category::Relational:
        return IconLibrary::Pixmap(QStringLiteral("Relational"), PictureSize);
    default:
        break;
    }
    // A stored icon that cannot be read leaves the plain picture: the list still shows its items.
    const Result<QByteArray> stored = category.StoredIcon();
    const QPixmap picture = stored ? FromFileBytes(*stored) : QPixmap();
    return picture.isNull() ? IconLibrary::Pixmap(QStringLiteral("Plain Document"), PictureSize) : picture;
}
