/*
 * Builds the backend's seeded data and answers lookups in it. seeded() fills one directory with
 * two people, their cars, four notices, monthly fee rows and the photos, using small helpers that
 * each shape one kind of JSON row. The file id in each person's photo entry is the key under which
 * that person's JPEG is stored in photos. Lookups scan the employee list in order and return a
 * pointer into it, so such a pointer stays valid only while the list is left unchanged.
 */
#include "devstack/gateway/BackendDirectory.h"

#include "devstack/gateway/SamplePortrait.h"
#include "platform/foundation/Mutex.h"

#include <nlohmann/json.hpp>

namespace devstack {

namespace {

using nlohmann::json;

// The photos are made once: encoding them takes a few milliseconds.
const std::string& portrait(std::uint32_t background, std::uint32_t figure)
{
    // The function-local mutex and map are built once. The lock makes concurrent callers wait, so
    // no two of them touch the map at the same time or encode the same picture twice.
    static platform::Mutex mutex;
    static std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> made GUARDED_BY(mutex);
    platform::MutexLock lock(mutex);
    // operator[] inserts an empty string for a colour pair not seen before. std::map keeps an
    // element's address stable, so the returned reference stays good after later insertions.
    auto& jpeg = made[{ background, figure }];
    // Empty means not made yet. If encoding throws, the entry stays empty and the next call tries
    // again.
    if (jpeg.empty())
        jpeg = samplePortraitJpeg(background, figure);
    return jpeg;
}

// std::stoll turns the id into the numeric fileId ("1001" gives 1001) and throws on text that does
// not start with a number. viewUrl keeps the id as text.
json photoImage(const std::string& fileId, const std::string& fileName)
{
    // The address carries no "id": the application appends the file id itself.
    return json { { "fileId", std::stoll(fileId) }, { "filePath", "/files/photo/" + fileName },
        { "viewUrl", "{gateway}/etc-tolven-pub/back/common/file/view?id=" + fileId },
        { "downloadUrl", "{gateway}/etc-tolven-pub/back/common/file/download" }, { "size", 141 },
        { "originalFileName", fileName } };
}

json notice(int id, const char* title, const char* html, const char* topYn, const char* updateDt)
{
    // prevID and nextID chain the notices: notice 1 gets a null prevID and nextID 2, and notice 4
    // gets prevID 3 and a null nextID. The bound 4 must therefore match the number of seeded
    // notices. The update date doubles as the creation date.
    return json { { "rowNum", id }, { "content", html }, { "prevID", id > 1 ? json(id - 1) : json(nullptr) },
        { "id", id }, { "nextID", id < 4 ? json(id + 1) : json(nullptr) }, { "title", title }, { "topYn", topYn },
        { "createUser", "총무팀" }, { "updateDt", updateDt }, { "createDt", updateDt },
        { "updateUser", "총무팀 관리자" } };
}

json car(int no, const char* carNumber, const char* carName, const char* lot)
{
    // Every seeded car starts unpaid.
    return json { { "no", no }, { "carNumber", carNumber }, { "carName", carName }, { "parkingLotCode", lot },
        { "paymentStatus", "N" } };
}

json fee(const char* carNumber, const char* lot, int year, int month, int cost, int days)
{
    return json { { "carNumber", carNumber }, { "parkingLotCode", lot }, { "parkingYear", year },
        { "parkingMonth", month }, { "cost", cost }, { "parkingCount", days } };
}

} // namespace

BackendDirectory BackendDirectory::seeded()
{
    BackendDirectory directory;

    // Keeps the default nested shape and has no registeredDeviceKey, so this person has no phone
    // registered.
    BackendEmployee employee;
    employee.email = "kim.minsu@brantwick.com";
    employee.userToken = "UT-kim-minsu-7f3a9c";
    employee.employeeNumber = "20190123";
    employee.employeeLoginInfo = json { { "name", "김민수" }, { "nameEng", "KIM MINSU" }, { "emp", "20190123" },
        { "email", employee.email }, { "phoneNum", "010-1234-5678" }, { "rank", "대리" }, { "departmentCode", "D100" },
        { "department", "운항관리팀" },
        { "idcard",
            { { "kind", "ID" }, { "issuedDt", "2023-01-02" }, { "expireDt", "2027-12-31" }, { "status", "ACTIVE" },
                { "image", json::array() } } },
        { "mobileId",
            { { "kind", "MOBILE" }, { "issuedDt", "2024-03-01" }, { "expireDt", "2027-12-31" }, { "status", "ACTIVE" },
                { "image", { photoImage("1001", "kim_minsu.jpg") } } } } };
    // Stored under the same id that photoImage put into the mobile id's image entry, so a download
    // of that id finds these bytes.
    directory.photos["1001"] = portrait(0x9db7dc, 0x2c3e5c);
    employee.cars
        = { car(1, "12가3456", "아반떼", "P3"), car(2, "34나5678", "쏘나타", "P1"), car(4, "78라9012", "레이", "B2") };
    directory.employees.push_back(employee);

    BackendEmployee partner;
    partner.email = "lee.jiwoo@skyline-air.co.kr";
    partner.userToken = "UT-lee-jiwoo-41b2d8";
    partner.employeeNumber = "70020417";
    // This record is sent flat: its fields sit at the top level rather than under
    // "employeeLoginInfo".
    partner.nested = false;
    partner.employeeLoginInfo = json { { "name", "이지우" }, { "nameEng", "LEE JIWOO" }, { "emp", "70020417" },
        { "email", partner.email }, { "phoneNum", "010-9876-5432" }, { "rank", "협력사" }, { "departmentCode", "P200" },
        { "department", "스카이라인항공 지상조업" },
        { "idcard",
            { { "kind", "PARTNER" }, { "issuedDt", "2024-01-15" }, { "expireDt", "2025-06-30 23:59:59" },
                { "status", "ACTIVE" } } },
        { "mobileId",
            { { "kind", "MOBILE" }, { "issuedDt", "2024-01-15" }, { "status", "ACTIVE" },
                { "image", { photoImage("1002", "lee_jiwoo.jpg") } } } } };
    directory.photos["1002"] = portrait(0xe8c98f, 0x5a4632);
    // Three space-separated parts, in the order the struct's field comment gives.
    partner.registeredDeviceKey = "OtherPhone RT-other-phone-5e6f7a8b AT-other-phone-9c0d1e2f";
    partner.cars = { car(3, "56다7890", "스타리아", "P2") };
    directory.employees.push_back(partner);

    directory.notices = {
        notice(1, "[필독] 모바일 사원증 사용 안내",
            "<p>모바일 사원증은 <b>한 대의 기기</b>에서만 사용할 수 있습니다.</p>"
            "<p>기기를 바꾼 뒤에는 새 기기에서 로그인하고 &quot;등록&quot;을 눌러 주세요.<br>"
            "문의: 총무팀 &lt;02-1234-5678&gt; &amp; 사내 메신저</p>",
            "Y", "2024-05-02"),
        notice(2, "5월 주차 정산 일정",
            "<p>5월 주차비는 <i>5월 31일</i>까지 결제해 주세요.</p><ul><li>P1</li><li>P3</li></ul>", "N", "2024-04-29"),
        notice(
            3, "본사 출입 게이트 점검", "<p>5월 11일 02:00~04:00 출입 게이트 점검이 있습니다.</p>", "N", "2024-04-20"),
        notice(4, "사내 식당 운영 시간 변경", "<div>평일 11:00~13:30 &amp; 17:30~19:00</div>", "N", "2024-04-02"),
    };

    // Seven well-formed rows: three for the P3 car, two for the P1 car, one for the B2 car and one
    // for the partner's P2 car.
    directory.fees = {
        fee("12가3456", "P3", 2024, 3, 50000, 20),
        fee("12가3456", "P3", 2024, 4, 45000, 18),
        fee("12가3456", "P3", 2024, 5, 50000, 20),
        fee("34나5678", "P1", 2024, 4, 30000, 12),
        fee("34나5678", "P1", 2024, 5, 32500, 13),
        fee("78라9012", "B2", 2024, 5, 20000, 9),
        fee("56다7890", "P2", 2024, 5, 40000, 16),
    };
    // The backend is not always tidy: a fee sent as text, and a month sent as a fraction.
    auto textFee = fee("78라9012", "B2", 2024, 4, 0, 8);
    // The cost is replaced by a JSON string, so a reader expecting a number has to handle text.
    textFee["cost"] = "18000";
    auto fractionalMonth = fee("78라9012", "B2", 2024, 3, 15000, 6);
    fractionalMonth["parkingMonth"] = 3.5;
    // end() - 1 inserts the two odd rows before the partner's row: seven rows become nine, the P2
    // row stays last, and the two B2 rows follow the B2 car's month-5 row.
    directory.fees.insert(directory.fees.end() - 1, { textFee, fractionalMonth });
    return directory;
}

// Returns the first exact, case-sensitive match, or null.
const BackendEmployee* BackendDirectory::byEmail(const std::string& email) const
{
    for (const auto& employee : employees) {
        if (employee.email == email)
            return &employee;
    }
    return nullptr;
}

const BackendEmployee* BackendDirectory::byUserToken(const std::string& userToken) const
{
    // An empty token never matches, even an employee whose userToken is empty.
    for (const auto& employee : employees) {
        if (!userToken.empty() && employee.userToken == userToken)
            return &employee;
    }
    return nullptr;
}

const BackendEmployee* BackendDirectory::byEmployeeNumber(const std::string& employeeNumber) const
{
    // Exact text comparison, so "20190123" and " 20190123" are different numbers.
    for (const auto& employee : employees) {
        if (employee.employeeNumber == employeeNumber)
            return &employee;
    }
    return nullptr;
}

} // namespace devstack
