/*
 * Decodes a card record strictly: kind, the two dates and status must be strings when present, and
 * `image`, when present, must be an array whose every element decodes as a StoredImage.
 */
#include "TOLVEN/signin/records/CardInfo.h"

#include "TOLVEN/signin/records/JsonFields.h"

#include <nlohmann/json.hpp>

namespace tolven {

using namespace jsonfields;

CardInfo CardInfo::decode(const nlohmann::json& json, const CodingPath& path)
{
    requireObject(json, path);
    CardInfo card;
    card.kind = strictText(json, "kind", path);
    card.issuedDt = strictText(json, "issuedDt", path);
    card.expireDt = strictText(json, "expireDt", path);
    card.status = strictText(json, "status", path);
    if (auto* images = presentValue(json, "image")) {
        // Error paths grow as image, then Index n under the card's own path; a bad third element
        // reports image/Index 2. An element without a usable fileId therefore fails the whole
        // card.
        auto imagePath = appending(path, "image");
        if (!images->is_array())
            throw DecodingError(
                DecodingError::Kind::typeMismatch, imagePath, "Expected to decode Array<Any> but found another type.");
        card.image.emplace();
        for (std::size_t index = 0; index < images->size(); ++index)
            card.image->push_back(
                StoredImage::decode((*images)[index], appending(imagePath, "Index " + std::to_string(index))));
    }
    return card;
}

} // namespace tolven
