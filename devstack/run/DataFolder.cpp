#include "devstack/run/DataFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace devstack {

DataFolder::DataFolder(const std::optional<std::filesystem::path>& requested, bool keep)
{
    if (requested) {
        // A folder someone named is theirs: it is never removed.
        std::error_code error;
        std::filesystem::create_directories(*requested, error);
        if (error)
            throw std::runtime_error("cannot make the data folder " + requested->string() + ": " + error.message());
        path_ = *requested;
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "tolven-devstack-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary data folder: " + std::string(std::strerror(errno)));
    path_ = pattern;
    removeAtExit_ = !keep;
}

DataFolder::~DataFolder()
{
    if (!removeAtExit_)
        return;
    std::error_code ignored;
    if (std::filesystem::is_empty(pictures(), ignored) || ignored) {
        std::filesystem::remove_all(path_, ignored);
        return;
    }
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
        if (entry.path() != pictures())
            std::filesystem::remove_all(entry.path(), ignored);
    }
}

} // namespace devstack
