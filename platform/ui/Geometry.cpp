/*
 * Implements rectangle overlap and union, and the rotation, composition and inversion of
 * transforms. It also maps a rectangle through a transform by bounding its four mapped corners.
 */
#include "platform/ui/Geometry.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

Rect Rect::intersection(const Rect& other) const
{
    double x1 = std::max(minX(), other.minX());
    double y1 = std::max(minY(), other.minY());
    double x2 = std::min(maxX(), other.maxX());
    double y2 = std::min(maxY(), other.maxY());
    // Rectangles that only touch give zero width or height, so they count as disjoint and yield
    // Rect {}.
    if (x2 <= x1 || y2 <= y1)
        return {};
    return { x1, y1, x2 - x1, y2 - y1 };
}

Rect Rect::unionWith(const Rect& other) const
{
    // An empty rectangle adds nothing wherever it lies, so a zero-size rectangle far away does not
    // stretch the union.
    if (isEmpty())
        return other;
    if (other.isEmpty())
        return *this;
    double x1 = std::min(minX(), other.minX());
    double y1 = std::min(minY(), other.minY());
    double x2 = std::max(maxX(), other.maxX());
    double y2 = std::max(maxY(), other.maxY());
    return { x1, y1, x2 - x1, y2 - y1 };
}

AffineTransform AffineTransform::rotation(double radians)
{
    double cosine = std::cos(radians);
    double sine = std::sin(radians);
    // With y growing downwards, rotating (1, 0) by π/2 gives (0, 1), a clockwise turn on screen.
    return { cosine, sine, -sine, cosine, 0, 0 };
}

AffineTransform AffineTransform::concatenating(const AffineTransform& t) const
{
    // This is the row-vector product this × t, so this acts first: translation(10, 0) followed by
    // scale(2, 2) sends (0, 0) to (20, 0).
    return { a * t.a + b * t.c, a * t.b + b * t.d, c * t.a + d * t.c, c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx,
        tx * t.b + ty * t.d + t.ty };
}

AffineTransform AffineTransform::inverted() const
{
    double determinant = a * d - b * c;
    // scale(2, 4) has determinant 8 and inverts to scale(0.5, 0.25).
    if (std::abs(determinant) < 1e-12)
        return *this;
    double ia = d / determinant;
    double ib = -b / determinant;
    double ic = -c / determinant;
    double id = a / determinant;
    return { ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id) };
}

Rect Rect::boundingBox(const Point (&corners)[4])
{
    double x1 = corners[0].x, x2 = corners[0].x, y1 = corners[0].y, y2 = corners[0].y;
    for (const Point& p : corners) {
        x1 = std::min(x1, p.x);
        x2 = std::max(x2, p.x);
        y1 = std::min(y1, p.y);
        y2 = std::max(y2, p.y);
    }
    return { x1, y1, x2 - x1, y2 - y1 };
}

Rect AffineTransform::apply(const Rect& r) const
{
    // All four corners are mapped because a rotation can make any of them the extreme. A 10 by 10
    // square rotated 45° bounds to about 14.14 by 14.14.
    Point corners[] = { apply(Point { r.minX(), r.minY() }), apply(Point { r.maxX(), r.minY() }),
        apply(Point { r.minX(), r.maxY() }), apply(Point { r.maxX(), r.maxY() }) };
    return Rect::boundingBox(corners);
}

} // namespace platform::ui
