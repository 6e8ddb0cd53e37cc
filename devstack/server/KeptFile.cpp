/*
 * Reads a whole file with raw POSIX calls, returning no value when it is missing and throwing when
 * it exists but cannot be opened or read.
 */
#include "devstack/server/KeptFile.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace devstack {

std::optional<std::string> readKeptFile(const std::filesystem::path& path, const std::string& what)
{
    auto unreadable = [&](int error) {
        return std::runtime_error("cannot read " + what + " in " + path.string() + ": " + std::strerror(error)
            + "; make it readable, or remove it for a new one");
    };
    int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        // Only ENOENT means absent; EACCES or any other open error throws.
        if (errno == ENOENT)
            return std::nullopt;
        throw unreadable(errno);
    }
    std::string bytes;
    for (;;) {
        char buffer[4096];
        auto count = ::read(file, buffer, sizeof buffer);
        if (count > 0) {
            bytes.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            // errno is taken before close(), which may overwrite it.
            int error = count < 0 ? errno : 0;
            ::close(file);
            if (error != 0)
                throw unreadable(error);
            return bytes;
        }
    }
}

} // namespace devstack
