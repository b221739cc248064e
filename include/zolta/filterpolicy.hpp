#ifndef ZOLTA_FILTERPOLICY_HPP
#define ZOLTA_FILTERPOLICY_HPP

namespace zolta {

// The sense of a wildcard filter when indexing a directory.
enum struct FilterPolicy {
    Include = 0,  // the entries whose names match
    Exclude = 1   // the entries whose names do not match
};

} // namespace zolta

#endif // ZOLTA_FILTERPOLICY_HPP
