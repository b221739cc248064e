#ifndef ZOLTA_INTERNAL_OPENBENEATH_HPP
#define ZOLTA_INTERNAL_OPENBENEATH_HPP

namespace zolta {

// Whether the kernel opens a whole path below a folder in one call (Linux 5.6 and later, and
// not refused by a system-call filter); asked once.
bool open_beneath_supported() noexcept;

// Opens the relative path below the folder in one call, following no symbolic link on the
// way (not even the last component) and never resolving to a place outside the folder.
// Returns the new descriptor, or -1 with errno set: ELOOP where a component is a link, EXDEV
// where the path would leave the folder, ENOSYS where the call is not supported.
int open_beneath( int directory, const char* relativePath, int flags ) noexcept;

} // namespace zolta

#endif // ZOLTA_INTERNAL_OPENBENEATH_HPP
