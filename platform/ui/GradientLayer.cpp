/*
 * Turns the layer's colours and locations into gradient stops and hands them, with the start and
 * end points and the corner radius, to the drawing context.
 */
#include "platform/ui/GradientLayer.h"

#include "platform/ui/DrawingContext.h"

namespace platform::ui {

void GradientLayer::drawInContext(DrawingContext& context, const Rect& bounds) const
{
    std::vector<GradientStop> stops;
    // Three colours and no locations give stops at 0, 0.5 and 1, and a lone colour sits at 0. With
    // fewer locations than colours, the colours past the end spread by index, as if none were
    // given.
    for (std::size_t index = 0; index < colors.size(); ++index) {
        // Without locations the colours spread evenly.
        const double location = index < locations.size() ? locations[index]
            : colors.size() > 1                          ? double(index) / double(colors.size() - 1)
                                                         : 0;
        stops.push_back({ location, colors[index] });
    }
    context.drawLinearGradient(bounds, stops, startPoint, endPoint, cornerRadius());
}

} // namespace platform::ui
