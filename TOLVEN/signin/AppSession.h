#pragma once

#include <string>

namespace tolven {

// The signed-in user as the screens and request builders see it. Everything
// starts empty; there is no lock because it is written and read on the main
// queue only, which shared() checks in builds with debug checks.
class AppSession {
public:
    static AppSession& shared();

    std::string appToken;
    std::string email;
    std::string sabun;
    std::string name;
    std::string nameEng;
    std::string department;
    std::string rank;
    std::string expireDt;
    std::string phoneNum;
    std::string userToken;
    std::string accessToken;
};

} // namespace tolven
