/*
 * Decodes a user item whose employee fields sit either nested under employeeLoginInfo or flat in
 * the item, plus an optional userToken.
 */
#include "TOLVEN/signin/records/UserItem.h"

#include "TOLVEN/signin/records/JsonFields.h"

#include <nlohmann/json.hpp>

namespace tolven {

using namespace jsonfields;

UserItem UserItem::decode(const nlohmann::json& json, const CodingPath& path)
{
    requireObject(json, path);
    UserItem item;
    // find also matches a null value, so a null employeeLoginInfo is decoded too and fails
    // requireObject.
    if (auto nested = json.find("employeeLoginInfo"); nested != json.end())
        item.employee = EmployeeLoginInfo::decode(*nested, appending(path, "employeeLoginInfo"));
    else
        item.employee = EmployeeLoginInfo::decode(json, path);
    item.userToken = strictText(json, "userToken", path);
    return item;
}

} // namespace tolven
