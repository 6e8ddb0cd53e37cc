// Addresses that come from outside: web pages name them in links, downloads
// and answers, which are written on the console with their secrets masked,
// and the backend's photo record names where the photo is fetched from.
#include "TOLVEN/signin/BackendServices.h"
#include "TOLVEN/signin/SecretMasking.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string address(reinterpret_cast<const char*>(data), size);
    (void)tolven::maskAddressSecrets(address);
    (void)tolven::backend::photoDownloadAddress(address, "F-1");
    return 0;
}
