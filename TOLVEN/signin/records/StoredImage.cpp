/*
 * Decodes one stored-file record in which only fileId is required.
 */
#include "TOLVEN/signin/records/StoredImage.h"

#include "TOLVEN/signin/records/JsonFields.h"

#include <nlohmann/json.hpp>

namespace tolven {

using namespace jsonfields;

StoredImage StoredImage::decode(const nlohmann::json& json, const CodingPath& path)
{
    requireObject(json, path);
    StoredImage image;
    auto* fileId = presentValue(json, "fileId");
    // fileId accepts a string as it is, or an integral number as its decimal text, so 42 and 42.0
    // both give "42". A missing, null or fractional value, or one of any other type, throws.
    if (fileId && fileId->is_string())
        image.fileId = fileId->get<std::string>();
    else if (auto number = fileId ? integerValue(*fileId) : std::nullopt)
        image.fileId = std::to_string(*number);
    else
        throw DecodingError(
            DecodingError::Kind::typeMismatch, appending(path, "fileId"), "fileId must be String or Int");
    // The remaining fields are lenient: a value of the wrong type reads as absent.
    image.filePath = lenientText(json, "filePath");
    image.viewUrl = lenientText(json, "viewUrl");
    image.downloadUrl = lenientText(json, "downloadUrl");
    image.size = lenientInteger(json, "size");
    image.originalFileName = lenientText(json, "originalFileName");
    return image;
}

} // namespace tolven
