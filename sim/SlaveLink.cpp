// A symlink to the slave side with a fixed name, removed again when the program ends.
#include "sim/SlaveLink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vorn::sim {

SlaveLink::SlaveLink(std::string linkPath, const std::string& target)
    : m_path(std::move(linkPath)) {
    struct stat existing {};
    if (lstat(m_path.c_str(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode)) {
            throw std::system_error(std::make_error_code(std::errc::file_exists),
                                    m_path + " exists and is not a symlink");
        }
        // A link left behind by an earlier run that did not end cleanly.
        unlink(m_path.c_str());
    }
    if (symlink(target.c_str(), m_path.c_str()) != 0) {
        throw std::system_error(errno, std::generic_category(), "symlink " + m_path);
    }
}

SlaveLink::~SlaveLink() {
    unlink(m_path.c_str());
}

}  // namespace vorn::sim
