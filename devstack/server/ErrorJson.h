#pragma once

// The server framework's own: the body of the errors it answers itself.
#include <nlohmann/json.hpp>

#include <string>

namespace devstack {

// {"error":"<error>","error_description":"<description>"}, as every devstack
// service writes its errors.
inline std::string errorJson(const std::string& error, const std::string& description)
{
    return nlohmann::json { { "error", error }, { "error_description", description } }.dump();
}

} // namespace devstack
