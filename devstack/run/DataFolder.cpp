#include "devstack/run/DataFolder.h"

#include <fcntl.h>
#include <unistd.h>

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
        lock();
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "tolven-devstack-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary data folder: " + std::string(std::strerror(errno)));
    path_ = pattern;
    removeAtExit_ = !keep;
    lock();
}

DataFolder::~DataFolder()
{
    removeIfAsked();
    // Last: the folder is ours until it is gone.
    ::close(lockFile_);
}

void DataFolder::removeIfAsked()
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

void DataFolder::lock()
{
    // An open file description's lock, not a process's: it conflicts within
    // one process too, and closing another descriptor of the file keeps it.
    // The file stays behind; removing it would let two runs lock two files.
    auto file = path_ / "run.lock";
    lockFile_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFile_ < 0)
        throw std::runtime_error("cannot open " + file.string() + ": " + std::strerror(errno));
    struct flock whole { };
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(lockFile_, F_OFD_SETLK, &whole) != 0) {
        int error = errno;
        // The holder wrote its process id into the file once it had the lock.
        char text[32] {};
        auto length = ::pread(lockFile_, text, sizeof text - 1, 0);
        std::string holder(text, length > 0 ? static_cast<std::size_t>(length) : 0);
        while (!holder.empty() && holder.back() == '\n')
            holder.pop_back();
        bool named = !holder.empty() && holder.find_first_not_of("0123456789") == std::string::npos;
        ::close(lockFile_);
        lockFile_ = -1;
        removeIfAsked();
        if (error != EAGAIN && error != EACCES)
            throw std::runtime_error("cannot lock the data folder " + path_.string() + ": " + std::strerror(error));
        throw std::runtime_error("the data folder " + path_.string() + " is in use by another run ("
            + (named ? "process " + holder : std::string("its process is not known"))
            + "); stop it or choose another --data folder");
    }
    // Only a second run's message reads it, so a failed write is no reason to stop.
    auto self = std::to_string(::getpid()) + "\n";
    [[maybe_unused]] bool noted = ::ftruncate(lockFile_, 0) == 0
        && ::pwrite(lockFile_, self.data(), self.size(), 0) == static_cast<ssize_t>(self.size());
}

} // namespace devstack
