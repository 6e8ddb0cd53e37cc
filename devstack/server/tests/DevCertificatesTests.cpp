/*
 * Tests DevCertificates::ensure on a "tls" folder inside each test's data folder. A first call
 * makes an authority with its key and a server certificate with its key, and later calls are
 * expected to keep whatever is still usable. Each test spoils one file, by hand or with OpenSSL,
 * runs ensure again and checks which files changed, whether the server certificate still carries
 * the authority's signature and what authorityReplaced reports. A file that is present but cannot
 * be read must stop ensure instead of being replaced.
 */
#include "devstack/server/DevCertificates.h"

#include "platform/foundation/testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <sstream>

namespace devstack {
namespace {

std::string contentsOf(const std::filesystem::path& path)
{
    // A missing or unreadable file gives an empty string, so comparisons of contents fail instead
    // of throwing.
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

using CertificatePointer = std::unique_ptr<X509, decltype(&X509_free)>;

CertificatePointer readCertificate(const std::filesystem::path& path)
{
    std::unique_ptr<FILE, decltype(&fclose)> file(std::fopen(path.c_str(), "r"), &fclose);
    // Null when the file cannot be opened or holds no PEM certificate that parses, so callers
    // check it before use.
    return CertificatePointer(file ? PEM_read_X509(file.get(), nullptr, nullptr, nullptr) : nullptr, &X509_free);
}

// Writes the key in `path` again under a passphrase.
void encryptKey(const std::filesystem::path& path)
{
    std::unique_ptr<FILE, decltype(&fclose)> in(std::fopen(path.c_str(), "r"), &fclose);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        in ? PEM_read_PrivateKey(in.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    ASSERT_TRUE(key);
    // The reading handle is closed before the same path is opened for writing, which truncates the
    // file.
    in.reset();
    std::unique_ptr<FILE, decltype(&fclose)> out(std::fopen(path.c_str(), "w"), &fclose);
    char passphrase[] = "secret";
    // 6 is the passphrase's length without its terminating zero; PEM_write_PrivateKey returns 1 on
    // success.
    ASSERT_EQ(PEM_write_PrivateKey(out.get(), key.get(), EVP_aes_128_cbc(),
                  reinterpret_cast<unsigned char*>(passphrase), 6, nullptr, nullptr),
        1);
}

// Whether the server certificate in `files` chains to the authority in `files`.
bool serverIsSignedByAuthority(const DevCertificates& files)
{
    auto server = readCertificate(files.certificateFile);
    auto authority = readCertificate(files.caFile);
    // X509_verify checks only the signature against the authority's public key, not dates or
    // names, so this proves who issued the certificate and nothing more.
    return server && authority && X509_verify(server.get(), X509_get0_pubkey(authority.get())) == 1;
}

TEST(DevCertificatesTest, KeepsTheAuthorityAndIssuesTheServerCertificateAgainWhenItIsDamaged)
{
    platform::TestEnvironment env;
    auto folder = env.dataFolder() / "tls";
    auto first = DevCertificates::ensure(folder);
    EXPECT_NE(contentsOf(first.caFile).find("BEGIN CERTIFICATE"), std::string::npos);
    EXPECT_NE(contentsOf(first.caKeyFile).find("PRIVATE KEY"), std::string::npos);
    EXPECT_NE(contentsOf(first.privateKeyFile).find("PRIVATE KEY"), std::string::npos);
    // Masked to the permission bits, the key must be exactly owner read and write: nothing for
    // group or others and no execute bit.
    EXPECT_EQ(std::filesystem::status(first.caKeyFile).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Empty while the authority is kept; it holds a message only when ensure had to make a new
    // one.
    EXPECT_FALSE(first.authorityReplaced);

    auto authority = contentsOf(first.caFile);
    auto server = contentsOf(first.certificateFile);
    // A second call on an intact folder leaves both certificates byte for byte as they were.
    auto second = DevCertificates::ensure(folder);
    EXPECT_EQ(contentsOf(second.caFile), authority);
    EXPECT_EQ(contentsOf(second.certificateFile), server);
    EXPECT_FALSE(second.authorityReplaced);

    // A damaged server certificate is issued again by the same authority, without a word.
    std::ofstream(first.certificateFile) << "garbage";
    // The temporary ofstream has already truncated the file and written to it by this point.
    auto third = DevCertificates::ensure(folder);
    EXPECT_EQ(contentsOf(third.caFile), authority);
    EXPECT_NE(contentsOf(third.certificateFile), server);
    // The new server certificate is signed by the kept authority, not by a new one.
    EXPECT_TRUE(serverIsSignedByAuthority(third));
    EXPECT_FALSE(third.authorityReplaced);
}

// An authority whose validity ended yesterday, with its key.
void writeExpiredAuthority(const DevCertificates& files)
{
    // A fresh P-256 key, used both as the certificate's key and to sign it.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    CertificatePointer authority(X509_new(), &X509_free);
    ASSERT_TRUE(key && authority);
    X509* raw = authority.get();
    // Version value 2 is X.509 v3, which the basic constraints extension below needs.
    X509_set_version(raw, 2);
    // Valid from two days ago until one day ago, so the dates are in order and expiry is the only
    // thing wrong with the certificate.
    X509_gmtime_adj(X509_getm_notBefore(raw), -2 * 24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(raw), -24 * 3600);
    X509_set_pubkey(raw, key.get());
    X509_NAME_add_entry_by_txt(
        X509_get_subject_name(raw), "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("expired"), -1, -1, 0);
    // Issuer and subject are the same name, so the certificate is self-signed like an authority's.
    X509_set_issuer_name(raw, X509_get_subject_name(raw));
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, raw, raw, nullptr, nullptr, 0);
    // A critical CA:TRUE, so the certificate is a real authority and the test hits the expiry
    // check, not a check for a missing CA flag.
    X509_EXTENSION* constraints = X509V3_EXT_conf_nid(nullptr, &context, NID_basic_constraints, "critical,CA:TRUE");
    X509_add_ext(raw, constraints, -1);
    X509_EXTENSION_free(constraints);
    // X509_sign returns the signature's size, and zero or less when it fails.
    ASSERT_GT(X509_sign(raw, key.get(), EVP_sha256()), 0);
    std::unique_ptr<FILE, decltype(&fclose)> certificateFile(std::fopen(files.caFile.c_str(), "w"), &fclose);
    std::unique_ptr<FILE, decltype(&fclose)> keyFile(std::fopen(files.caKeyFile.c_str(), "w"), &fclose);
    ASSERT_EQ(PEM_write_X509(certificateFile.get(), raw), 1);
    ASSERT_EQ(PEM_write_PrivateKey(keyFile.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr), 1);
}

TEST(DevCertificatesTest, AnUnusableAuthorityIsReplacedWithOneLineThatSaysWhy)
{
    struct Case {
        const char* name;
        std::function<void(const DevCertificates&)> spoil;
        const char* reason;
    };
    // Every spoil except the missing key leaves a file that exists, so each reason other than "has
    // no key beside it" comes from ensure reading the content.
    const Case cases[] = {
        { "damaged certificate",
            [](const auto& files) { std::ofstream(files.caFile) << "-----BEGIN CERTIFICATE-----\nAAAA"; },
            "is damaged" },
        { "damaged key", [](const auto& files) { std::ofstream(files.caKeyFile) << "garbage"; }, "is damaged" },
        { "key of another authority",
            [](const auto& files) {
                // The server's own key parses as a key but does not belong to the authority
                // certificate; the expected reason is the same "is damaged" as for content that
                // does not parse.
                std::filesystem::copy_file(
                    files.privateKeyFile, files.caKeyFile, std::filesystem::copy_options::overwrite_existing);
            },
            "is damaged" },
        { "key missing", [](const auto& files) { std::filesystem::remove(files.caKeyFile); }, "has no key beside it" },
        { "expired", [](const auto& files) { writeExpiredAuthority(files); }, "has expired" },
        // Read without a passphrase: OpenSSL would otherwise ask on the terminal.
        { "encrypted key", [](const auto& files) { encryptKey(files.caKeyFile); }, "is damaged" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The environment and the first ensure are made inside the loop, so each case spoils its
        // own set of files.
        platform::TestEnvironment env;
        auto folder = env.dataFolder() / "tls";
        auto first = DevCertificates::ensure(folder);
        auto authority = contentsOf(first.caFile);
        testCase.spoil(first);

        auto replaced = DevCertificates::ensure(folder);
        ASSERT_TRUE(replaced.authorityReplaced);
        // The message names the authority's path, then the case's reason, then "; made a new one".
        EXPECT_EQ(*replaced.authorityReplaced,
            "the certificate authority in " + first.caFile.string() + " " + testCase.reason + "; made a new one");
        EXPECT_NE(contentsOf(replaced.caFile), authority);
        EXPECT_TRUE(serverIsSignedByAuthority(replaced));
        // A further call finds the new authority usable, so the message is reported only once.
        EXPECT_FALSE(DevCertificates::ensure(folder).authorityReplaced);
    }
}

// A kept authority file that is there but cannot be read stops the start
// and is left as it is: the authority may be trusted where it was installed.
TEST(DevCertificatesTest, AnAuthorityFileThatCannotBeReadStopsTheStart)
{
    platform::TestEnvironment env;
    auto folder = env.dataFolder() / "tls";
    auto first = DevCertificates::ensure(folder);
    for (const auto& path : { first.caFile, first.caKeyFile }) {
        SCOPED_TRACE(path.filename().string());
        const auto kept = contentsOf(path);
        // The file is moved aside and a directory takes its name, so the path exists but cannot be
        // read as a file.
        std::filesystem::rename(path, folder / "kept");
        std::filesystem::create_directory(path);
        EXPECT_THROW(DevCertificates::ensure(folder), std::runtime_error);
        // ensure threw and the directory is still there: nothing was replaced.
        EXPECT_TRUE(std::filesystem::is_directory(path));
        std::filesystem::remove(path);
        std::filesystem::rename(folder / "kept", path);
        // After the original is put back it is unchanged, and the next ensure keeps the authority,
        // so the failed call changed nothing.
        EXPECT_EQ(contentsOf(path), kept);
        EXPECT_FALSE(DevCertificates::ensure(folder).authorityReplaced);
    }
}

TEST(DevCertificatesTest, TheServerCertificateNamesLocalhostAndOneThatDoesNotIsIssuedAgain)
{
    platform::TestEnvironment env;
    auto folder = env.dataFolder() / "tls";
    auto files = DevCertificates::ensure(folder);
    auto certificate = readCertificate(files.certificateFile);
    ASSERT_TRUE(certificate);
    // Both checks return 1 on a match; flags of 0 use OpenSSL's default matching.
    EXPECT_EQ(X509_check_host(certificate.get(), "localhost", 0, 0, nullptr), 1);
    EXPECT_EQ(X509_check_ip_asc(certificate.get(), "127.0.0.1", 0), 1);

    // A set kept from before, whose certificate names only the address
    // (signed again by the authority, so that only the names differ).
    X509_EXTENSION_free(
        X509_delete_ext(certificate.get(), X509_get_ext_by_NID(certificate.get(), NID_subject_alt_name, -1)));
    {
        // Reads the authority key that ensure wrote; the assertion fails if it cannot be read
        // without a passphrase.
        std::unique_ptr<FILE, decltype(&fclose)> file(std::fopen(files.caKeyFile.c_str(), "r"), &fclose);
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
            PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
        ASSERT_TRUE(key);
        ASSERT_GT(X509_sign(certificate.get(), key.get(), EVP_sha256()), 0);
    }
    {
        std::unique_ptr<FILE, decltype(&fclose)> file(std::fopen(files.certificateFile.c_str(), "w"), &fclose);
        // Overwrites the server certificate with the copy that names only the address.
        ASSERT_EQ(PEM_write_X509(file.get(), certificate.get()), 1);
    }
    auto authority = contentsOf(files.caFile);
    auto remade = DevCertificates::ensure(folder);
    EXPECT_EQ(contentsOf(remade.caFile), authority);
    // Only the server certificate is issued again; the authority stays the same and nothing is
    // reported.
    EXPECT_FALSE(remade.authorityReplaced);
    auto replaced = readCertificate(remade.certificateFile);
    ASSERT_TRUE(replaced);
    // The new certificate names localhost again.
    EXPECT_EQ(X509_check_host(replaced.get(), "localhost", 0, 0, nullptr), 1);
}

} // namespace
} // namespace devstack
