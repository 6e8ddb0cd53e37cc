#include "platform/ui/Layer.h"

#include <algorithm>

namespace platform::ui {

Layer::~Layer()
{
    for (auto& sublayer : sublayers_)
        sublayer->superlayer_ = nullptr;
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer)
{
    insertSublayer(layer, sublayers_.size());
}

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index)
{
    if (!layer || layer.get() == this)
        return;
    auto keepAlive = layer;
    layer->removeFromSuperlayer();
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), layer);
    layer->superlayer_ = this;
}

void Layer::insertSublayerBelow(const std::shared_ptr<Layer>& layer, const Layer* sibling)
{
    if (!layer || layer.get() == this)
        return;
    auto keepAlive = layer;
    layer->removeFromSuperlayer();
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [sibling](const auto& l) { return l.get() == sibling; });
    sublayers_.insert(it, layer);
    layer->superlayer_ = this;
}

void Layer::exchangeSublayers(const Layer& first, const Layer& second)
{
    auto a = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const auto& l) { return l.get() == &first; });
    auto b = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const auto& l) { return l.get() == &second; });
    if (a != sublayers_.end() && b != sublayers_.end())
        std::iter_swap(a, b);
}

void Layer::removeFromSuperlayer()
{
    if (!superlayer_)
        return;
    auto& siblings = superlayer_->sublayers_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& l) { return l.get() == this; });
    superlayer_ = nullptr;
    if (it != siblings.end())
        siblings.erase(it);
}

}
