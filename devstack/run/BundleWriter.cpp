/*
 * Builds the application bundle for a devstack run. It copies the resource folder to a destination
 * and rewrites Info.plist and Okta.plist so the application's host keys and identity issuer point
 * at the given addresses. The services overload derives those addresses from the running services
 * and forwards them. Failures throw std::runtime_error.
 */
#include "devstack/run/BundleWriter.h"

#include "devstack/run/DevstackServices.h"

#include "TOLVEN/signin/GatewayConfiguration.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyList.h"

#include <stdexcept>

namespace devstack {

namespace {

using platform::PlistValue;

// Throws when the file is unreadable or its root is not a dictionary, so a bad resource stops the
// build.
PlistValue::Dictionary readDictionary(const std::filesystem::path& path)
{
    auto value = platform::readPropertyListFile(path);
    if (!value || !value->is<PlistValue::Dictionary>())
        throw std::runtime_error("not a property list of keys and values: " + path.string());
    return *value->get<PlistValue::Dictionary>();
}

// A false result from the write becomes an exception naming the path.
void writeDictionary(const std::filesystem::path& path, const PlistValue::Dictionary& values)
{
    if (!platform::writeFileAtomically(path, platform::serializePropertyList(values)))
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

BundleWriter::BundleWriter(std::filesystem::path resources)
    : resources_(std::move(resources))
{
}

std::filesystem::path BundleWriter::write(
    const std::filesystem::path& destination, const DevstackServices& services, const std::string& mobileCardKey) const
{
    auto hostOf = [](const std::string& baseUrl) { return baseUrl.substr(baseUrl.find("://") + 3); };
    return write(destination,
        { services.gateway().hostAndPort(), services.identity().issuer(), services.cardIssuer().baseUrl(),
            hostOf(services.paymentGateway().baseUrl()), hostOf(services.paymentReturnHost().baseUrl()) },
        mobileCardKey);
}

std::filesystem::path BundleWriter::write(
    const std::filesystem::path& destination, const Addresses& addresses, const std::string& mobileCardKey) const
{
    const std::string https = "https://";
    if (!addresses.identityIssuer.starts_with(https))
        throw std::runtime_error("the identity provider's issuer is not an https address: " + addresses.identityIssuer);
    const auto identityHost = addresses.identityIssuer.substr(
        https.size(), addresses.identityIssuer.find('/', https.size()) - https.size());

    std::error_code error;
    // The destination is emptied first so files from an earlier bundle do not remain. Errors from
    // removal are not kept, because create_directories resets error on success.
    std::filesystem::remove_all(destination, error);
    std::filesystem::create_directories(destination, error);
    if (!error)
        std::filesystem::copy(resources_, destination, std::filesystem::copy_options::recursive, error);
    if (error)
        throw std::runtime_error(
            "cannot copy " + resources_.string() + " to " + destination.string() + ": " + error.message());

    // Values are read from the source resources and written over the copies. The gateway host
    // serves as both gateway and web host.
    auto info = readDictionary(resources_ / "Info.plist");
    info.insert_or_assign(tolven::GatewayConfiguration::gatewayHostKey, PlistValue(addresses.gatewayHost));
    info.insert_or_assign(tolven::GatewayConfiguration::identityHostKey, PlistValue(identityHost));
    info.insert_or_assign("MobileCard Server URL", PlistValue(addresses.cardIssuerUrl));
    info.insert_or_assign(tolven::GatewayConfiguration::webHostKey, PlistValue(addresses.gatewayHost));
    info.insert_or_assign(tolven::GatewayConfiguration::paymentScriptHostKey, PlistValue(addresses.paymentScriptHost));
    info.insert_or_assign(tolven::GatewayConfiguration::paymentReturnHostKey, PlistValue(addresses.paymentReturnHost));
    info.insert_or_assign("Mobile Card Key", PlistValue(mobileCardKey));
    writeDictionary(destination / "Info.plist", info);

    // Okta.plist keeps its other keys, and only issuer is replaced, with the full issuer URL.
    auto okta = readDictionary(resources_ / "Okta.plist");
    okta.insert_or_assign("issuer", PlistValue(addresses.identityIssuer));
    writeDictionary(destination / "Okta.plist", okta);
    return destination;
}

} // namespace devstack
