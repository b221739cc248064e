#ifndef ZOLTA_INDEXOPTIONS_HPP
#define ZOLTA_INDEXOPTIONS_HPP

namespace zolta {

// How paths and directories are turned into the items of an archive.
struct IndexOptions {
    bool recursive = true;               // walk into sub-directories
    bool retainFolderStructure = false;  // keep the given path as written in the in-archive paths
    bool onlyFiles = false;              // no items for the folders found below the given ones
    bool followSymlinks = true;          // index what a symbolic link points to, not the link
};

} // namespace zolta

#endif // ZOLTA_INDEXOPTIONS_HPP
