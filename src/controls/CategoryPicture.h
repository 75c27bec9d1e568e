#pragma once
#include <QByteArray>
#include <QPixmap>

class Category;

// A category's 16 by 16 picture, as the item lists show it: the built-in picture of the People and the
// Relational category, otherwise the icon stored with the category, or the plain document when none is
// stored or it cannot be read as a picture. Read from the catalog each time, so it never goes stale.
namespace CategoryPicture
{
QPixmap Of(const Category& category);
// The picture in an icon or image file's bytes at 16 by 16 pixels; null when they are no picture.
QPixmap FromFileBytes(const QByteArray& bytes);
} // namespace CategoryPicture
