#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace devstack {

// Someone the backend knows, with the records it answers for them.
struct BackendEmployee {
    std::string email;
    // The backend's per-user token, handed out with the employee record.
    std::string userToken;
    std::string employeeNumber;
    // The employee object; "{gateway}" in its texts stands for the gateway's address.
    nlohmann::json employeeLoginInfo;
    // Whether the record nests the employee under "employeeLoginInfo" (the
    // backend sends both shapes).
    bool nested = true;
    std::vector<nlohmann::json> cars;
    // The device key of a phone registered before the backend started: its
    // device identifier, refresh token and gateway token joined by spaces.
    std::optional<std::string> registeredDeviceKey;
};

// The backend's data: employees, notices and monthly parking fees.
struct BackendDirectory {
    std::vector<BackendEmployee> employees;
    std::vector<nlohmann::json> notices;
    // Fee rows, each with the "carNumber" it belongs to.
    std::vector<nlohmann::json> fees;
    // The stored photos (JPEG bytes) by file identifier.
    std::map<std::string, std::string> photos;

    // An employee of the corporate domain "kim.minsu@brantwick.com" with no
    // phone registered yet, a partner "lee.jiwoo@skyline-air.co.kr" whose
    // card is registered on another phone (both also known to the identity
    // provider, each with a photo), four notices with HTML bodies (one pinned,
    // one of paragraphs, a line break and entities), and cars with their
    // monthly fees: the employee's three cars park in "P3", "P1" and "B2",
    // and of the last one's fees one is sent as text and one with a
    // fractional month.
    static BackendDirectory seeded();

    const BackendEmployee* byEmail(const std::string& email) const;
    const BackendEmployee* byUserToken(const std::string& userToken) const;
    const BackendEmployee* byEmployeeNumber(const std::string& employeeNumber) const;
};

} // namespace devstack
