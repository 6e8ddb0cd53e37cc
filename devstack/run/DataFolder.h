#pragma once

#include <filesystem>
#include <optional>

namespace devstack {

// The launcher's data folder: the one asked for, or a fresh temporary one that
// is removed again when this goes away unless it is to be kept. The run's
// pictures in its "pictures" folder are always kept. The folder is locked
// while this lives, as a second run on it would rewrite the bundle and the
// application's data under the first.
class DataFolder {
public:
    // Throws std::runtime_error when the folder cannot be made or locked, or
    // when another run holds it (the message names that run's process).
    DataFolder(const std::optional<std::filesystem::path>& requested, bool keep);
    ~DataFolder();
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path pictures() const { return path_ / "pictures"; }
    bool isRemovedAtExit() const { return removeAtExit_; }

private:
    void lock();
    void removeIfAsked();

    std::filesystem::path path_;
    bool removeAtExit_ = false;
    int lockFile_ = -1;
};

} // namespace devstack
