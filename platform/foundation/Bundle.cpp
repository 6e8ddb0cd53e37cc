/*
 * Reads a bundle folder's Info.plist and its .strings tables and answers lookups from them,
 * through a cache held by each Bundle that decodes a file again only when its stat identity
 * changes. Bundle::main() makes the process-wide bundle on first use, from TOLVEN_BUNDLE or else
 * the Resources folder beside the executable. setMainBundlePath replaces that bundle but keeps the
 * earlier ones alive. A localized lookup falls back to the given value, and then to the key.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/StringsTable.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// A parsed file remembered with the identity and times it had when it was
// read: a replacement written within the same clock tick still has another
// inode. A file that cannot be decoded is reported once per version of it.
struct Bundle::Cache {
    using Decoder = std::function<std::optional<PlistValue>(std::string_view bytes, std::string& error)>;
    struct Version {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified {};
        timespec changed {};

        bool operator==(const Version& other) const
        {
            auto same
                = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
            return device == other.device && inode == other.inode && size == other.size
                && same(modified, other.modified) && same(changed, other.changed);
        }
    };
    struct Entry {
        Version version;
        std::optional<PlistValue> content;
    };
    Mutex mutex;
    std::map<std::filesystem::path, Entry> files GUARDED_BY(mutex);

    std::optional<PlistValue> read(const std::filesystem::path& file, const Decoder& decode)
    {
        struct stat info { };
        // A file that cannot be stat'ed gives nothing and leaves any cached entry as it was, with
        // no log line.
        if (::stat(file.c_str(), &info) != 0)
            return std::nullopt;
        const Version version { info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim };
        MutexLock lock(mutex);
        // A path seen for the first time is always decoded, whatever its default version would
        // compare as.
        auto [found, added] = files.try_emplace(file);
        auto& entry = found->second;
        // An unchanged version returns the stored content, a stored failure included, without
        // opening the file.
        if (added || !(entry.version == version)) {
            entry.version = version;
            // "no access" is the reason logged when the file cannot be opened; a decoder that
            // fails replaces it with its own.
            std::string problem = "no access";
            if (auto bytes = readWholeFile(file))
                entry.content = decode(*bytes, problem);
            else
                entry.content.reset();
            if (!entry.content)
                console("Bundle: " + file.filename().string() + " could not be read: " + problem);
        }
        // Returned by value, so callers never share the cached content.
        return entry.content;
    }

    static std::optional<std::string> readWholeFile(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // Only a hard read error makes this fail.
        return in.bad() ? std::nullopt : std::optional(bytes.str());
    }
};

namespace {

std::optional<PlistValue> decodePropertyList(std::string_view bytes, std::string& error)
{
    auto value = parsePropertyList(bytes);
    if (!value)
        error = "not a property list";
    return value;
}

std::optional<PlistValue> decodeStringsTable(std::string_view bytes, std::string& error)
{
    auto table = parseStringsTable(bytes, error);
    if (!table)
        return std::nullopt;
    PlistValue::Dictionary texts;
    // Each text becomes a string PlistValue under its key, so string tables are looked up through
    // the same dictionary type as Info.plist.
    for (auto& [key, text] : *table)
        texts.emplace(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple(std::move(text)));
    return std::optional<PlistValue>(std::in_place, std::move(texts));
}

Mutex mainMutex;
std::unique_ptr<Bundle> mainBundle GUARDED_BY(mainMutex);

std::filesystem::path defaultMainBundlePath()
{
    if (const char* configured = std::getenv("TOLVEN_BUNDLE"); configured && *configured)
        return configured;
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // For example, /opt/app/bin/tool gives /opt/app/bin/Resources; when the link cannot be read,
    // "Resources" is taken relative to the working directory.
    return error ? std::filesystem::path("Resources") : executable.parent_path() / "Resources";
}

} // namespace

Bundle& Bundle::main()
{
    MutexLock lock(mainMutex);
    // The returned reference stays valid after the lock is released, because a replaced bundle
    // moves to `retired` and is never freed.
    if (!mainBundle)
        mainBundle = std::make_unique<Bundle>(defaultMainBundlePath());
    return *mainBundle;
}

void Bundle::setMainBundlePath(const std::filesystem::path& path)
{
    MutexLock lock(mainMutex);
    // Earlier bundles stay alive: callers may hold references to them.
    static std::vector<std::unique_ptr<Bundle>> retired;
    if (mainBundle)
        retired.push_back(std::move(mainBundle));
    mainBundle = std::make_unique<Bundle>(path);
}

Bundle::Bundle(std::filesystem::path path)
    : path_(std::move(path))
    , cache_(std::make_shared<Cache>())
{
}

std::optional<PlistValue> Bundle::objectForInfoDictionaryKey(const std::string& key) const
{
    auto info = cache_->read(path_ / "Info.plist", decodePropertyList);
    if (!info)
        return std::nullopt;
    // An Info.plist whose top level is not a dictionary answers every key with nothing.
    auto* dictionary = info->get<PlistValue::Dictionary>();
    if (!dictionary)
        return std::nullopt;
    if (auto found = dictionary->find(key); found != dictionary->end())
        return found->second;
    return std::nullopt;
}

std::string Bundle::bundleIdentifier() const
{
    auto value = objectForInfoDictionaryKey("CFBundleIdentifier");
    auto* text = value ? value->get<std::string>() : nullptr;
    return text ? *text : std::string();
}

std::optional<std::string> Bundle::shortVersionString() const
{
    auto value = objectForInfoDictionaryKey("CFBundleShortVersionString");
    auto* text = value ? value->get<std::string>() : nullptr;
    return text ? std::optional(*text) : std::nullopt;
}

std::optional<std::filesystem::path> Bundle::pathForResource(
    const std::string& name, const std::string& extension) const
{
    // An empty name, or one containing ".." or a slash, is refused, so a lookup stays directly in
    // the bundle folder.
    if (name.empty() || name.find("..") != std::string::npos || name.find('/') != std::string::npos)
        return std::nullopt;
    // For example, ("Localizable", "strings") looks for <bundle>/Localizable.strings; an empty
    // extension uses the name as it is.
    auto candidate = path_ / (extension.empty() ? name : name + "." + extension);
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error))
        return candidate;
    return std::nullopt;
}

std::string Bundle::localizedString(const std::string& key, const std::string& value, const std::string& table) const
{
    auto file = pathForResource(table.empty() ? "Localizable" : table, "strings");
    if (file) {
        auto strings = cache_->read(*file, decodeStringsTable);
        auto* dictionary = strings ? strings->get<PlistValue::Dictionary>() : nullptr;
        if (dictionary) {
            if (auto found = dictionary->find(key); found != dictionary->end())
                if (auto* text = found->second.get<std::string>())
                    return *text;
        }
    }
    // A missing table, a missing key or a non-string entry all end here: `value` is returned, or
    // the key itself when `value` is empty, so key "OK" with an empty value gives "OK".
    return value.empty() ? key : value;
}

} // namespace platform
